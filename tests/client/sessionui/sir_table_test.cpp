// The MP-SIR Table page: its three forms keep their variables, the axis rules, the calculated variables with their
// fixed groupings, the counted records' refresh, and the variables stored for a run only.
#include <gtest/gtest.h>

#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "client/sessionui/sir_statistic_page.h"
#include "client/sessionui/sir_table_page.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "tests/client/sessionui/sir_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using T = TSIRTablePage;
using S = TSIRStatisticPage;
using TGroupings = std::vector<std::pair<std::string, std::string>>;

class SIRTableTest : public SIRFixture {
 protected:
  // The cast is unchecked and relies on tab 6 being the Table page. Selecting the tab also leaves
  // it current, so a test that goes on to the Statistic page has to select tab 5 again.
  static T& Page(TSIRDialog& dialog) {
    dialog.SelectPage(6);
    return static_cast<T&>(*dialog.GetPage(6));
  }
  // Asks isHidden rather than isVisible, because a control on a tab that is not current is never
  // visible, yet counts as hidden only when it was hidden itself. That lets a test look at the
  // Table page while the Statistic page is in front.
  static bool Shown(TDialog& page, int id) { return !page.GetControlWidget(id)->isHidden(); }
  // Label and value pairs in stored order. A variable missing from the session gives an empty
  // list, the same as one without groupings.
  static TGroupings Groupings(const TSession& session, const char* name) {
    TGroupings groupings;
    const TSessionVar* variable = session.GetVariable(name);
    for (int32_t k = 0; variable != nullptr && k < variable->GetNumFormats(); ++k) {
      groupings.emplace_back(variable->GetFormat(k)->GetLabel(), variable->GetFormat(k)->GetValue());
    }
    return groupings;
  }
  // The Statistic page switched to frequencies counting event records (events of interest given).
  static void CountEventRecords(TSIRDialog& dialog, const char* events, bool prior) {
    // Tab 5 stays current afterwards, so callers fetch the Table page after this call.
    dialog.SelectPage(5);
    TDialogDriver statistic(*dialog.GetPage(5));
    statistic.Click(S::kFrequenciesId);
    statistic.Click(S::kNonIndexId);
    statistic.SetText(S::kEventsOfInterestId, events);
    if (prior) {
      statistic.Click(S::kPriorRecordsId);
    }
  }
};

// The Table page is watched from behind while the Statistic page is clicked, so each change of
// form has to reach it at once. Returning to the first form must bring back the sample's two Page
// variables and Latency on Column.
TEST_F(SIRTableTest, EachFormShowsItsControlsAndKeepsItsVariables) {
  const TSession sample = SampleSession();
  TSIRDialog& dialog = SIRWindow(&sample).SIR();
  T& page = Page(dialog);
  EXPECT_TRUE(Shown(page, T::kAxesId));
  EXPECT_FALSE(Shown(page, T::kFrequencyAxesId));
  EXPECT_EQ(page.GetAxisTree().GetCount("Page"), 2);
  dialog.SelectPage(5);
  TDialogDriver statistic(*dialog.GetPage(5));
  statistic.Click(S::kFrequenciesId);
  EXPECT_FALSE(Shown(page, T::kAxesId));
  EXPECT_TRUE(Shown(page, T::kFrequencyAxesId));
  statistic.Click(S::kCaseListingId);
  EXPECT_TRUE(Shown(page, T::kColumnListId));
  EXPECT_FALSE(Shown(page, T::kFrequencyAxesId));
  statistic.Click(S::kSirTablesId);
  EXPECT_TRUE(Shown(page, T::kAxesId));
  EXPECT_EQ(page.GetAxisTree().GetCount("Page"), 2);
  EXPECT_EQ(page.GetAxisTree().GetVariable("Column", 0), "Latency");
}

TEST_F(SIRTableTest, AVariableStandsOnOneAxisAndAPageTakesEight) {
  const TSession sample = SampleSession();
  TSIRDialog& dialog = SIRWindow(&sample).SIR();
  T& page = Page(dialog);
  TDialogDriver d(page);
  TTreeWindow& events = *static_cast<TTreeWindow*>(page.ChildWithId(T::kEventTreeId));
  // "Latency" from the event tree onto Row leaves Column.
  for (TTreeNode node = events.GetRoot().GetFirstChild(); node.IsValid(); node = node.GetNextSibling()) {
    if (node.GetText() == "Latency") {
      node.SelectItem();
    }
  }
  // Acts on the node selected in the event tree. Were no top-level node named "Latency", nothing
  // would move and the checks below would fail.
  d.Click(T::kRowId);
  EXPECT_TRUE(page.GetAxisTree().ContainsVariable("Row", "Latency"));
  EXPECT_FALSE(page.GetAxisTree().ContainsVariable("Column", "Latency"));
  for (const char* name : {"Race", "Age at Diagnosis", "Registry", "County", "Behavior", "Grade"}) {
    page.GetAxisTree().AddVariable("Page", name);
  }
  // The sample's two Page variables and the six just added make eight, so the next one is the
  // first over the limit.
  ASSERT_EQ(page.GetAxisTree().GetCount("Page"), 8);
  ui.ExpectBox("ALERT:\n\nA maximum of 8 variables are allowed in the Page dimension.", "Add Variable").Answer(IDOK);
  // Goes through the page's own AddToAxis, which enforces the limit and shows the box; the box has
  // to be expected before the call.
  EXPECT_FALSE(page.AddToAxis(page.GetAxisTree(), "Page", "Histology"));
  EXPECT_TRUE(ui.Done());
}

TEST_F(SIRTableTest, TheCalculatedFrequencyVariablesHaveTheirFixedGroupings) {
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  CountEventRecords(dialog, "1,2,3+", true);
  T& page = Page(dialog);
  for (const char* name : {"Event Number", "Reason for Exit", "Selected Events"}) {
    page.GetFrequencyAxes().AddVariable("Row", name);
  }
  ASSERT_TRUE(dialog.StorePages(true));
  const TSession& session = dialog.Session;
  // Each entry of "1,2,3+" becomes a grouping, with the open-ended "3+" stored as the range 3-50,
  // and the value 0 is put in front for records that are no event.
  EXPECT_EQ(Groupings(session, "Event Number"),
            (TGroupings{{"Not an Event", "0"}, {"Event 1", "1"}, {"Event 2", "2"}, {"Events 3+", "3-50"}}));
  // Row of the frequency axes is stored as kAltRow.
  EXPECT_EQ(session.GetVariable("Event Number")->GetDimension(), TSessionVar::kAltRow);
  EXPECT_EQ(session.GetVariable("Event Number")->GetOrigin(), TSessionVar::kCalculated);
  // Multiple outcomes: neither exit point grouping.
  EXPECT_EQ(
      Groupings(session, "Reason for Exit"),
      (TGroupings{{"Lost to Follow-up", "1"}, {"Death", "2"}, {"Death (Non-Event)", "7"}, {"End of Study", "3"}}));
  // The checked events of the event variable, and the events outside them.
  const TGroupings selected = Groupings(session, "Selected Events");
  // Sixteen event groupings and the closing "Not an Event", whose value 17 follows on from them.
  // The size is asserted because front and back need a list that is not empty.
  ASSERT_EQ(selected.size(), 17u);
  EXPECT_EQ(selected.front(), (std::pair<std::string, std::string>{"Oral Cavity and Pharynx", "1"}));
  EXPECT_EQ(selected.back(), (std::pair<std::string, std::string>{"Not an Event", "17"}));
}

// Of the four variables on Row, the plain "Race" and the calculated "Event Number" go, while the
// index record's own "Sex" and "Reason for Exit" stay. The message lists the removed names
// alphabetically, not in the order they were added.
TEST_F(SIRTableTest, CountingOnlyTheIndexRecordRemovesPlainVariablesFromTheFrequencyAxes) {
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  CountEventRecords(dialog, "1,2", false);
  T& page = Page(dialog);
  for (const char* name : {"Race", "Index Record.Sex", "Reason for Exit", "Event Number"}) {
    page.GetFrequencyAxes().AddVariable("Row", name);
  }
  // Choosing the index record refreshes the Table page at once.
  ui.ExpectBox(
        "ALERT:\n\nThe following variables have been removed from the table bacause they are\nnot valid for "
        "the records that are to be counted:\n\n\tEvent Number\n\tRace\n",
        "Record Type Change")
      .Answer(IDOK);
  // Fetching the Table page made tab 6 current, so the Statistic page is brought back before its
  // button is clicked. The box is already expected, because the click itself raises it.
  dialog.SelectPage(5);
  TDialogDriver(*dialog.GetPage(5)).Click(S::kIndexOnlyId);
  EXPECT_TRUE(ui.Done());
  EXPECT_FALSE(page.GetFrequencyAxes().ContainsVariable("Row", "Race"));
  EXPECT_FALSE(page.GetFrequencyAxes().ContainsVariable("Row", "Event Number"));
  EXPECT_TRUE(page.GetFrequencyAxes().ContainsVariable("Row", "Index Record.Sex"));
  EXPECT_TRUE(page.GetFrequencyAxes().ContainsVariable("Row", "Reason for Exit"));
}

// Stores three times, plainly, for a run and plainly again, to show that a run's extra variables
// neither appear early nor linger in a session that is saved later.
TEST_F(SIRTableTest, TheVariablesARunNeedsAreStoredForTheRunOnly) {
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_EQ(dialog.Session.GetVariable("Person Time Years (Calculated)"), nullptr);
  ASSERT_TRUE(dialog.StorePagesForRun());
  const TSessionVar* personTime = dialog.Session.GetVariable("Person Time Years (Calculated)");
  ASSERT_NE(personTime, nullptr);
  EXPECT_EQ(personTime->GetMaxValue(), 10000000);
  EXPECT_EQ(personTime->GetDimension(), TSessionVar::kCaseListing);
  // Nobody put this variable on an axis; storing for the run added it.
  EXPECT_NE(dialog.Session.GetVariable("Reason for Exit"), nullptr);
  // The run state ends with the call, so the plain store that follows is not taken for another
  // run.
  EXPECT_FALSE(dialog.IsStoringForRun());
  ASSERT_TRUE(dialog.StorePages(true));
  // A plain store has to take out what the run added, not merely refrain from adding it again.
  EXPECT_EQ(dialog.Session.GetVariable("Person Time Years (Calculated)"), nullptr);
}

}  // namespace
}  // namespace session_test
