// The prevalence session dialog: its defaults, its pages and their help topics, and a new session stored from its
// pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "client/sessionui/common/property_tab.h"
#include "client/sessionui/prevalence/prev_cohorts_page.h"
#include "client/sessionui/prevalence/prev_data_page.h"
#include "client/sessionui/prevalence/prev_output_page.h"
#include "client/sessionui/prevalence/prev_selection_page.h"
#include "client/sessionui/prevalence/prev_statistic_page.h"
#include "client/sessionui/prevalence/prev_table_page.h"
#include "client/shell/help_topics.h"
#include "client/shell/url_static.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "platform/ui/help_window.h"
#include "tests/client/sessionui/prevalence/prev_fixture.h"

namespace session_test {
namespace {

// Adds nothing to the shared fixture. The tests open a new session by passing null to PrevWindow
// and an existing one by passing its address.
class PrevDialogTest : public PrevFixture {};

// The defaults are read straight after opening, without visiting or storing a page, so they must
// already be in the session by then.
TEST_F(PrevDialogTest, ANewSessionGetsThePrevalenceDefaultsAndAnEditedOneKeepsItsOwn) {
  const TPrevDialog& fresh = PrevWindow(nullptr).Prev();
  EXPECT_EQ(fresh.Session.GetStatistic(), statistic_codes::kCrudePrevalence);
  // The first entry names std::pair so that the element type of the list can be deduced; the
  // others then need only braces. The values are written as doubles to match that type.
  for (const auto& [index, value] : {std::pair{prevalence_parameters::kExcludeDeathCertificates, 1.0},
                                     {prevalence_parameters::kStandardPrevalenceTable, 1.0},
                                     {prevalence_parameters::kMinimumCases, 25.0},
                                     {prevalence_parameters::kMinimumFirstInterval, 25.0},
                                     {prevalence_parameters::kMinimumLastInterval, 5.0},
                                     {prevalence_parameters::kMinPopulation, 50000.0},
                                     {prevalence_parameters::kGeneralStandardSelections, 3156.0}}) {
    EXPECT_EQ(fresh.Session.GetParameter(index), value) << index;
  }
  TSession edited = Stored(statistic_codes::kPrevalenceCounts);
  edited.SetParameter(prevalence_parameters::kMinimumCases, 7);
  const TPrevDialog& kept = PrevWindow(&edited).Prev();
  EXPECT_EQ(kept.Session.GetStatistic(), statistic_codes::kPrevalenceCounts);
  EXPECT_EQ(kept.Session.GetParameter(prevalence_parameters::kMinimumCases), 7);
  // A new session would have 1 and 3156 in these two parameters. Finding 0 shows that the defaults
  // are not mixed into an edited session, even where it has set nothing itself.
  EXPECT_EQ(kept.Session.GetParameter(prevalence_parameters::kStandardPrevalenceTable), 0);
  EXPECT_EQ(kept.Session.GetParameter(prevalence_parameters::kGeneralStandardSelections), 0);
}

TEST_F(PrevDialogTest, TheSixPagesStandInTheirTabOrderWithTheirAccessors) {
  TPrevDialog& dialog = PrevWindow(nullptr).Prev();
  // Stops the test on a wrong count, since the loop below indexes the tab entries up to 5.
  ASSERT_EQ(dialog.GetPageCount(), 6);
  const std::vector<std::string> titles = {"Data", "Selection", "Statistic", "Table", "Survival Cohorts", "Output"};
  for (int n = 0; n < 6; ++n) {
    EXPECT_EQ(dialog.GetTab()->Entries[static_cast<size_t>(n)].Text, titles[n]);
  }
  // The data page is recognised by its class. The other five are matched by comparing each
  // accessor with the page at its position, so moving a page means changing both.
  EXPECT_NE(dynamic_cast<TPrevDataPage*>(dialog.GetPage(0)), nullptr);
  EXPECT_EQ(dialog.GetSelectionPage(), dialog.GetPage(1));
  EXPECT_EQ(dialog.GetStatisticPage(), dialog.GetPage(2));
  EXPECT_EQ(dialog.GetTablePage(), dialog.GetPage(3));
  EXPECT_EQ(dialog.GetCohortsPage(), dialog.GetPage(4));
  EXPECT_EQ(dialog.GetOutputPage(), dialog.GetPage(5));
}

// Stores a new session without any edits, which requires the defaults on the pages to be
// acceptable as they stand.
TEST_F(PrevDialogTest, ANewSessionStoresFromEveryPage) {
  TPrevDialog& dialog = PrevWindow(nullptr).Prev();
  // Visits the pages from last to first, so a page must not depend on an earlier tab having been
  // shown before it.
  for (int n = 5; n >= 0; --n) {
    dialog.SelectPage(n);
  }
  EXPECT_TRUE(dialog.StorePages(true));
  // No box was announced in this test, so storing has to succeed without one.
  EXPECT_TRUE(ui.Done());
  const TSession& session = dialog.Session;
  EXPECT_EQ(session.GetStatistic(), statistic_codes::kCrudePrevalence);
  EXPECT_EQ(session.GetParameter(prevalence_parameters::kStandardPrevalenceTable), 1);
  EXPECT_EQ(session.GetParameter(prevalence_parameters::kPrevalenceMonth), 1);
  // The last year of the follow-up that the database covers.
  EXPECT_EQ(session.GetParameter(prevalence_parameters::kPrevalenceYear), 2021);
  // Intervals are months plus one extra: a duration of 20 years gives 20 * 12 + 1 = 241. Checking
  // the relation rather than a number keeps the test valid if the default duration changes.
  EXPECT_EQ(session.GetParameter(prevalence_parameters::kMaxIntervals),
            session.GetParameter(prevalence_parameters::kDurationYears) * 12 + 1);
}

TEST_F(PrevDialogTest, EachPageAndEachLinkOpensAHelpTopicThatExists) {
  TPrevDialog& dialog = PrevWindow(nullptr).Prev();
  // Indexed by tab number, so the order must match that of the pages.
  const std::vector<std::string> topics = {"Data_Tab",
                                           "LD_Prevalence_Selection_Tab",
                                           "LD_Prevalence_Statistic_Tab",
                                           "LD_Prevalence_Table_Tab",
                                           "LD_Prevalence_Survival_Cohorts_Tab",
                                           "LD_Prevalence_Output_Tab"};
  // Builds the full path of a topic's file in the source tree. The same string is compared with
  // the help window's page and used to look for the file.
  const auto page = [](const std::string& topic) {
    return std::string(ORBALUX_SOURCE_DIR) + "/help/" + topic + ".htm";
  };
  for (int tab = 0; tab < 6; ++tab) {
    dialog.SelectPage(tab);
    // The cast is unchecked, so each page in the dialog must derive from TVELLPage.
    static_cast<TVELLPage*>(dialog.GetPage(tab))->ShowHelp();
    // A missing help window ends the test here, before the next line uses the pointer.
    ASSERT_NE(GetHelpWindow(), nullptr);
    EXPECT_EQ(GetHelpWindow()->GetPage(), page(topics[static_cast<size_t>(tab)]));
    EXPECT_TRUE(std::filesystem::exists(page(topics[static_cast<size_t>(tab)])));
  }
  // Pairs each link control, found by its id on its page, with the topic it should open. The
  // cohorts link leads to the same topic as the help of its page.
  const std::vector<std::pair<TWindow*, std::string>> links = {
      {dialog.GetSelectionPage()->ChildWithId(TPrevSelectionPage::kMultiplePrimaryLinkId),
       "Multiple_Primary_Selections_for_Limited-Duration_Prevalence_Sessions"},
      {dialog.GetStatisticPage()->ChildWithId(TPrevStatisticPage::kDisplayLinkId),
       "Display_By_Time_Prior_to_Prevalence_Date"},
      {dialog.GetCohortsPage()->ChildWithId(TPrevCohortsPage::kMethodLinkId), "LD_Prevalence_Survival_Cohorts_Tab"}};
  for (const auto& [window, topic] : links) {
    // The cast gives null both for a child that was not found and for one of another class, and
    // the assertion names the topic concerned.
    const auto* link = dynamic_cast<TURLStatic*>(window);
    ASSERT_NE(link, nullptr) << topic;
    // The link must hold a bare topic name marked as such, which page() can then turn into a file
    // path.
    EXPECT_TRUE(link->IsHelpTopic());
    EXPECT_EQ(link->GetLink(), topic);
    EXPECT_TRUE(std::filesystem::exists(page(topic))) << topic;
  }
  // The topics the pre-run checks' warnings link to.
  for (const char* topic :
       {"Using_Age_at_Diagnosis_in_Selection_and_Table_Tabs", "Considerations_for_Survival_Cohort_Definitions",
        "Using_All_Tumors_Matching_Selection_Criteria"}) {
    // These topics are checked only for having a file; no link or page is opened for them.
    EXPECT_TRUE(std::filesystem::exists(page(topic))) << topic;
  }
}

}  // namespace
}  // namespace session_test
