// The print preview over the session-information printout of a session long enough for several pages: every page
// shown whatever range was set, first, last and go-to-page (with the page-number dialog's refusals), the page
// layout with and without zoom, and Print handing the command to the frame's active MDI child; the page box shows
// the whole number of the last page however many pages there are.
#include "client/printing/print_preview_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/printing/page_number_dialog.h"
#include "client/printing/printing_templates.h"
#include "client/printing/vell_printout.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "platform/ui/application.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/layout_window.h"
#include "platform/ui/mdi.h"
#include "platform/ui/menu.h"
#include "platform/ui/printer.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/scroller.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/text_gadget.h"
#include "tests/support/ui/dialog_driver.h"
#include "tests/support/ui/recording_device.h"
#include "tests/support/ui/scripted_modal_host.h"
#include "tests/support/ui/ui_test_support.h"

namespace {

// The orientation is set in the constructor so that the printer is already landscape when the
// fixture builds its printout from it. The page proportions checked below rest on this.
struct TLandscapePrinter : TPrinter {
  TLandscapePrinter() { GetPageSetupData().Orientation = DMORIENT_LANDSCAPE; }
};

// A rate session whose table runs over several pages of session information.
TSession LongSession() {
  // The 240 variables are there for length alone: the navigation test asserts at least five pages,
  // since it goes to page 5 by number. Shortening the loop can break that test.
  TSession session(statistic_codes::kCrudeRates);
  session.SetDatabase("Sample Registry");
  for (int i = 0; i < 240; ++i) {
    TSessionVar variable(("Variable " + std::to_string(i)).c_str(), TSessionVar::kRow, 9, TSessionVar::kNotSpecial);
    variable.SetName(("Variable " + std::to_string(i)).c_str());
    session.AddVariable(variable);
  }
  return session;
}

// Widens the access of the preview's inner windows and speed bar, so that tests can measure them,
// and inherits its constructors. The helpers drive the preview by command messages and read back
// what the user would see.
class TTestPreview : public TPrintPreviewWin {
 public:
  using TPrintPreviewWin::Client;
  using TPrintPreviewWin::Page1;
  using TPrintPreviewWin::Page2;
  using TPrintPreviewWin::PreviewSpeedBar;
  using TPrintPreviewWin::TPrintPreviewWin;

  // Reads the text of the page gadget on the speed bar, so it tells what is displayed and not just
  // which page the window holds. The speed bar must exist, so the preview has to be created first.
  std::string PageText() const {
    return static_cast<TTextGadget*>(PreviewSpeedBar->GadgetWithId(IDG_PREVIEWPAGE))->GetText();
  }
  // Handles the command at once and then empties the message queue, so that layout and painting
  // which the command only posted are finished before the caller measures anything.
  void Command(uint32_t id) {
    HandleMessage(WM_COMMAND, id);
    ui_runtime::PumpWaitingMessages();
  }
  // Asks the preview's own command-enabling code with a fresh enabler, the result being what a
  // button or menu entry for this command would show.
  bool Enabled(uint32_t id) {
    TCommandEnabler enabler(id);
    DoCommandEnable(enabler);
    return enabler.IsEnabled();
  }
};

class PrintPreviewTest : public ::testing::Test {
 protected:
  PrintPreviewTest() {
    RegisterPrintingTemplates();
    // A fixed stamp keeps the date and version on the printed pages from depending on the day the
    // test runs.
    printout.SetStampSource([] { return TPrintStamp{2009, 4, 14, "4.1.2"}; });
  }

  // The preview made, shown at the size given and its first page painted, which lays the printout out.
  TTestPreview& Open(int width = 800, int height = 600) {
    preview = std::make_unique<TTestPreview>(nullptr, printer, printout, data, "Crude Rates  Print Preview");
    preview->Create();
    preview->MoveWindow(0, 0, width, height);
    preview->ShowWindow(SW_SHOW);
    // The page window gets its size while messages are handled, so painting waits until it is
    // wider than 100 pixels. The paint that follows is what fills in the printer's MaxPage, so
    // page counts mean nothing before it.
    ui_test::PumpUntil([&] { return preview->Page1->GetClientRect().Width() > 100; });
    firstPage = ui_test::RecordPaint(*preview->Page1);
    return *preview;
  }

  // The order of these members matters: the printout is built from the printer, the data window
  // and the session above it, and the preview from the printout. Destruction runs the other way,
  // so the preview goes before everything it was given.
  ui_test::TRecordingPrinter device;
  TApplication application{"Orbalux"};
  TLandscapePrinter printer;
  TWindow data{nullptr};
  const TSession session = LongSession();
  TVellPrintout printout{printer, "Crude Rates", &data, "Orbalux", session, true, 250, 250, 250, 250};
  std::unique_ptr<TTestPreview> preview;
  ui_test::TRecordedPage firstPage;
};

TEST_F(PrintPreviewTest, ShowsEveryPageAndMovesToTheFirstLastAndChosenPage) {
  // A range of 3 to 4 is set before the preview opens, to show that the preview neither starts at
  // page 3 nor cuts the page count to two.
  printer.GetSetup().Flags = PD_PAGENUMS;
  printer.GetSetup().FromPage = 3;
  printer.GetSetup().ToPage = 4;
  TScriptedModalHost ui;
  TTestPreview& window = Open();
  const int pages = printout.GetPageCount();
  ASSERT_GE(pages, 5);
  EXPECT_EQ(printer.GetSetup().MaxPage, pages) << "the whole printout, whatever range was set";
  EXPECT_EQ(window.PageText(), "Page 1");
  EXPECT_NE(firstPage.FindText("Session Type:"), nullptr);
  EXPECT_FALSE(window.Enabled(CM_PREVFIRST));
  EXPECT_TRUE(window.Enabled(CM_PREVLAST));

  window.Command(CM_PREVLAST);
  EXPECT_EQ(window.PageText(), "Page " + std::to_string(pages));
  EXPECT_EQ(window.Page1->GetPageNumber(), pages);
  EXPECT_FALSE(window.Enabled(CM_PREVLAST));
  EXPECT_TRUE(window.Enabled(CM_PREVFIRST));
  window.Command(CM_PREVFIRST);
  EXPECT_EQ(window.PageText(), "Page 1");

  // To page 5, then from 5 to 1; 0, a page past the end and nothing are refused; Cancel stays.
  const std::string refusal = "Enter a page number between 1 and " + std::to_string(pages);
  // The script is queued before the command is sent, because the dialog runs modally inside
  // Command and would otherwise find no answers waiting.
  ui.ExpectDialog("PageNumberBox", [](TDialogDriver& d) {
    d.SetText(TPageNumberDialog::kPageNumberId, "5");
    d.Click(IDOK);
  });
  window.Command(CM_PREVGOTO);
  EXPECT_EQ(window.PageText(), "Page 5");
  // The three refused entries are typed into one dialog, which has to stay open after each. The
  // refusal box is expected before the click, as it comes up while the click is being handled. The
  // valid 1 then ends the dialog.
  ui.ExpectDialog("PageNumberBox", [&](TDialogDriver& d) {
    for (const std::string& entry : {std::string("0"), std::to_string(pages + 1), std::string()}) {
      ui.ExpectBox(refusal, "Page Number");
      d.SetText(TPageNumberDialog::kPageNumberId, entry);
      d.Click(IDOK);
      EXPECT_TRUE(d.IsOpen()) << entry;
    }
    d.SetText(TPageNumberDialog::kPageNumberId, "1");
    d.Click(IDOK);
  });
  window.Command(CM_PREVGOTO);
  EXPECT_EQ(window.PageText(), "Page 1");
  EXPECT_EQ(window.Page1->GetPageNumber(), 1);
  // A valid number is typed before Cancel, so staying on page 1 shows that the entry was dropped
  // and not that it was refused.
  ui.ExpectDialog("PageNumberBox", [](TDialogDriver& d) {
    d.SetText(TPageNumberDialog::kPageNumberId, "3");
    d.Click(IDCANCEL);
  });
  window.Command(CM_PREVGOTO);
  EXPECT_EQ(window.PageText(), "Page 1");
  // Fails when a queued dialog or box never came up, which the page texts alone would not reveal.
  EXPECT_TRUE(ui.Done());
}

TEST_F(PrintPreviewTest, PagesTakeNinetyFivePercentAndZoomFillsTheWidthAndScrolls) {
  TTestPreview& window = Open(900, 500);
  const TRect area = window.Client->GetClientRect();
  // Height over width of the landscape sheet, about 0.773. Whichever side of the client limits the
  // page, the other side follows from this ratio; the tolerance of 1 in the checks allows for
  // rounding.
  const double proportion = 5100.0 / 6600.0;
  TRect page = window.Page1->GetWindowRect();
  EXPECT_NEAR(page.Height(), area.Height() * 0.95, 1) << "a wide client: 95 percent of its height";
  EXPECT_NEAR(page.Width(), page.Height() / proportion, 1);
  window.Command(CM_PREVTWO);
  const TRect second = window.Page2->GetWindowRect();
  // The rectangle of page 1 was taken before the second page was shown, so the gap of 30 is
  // measured from where the first page stood alone.
  EXPECT_EQ(second.left - page.right, 30);
  EXPECT_EQ(second.Width(), page.Width());
  window.Command(CM_PREVONE);

  window.MoveWindow(0, 0, 400, 700);
  // The client shrinks only as messages are handled. After the wait, one more round lets the page
  // take its place in the new client before it is measured.
  ui_test::PumpUntil([&] { return window.Client->GetClientRect().Width() < 400; });
  ui_runtime::PumpWaitingMessages();
  const TRect narrow = window.Client->GetClientRect();
  page = window.Page1->GetWindowRect();
  EXPECT_NEAR(page.Width(), narrow.Width() * 0.95, 1) << "a narrow client: 95 percent of its width";

  window.MoveWindow(0, 0, 800, 600);
  ui_test::PumpUntil([&] { return window.GetWindowRect().Width() == 800; });
  window.Command(CM_PREVZOOM);
  EXPECT_TRUE(window.IsZoomed());
  // The height is 800 * 5100 / 6600 = 618.18 pixels, and 618 / 11 gives 56 whole steps.
  EXPECT_EQ(window.GetZoomRange(), 56) << "Letter landscape at 800 pixels: 618 pixels high, 56 steps of 11";
  ui_runtime::PumpWaitingMessages();
  const TRect zoomedArea = window.Client->GetClientRect();
  const TRect zoomed = window.Page1->GetWindowRect();
  const TRect clientOnScreen = window.Client->GetWindowRect();
  EXPECT_EQ(zoomed.Width(), zoomedArea.Width() - 20);
  EXPECT_EQ(zoomed.top - clientOnScreen.top, 10);
  window.Client->GetScroller()->ScrollBy(0, 3);
  ui_runtime::PumpWaitingMessages();
  // Three scroll steps of 11 pixels move the page up by 33, from 10 below the client's top edge to
  // 23 above it.
  EXPECT_EQ(window.Page1->GetWindowRect().top - clientOnScreen.top, 10 - 33);
  window.Command(CM_PREVZOOM);
  EXPECT_FALSE(window.IsZoomed());
  EXPECT_EQ(window.Client->GetScroller()->YRange, 0);
}

TEST(PreviewZoomRangeTest, PageHeightAtTheWindowWidthInStepsOfEleven) {
  struct Case {
    TSize extent;
    int width;
    TSize dpi;
    int range;
  };
  // Portrait gives 800 * 6600 / 5100 = 1035 pixels, or 94 steps. A vertical resolution of 120
  // stretches 618 to 772, or 70 steps. An extent without width gives 0 instead of a division by
  // zero.
  const Case cases[] = {{{6600, 5100}, 800, {96, 96}, 56},
                        {{5100, 6600}, 800, {96, 96}, 94},
                        {{6600, 5100}, 800, {96, 120}, 70},
                        {{0, 5100}, 800, {96, 96}, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(PreviewZoomRange(c.extent, c.width, c.dpi, 11), c.range) << c.width;
}

TEST(PreviewPlacementTest, OverTheFrameAtLeastTwoThirdsOfTheScreenAndOnIt) {
  struct Case {
    TRect frame;
    TRect placed;
  };
  const TSize screen{1600, 1000};
  // Two thirds of the screen are 1066 by 666. The frame at 1000 is only 500 wide, so it is widened
  // to 1066 and moved left to 1600 - 1066 = 534 to stay on the screen, while its height of 700 is
  // enough and stays. An empty frame gives the whole screen.
  const Case cases[] = {{{0, 0, 1600, 1000}, {0, 0, 1600, 1000}},        {{}, {0, 0, 1600, 1000}},
                        {{200, 100, 1400, 900}, {200, 100, 1400, 900}},  {{100, 100, 400, 300}, {0, 0, 1066, 666}},
                        {{1000, 200, 1500, 900}, {534, 200, 1600, 900}}, {{-50, -20, 2000, 1200}, {0, 0, 1600, 1000}}};
  for (const Case& c : cases) {
    EXPECT_EQ(PreviewPlacement(c.frame, screen), c.placed) << c.frame.left << "," << c.frame.top;
  }
}

TEST_F(PrintPreviewTest, OpensWhereItsPlacementPutsIt) {
  TFrameWindow frame(nullptr, "Orbalux");
  frame.Create();
  frame.MoveWindow(20, 10, 500, 300);
  frame.ShowWindow(SW_SHOW);
  preview = std::make_unique<TTestPreview>(&frame, printer, printout, data, "Crude Rates  Print Preview");
  preview->Create();
  EXPECT_EQ(preview->GetWindowRect(),
            PreviewPlacement(frame.GetWindowRect(), {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
}

// An MDI child that records the print command it receives.
class TPrintingChild : public TMDIChild {
 public:
  using TMDIChild::TMDIChild;
  // The table is built once, on first use, and is chained to the base class's table, so commands
  // other than CM_FILEPRINT are still looked up there.
  static const TResponseTable& Table() {
    static const TResponseTableFor<TPrintingChild> table(TMDIChild::Table(),
                                                         {Command(CM_FILEPRINT, &TPrintingChild::CmPrint)});
    return table;
  }
  const TResponseTable& GetResponseTable() const override { return Table(); }
  int printed = 0;

 private:
  void CmPrint() { ++printed; }
};

TEST_F(PrintPreviewTest, PrintClosesThePreviewAndHandsTheCommandToTheActiveChild) {
  RegisterMenuTemplate({"PreviewTestMenu", {}});
  TDecoratedMDIFrame frame("Orbalux", "PreviewTestMenu", std::make_unique<TMDIClient>());
  frame.Create();
  TMDIClient& client = *frame.GetMDIClient();
  auto& child = client.Adopt(std::make_unique<TPrintingChild>(client, "Crude Rates"));
  child.Create();
  ui_runtime::PumpWaitingMessages();
  preview = std::make_unique<TTestPreview>(&frame, printer, printout, data, "Crude Rates  Print Preview");
  preview->Create();
  // The command is posted before the modal loop starts and is handled by that loop. Sent after
  // BeginModal it would come too late, since BeginModal returns only when the preview has closed.
  preview->PostMessage(WM_COMMAND, CM_FILEPRINT);
  EXPECT_EQ(application.BeginModal(*preview), IDCANCEL);
  EXPECT_FALSE(preview->IsWindow());
  // The child gets the command through the message queue, so it may not have arrived when the
  // modal loop ends. The exact count afterwards also catches a command delivered twice.
  ui_test::PumpUntil([&] { return child.printed > 0; });
  EXPECT_EQ(child.printed, 1);
}

// A printout of that many blank pages, which tells the printer its last page as it lays out its first, as the
// program's printouts do.
class TBlankPages : public TPrintout {
 public:
  TBlankPages(TPrinter& printer, int pages) : TPrintout("Blank"), printer_(printer), pages_(pages) {}
  bool HasPage(int page) override { return page >= 1 && page <= pages_; }
  void PrintPage(int, TRect&, uint32_t) override { printer_.GetSetup().MaxPage = pages_; }

 private:
  TPrinter& printer_;
  int pages_;
};

TEST_F(PrintPreviewTest, ThePageBoxShowsTheWholeNumberOfTheLastPage) {
  // One, two and three digits: the text has to fit the page box at each length.
  for (const int pages : {9, 10, 100}) {
    TBlankPages blank(printer, pages);
    TTestPreview window(nullptr, printer, blank, data, "Blank  Print Preview");
    window.Create();
    window.MoveWindow(0, 0, 800, 600);
    window.ShowWindow(SW_SHOW);
    ui_test::PumpUntil([&] { return window.Page1->GetClientRect().Width() > 100; });
    // Painting calls PrintPage, which sets MaxPage. Without it the command for the last page would
    // work with the count left by the previous round.
    ui_test::RecordPaint(*window.Page1);
    ASSERT_EQ(printer.GetSetup().MaxPage, pages);
    window.Command(CM_PREVLAST);
    const std::string shown = "Page " + std::to_string(pages);
    EXPECT_EQ(window.PageText(), shown);
    const std::vector<std::string> cut = ui_test::CutTexts(window);
    // The gadget's text can be right while its box is too narrow to show it, so the texts cut off
    // in the window are searched as well.
    EXPECT_EQ(std::count(cut.begin(), cut.end(), shown), 0) << shown << " is cut in the page box";
    window.Command(CM_PREVFIRST);
    EXPECT_EQ(window.PageText(), "Page 1");
  }
}

}  // namespace
