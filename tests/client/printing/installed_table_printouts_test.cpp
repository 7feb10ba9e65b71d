// The printout installed behind the case-listing window, on the recording printer: Print prints the session
// information and the listing, a listing without a session prints the listing alone, the preview keeps the choice
// of the selected rows, and Copy Session Information puts the laid-out information on the clipboard.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/printing/installed_printouts.h"
#include "client/printing/printing_templates.h"
#include "client/results/mdi_table.h"
#include "client/results/result_printing.h"
#include "client/results/table_printing.h"
#include "client/sessionui/common/session_printing.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/print_dialog.h"
#include "platform/ui/printer.h"
#include "tests/client/printing/preview_closer.h"
#include "tests/client/results/table_window_fixture.h"
#include "tests/support/ui/recording_device.h"

namespace table_window_test {
namespace {

// The printed header wraps a field's name at its blanks.
std::string FirstWordOfFirstColumn(const TMDITable& window) {
  // The first column is looked up through the column order, since the field shown first need not
  // be field 0. For a name without a blank, find returns npos and substr keeps the whole name;
  // "Age group" would give "Age".
  const std::string name = window.File().FieldGetInfo(window.Grid().GetColumnOrder()[0]).GetName().GetCString();
  return name.substr(0, name.find(' '));
}

// Sends the print, preview and copy commands to a case-listing window with the printouts installed
// and a recording printer as the device. The constructor installs them before the test body makes
// its window, and the destructor clears them so that later tests do not meet them. Expected
// dialogs are queued before the command that opens them, and Done then confirms that they
// appeared.
class InstalledTablePrintoutsTest : public TableWindowFixture {
 protected:
  InstalledTablePrintoutsTest() {
    RegisterPrintingTemplates();
    InstallPrintouts();
  }
  ~InstalledTablePrintoutsTest() override {
    SetResultPrinting(nullptr);
    SetSessionPrinting(nullptr);
    SetTablePrinting(nullptr);
  }

  ui_test::TRecordingPrinter device;
};

TEST_F(InstalledTablePrintoutsTest, PrintPrintsTheSessionInformationThenTheListing) {
  TMDITable& window = JobWindow(Path("job.vlm"));
  ui.ExpectPrint();
  Command(W::kPrint);
  ASSERT_GE(device.Pages().size(), 2u);
  EXPECT_NE(device.Pages()[0].FindText("Session Type:"), nullptr);
  EXPECT_NE(device.Pages()[0].FindText(window.GetCaption()), nullptr) << "the caption is the title";
  // Looks at the last page rather than the second, so the check holds however many pages the two
  // parts take.
  EXPECT_NE(device.Pages().back().FindText(FirstWordOfFirstColumn(window)), nullptr) << "then the listing";
  EXPECT_EQ(GetQelApp()->Printing, 0);
  EXPECT_TRUE(ui.Done());
}

TEST_F(InstalledTablePrintoutsTest, AListingWithoutASessionPrintsTheListingAlone) {
  TSession session;
  std::unique_ptr<CBFFile> file = OpenCopy(Path("plain.vlm"), session);
  // The null argument leaves the window without a session, although opening the file has filled
  // the local one.
  TMDITable& window = Made(GetShellWindows().MakeTableWindow(Client(), nullptr, std::move(file), Path("plain.vlm")));
  ui.ExpectPrint();
  Command(W::kPrint);
  ASSERT_GE(device.Pages().size(), 1u);
  // With no session information ahead of it, the listing must start on the very first page.
  EXPECT_EQ(device.Pages()[0].FindText("Session Type:"), nullptr);
  EXPECT_NE(device.Pages()[0].FindText(FirstWordOfFirstColumn(window)), nullptr);
  EXPECT_TRUE(ui.Done());
}

TEST_F(InstalledTablePrintoutsTest, ThePreviewOfSelectedRowsKeepsTheSelectionChoice) {
  TMDITable& window = JobWindow(Path("job.vlm"));
  window.Grid().SelectRow(2, true);
  printing_test::TShownPreview shown;
  // Both answers are tried on the same window, so the second round also shows that the first
  // preview left the selected row and the grid usable.
  for (const int answer : {IDYES, IDNO}) {
    ui.ExpectBox("Preview selected rows only?", "Orbalux").Answer(answer);
    printing_test::CloseThePreviewWhenShown(shown);
    Command(W::kPrintPreview);
    EXPECT_EQ(shown.caption, window.GetCaption() + "  Print Preview");
    // Yes must leave the selection flag set in the preview and No must leave it clear.
    EXPECT_EQ((shown.pageFlags & PD_SELECTION) != 0, answer == IDYES);
    // Print mode must have ended by the time the preview closes, or the listing on screen would
    // stay in its printing state.
    EXPECT_FALSE(window.Grid().IsPrintMode());
    EXPECT_TRUE(window.Grid().IsRowSelected(2));
  }
  EXPECT_TRUE(device.Pages().empty()) << "nothing printed";
  EXPECT_TRUE(ui.Done());
}

TEST_F(InstalledTablePrintoutsTest, CopySessionInformationNeedsAPrinterAndCopiesTheLaidOutInformation) {
  TMDITable& window = JobWindow(Path("job.vlm"));
  TClipboard::SetText("before");
  Command(W::kCopySessionInformation);
  const std::string text = TClipboard::GetText();
  EXPECT_TRUE(text.starts_with("Filename:\t" + window.GetCaption() + "\r\nOrbalux Version:\t")) << text;
  EXPECT_TRUE(device.Pages().empty()) << "laid out, not printed";

  // An error on the printer counts as having none. It is set only after a copy has succeeded, so
  // the same window is seen to go from copying to refusing.
  application->GetPrinter().SetError(1);
  // Puts the marker back over the first copy; finding it unchanged afterwards proves that nothing
  // was written.
  TClipboard::SetText("before");
  ui.ExpectBox(
        "When copying session information to the clipboard, line breaks are based on printer settings.  You can not "
        "copy without a defined printer.",
        "Copy Session Information")
      .WithType(MB_OK | MB_ICONEXCLAMATION);
  Command(W::kCopySessionInformation);
  // Cleared before the checks, so that whatever follows finds the application's printer without
  // the error.
  application->GetPrinter().SetError(0);
  EXPECT_EQ(TClipboard::GetText(), "before") << "nothing copied without a printer";
  EXPECT_TRUE(ui.Done());
}

}  // namespace
}  // namespace table_window_test
