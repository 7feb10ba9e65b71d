// Printing: the printout's operations in the order a print job runs them, the page range and copies of the print
// dialog, aborts, PDF output with its words where the mapping put them, the printer's device contexts and the
// print preview.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "platform/ui/font.h"
#include "platform/ui/preview_win.h"
#include "platform/ui/print_dc.h"
#include "platform/ui/printer.h"
#include "platform/ui/printout.h"
#include "platform/ui/qt/print_device.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/text_gadget.h"
#include "tests/support/qm_test_support.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/ui/dialog_driver.h"
#include "tests/support/ui/pdf_words.h"
#include "tests/support/ui/recording_device.h"
#include "tests/support/ui/scripted_modal_host.h"
#include "tests/support/ui/ui_test_support.h"

namespace {

// Five pages, each with "Alpha" at page unit 124 and "Omega" right-aligned to unit 1032, in the page units of a
// Letter landscape sheet at 600 dpi with 0.25-inch margins: the area inside them, 6300 x 4800 pixels, is 1008 x 768
// units (its size at 96 dpi). Every operation is noted.
class TSamplePrintout : public TPrintout {
 public:
  // The page count given here decides only what HasPage answers; GetDialogInfo reports pages 1 to
  // 5 whatever it is. A printout of two pages can therefore be asked for page 3 and has to refuse
  // it.
  explicit TSamplePrintout(int pages = 5, const std::string& title = "Sample Printout")
      : TPrintout(title), pages_(pages) {}

  void SetPrintParams(TPrintDC* dc, TSize pageSize) override {
    // Noted before the base class runs, so the entry keeps its place in the log even if the base
    // call fails.
    calls.push_back("SetPrintParams");
    TPrintout::SetPrintParams(dc, pageSize);
  }
  // Both selection pages are 0, meaning there is no selection to print; ChoosePages checks that
  // the dialog data then carries PD_NOSELECTION.
  void GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) override {
    calls.push_back("GetDialogInfo");
    minPage = 1;
    maxPage = 5;
    selFromPage = 0;
    selToPage = 0;
  }
  void BeginPrinting() override {
    calls.push_back("BeginPrinting");
    if (abortInBeginPrinting) {
      // The abort is a static call on TPrinter, so the printout needs no pointer to the printer
      // that runs it. Raised here, it comes before BeginDocument, and the job has to stop without
      // opening a document.
      TPrinter::SetUserAbort();
    }
  }
  void BeginDocument(int startPage, int endPage, uint32_t) override {
    calls.push_back("BeginDocument(" + std::to_string(startPage) + ", " + std::to_string(endPage) + ")");
  }
  bool HasPage(int page) override {
    calls.push_back("HasPage(" + std::to_string(page) + ")");
    // Only the upper end is checked; a page number below 1 would be answered with true.
    return page <= pages_;
  }
  void PrintPage(int page, TRect&, uint32_t) override {
    calls.push_back("PrintPage(" + std::to_string(page) + ")");
    // The hook runs after the page is noted and before anything is drawn, so whatever it does
    // happens while the job is in the middle of this page. An empty hook must be skipped, as
    // calling an empty std::function throws.
    if (duringPage) {
      duringPage(page);
    }
    TDC& dc = *DC;
    // The mapping comes before the drawing because all that follows is given in page units. 6300 /
    // 1008 and 4800 / 768 are both 6.25, so one unit is 6.25 device pixels in either direction.
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetViewportExt({6300, 4800});
    dc.SetWindowExt({1008, 768});
    dc.SelectObject(TFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial"));
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(124, 100, "Alpha");
    TRect right{500, 100, 1032, 130};
    // DT_RIGHT fixes the end of the word at the rectangle's right side, unit 1032, while its start
    // depends on the width of the font. The tests therefore check where "Omega" ends and not where
    // it begins.
    dc.DrawText("Omega", right, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
    dc.MoveTo(124, 140);
    dc.LineTo(1032, 140);
    if (corner) {
      dc.TextOut(0, 0, "Corner");
    }
  }
  void EndDocument() override { calls.push_back("EndDocument"); }
  void EndPrinting() override { calls.push_back("EndPrinting"); }

  // The log grows over the printout's whole life and is not emptied between jobs; a test that runs
  // the same printout again clears it or looks at part of it.
  std::vector<std::string> calls;
  bool abortInBeginPrinting = false;
  bool corner = false;  // a word at the printable area's corner too
  // Called with the number of the page being printed; a test uses it to look at the "Printing" box
  // or press its button during the job.
  std::function<void(int)> duringPage;

 private:
  int pages_;
};

// A landscape printer.
struct TLandscapePrinter : TPrinter {
  // Set in the constructor so that a device context made from the printer already sees the turned
  // sheet: 11 x 8.5 inches at 600 dpi is 6600 x 5100 pixels.
  TLandscapePrinter() { GetPageSetupData().Orientation = DMORIENT_LANDSCAPE; }
};

// Queues the answer to the print dialog, so it must be called before Print. The values are
// captured by copy because the function given to EditPrint runs later, when this call has
// returned.
void ChoosePages(TScriptedModalHost& ui, int from, int to, int copies = 1) {
  ui.ExpectPrint().EditPrint([from, to, copies](TPrintDialogData& data) {
    EXPECT_EQ(data.MinPage, 1);
    EXPECT_EQ(data.MaxPage, 5);
    EXPECT_NE(data.Flags & PD_NOSELECTION, 0u);
    // The flag makes the page numbers below count; the other flags the dialog came with are left
    // as they are.
    data.Flags |= PD_PAGENUMS;
    data.FromPage = from;
    data.ToPage = to;
    data.Copies = copies;
  });
}

TEST(Printing, ThePrintoutsOperationsRunInOrderForTheChosenPages) {
  ui_test::TRecordingPrinter device;
  TLandscapePrinter printer;
  TSamplePrintout printout;
  TScriptedModalHost ui;
  ChoosePages(ui, 2, 3, 2);
  EXPECT_TRUE(printer.Print(nullptr, printout, true));
  // HasPage is asked before each page and not once for the range, and BeginDocument already
  // receives the range chosen in the dialog.
  EXPECT_EQ(printout.calls, (std::vector<std::string>{"SetPrintParams", "GetDialogInfo", "BeginPrinting",
                                                      "BeginDocument(2, 3)", "HasPage(2)", "PrintPage(2)", "HasPage(3)",
                                                      "PrintPage(3)", "EndDocument", "EndPrinting"}));
  // Two pages are recorded although two copies were asked for: the printout runs once, and the
  // count of copies is handed to the device.
  ASSERT_EQ(device.Pages().size(), 2u);
  EXPECT_EQ(device.Copies(), 2) << "the device makes the copies";
  EXPECT_EQ(device.Title(), "Sample Printout");
  // The mapping put the text where its page units say: unit 124 is pixel 775; "Omega" ends at unit 1032, pixel 6450.
  const ui_test::TRecordedText* alpha = device.Pages()[0].FindText("Alpha");
  const ui_test::TRecordedText* omega = device.Pages()[0].FindText("Omega");
  ASSERT_NE(alpha, nullptr);
  ASSERT_NE(omega, nullptr);
  EXPECT_NEAR(alpha->x, 775, 0.5);
  // The end is the start plus the measured advance, so it takes in the text measurement as well as
  // the mapping; it gets a wider tolerance than the start.
  EXPECT_NEAR(omega->x + omega->advance, 6450, 4);
  // The font height of 12 units times 6.25 gives 75 pixels.
  EXPECT_NEAR(alpha->pixelSize, 75, 0.5) << "12 units high";
  ASSERT_EQ(device.Pages()[0].lines.size(), 1u);
  EXPECT_NEAR(device.Pages()[0].lines[0].x1, 775, 0.5);
  EXPECT_NEAR(device.Pages()[0].lines[0].x2, 6450, 0.5);

  // A page the printout does not have ends the document early.
  TSamplePrintout shorter(2);
  // The dialog still offers pages 1 to 5. HasPage(3) answers false, so page 3 is not printed, yet
  // the job closes normally and Print returns true.
  ChoosePages(ui, 2, 3);
  EXPECT_TRUE(printer.Print(nullptr, shorter, true));
  EXPECT_EQ(shorter.calls,
            (std::vector<std::string>{"SetPrintParams", "GetDialogInfo", "BeginPrinting", "BeginDocument(2, 3)",
                                      "HasPage(2)", "PrintPage(2)", "HasPage(3)", "EndDocument", "EndPrinting"}));
  // The recording printer keeps the pages of every job: two from the first and one from this one.
  EXPECT_EQ(device.Pages().size(), 3u);
}

TEST(Printing, CancelOrAnAbortPrintsNothing) {
  ui_test::TRecordingPrinter device;
  TLandscapePrinter printer;
  TScriptedModalHost ui;
  TSamplePrintout cancelled;
  ui.ExpectPrint().Cancel();
  EXPECT_FALSE(printer.Print(nullptr, cancelled, true));
  // The page range has to be known before the dialog can show it, so these two operations run even
  // when the user cancels; BeginPrinting is reached only after the dialog is accepted.
  EXPECT_EQ(cancelled.calls, (std::vector<std::string>{"SetPrintParams", "GetDialogInfo"}));
  EXPECT_EQ(device.Documents(), 0);

  TSamplePrintout aborted;
  aborted.abortInBeginPrinting = true;
  EXPECT_FALSE(printer.Print(nullptr, aborted, false));
  // Once BeginPrinting has run, EndPrinting follows even though no document was begun, so a
  // printout can release there what it set up.
  EXPECT_EQ(aborted.calls,
            (std::vector<std::string>{"SetPrintParams", "GetDialogInfo", "BeginPrinting", "EndPrinting"}));
  EXPECT_EQ(device.Documents(), 0);
}

// The "Printing" box that shows while the job runs.
TDialog* PrintingBox() {
  // Finds the box among Qt's visible top-level widgets by its caption, since the printer hands out
  // no pointer to it. The result is null when no such box is showing, or when the widget belongs
  // to a window that is not a TDialog.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->windowTitle() == QStringLiteral("Printing")) {
      return dynamic_cast<TDialog*>(TWindow::OwnWindowOf(widget));
    }
  }
  return nullptr;
}

// Returns a path at which no file exists yet: one left by an earlier run is deleted, so a file
// found there afterwards was written by the test itself.
std::string TemporaryPdf(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orbalux-print-test";
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / name;
  std::filesystem::remove(path);
  return path.string();
}

// PDF output, whatever print queues the machine has.
struct TPdfOutput {
  // The device is owned here and only lent to the printing code. The destructor's body runs before
  // the members are destroyed, so the device is uninstalled before it goes. Tests declare this
  // object ahead of the printer, which makes it outlive the printer.
  std::unique_ptr<TPrintDevice> device = MakePdfDevice();
  TPdfOutput() { InstallPrintDevice(device.get()); }
  ~TPdfOutput() { InstallPrintDevice(nullptr); }
};

// PDF output prints as a desk printer does: a quarter inch (18 points) of every edge of the Letter sheet is left
// unprinted, and what the printout draws at the printable area's corner lands inside it.
TEST(Printing, ThePdfHoldsThePagesAndTheWordsWhereTheMappingPutThem) {
  TPdfOutput pdf;
  TLandscapePrinter printer;
  {
    // The inner block closes this device context before the print job below starts.
    TPrintDC dc(printer);
    EXPECT_EQ(dc.GetDeviceCaps(PHYSICALWIDTH), 6600);
    EXPECT_EQ(dc.GetDeviceCaps(PHYSICALHEIGHT), 5100);
    // A quarter inch at 600 dpi is 150 pixels. Taken off on both sides it leaves 6600 - 300 = 6300
    // by 5100 - 300 = 4800 pixels to print on.
    EXPECT_EQ(dc.GetDeviceCaps(PHYSICALOFFSETX), 150);
    EXPECT_EQ(dc.GetDeviceCaps(PHYSICALOFFSETY), 150);
    EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 6300);
    EXPECT_EQ(dc.GetDeviceCaps(VERTRES), 4800);
  }
  const std::string file = TemporaryPdf("sample.pdf");
  TScriptedModalHost ui;
  // The path is captured by reference, which holds because the function runs inside the Print call
  // below, while the string is still alive.
  ui.ExpectPrint().EditPrint([&file](TPrintDialogData& data) {
    data.Flags |= PD_PAGENUMS;
    data.FromPage = 1;
    data.ToPage = 2;
    data.OutputFile = file;
  });
  TSamplePrintout printout;
  printout.corner = true;
  EXPECT_TRUE(printer.Print(nullptr, printout, true));
  EXPECT_EQ(printer.GetSetup().OutputFile, file) << "the record keeps the file for the next print";
  const std::vector<ui_test::TPdfPage> pages = ui_test::PdfWords(file);
  ASSERT_EQ(pages.size(), 2u);
  // The PDF measures in points, 72 to the inch: the 150 pixels of the margin are 150 * 72 / 600 =
  // 18 points.
  const double edge = 18;
  for (const ui_test::TPdfPage& page : pages) {
    // Letter landscape in points: 11 * 72 = 792 by 8.5 * 72 = 612.
    EXPECT_NEAR(page.width, 792, 0.01);
    EXPECT_NEAR(page.height, 612, 0.01);
    const ui_test::TPdfWord* corner = page.Find("Corner");
    const ui_test::TPdfWord* alpha = page.Find("Alpha");
    const ui_test::TPdfWord* omega = page.Find("Omega");
    ASSERT_NE(corner, nullptr);
    ASSERT_NE(alpha, nullptr);
    ASSERT_NE(omega, nullptr);
    EXPECT_NEAR(corner->xMin, edge, 0.5) << "the first letter whole, a quarter inch in";
    // Only a lower bound, as the gap between the top of the text line and the top of the word
    // depends on the font.
    EXPECT_GE(corner->yMin, edge - 0.5);
    // Pixel 775 is 775 * 72 / 600 = 93 points and pixel 6450 is 774 points, both counted from the
    // printable area, so the margin is added.
    EXPECT_NEAR(alpha->xMin, edge + 93, 0.5);
    EXPECT_NEAR(omega->xMax, edge + 774, 0.5);
  }
  std::filesystem::remove(file);
}

TEST(Printing, AnAbortedOrFailedJobLeavesNoFile) {
  TPdfOutput pdf;
  TLandscapePrinter printer;
  const std::string file = TemporaryPdf("aborted.pdf");
  // Print is called without its dialog below, so the file and the choice of all pages go straight
  // into the printer's setup.
  printer.GetSetup().OutputFile = file;
  printer.GetSetup().Flags = PD_ALLPAGES;
  TSamplePrintout printout;
  printout.duringPage = [](int page) {
    TDialog* box = PrintingBox();
    // A failed ASSERT returns only from this function; the page is then still drawn and the job
    // goes on.
    ASSERT_NE(box, nullptr);
    TDialogDriver driver(*box);
    // The box already names the page when PrintPage is called for it.
    EXPECT_EQ(driver.GetText(102), "Page " + std::to_string(page));
    if (page == 2) {
      // The button is pressed while page 2 is being printed. PrintPage still draws that page to
      // its end, and the job stops before page 3.
      driver.Click(IDCANCEL);
    }
  };
  EXPECT_FALSE(printer.Print(nullptr, printout, false));
  EXPECT_EQ(printout.calls.back(), "EndPrinting");
  EXPECT_EQ(std::count(printout.calls.begin(), printout.calls.end(), "PrintPage(3)"), 0);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(PrintingBox(), nullptr) << "the box goes with the job";

  // A file that cannot be written is a clear error, and nothing is left.
  printer.GetSetup().OutputFile = "/nonexistent-folder/out.pdf";
  TSamplePrintout failed;
  EXPECT_EQ(qm_test::RaisedMessage([&] { printer.Print(nullptr, failed, false); }),
            "The printout could not be written to \"/nonexistent-folder/out.pdf\".");
  // The printout gets its closing EndPrinting even when the job ends with an error.
  EXPECT_EQ(failed.calls.back(), "EndPrinting");
}

TEST(Printing, TheFileProposedToANewAccountWithoutADocumentsFolderCanBeWritten) {
  const std::filesystem::path home = std::filesystem::temp_directory_path() / "orbalux-print-home";
  // Clears what an interrupted run may have left, since a "Documents" folder from it would change
  // the first proposal.
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home / "config");
  // Both variables are set before the printing objects exist and stay set until the test ends. The
  // empty configuration folder keeps the account's own user folder settings from naming a
  // documents folder.
  const test_support::ScopedEnvironment homeVariable("HOME", home.c_str());
  const test_support::ScopedEnvironment config("XDG_CONFIG_HOME", (home / "config").c_str());
  TPdfOutput pdf;
  TLandscapePrinter printer;
  TScriptedModalHost ui;
  std::string proposed;
  // The function only reads the proposal and changes nothing, so the job writes to exactly the
  // file the dialog offered.
  ui.ExpectPrint().EditPrint([&proposed](TPrintDialogData& data) { proposed = data.OutputFile; });
  TSamplePrintout printout;
  EXPECT_TRUE(printer.Print(nullptr, printout, true));
  // Without a documents folder the proposal falls back to the home folder, with the file named
  // after the printout's title.
  EXPECT_EQ(proposed, (home / "Sample Printout.pdf").string());
  EXPECT_TRUE(std::filesystem::exists(proposed));

  // Once the user has a documents folder, printouts go there.
  std::filesystem::create_directories(home / "Documents");
  // The setup remembers the file of the last print. It is emptied so that the folder is looked up
  // anew instead of being taken from that file.
  printer.GetSetup().OutputFile.clear();
  ui.ExpectPrint().EditPrint([&proposed](TPrintDialogData& data) { proposed = data.OutputFile; });
  EXPECT_TRUE(printer.Print(nullptr, printout, true));
  EXPECT_EQ(proposed, (home / "Documents" / "Sample Printout.pdf").string());
  std::filesystem::remove_all(home);
}

// The dialog proposes a file named after what prints, in the folder the user chose last, whatever printed before.
TEST(Printing, TheDialogProposesAFileNamedAfterWhatPrintsInTheFolderChosenLast) {
  TPdfOutput pdf;
  TLandscapePrinter printer;
  const std::string chosen = TemporaryPdf("chosen.pdf");
  TScriptedModalHost ui;
  ui.ExpectPrint().EditPrint([&chosen](TPrintDialogData& data) { data.OutputFile = chosen; });
  TSamplePrintout listing(1, "case-listing.vl");
  EXPECT_TRUE(printer.Print(nullptr, listing, true));
  std::string proposed;
  ui.ExpectPrint().EditPrint([&proposed](TPrintDialogData& data) { proposed = data.OutputFile; });
  TSamplePrintout frequency(1, "frequency.vf");
  EXPECT_TRUE(printer.Print(nullptr, frequency, true));
  const std::filesystem::path folder = std::filesystem::path(chosen).parent_path();
  // The extension is added to the whole title and replaces nothing: "frequency.vf" becomes
  // "frequency.vf.pdf". The folder comes from the file chosen for the print before.
  EXPECT_EQ(proposed, (folder / "frequency.vf.pdf").string());
  EXPECT_TRUE(std::filesystem::exists(proposed));
  std::filesystem::remove(chosen);
  std::filesystem::remove(proposed);
}

TEST(Printing, ThePrintersDeviceContextReportsItsCapabilitiesAndDrawsOnlyByCopying) {
  ui_test::TRecordingPrinter device;
  TLandscapePrinter printer;
  TPrintDC dc(printer);
  // The recording printer has no unprintable edge, so the printable size equals the whole sheet,
  // unlike the 6300 x 4800 of the PDF output.
  EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 6600);
  EXPECT_EQ(dc.GetDeviceCaps(VERTRES), 5100);
  EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 600);
  EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 600);
  EXPECT_EQ(qm_test::RaisedMessage([&] { dc.SetROP2(R2_XORPEN); }), "A printer cannot draw in mode 7.");
  EXPECT_EQ(qm_test::RaisedMessage([&] {
              dc.InvertRect({0, 0, 10, 10});
            }),
            "A printer cannot invert what it has drawn.");
  // Text measures in page units follow the printer's font at its device size.
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetViewportExt({6300, 4800});
  dc.SetWindowExt({1008, 768});
  dc.SelectObject(TFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial"));
  TEXTMETRIC metrics;
  dc.GetTextMetrics(metrics);
  // The height asked for, -12, is that of the letters without the internal leading, while tmHeight
  // covers the full ascent and descent; for Arial that is about 1.15 * 12, close to 14 units.
  EXPECT_NEAR(metrics.tmHeight, 14, 1);
  // An Arial digit is about 0.556 of the font height wide, so ten digits take about 67 units; the
  // low bound leaves room for a substitute font.
  EXPECT_GT(dc.GetTextExtent("0123456789").cx, 50);
}

// The preview with its pages and text in reach.
class TTestPreview : public TPreviewWin {
 public:
  using TPreviewWin::Page1;
  using TPreviewWin::Page2;
  using TPreviewWin::PreviewSpeedBar;
  using TPreviewWin::TPreviewWin;

  std::string PageText() const {
    // The cast is unchecked, so the gadget with this id must exist on the bar and be a text
    // gadget.
    return static_cast<TTextGadget*>(PreviewSpeedBar->GadgetWithId(IDG_PREVIEWPAGE))->GetText();
  }
  // Delivers the command directly and then handles the messages it caused, so page numbers and
  // visibility are settled when the call returns.
  void Command(uint32_t id) {
    HandleMessage(WM_COMMAND, id);
    ui_runtime::PumpWaitingMessages();
  }
};

TEST(Preview, PagesShowThePrintedPageScaledAndTheBarMovesThrough) {
  ui_test::TRecordingPrinter device;
  TLandscapePrinter printer;
  TSamplePrintout printed;
  printer.GetSetup().Flags = PD_ALLPAGES;
  ASSERT_TRUE(printer.Print(nullptr, printed, false));
  // Copied rather than referred to, so the printed word stays at hand for comparison independently
  // of the device's list of pages.
  const ui_test::TRecordedText printedAlpha = *device.Pages()[0].FindText("Alpha");

  TApplication application("Orbalux");
  TSamplePrintout printout;
  TWindow data(nullptr);
  TTestPreview preview(nullptr, printer, printout, data, "Sample  Print Preview", nullptr);
  preview.Create();
  preview.GetWidget()->resize(700, 500);
  preview.ShowWindow(SW_SHOW);
  // Waits for the layout to give the page its size; a painting recorded before that would have no
  // useful scale.
  ui_test::PumpUntil([&] { return preview.Page1->GetClientRect().Width() > 100; });
  // Only the first two entries are compared, because the window may already have painted its page
  // and added more.
  EXPECT_EQ((std::vector<std::string>(printout.calls.begin(), printout.calls.begin() + 2)),
            (std::vector<std::string>{"SetPrintParams", "GetDialogInfo"}));
  printout.calls.clear();
  const ui_test::TRecordedPage page = ui_test::RecordPaint(*preview.Page1);
  // One painting is a complete print job of a single page. The parameters and the dialog
  // information are not asked for again, as the preview did that when it was set up.
  EXPECT_EQ(printout.calls, (std::vector<std::string>{"BeginPrinting", "BeginDocument(1, 1)", "HasPage(1)",
                                                      "PrintPage(1)", "EndDocument", "EndPrinting"}));
  const TRect sheet = preview.Page1->GetClientRect();
  EXPECT_NEAR(static_cast<double>(sheet.Height()) / sheet.Width(), 5100.0 / 6600.0, 0.01);
  const ui_test::TRecordedText* alpha = page.FindText("Alpha");
  ASSERT_NE(alpha, nullptr);
  // Screen pixels per printer pixel. On a sheet 330 pixels wide the scale would be 0.05, and
  // "Alpha" at pixel 775 would show at 38.75.
  const double scale = static_cast<double>(sheet.Width()) / 6600;
  EXPECT_NEAR(alpha->x, printedAlpha.x * scale, 1);
  EXPECT_NEAR(alpha->y, printedAlpha.y * scale, 1);
  EXPECT_NEAR(alpha->advance, printedAlpha.advance * scale, 1);

  EXPECT_EQ(preview.PageText(), "Page 1");
  preview.Command(CM_NEXTPAGE);
  preview.Command(CM_NEXTPAGE);
  EXPECT_EQ(preview.Page1->GetPageNumber(), 3);
  EXPECT_EQ(preview.PageText(), "Page 3");
  preview.Command(CM_PREVPAGE);
  EXPECT_EQ(preview.PageText(), "Page 2");
  preview.Command(CM_PREVTWO);
  EXPECT_TRUE(preview.Page2->IsWindowVisible());
  // In the two-page view the second page follows the first: page 2 is current, so page 3 stands
  // beside it.
  EXPECT_EQ(preview.Page2->GetPageNumber(), 3);
  EXPECT_EQ(preview.Page2->GetClientRect(), preview.Page1->GetClientRect());
  preview.Command(CM_PREVONE);
  EXPECT_FALSE(preview.Page2->IsWindowVisible());

  // Done ends the modal loop.
  preview.PostMessage(WM_COMMAND, CM_PREVDONE);
  EXPECT_EQ(application.BeginModal(preview), IDCANCEL);
  EXPECT_FALSE(preview.IsWindow());

  // So does closing the frame.
  TTestPreview closed(nullptr, printer, printout, data, "Sample  Print Preview", nullptr);
  closed.Create();
  closed.PostMessage(WM_CLOSE);
  EXPECT_EQ(application.BeginModal(closed), IDCANCEL);
}

// On a printer that leaves the sheet's edge unprinted the preview shows the whole sheet, the printout's page inset
// where the printer prints it.
TEST(Preview, ThePrintableAreaSitsOnTheSheetWhereThePrinterPrintsIt) {
  TPdfOutput pdf;
  TLandscapePrinter printer;
  TApplication application("Orbalux");
  TSamplePrintout printout;
  TWindow data(nullptr);
  TTestPreview preview(nullptr, printer, printout, data, "Sample  Print Preview", nullptr);
  preview.Create();
  preview.GetWidget()->resize(700, 500);
  preview.ShowWindow(SW_SHOW);
  ui_test::PumpUntil([&] { return preview.Page1->GetClientRect().Width() > 100; });
  const TRect sheet = preview.Page1->GetClientRect();
  EXPECT_NEAR(static_cast<double>(sheet.Height()) / sheet.Width(), 5100.0 / 6600.0, 0.01);
  const ui_test::TRecordedPage page = ui_test::RecordPaint(*preview.Page1);
  const ui_test::TRecordedText* alpha = page.FindText("Alpha");
  ASSERT_NE(alpha, nullptr);
  const double scale = static_cast<double>(sheet.Width()) / 6600;
  // The page's own mapping knows nothing of the margin, so the 150 pixels come on top: pixel 925
  // of the sheet before scaling.
  EXPECT_NEAR(alpha->x, (150 + 775) * scale, 1) << "unit 124 of the printable area, a quarter inch in";
  // No modal loop runs here to end the window, so the test destroys it while the printer and the
  // data window still exist.
  preview.Destroy();
}

}  // namespace
