// The printouts installed behind the windows, on the recording printer: a result window's Print prints its
// session information and its matrix, its Print Preview shows every page of the printout in the preview window
// run modally, Copy Session Information puts the laid-out information on the clipboard, and a session window's
// printing prints its session information.
#include "client/printing/installed_printouts.h"

#include <gtest/gtest.h>

#include <string>

#include "client/printing/printing_templates.h"
#include "client/results/mdi_matrix.h"
#include "client/results/result_printing.h"
#include "client/results/table_printing.h"
#include "client/sessionui/common/session_printing.h"
#include "engine/session/statistic_codes.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/printer.h"
#include "tests/client/printing/preview_closer.h"
#include "tests/client/results/matrix_window_fixture.h"
#include "tests/support/ui/recording_device.h"

namespace matrix_window_test {
namespace {

using W = TMDIMatrix;

using printing_test::TShownPreview;

// Sends print commands to a matrix window with the printouts installed and a recording printer as
// the device. The constructor installs them before the test body opens its window, and the
// destructor takes them out again. A test queues the dialogs it expects, sends the command, and
// then searches the recorded pages, the state captured from the preview, or the clipboard.
class InstalledPrintoutsTest : public MatrixWindowFixture {
 protected:
  InstalledPrintoutsTest() {
    RegisterPrintingTemplates();
    InstallPrintouts();
  }
  ~InstalledPrintoutsTest() override {
    // The setters are free functions, so what they install would outlive the fixture; clearing all
    // three keeps it from reaching tests that run later in the same process.
    SetResultPrinting(nullptr);
    SetSessionPrinting(nullptr);
    SetTablePrinting(nullptr);
  }

  // Has to be called before the preview command: the preview is modal, so the command returns only
  // once the window has been closed.
  void CloseThePreviewWhenShown() { printing_test::CloseThePreviewWhenShown(shown); }

  ui_test::TRecordingPrinter device;
  // Filled in while the preview is open, so that the test can still check it after the window is
  // gone.
  TShownPreview shown;
};

TEST_F(InstalledPrintoutsTest, AResultWindowPrintsItsSessionInformationAndItsMatrix) {
  TMDIMatrix& window = OpenedWindow(Path("rates.vim"), TSession(statistic_codes::kCrudeRates));
  // Queued ahead of the command because the print dialog opens inside it; Done at the end confirms
  // that it was used.
  ui.ExpectPrint();
  Command(W::kPrint);
  ASSERT_GE(device.Pages().size(), 2u);
  EXPECT_NE(device.Pages()[0].FindText("Session Type:"), nullptr);
  EXPECT_NE(device.Pages()[0].FindText(window.GetCaption()), nullptr) << "the caption is the title";
  EXPECT_NE(device.Pages()[1].FindText("C0"), nullptr) << "then the matrix";
  EXPECT_EQ(GetQelApp()->Printing, 0);
  EXPECT_TRUE(ui.Done());
}

TEST_F(InstalledPrintoutsTest, APreviewShowsEveryPageWhateverRangeWasSet) {
  TMDIMatrix& window = OpenedWindow(Path("rates.vim"), TSession(statistic_codes::kCrudeRates), {0, 0, 0});
  TPrintDialog::TData& setup = application->GetPrinter().GetSetup();
  // A range of page 3 alone plus the selection flag, left as if by an earlier print. If the
  // preview honoured them it would stop short of the four pages expected below.
  setup.Flags = PD_PAGENUMS | PD_SELECTION;
  setup.FromPage = 3;
  setup.ToPage = 3;
  CloseThePreviewWhenShown();
  Command(W::kPrintPreview);
  EXPECT_EQ(shown.caption, window.GetCaption() + "  Print Preview");
  EXPECT_EQ(shown.pageFlags & (PD_PAGENUMS | PD_SELECTION), 0);
  EXPECT_GE(shown.maxPage, 4) << "the information page and the three matrix pages";
  EXPECT_TRUE(device.Pages().empty()) << "nothing printed";
  EXPECT_EQ(GetQelApp()->Printing, 0);
}

TEST_F(InstalledPrintoutsTest, CopySessionInformationPutsTheLaidOutInformationOnTheClipboard) {
  TMDIMatrix& window = OpenedWindow(Path("rates.vim"), TSession(statistic_codes::kCrudeRates));
  // A known text first, so that contents left on the clipboard by something else cannot pass for
  // the copy.
  TClipboard::SetText("before");
  Command(W::kCopySessionInfo);
  const std::string text = TClipboard::GetText();
  EXPECT_TRUE(text.starts_with("Filename:\t" + window.GetCaption() + "\r\nOrbalux Version:\t")) << text;
  EXPECT_NE(text.find("Session Type:  Rate\r\n"), std::string::npos) << text;
  EXPECT_TRUE(device.Pages().empty()) << "laid out, not printed";
}

TEST_F(InstalledPrintoutsTest, ASessionWindowsPrintingPrintsItsSessionInformation) {
  TMDIMatrix& window = OpenedWindow(Path("rates.vim"), TSession(statistic_codes::kCrudeRates));
  // The request is filled by hand, with the matrix window serving as the session's window. It
  // holds plain pointers to the window and the session, so both must outlive the Print call.
  TSessionPrintRequest request;
  request.title = window.GetCaption();
  request.window = &window;
  request.session = &window.Session();
  request.margins = application->GetPrinter().GetPageSetupData().Margins;
  ui.ExpectPrint();
  GetSessionPrinting().Print(request);
  // Exactly one page: the session information without the matrix that a result window's Print
  // adds.
  ASSERT_EQ(device.Pages().size(), 1u);
  EXPECT_NE(device.Pages()[0].FindText("Session Type:"), nullptr);
  EXPECT_TRUE(ui.Done());
}

}  // namespace
}  // namespace matrix_window_test
