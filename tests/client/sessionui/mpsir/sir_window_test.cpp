// The MP-SIR session window and the Rates page's look: the window's caption, numbering, icon and menu, the details
// of a table, and the page's layout at two screen scales.
#include <gtest/gtest.h>

#include <QRect>
#include <QWidget>

#include <algorithm>
#include <string>

#include "client/sessionui/mpsir/sir_rates_page.h"
#include "client/sessionui/windows/kind_session_windows.h"
#include "client/shell/layout_metrics.h"
#include "engine/catalog/ob_data.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/subset.h"
#include "platform/ui/menu.h"
#include "tests/client/sessionui/mpsir/sir_fixture.h"
#include "tests/support/ui/dialog_driver.h"
#include "tests/support/ui/ui_test_support.h"

namespace session_test {
namespace {

using P = TSIRRatesPage;

// These tests open MP-SIR session windows through the fixture and compare what a user would see
// with fixed expectations. One compares the window numbers of two MP-SIR windows with a rate
// window opened between them, and one reads the menu template directly. The details test stores a
// described table in a user location, opens a window and reads the text before and after the
// table's row is clicked. The layout test changes the global screen scale and metrics, resizes the
// page so that it lays itself out again, and puts the globals back after each round.
class SIRWindowTest : public SIRFixture {};

// The number at the end of a caption "... Session-N".
int NumberOf(const std::string& caption) {
  // The last hyphen is the one that counts, because "MP-SIR" holds a hyphen of its own: "MP-SIR
  // Session-4" gives 4, while cutting at the first hyphen would hand std::stoi text that does not
  // start with a number and make it throw.
  return std::stoi(caption.substr(caption.rfind('-') + 1));
}

TEST_F(SIRWindowTest, NewMPSIRWindowsAreNumberedApartFromTheOtherKinds) {
  TMDISIRSession& first = SIRWindow(nullptr);
  EXPECT_EQ(first.GetCaption().rfind("MP-SIR Session-", 0), 0u) << first.GetCaption();
  EXPECT_STREQ(first.GetClassName(), "TMDISIRSession");
  // The first number is read from the caption instead of being fixed, so the test does not depend
  // on how many windows were opened before it.
  const int number = NumberOf(first.GetCaption());
  EXPECT_EQ(first.GetWindowNumber(), number);
  // A window of another kind comes between the two MP-SIR windows. If the kinds shared one
  // counter, the second MP-SIR window would get number + 2 and the last expectation would fail.
  auto& rate = Client().Adopt(std::make_unique<TMDIRateSession>(Client(), nullptr, "", catalogue_));
  rate.Create();
  TMDISIRSession& second = SIRWindow(nullptr);
  EXPECT_EQ(NumberOf(second.GetCaption()), number + 1);
}

TEST_F(SIRWindowTest, TheSessionMenuOffersOnlyExecuteAndExecuteOffline) {
  const TMenuTemplate& menu = FindMenuTemplate("SIRSessionMenu");
  // The size is asserted, not just expected, because popups[1] below would be read out of range in
  // a shorter menu.
  ASSERT_EQ(menu.popups.size(), 3u);
  const TMenuItemTemplate& session = menu.popups[1];
  EXPECT_EQ(session.text, "&Session");
  ASSERT_EQ(session.popup.size(), 2u);
  EXPECT_EQ(session.popup[0].text, "&Execute");
  EXPECT_EQ(session.popup[0].id, 5000u);
  EXPECT_EQ(session.popup[1].text, "Execute &Offline");
  EXPECT_EQ(session.popup[1].id, 5001u);
}

TEST_F(SIRWindowTest, TheDetailsDescribeTheTablesSessionByteForByte) {
  const std::string users = UserLocation("users", {{50000, "Described"}}, [](TSession& s) {
    s.AddTitleLine("Rates for tests");
    s.AddTitleLine("Second line");
    // The primary subset is added before the age subset, yet the expected text prints the age
    // selection first, so the order of the details does not follow the order of the calls.
    s.AddSubset("{Sex} = 1", "{Sex} = 1", TSubset::kPrimary);
    s.AddSubset("{Age at Diagnosis} = 20-50", "{Age at Diagnosis} = 20-50", TSubset::kAge);
    s.SetParameter(mpsir_parameters::kSelectionType, 2);
    s.SetParameter(mpsir_parameters::kPriorRecordsForFrequency, 1);
    // The new name differs from the variable's field, which makes the details print both, as "Sex
    // Groups [Sex]"; the untouched variable prints plain "Sex".
    s.GetVariable("Sex")->SetName("Sex Groups");
  });
  // The location has to be in the catalogue before the window opens, because the table is then
  // looked up in the window's rate list by its ID, 50000.
  UseLocations({users});
  TMDISIRSession& window = SIRWindow(nullptr);
  TSIRRatesPage& page = *window.SIR().GetRatesPage();
  TDialogDriver driver(page);
  const std::string database =
      "Database:\tSynthetic Registry Incidence, 4 Registries, 1992-2021 - Linked To Synthetic Registry Patients\r\n";
  // No table has been clicked yet, so the title is empty and the selection holds just the option
  // line of the window's own session.
  EXPECT_EQ(driver.GetText(P::kDetailsId),
            "Title:\r\n" + database +
                "\r\nSelection\r\n  Option:\t\tSelect only malignant behavior\r\n\r\nVariables\r\n  Event:\t\t"
                "Primary Site\r\n  Pop:\t\tAge at Diagnosis\r\n\t\tSex\r\n\t\tSingle Years of Diagnosis [Year of "
                "Diagnosis]\r\n");
  window.SIR().SelectPage(TSIRDialog::kRatesTab);
  driver.ClickRow(P::kRateListId, page.GetRateList().FindByID(50000, false));
  EXPECT_EQ(driver.GetText(P::kDetailsId),
            "Title:\t\tRates for tests\r\n\t\tSecond line\r\n" + database +
                "\r\nSelection\r\nStd Pop/Pop/Case:\t {Age at Diagnosis} = 20-50\r\n\t\r\n  Pop/Case:\t {Sex} = "
                "1\r\n\t\r\n  Option:\t\tSelect only malignant behavior\r\n\t\tSelect only the first matching record "
                "for each person\r\n\r\nVariables\r\n  Event:\t\tPrimary Site\r\n  Pop:\t\tAge at Diagnosis\r\n\t\tSex "
                "Groups [Sex]\r\n\t\tSingle Years of Diagnosis [Year of Diagnosis]\r\n");
}

TEST_F(SIRWindowTest, TheRatesPageLaysItsControlsOutAtEveryScale) {
  // Expected places in pixels on a page of 600 x 400. The list and the first button are given as
  // they would be with buttons of standard width; the loop corrects both for the wider column.
  struct Case {
    double scale;
    QRect list;
    QPoint label;
    QRect details;
    QPoint firstButton;
    int buttonStep;
    QRect inclusions;
    QRect includeLabel;
    QPoint combo;
  };
  // The page keeps its size while the margins grow from 12 to 15, so the details shrink from 600 -
  // 24 = 576 to 600 - 30 = 570 wide. The second case is not the first times 1.25: the button step
  // is 34, not 35.
  const Case cases[] = {
      {1,
       {12, 12, 496, 123},
       {12, 144},
       {12, 159, 576, 123},
       {513, 12},
       28,
       {12, 295, 576, 66},
       {12, 369, 271, 16},
       {288, 366}},
      {1.25,
       {15, 15, 471, 106},
       {15, 133},
       {15, 151, 570, 106},
       {492, 15},
       34,
       {15, 273, 570, 78},
       {15, 360, 189, 20},
       {210, 357}},
  };
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  dialog.SelectPage(TSIRDialog::kRatesTab);
  TSIRRatesPage& page = *dialog.GetRatesPage();
  // ScreenScale and LayoutMetrics are globals that other tests read too, so the metrics are copied
  // here and both are put back at the end of each round.
  const TLayoutMetrics unscaled = LayoutMetrics;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    ScreenScale = c.scale;
    // The metrics must be in place before MoveWindow, since the positions checked below are those
    // the page takes when it is moved.
    LayoutMetrics = ScaledLayoutMetrics(c.scale);
    page.MoveWindow(0, 0, 600, 400);
    const auto at = [&](int id) { return page.GetControlWidget(id)->geometry(); };
    // The button column is the standard button width, or as wide as its widest text needs ("View Other Rates" at
    // the pinned font); the rate list gives way to it.
    int wide = LayoutMetrics.buttonWidth;
    for (const int id : {P::kDeleteId, P::kRenameId, P::kViewSessionId, P::kViewRatesId, P::kOtherRatesId}) {
      wide = std::max(wide, dynamic_cast<TControl&>(*page.ChildWithId(id)).GetIdealSize().cx);
    }
    const int extra = wide - LayoutMetrics.buttonWidth;
    // Without a text wider than the standard button, the expectations below would hold even if the
    // page ignored the text widths, so the test insists that the column did grow.
    EXPECT_GT(extra, 0);
    // Only the right edge of the list moves, left by the extra width; its corner and height stay.
    EXPECT_EQ(at(P::kRateListId), c.list.adjusted(0, 0, -extra, 0));
    EXPECT_EQ(at(P::kDetailsLabelId).topLeft(), c.label);
    EXPECT_EQ(at(P::kDetailsId), c.details);
    int k = 0;
    for (const int id : {P::kDeleteId, P::kRenameId, P::kViewSessionId, P::kViewRatesId, P::kOtherRatesId}) {
      // Each button starts further left by the extra width and is wider by the same amount, so the
      // column keeps its right edge. At scale 1 the fifth button has its top at 12 + 4 x 28 = 124.
      EXPECT_EQ(at(id),
                QRect(c.firstButton + QPoint(-extra, k++ * c.buttonStep), QSize(wide, LayoutMetrics.buttonHeight)))
          << id;
    }
    if (c.scale == 1) {
      // (At the larger scale the page is too narrow for the text left of the 300-unit combo box.)
      EXPECT_EQ(ui_test::CutTexts(page), std::vector<std::string>{});
    }
    EXPECT_EQ(at(P::kInclusionListId), c.inclusions);
    EXPECT_EQ(at(P::kIncludeLabelId), c.includeLabel);
    EXPECT_EQ(at(P::kIncludeAsId).topLeft(), c.combo);
    // The combo box keeps the right margin: 288 + 300 = 588 = 600 - 12 at scale 1, and 210 + 375 =
    // 585 = 600 - 15 at scale 1.25.
    EXPECT_EQ(at(P::kIncludeAsId).width(), static_cast<int>(300 * c.scale));
    ScreenScale = 1;
    LayoutMetrics = unscaled;
    // The width of 601 differs from the 600 set at the start of a round, so the next MoveWindow is
    // a real change of size and not a repeat of the current one.
    page.MoveWindow(0, 0, 601, 400);
  }
}

}  // namespace
}  // namespace session_test
