// The survival session dialog in a session window over the generated registry database: the survival defaults, the
// six pages, the summary-interval parser and the page accessors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/sessionui/common/property_tab.h"
#include "client/sessionui/survival/survival_output_page.h"
#include "client/sessionui/survival/survival_parameters_page.h"
#include "client/sessionui/survival/survival_selection_page.h"
#include "client/sessionui/survival/survival_sibling_pages.h"
#include "client/sessionui/survival/survival_statistic_page.h"
#include "client/sessionui/survival/survival_table_page.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "tests/client/sessionui/survival/survival_fixture.h"

namespace session_test {
namespace {

using SurvivalDialogTest = SurvivalFixture;

// A null session makes the dialog start a new one and fill in its defaults. The test compares that
// session's parameters with a table, then checks the tabs and the state of the case listing.
TEST_F(SurvivalDialogTest, ANewSessionGetsTheSurvivalDefaults) {
  // Both preferences have to be set before the window is made, because the new session takes them
  // over: false becomes kShowPercentages 0 and 3 becomes kDecimalPlaces 3 in the table below. Set
  // any later, those two rows would depend on whatever preferences were in force.
  TPreferences().SetSrvDisplayAsPercents(false);
  TPreferences().SetSrvDecimalPlaces(3);
  TSurvivalDialog& dialog = SurvivalWindow(nullptr).Survival();
  const TSession& session = dialog.Session;
  EXPECT_EQ(session.GetStatistic(), statistic_codes::kRelativeSurvival);
  // The two selection parameters hold bit masks, so each number stands for a whole set of choices:
  // 382 is 0x17E and 3140 is 0xC44. One choice more or less in the defaults changes the number and
  // fails its row; the index printed on failure tells which row.
  for (const auto& [index, value] :
       std::vector<std::pair<int32_t, double>>{{survival_parameters::kSurvivalSelections, 382},
                                               {survival_parameters::kGeneralStandardSelections, 3140},
                                               {survival_parameters::kCutoffMonth, 12},
                                               {survival_parameters::kLostMonth, 12},
                                               {survival_parameters::kIntervalCount, 60},
                                               {survival_parameters::kMonthsPerInterval, 1},
                                               {survival_parameters::kCumulativeSummary, 1},
                                               {survival_parameters::kCumObserved, 1},
                                               {survival_parameters::kCumExpected, 1},
                                               {survival_parameters::kCumRelative, 1},
                                               {survival_parameters::kCumCrude, 1},
                                               {survival_parameters::kCumStandardErrors, 1},
                                               {survival_parameters::kSummaryIntervals, 1},
                                               {survival_parameters::kAdjustOverOne, 1},
                                               {survival_parameters::kAdjustIncreasing, 1},
                                               {survival_parameters::kSePercentage, 10},
                                               {survival_parameters::kMinimumCases, 25},
                                               {survival_parameters::kShowPercentages, 0},
                                               {survival_parameters::kDecimalPlaces, 3},
                                               {survival_parameters::kPeriodMaxYears, 5},
                                               {survival_parameters::kPeriodIntervalYears, 3},
                                               {survival_parameters::kSummaryDimension, 0}}) {
    EXPECT_EQ(session.GetParameter(index), value) << index;
  }
  // The last summary interval, 60, equals the default of kIntervalCount, so the summary ends
  // exactly at the last interval.
  EXPECT_STREQ(session.GetMatrixInterval(), "12,24,36,48,60");
  // Asserted rather than expected, since the loop below indexes the tab entries by these six
  // positions.
  ASSERT_EQ(dialog.GetPageCount(), 6);
  const std::vector<std::string> tabs = {"Data", "Statistic", "Selection", "Table", "Parameters", "Output"};
  for (size_t tab = 0; tab < tabs.size(); ++tab) {
    EXPECT_EQ(dialog.GetTab()->Entries[tab].Text, tabs[tab]);
  }
  EXPECT_FALSE(dialog.IsCaseListing());
  EXPECT_TRUE(dialog.IsCaseListingAllowed());
}

// kModified marks the session as edited. With it set, the dialog must not fill in defaults, not
// even for parameters that were never given a value.
TEST_F(SurvivalDialogTest, AnEditedSessionKeepsItsValues) {
  TSession edited(statistic_codes::kCauseSpecificSurvival);
  edited.SetParameter(survival_parameters::kModified, 1);
  edited.SetParameter(survival_parameters::kIntervalCount, 7);
  edited.SetParameter(survival_parameters::kDecimalPlaces, 2);
  edited.SetMatrixInterval("");
  // This refers to the dialog's own session, not to the one passed in, so the checks see what the
  // dialog made of it.
  const TSession& session = SurvivalWindow(&edited).Survival().Session;
  EXPECT_EQ(session.GetParameter(survival_parameters::kIntervalCount), 7);
  // Neither this parameter nor the minimum of cases was set above, so both stay 0; a new session
  // would have 382 and 25 here.
  EXPECT_EQ(session.GetParameter(survival_parameters::kSurvivalSelections), 0);
  EXPECT_EQ(session.GetParameter(survival_parameters::kMinimumCases), 0);
  EXPECT_STREQ(session.GetMatrixInterval(), "");
}

// Each text goes through the static parser on its own, without a dialog. An empty text and a
// single 0 are valid with 0 as the largest; otherwise each number must exceed the one before it,
// so "12,24,24" fails on the repeated 24.
TEST_F(SurvivalDialogTest, SummaryIntervalsMustBeIncreasingWholeNumbers) {
  struct Case {
    const char* text;
    bool valid;
    // Compared for valid texts only; after a failure the value is left unchecked.
    int32_t largest;
    // The flag's value after the call, which enters it as true.
    bool messageFlag;
  };
  // Not every failure clears the flag: "12,a" leaves it true, while "12,a,24" and "12-24" turn it
  // false. The last text is a well-formed number above the int32_t limit of 2147483647, and it
  // must be refused instead of wrapping round.
  for (const Case& c : {Case{"", true, 0, true}, Case{"12,24,36", true, 36, true}, Case{"0", true, 0, true},
                        Case{"12,24,24", false, 0, true}, Case{"24,12", false, 0, true}, Case{"12,a", false, 0, true},
                        Case{"12,,24", false, 0, true}, Case{",12", false, 0, true}, Case{"12,a,24", false, 0, false},
                        Case{"12-24", false, 0, false}, Case{"99999999999", false, 0, true}}) {
    // Starting at -1 proves that the parser writes the result itself, even the 0 for an empty
    // text.
    int32_t largest = -1;
    bool messageFlag = true;
    EXPECT_EQ(TSurvivalDialog::ParseSummaryIntervals(c.text, largest, messageFlag), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(largest, c.largest) << c.text;
    }
    EXPECT_EQ(messageFlag, c.messageFlag) << c.text;
  }
}

TEST_F(SurvivalDialogTest, PagesReachTheSurvivalDialogAndItsPagesOnlyInASurvivalDialog) {
  TSurvivalDialog& dialog = SurvivalWindow(nullptr).Survival();
  // The accessors take any page, so the Output page is passed as its base class and they have to
  // find the dialog from there.
  const auto& output = static_cast<const TVELLPage&>(*dialog.GetPage(TSurvivalDialog::kOutputTab));
  EXPECT_EQ(GetSurvivalDialog(output), &dialog);
  EXPECT_EQ(GetSrvStatisticPage(output), dialog.GetStatisticPage());
  EXPECT_EQ(GetSrvSelectionPage(output), dialog.GetSelectionPage());
  EXPECT_EQ(GetSrvParametersPage(output), dialog.GetParametersPage());
  EXPECT_NE(dialog.GetTablePage(), nullptr);
  EXPECT_NE(dialog.GetOutputPage(), nullptr);
  EXPECT_FALSE(output.IsSurvivalCaseListing());
  // The page holds no copy of the state: the same reference gives the new answer as soon as the
  // dialog is switched.
  dialog.SetCaseListing(true);
  EXPECT_TRUE(output.IsSurvivalCaseListing());
  const TSession frequency(statistic_codes::kFrequency);
  // A frequency dialog supplies the counterexample. On its pages the accessors must return null
  // instead of casting to a type the dialog does not have, so a caller on a shared page has to
  // test the result.
  TKindDialog& other = MakeDialog(6, &frequency);
  EXPECT_EQ(GetSurvivalDialog(other.Page(4)), nullptr);
  EXPECT_EQ(GetSrvStatisticPage(other.Page(4)), nullptr);
  EXPECT_EQ(GetSrvParametersPage(other.Page(4)), nullptr);
  EXPECT_FALSE(other.Page(4).IsSurvivalCaseListing());
}

}  // namespace
}  // namespace session_test
