// The session-information printout printed on the recording printer: Letter landscape at 600 dpi with 0.25-inch
// margins, the page header and footer, the label column and the margins in use.
#include "client/printing/vell_printout.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/session/session.h"
#include "platform/ui/printer.h"
#include "platform/ui/window.h"
#include "tests/support/ui/recording_device.h"
#include "tests/support/ui/scripted_modal_host.h"

namespace {

// The orientation is set on construction, so it is in place before a printout is built on the
// printer.
struct TLandscapePrinter : TPrinter {
  TLandscapePrinter() { GetPageSetupData().Orientation = DMORIENT_LANDSCAPE; }
};

constexpr double kPixelsPerPoint = 600.0 / 72.0;

TSession RateSession() {
  TSession session;
  session.AddTitleLine("Crude Rates");
  session.SetDatabase("Sample Registry");
  return session;
}

// A fixed date and version make the header, footer and text head predictable.
TPrintStamp Stamp() {
  return {2009, 4, 14, "4.1.2"};
}

TEST(VellPrintoutTest, PrintsLabelledLinesWithHeaderAndFooterAtTheirPlaces) {
  ui_test::TRecordingPrinter device;
  TLandscapePrinter printer;
  TScriptedModalHost ui;
  TWindow host(nullptr);
  const TSession session = RateSession();
  // The four margins are left, top, right and bottom in thousandths of an inch, while
  // GetMarginsInUse answers in hundredths: a top of 45 is 0.45 inch.
  TVellPrintout printout(printer, "Crude Rates", &host, "Orbalux", session, false, 250, 250, 250, 250);
  printout.SetStampSource(Stamp);
  ASSERT_TRUE(printer.Print(&host, printout, false));
  EXPECT_EQ(printout.GetPageCount(), 1);
  EXPECT_EQ(printout.GetMarginsInUse().top, 45) << "drawn with the smallest top margin";
  EXPECT_EQ(printout.GetMarginsInUse().bottom, 35);
  ASSERT_EQ(device.Pages().size(), 1u);
  const ui_test::TRecordedPage& page = device.Pages()[0];
  for (const char* text : {"Orbalux - Version 4.1.2", "April 14, 2009  ", "Crude Rates", "Page 1 of 1  "})
    EXPECT_NE(page.FindText(text), nullptr) << text;
  const ui_test::TRecordedText* version = page.FindText("Orbalux - Version 4.1.2");
  ASSERT_NE(version, nullptr);
  // The page header begins at the edge of the printable area, not at the 0.25-inch margin that the
  // lines below it keep.
  EXPECT_NEAR(version->x, 0, 1);
  const ui_test::TRecordedText* label = page.FindText("Session Type:");
  const ui_test::TRecordedText* value = page.FindText("Frequency");
  ASSERT_NE(label, nullptr);
  ASSERT_NE(value, nullptr);
  // The label column is twice the bold digits' width (83 or 84 units as the printer's font measures).
  EXPECT_NEAR((label->x + label->advance) / kPixelsPerPoint, 127.5, 2);
  // The value column starts after the margin of 18 pt and 166 units of 0.75 pt, 18 + 124.5 =
  // 142.5; with 168 units it would be 144, still within the tolerance. Labels are aligned right,
  // so their right edge is the one measured.
  EXPECT_NEAR(value->x / kPixelsPerPoint, 142.5, 2);
  EXPECT_NEAR(value->y, label->y, 0.5);
  const ui_test::TRecordedText* footer = page.FindText("Page 1 of 1  ");
  ASSERT_NE(footer, nullptr);
  // The landscape sheet is 8.5 inches high, 5100 pixels at 600 dpi.
  EXPECT_GT(footer->y, 5000) << "at the sheet's bottom";
  EXPECT_TRUE(ui.Done());

  std::ostringstream text;
  printout.WriteSessionInfoText(text);
  EXPECT_TRUE(
      text.str().starts_with("Filename:\tCrude Rates\r\nOrbalux Version:\t4.1.2\r\nDate:\tApril 14, 2009\r\n "
                             "\r\nSession Type:  Frequency\r\n"))
      << text.str();
  EXPECT_NE(text.str().find("\r\nDatabase:  Sample Registry\r\n\r\nSTATISTIC   \r\n"), std::string::npos)
      << "the lines of the session's kind follow the head: " << text.str();
}

TEST(VellPrintoutTest, WideMarginsLeaveOneEmptyPageAfterTheAlert) {
  ui_test::TRecordingPrinter device;
  TLandscapePrinter printer;
  TScriptedModalHost ui;
  ui.ExpectBox("ALERT:\n\nSession Information will not fit on print page.\n\nAdjust printer settings then try again.",
               "Print");
  TWindow host(nullptr);
  const TSession session = RateSession();
  // Side margins of 3.5 inches leave 4 of the sheet's 11 inches. After the alert the printing
  // still succeeds, with a page that holds the header and footer but no session lines.
  TVellPrintout printout(printer, "Crude Rates", &host, "Orbalux", session, false, 3500, 250, 3500, 250);
  printout.SetStampSource(Stamp);
  ASSERT_TRUE(printer.Print(&host, printout, false));
  EXPECT_EQ(printout.GetPageCount(), 1);
  ASSERT_EQ(device.Pages().size(), 1u);
  EXPECT_NE(device.Pages()[0].FindText("Page 1 of 1  "), nullptr);
  EXPECT_NE(device.Pages()[0].FindText("Orbalux - Version 4.1.2"), nullptr);
  EXPECT_EQ(device.Pages()[0].FindText("Session Type:"), nullptr);
  EXPECT_TRUE(ui.Done());
}

TEST(VellPrintoutTest, MoreThanFiftyPagesAskFirstAndNoPrintsNothing) {
  struct Case {
    int copies;
    bool preview;
    bool asks;
    int answer;
    size_t printed;
  };
  // The session fills one page, so the number of copies is the number of pages. The question comes
  // above 50, not at 50, and a preview skips it. The device records the page once however many
  // copies are set, hence 1 in the last column.
  const Case cases[] = {{50, false, false, IDYES, 1},
                        {51, false, true, IDYES, 1},
                        {51, false, true, IDNO, 0},
                        {51, true, false, IDYES, 1}};
  for (const Case& c : cases) {
    ui_test::TRecordingPrinter device;
    TLandscapePrinter printer;
    TScriptedModalHost ui;
    // The closing true of Print below brings up the print dialog, and this is where the copies are
    // entered.
    ui.ExpectPrint().EditPrint([&c](TPrintDialogData& data) { data.Copies = c.copies; });
    if (c.asks) {
      ui.ExpectBox("ALERT:\n\nYou are about to print " + std::to_string(c.copies) +
                       " pages.\n\nContinue? (Answering \"No\" will prevent printing any pages.)",
                   "Print")
          .Answer(c.answer);
    }
    TWindow host(nullptr);
    const TSession session = RateSession();
    TVellPrintout printout(printer, "Crude Rates", &host, "Orbalux", session, c.preview, 250, 250, 250, 250);
    printout.SetStampSource(Stamp);
    EXPECT_EQ(printer.Print(&host, printout, true), c.printed > 0) << c.copies << (c.preview ? " preview" : "");
    EXPECT_EQ(device.Pages().size(), c.printed) << c.copies << (c.preview ? " preview" : "");
    EXPECT_TRUE(ui.Done());
  }
}

}  // namespace
