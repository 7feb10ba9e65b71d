// The MP-SIR Table page: its three forms keep their variables, the axis rules, the keys and double clicks, the
// listing's sort limits and record prefixes, the calculated variables with their fixed groupings and the time
// variables with the Parameters page's intervals, the counted records' refresh, older sessions' listing columns, and
// the variables stored for a run only.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <QWidget>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/sessionui/mpsir/sir_parameters_page.h"
#include "client/sessionui/mpsir/sir_statistic_page.h"
#include "client/sessionui/mpsir/sir_table_page.h"
#include "engine/calculations/run_variables.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/sir/sir_time_intervals.h"
#include "library/core/qm_exception.h"
#include "library/formats/qm_format.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "tests/client/sessionui/common/recording_dictionary.h"
#include "tests/client/sessionui/mpsir/sir_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using T = TSIRTablePage;
using S = TSIRStatisticPage;
using TGroupings = std::vector<std::pair<std::string, std::string>>;
using Names = std::vector<std::string>;
// The text shown when a variable is refused because the Sort list already holds 50.
constexpr const char* kSortLimit = "ALERT:\n\nA maximum of 50 sort variables are allowed.";

// Helpers that turn lists, axes, trees and groupings into plain vectors, so one comparison covers
// content, count and order. Others set the Statistic page, because its output type and record
// choices decide which form the Table page shows and what it offers.
class SIRTableTest : public SIRFixture {
 protected:
  // The cast is unchecked, so index 6 has to stay the Table page's place. The call also moves the
  // dialog to that page, which matters to tests that go back and forth to the Statistic page.
  static T& Page(TSIRDialog& dialog) {
    dialog.SelectPage(6);
    return static_cast<T&>(*dialog.GetPage(6));
  }
  // isHidden() tells whether the control itself was hidden, whatever the state of its parents.
  // isVisible() would be false for every control here while another tab is in front, and several
  // checks are made in just that state.
  static bool Shown(TDialog& page, int id) { return !page.GetControlWidget(id)->isHidden(); }
  // Pairs of label and value in stored order. A variable missing from the session gives an empty
  // vector, so a comparison fails with a readable message instead of a null dereference.
  static TGroupings Groupings(const TSession& session, const char* name) {
    TGroupings groupings;
    const TSessionVar* variable = session.GetVariable(name);
    for (int32_t k = 0; variable != nullptr && k < variable->GetNumFormats(); ++k) {
      groupings.emplace_back(variable->GetFormat(k)->GetLabel(), variable->GetFormat(k)->GetValue());
    }
    return groupings;
  }
  static Names Items(TListBox& list) {
    Names items;
    for (int n = 0; n < list.GetCount(); ++n) {
      items.push_back(list.GetString(n));
    }
    return items;
  }
  static Names Axis(TTableAxisListBox& tree, const char* axis) {
    Names names;
    for (int n = 0; n < tree.GetCount(axis); ++n) {
      names.push_back(tree.GetVariable(axis, n));
    }
    return names;
  }
  // Walks the first level below the root and does not descend. The image is checked on the way, so
  // each test that lists a tree also checks its pictures.
  static Names TreeItems(TDialog& page, int id) {
    Names names;
    auto& tree = *static_cast<TTreeWindow*>(page.ChildWithId(id));
    for (TTreeNode node = tree.GetRoot().GetFirstChild(); node.IsValid(); node = node.GetNextSibling()) {
      names.push_back(node.GetText());
      EXPECT_EQ(node.GetImageIndex(), 5) << node.GetText();
    }
    return names;
  }
  // A double click on the tree's selected item.
  static void DoubleClickSelection(TDialogDriver& d, TDialog& page, int id) {
    // The tree needs a current item, so callers use ClickTreeItem first. visualItemRect() is
    // relative to the viewport, and the centre is mapped to the whole view because the click is
    // aimed at the control.
    auto& view = *qobject_cast<QTreeWidget*>(page.GetControlWidget(id));
    const QPoint centre = view.viewport()->mapTo(&view, view.visualItemRect(view.currentItem()).center());
    d.DoubleClickAt(id, {centre.x(), centre.y()});
  }
  // The Statistic page switched to a case listing.
  static void ShowListing(TSIRDialog& dialog) {
    // Page 5 stays current afterwards. Call Page() again before working on the Table page as the
    // front tab.
    dialog.SelectPage(5);
    TDialogDriver(*dialog.GetPage(5)).Click(S::kCaseListingId);
  }
  // The Statistic page switched to frequencies counting event records (events of interest given).
  static void CountEventRecords(TSIRDialog& dialog, const char* events, bool prior) {
    dialog.SelectPage(5);
    TDialogDriver statistic(*dialog.GetPage(5));
    // The order matters: the record choices are disabled until Frequencies is chosen, and choosing
    // Non-Index puts "1,2,3+" into a new session's events. The wanted list is therefore typed
    // last.
    statistic.Click(S::kFrequenciesId);
    statistic.Click(S::kNonIndexId);
    statistic.SetText(S::kEventsOfInterestId, events);
    if (prior) {
      statistic.Click(S::kPriorRecordsId);
    }
  }
};

TEST_F(SIRTableTest, EachFormShowsItsControlsAndKeepsItsVariables) {
  const TSession sample = SampleSession();
  TSIRDialog& dialog = SIRWindow(&sample).SIR();
  T& page = Page(dialog);
  EXPECT_TRUE(Shown(page, T::kAxesId));
  EXPECT_FALSE(Shown(page, T::kFrequencyAxesId));
  // The sample's two Page variables are the mark for the round trip below. They must still be
  // there after two other forms have been shown.
  EXPECT_EQ(page.GetAxisTree().GetCount("Page"), 2);
  dialog.SelectPage(5);
  TDialogDriver statistic(*dialog.GetPage(5));
  statistic.Click(S::kFrequenciesId);
  // The Statistic page is still in front here, so the Table page has changed its form at the click
  // and not when it is next selected.
  EXPECT_FALSE(Shown(page, T::kAxesId));
  EXPECT_TRUE(Shown(page, T::kFrequencyAxesId));
  statistic.Click(S::kCaseListingId);
  EXPECT_TRUE(Shown(page, T::kColumnListId));
  EXPECT_FALSE(Shown(page, T::kFrequencyAxesId));
  statistic.Click(S::kSirTablesId);
  EXPECT_TRUE(Shown(page, T::kAxesId));
  // The SIR form was hidden through two switches, and its axes must come back with the same
  // variables.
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
      // The Row button acts on the tree's selection, so the item is selected first, as a user
      // would do.
      node.SelectItem();
    }
  }
  d.Click(T::kRowId);
  EXPECT_TRUE(page.GetAxisTree().ContainsVariable("Row", "Latency"));
  EXPECT_FALSE(page.GetAxisTree().ContainsVariable("Column", "Latency"));
  // Two variables from the sample and these six make eight, the most a Page takes. AddVariable
  // fills the tree directly, without passing through the page's own adding routine.
  for (const char* name : {"Race", "Age at Diagnosis", "Registry", "County", "Behavior", "Grade"}) {
    page.GetAxisTree().AddVariable("Page", name);
  }
  ASSERT_EQ(page.GetAxisTree().GetCount("Page"), 8);
  ui.ExpectBox("ALERT:\n\nA maximum of 8 variables are allowed in the Page dimension.", "Add Variable").Answer(IDOK);
  // The ninth variable goes through AddToAxis, the call that keeps the limit. It has to show the
  // box and return false.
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
  // The events of interest "1,2,3+" become one line each, after a "Not an Event" line with value
  // 0. The open end is closed at 50, the highest event number, so "3+" is stored as "3-50".
  EXPECT_EQ(Groupings(session, "Event Number"),
            (TGroupings{{"Not an Event", "0"}, {"Event 1", "1"}, {"Event 2", "2"}, {"Events 3+", "3-50"}}));
  // A variable on the frequency form's Row is stored under kAltRow, which sets it apart from the
  // Row of the SIR tables.
  EXPECT_EQ(session.GetVariable("Event Number")->GetDimension(), TSessionVar::kAltRow);
  EXPECT_EQ(session.GetVariable("Event Number")->GetOrigin(), TSessionVar::kCalculated);
  // Multiple outcomes: neither exit point grouping.
  EXPECT_EQ(
      Groupings(session, "Reason for Exit"),
      (TGroupings{{"Lost to Follow-up", "1"}, {"Death", "2"}, {"Death (Non-Event)", "7"}, {"End of Study", "3"}}));
  // The checked events of the event variable, and the events outside them.
  const TGroupings selected = Groupings(session, "Selected Events");
  // The size check has to stop the test on failure, because front() and back() are undefined on an
  // empty vector. "Not an Event" closes the list, and its value 17 equals the number of lines.
  ASSERT_EQ(selected.size(), 17u);
  EXPECT_EQ(selected.front(), (std::pair<std::string, std::string>{"Oral Cavity and Pharynx", "1"}));
  EXPECT_EQ(selected.back(), (std::pair<std::string, std::string>{"Not an Event", "17"}));
}

TEST_F(SIRTableTest, CountingOnlyTheIndexRecordRemovesPlainVariablesFromTheFrequencyAxes) {
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  CountEventRecords(dialog, "1,2", false);
  T& page = Page(dialog);
  // Two variables that must go and two that may stay. "Index Record.Sex" names the record it is
  // read from and "Reason for Exit" is still offered for the index record, while plain "Race" and
  // "Event Number" are not valid there.
  for (const char* name : {"Race", "Index Record.Sex", "Reason for Exit", "Event Number"}) {
    page.GetFrequencyAxes().AddVariable("Row", name);
  }
  // Choosing the index record refreshes the Table page at once.
  ui.ExpectBox(
        "ALERT:\n\nThe following variables have been removed from the table bacause they are\nnot valid for "
        "the records that are to be counted:\n\n\tEvent Number\n\tRace\n",
        "Record Type Change")
      .Answer(IDOK);
  // The box comes up during the click on Index Only, so it is announced before the page is
  // touched.
  dialog.SelectPage(5);
  TDialogDriver(*dialog.GetPage(5)).Click(S::kIndexOnlyId);
  EXPECT_TRUE(ui.Done());
  EXPECT_FALSE(page.GetFrequencyAxes().ContainsVariable("Row", "Race"));
  EXPECT_FALSE(page.GetFrequencyAxes().ContainsVariable("Row", "Event Number"));
  EXPECT_TRUE(page.GetFrequencyAxes().ContainsVariable("Row", "Index Record.Sex"));
  EXPECT_TRUE(page.GetFrequencyAxes().ContainsVariable("Row", "Reason for Exit"));
}

TEST_F(SIRTableTest, ThePageStoresWhatTheUserChoseAndARunAddsWhatItsListingNeeds) {
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  ShowListing(dialog);
  Page(dialog).GetColumnList().InsertString("Sex", -1);
  ASSERT_TRUE(dialog.StorePages(true));
  // None of the variables that a run adds for its listing may reach the session the user saves.
  for (const char* name : {"Person Time Years (Calculated)", "Reason for Exit", "Event Number", "Selected Events"}) {
    EXPECT_EQ(dialog.Session.GetVariable(name), nullptr) << name;
  }
  // A column the user chose is stored as kCaseListingSpecial. The variables added for the run get
  // kCaseListing, so the two stay distinguishable.
  EXPECT_EQ(dialog.Session.GetVariable("Sex")->GetDimension(), TSessionVar::kCaseListingSpecial);

  // The run's copy: the record kinds of "Event Number" and every reason for exit.
  AddRunVariables(dialog.Session, *dialog.Database);
  const TSessionVar* personTime = dialog.Session.GetVariable("Person Time Years (Calculated)");
  // Stops the test here, since the lines below dereference the pointer.
  ASSERT_NE(personTime, nullptr);
  EXPECT_EQ(personTime->GetMaxValue(), 10000000);
  EXPECT_EQ(personTime->GetDimension(), TSessionVar::kCaseListing);
  EXPECT_EQ(personTime->GetOrigin(), TSessionVar::kCalculated);
  // In a listing the variable tells kinds of record apart with codes from 250 to 254, where a
  // frequency groups it by event, as in 0, 1, 2 and 3-50. The maximum of 255 leaves room for these
  // codes.
  EXPECT_EQ(Groupings(dialog.Session, "Event Number"), (TGroupings{{" ", "253"},
                                                                   {"Not an Event", "250"},
                                                                   {"Prior to Index", "251"},
                                                                   {"Index Record", "252"},
                                                                   {"Index/Event Record", "254"}}));
  EXPECT_EQ(dialog.Session.GetVariable("Event Number")->GetMaxValue(), 255);
  // Eight lines, where the frequency test above gets four. The listing also carries a blank line
  // for 0 and the three exit points 4, 5 and 6. The order is fixed and not numeric: 7 stands
  // before 3.
  EXPECT_EQ(Groupings(dialog.Session, "Reason for Exit"), (TGroupings{{" ", "0"},
                                                                      {"Lost to Follow-up", "1"},
                                                                      {"Death", "2"},
                                                                      {"Death (Non-Event)", "7"},
                                                                      {"End of Study", "3"},
                                                                      {"Event Checked for Display", "4"},
                                                                      {"Any Event in Rate File", "5"},
                                                                      {"Early Exit Point", "6"}}));
  EXPECT_EQ(dialog.Session.GetVariable("Reason for Exit")->GetMaxValue(), 10);
  // The record order's field as the database groups it, and the chosen column left where it was.
  const TSessionVar* order = dialog.Session.GetVariable("Record Number");
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->GetDimension(), TSessionVar::kCaseListing);
  // Guards the access to the first format below.
  ASSERT_GT(order->GetNumFormats(), 0);
  EXPECT_STREQ(order->GetFormat(0)->GetLabel(), "Record 1");
  EXPECT_EQ(dialog.Session.GetVariable("Sex")->GetDimension(), TSessionVar::kCaseListingSpecial);
}

TEST_F(SIRTableTest, ARunVariableTheDatabaseCannotGroupStopsTheRunNamingIt) {
  // Names a field that the sample database has no format for. With the sample's own setting the
  // run adds "Record Number", as the test above shows.
  EditSampleIni([](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("RecordOrderVar", "Record Place"); });
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  ShowListing(dialog);
  // Storing still succeeds, because the record order's field is not looked up until the run
  // variables are added.
  ASSERT_TRUE(dialog.StorePages(true));
  try {
    AddRunVariables(dialog.Session, *dialog.Database);
    // Reached when nothing was thrown. Without this line the test would pass silently in that
    // case.
    ADD_FAILURE() << "the run variables were added";
  } catch (const QmException& refusal) {
    EXPECT_STREQ(refusal.GetErrorMessage(), "The database has no format of the variable \"Record Place\"");
  }
}

TEST_F(SIRTableTest, TheCalculatedTreesShowTheirImageAndFitTheCountedRecords) {
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  T& page = Page(dialog);
  // A new session starts with SIR tables, so the event tree is the one in use.
  EXPECT_EQ(TreeItems(page, T::kEventTreeId),
            (Names{"Attained Age", "Attained Calendar Year", "Latency", "Selected Events"}));
  CountEventRecords(dialog, "1,2", false);
  EXPECT_EQ(TreeItems(page, T::kCalculatedTreeId), (Names{"Selected Events", "Event Number", "Reason for Exit"}));
  // Counting just the index record swaps "Event Number" for "Total Number of Events" and takes
  // "Selected Events" away. The tree is read without going back to the Table page, so it must
  // refill at the click.
  TDialogDriver(*dialog.GetPage(5)).Click(S::kIndexOnlyId);
  EXPECT_EQ(TreeItems(page, T::kCalculatedTreeId), (Names{"Total Number of Events", "Reason for Exit"}));

  // A separate event date: only the index record is counted, the selected events are offered, the event number not.
  EditSampleIni([](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("EventDateYearVar1", "Year of Birth"); });
  // A second window is opened after the settings change, so that its dialog starts with the
  // separate event date. The first one is not used again.
  TSIRDialog& separate = SIRWindow(nullptr).SIR();
  T& separatePage = Page(separate);
  separate.SelectPage(5);
  // No record type is clicked: with a separate event date the index record is already the one
  // counted.
  TDialogDriver(*separate.GetPage(5)).Click(S::kFrequenciesId);
  EXPECT_EQ(TreeItems(separatePage, T::kCalculatedTreeId),
            (Names{"Selected Events", "Total Number of Events", "Reason for Exit"}));
}

TEST_F(SIRTableTest, KeysMoveAndRemoveAxisVariablesAndADoubleClickOpensTheDictionary) {
  const TSession sample = SampleSession();
  TSIRDialog& dialog = SIRWindow(&sample).SIR();
  T& page = Page(dialog);
  TDialogDriver d(page);
  // Stands in for the dictionary and collects the names it is asked to open. It is set up before
  // the first double click.
  TRecordingDictionary dictionary;
  // The SIR tables' axes.
  d.ClickTreeItem(T::kAxesId, {"Page", "Attained Calendar Year"});
  // The sample has "Sex" above "Attained Calendar Year", so one step up swaps them.
  d.Key(VK_UP, TDialogDriver::kCtrl);
  EXPECT_EQ(Axis(page.GetAxisTree(), "Page"), (Names{"Attained Calendar Year", "Sex"}));
  EXPECT_TRUE(page.IsModified());
  // The moved variable is still selected after the step, so Delete removes "Attained Calendar
  // Year" and leaves "Sex".
  d.Key(VK_DELETE);
  EXPECT_EQ(Axis(page.GetAxisTree(), "Page"), (Names{"Sex"}));
  // The frequency axes, their prefixed names looked up without the prefix.
  dialog.SelectPage(5);
  TDialogDriver(*dialog.GetPage(5)).Click(S::kFrequenciesId);
  // The Statistic page had to come forward for the switch, so the Table page is selected again
  // before keys and clicks are sent to it.
  dialog.SelectPage(6);
  for (const char* name : {"Index Record.Race", "Reason for Exit", "Year of Diagnosis"}) {
    page.GetFrequencyAxes().AddVariable("Row", name);
  }
  d.ClickTreeItem(T::kFrequencyAxesId, {"Row", "Reason for Exit"});
  d.Key(VK_UP, TDialogDriver::kCtrl);
  EXPECT_EQ(Axis(page.GetFrequencyAxes(), "Row"), (Names{"Reason for Exit", "Index Record.Race", "Year of Diagnosis"}));
  // The same variable goes down one place and restores the first order, which also shows that the
  // selection followed it up.
  d.Key(VK_DOWN, TDialogDriver::kCtrl);
  EXPECT_EQ(Axis(page.GetFrequencyAxes(), "Row"), (Names{"Index Record.Race", "Reason for Exit", "Year of Diagnosis"}));
  // On an axis itself nothing opens.
  d.ClickTreeItem(T::kFrequencyAxesId, {"Row"});
  DoubleClickSelection(d, page, T::kFrequencyAxesId);
  d.ClickTreeItem(T::kFrequencyAxesId, {"Row", "Index Record.Race"});
  DoubleClickSelection(d, page, T::kFrequencyAxesId);
  // One comparison covers both double clicks. The click on "Row" must have added nothing, and the
  // one on "Index Record.Race" must have opened "Race" without its prefix.
  EXPECT_EQ(dictionary.opened, Names{"Race"});
  d.ClickTreeItem(T::kFrequencyAxesId, {"Row", "Year of Diagnosis"});
  d.Key(VK_DELETE);
  EXPECT_EQ(Axis(page.GetFrequencyAxes(), "Row"), (Names{"Index Record.Race", "Reason for Exit"}));
  // Both forms have an axis tree, and the keys must reach the one on show. "Sex" is what the first
  // half of the test left on Page.
  EXPECT_EQ(Axis(page.GetAxisTree(), "Page"), (Names{"Sex"})) << "the hidden SIR axes are left alone";
}

TEST_F(SIRTableTest, TheSortListTakesAFieldUnderBothPrefixesAndFiftyVariables) {
  EditSampleIni(
      [](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("MPSIRExtraCaseVars", "Race~Stage~Behavior"); });
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  ShowListing(dialog);
  T& page = Page(dialog);
  TDialogDriver d(page);
  TRecordingDictionary dictionary;
  const Names recommended = Items(page.GetRecommendedList());
  // Taking end() - 3 below is valid only with at least three items.
  ASSERT_GE(recommended.size(), 3u);
  EXPECT_EQ(Names(recommended.end() - 3, recommended.end()), (Names{"Race", "Stage", "Behavior"}));
  // The extra variables stand at the end of the recommended list in the order given, so positions
  // are counted from the end: Race, then Stage, then Behavior at stage + 1. The number of fields
  // before them does not matter.
  const int race = static_cast<int>(recommended.size()) - 3;
  const int stage = race + 1;
  // Race sorted on the index record, then on the first event: the Sort button stays enabled until both are there.
  d.SelectItems(T::kRecommendedId, {race});
  EXPECT_TRUE(d.IsEnabled(T::kAddSortId));
  EXPECT_TRUE(d.IsChecked(T::kSortIndexId));
  d.Click(T::kAddSortId);
  d.Click(T::kSortFirstEventId);
  EXPECT_TRUE(d.IsEnabled(T::kAddSortId));
  d.Click(T::kAddSortId);
  EXPECT_EQ(Items(page.GetSortList()), (Names{"Index Record.Race", "First Event.Race"}));
  // With both prefixes used up, Race has no sort entry left to add. It can still become a column,
  // because the two lists are filled independently.
  d.SelectItems(T::kRecommendedId, {race});
  EXPECT_FALSE(d.IsEnabled(T::kAddSortId));
  EXPECT_TRUE(d.IsEnabled(T::kAddColumnId));
  d.Click(T::kAddColumnId);
  d.SelectItems(T::kRecommendedId, {stage});
  d.Click(T::kAddColumnId);
  EXPECT_EQ(Items(page.GetColumnList()), (Names{"Race", "Stage"}));
  // The list keys and double clicks: a column's field; a prefixed sort name is no field name.
  d.SelectItems(T::kColumnListId, {0});
  d.Focus(T::kColumnListId);
  d.Key(VK_DOWN, TDialogDriver::kCtrl);
  // Race moved from the first place to the second, so the click near the top left corner below
  // falls on "Stage".
  EXPECT_EQ(Items(page.GetColumnList()), (Names{"Stage", "Race"}));
  d.ClickAt(T::kColumnListId, {4, 4});
  d.DoubleClickAt(T::kColumnListId, {4, 4});
  d.ClickAt(T::kSortListId, {4, 4});
  d.DoubleClickAt(T::kSortListId, {4, 4});
  // The empty second entry comes from the Sort list: "Index Record.Race" with its prefix is not
  // the name of a field.
  EXPECT_EQ(dictionary.opened, (Names{"Stage", ""}));
  // After the move Race is item 1, so Delete must leave "Stage".
  d.SelectItems(T::kColumnListId, {1});
  d.Focus(T::kColumnListId);
  d.Key(VK_DELETE);
  EXPECT_EQ(Items(page.GetColumnList()), (Names{"Stage"}));

  // Filled to 49, Stage and Behavior chosen together: the first fills the list to 50, the second is refused.
  TListBox& sort = page.GetSortList();
  // Two sort entries are already there, and 47 fillers bring the list to 49, one short of the
  // limit. They go straight into the list box, past the page's own check.
  for (int n = 0; n < 47; ++n) {
    sort.SetItemData(sort.InsertString("Index Record.Filler " + std::to_string(n), -1), 1000 + n);
  }
  d.SelectItems(T::kRecommendedId, {stage, stage + 1});
  // One place is free, so the button must still be enabled, although two variables are selected.
  ASSERT_TRUE(d.IsEnabled(T::kAddSortId));
  ui.ExpectBox(kSortLimit, "Add Variable").Answer(IDOK);
  d.Click(T::kAddSortId);
  EXPECT_TRUE(ui.Done());
  // Stage took the last place, number 50 at index 49, and Behavior was refused with a single box.
  ASSERT_EQ(sort.GetCount(), 50);
  EXPECT_EQ(sort.GetString(49), "Index Record.Stage");
  d.SelectItems(T::kRecommendedId, {stage + 1});
  // Behavior is not in the Sort list under either prefix, so the full list alone must disable the
  // button and the choice of prefix.
  EXPECT_FALSE(d.IsEnabled(T::kAddSortId));
  EXPECT_TRUE(d.IsEnabled(T::kAddColumnId)) << "the Column list has room";
  EXPECT_FALSE(d.IsEnabled(T::kSortGroupId));
}

TEST_F(SIRTableTest, TheTotalNumberOfEventsGroupsOneOrMoreWithASeparateEventDate) {
  struct Case {
    const char* eventYear;
    TGroupings groupings;
  };
  // With "Year of Birth" as the event year the event date is separate, and the groupings shrink to
  // none or at least one: the line labelled "1" covers 1-50. Otherwise 1 and 2 have their own
  // lines and "3+" is stored as 3-50.
  const std::vector<Case> cases = {{"Year of Diagnosis", {{"0", "0"}, {"1", "1"}, {"2", "2"}, {"3+", "3-50"}}},
                                   {"Year of Birth", {{"0", "0"}, {"1", "1-50"}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.eventYear);
    EditSampleIni([&c](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("EventDateYearVar1", c.eventYear); });
    // Each case opens a new window after its settings change, so nothing is carried over from the
    // case before.
    TSIRDialog& dialog = SIRWindow(nullptr).SIR();
    dialog.SelectPage(5);
    TDialogDriver statistic(*dialog.GetPage(5));
    statistic.Click(S::kFrequenciesId);
    statistic.Click(S::kIndexOnlyId);
    T& page = Page(dialog);
    page.GetFrequencyAxes().AddVariable("Row", "Total Number of Events");
    ASSERT_TRUE(dialog.StorePages(true));
    EXPECT_EQ(Groupings(dialog.Session, "Total Number of Events"), c.groupings);
    // The maximum is 50 in both cases, matching the upper end of the last grouping.
    EXPECT_EQ(dialog.Session.GetVariable("Total Number of Events")->GetMaxValue(), 50);
  }
}

TEST_F(SIRTableTest, TheTimeVariablesTakeTheParametersPagesIntervals) {
  const TSession sample = SampleSession();
  TSIRDialog& dialog = SIRWindow(&sample).SIR();
  dialog.SelectPage(3);
  TDialogDriver parameters(*dialog.GetPage(3));
  // Each number starts a new interval, and the years are turned into months: 1y is 12 and 5y is
  // 60, giving 0-11, 12-59 and 60+. For the ages, 20 and 40 give 0-19, 20-39 and 40+.
  parameters.SetText(TSIRParametersPage::kLatencyId, "1y,5y");
  parameters.SetText(TSIRParametersPage::kAttainedAgeId, "20,40");
  // The intervals have to be stored before the database formats and the session's variables are
  // read below.
  ASSERT_TRUE(dialog.StorePages(true));
  struct Case {
    const char* name;
    Names labels;
  };
  // Two boundaries make three intervals, and a "Total" line closes each list. The calendar years
  // were not typed in this test, so they show that editing the other two leaves them alone.
  const std::vector<Case> cases = {
      {"Latency", {"0-11 months", "12-59 months", "60+ months", "Total"}},
      {"Attained Age", {"0-19", "20-39", "40+", "Total"}},
      {"Attained Calendar Year", {"1992-1999", "2000-2009", "2010+", "Total"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::shared_ptr<QmFormat> format = dialog.Database->GetFormat(c.name);
    ASSERT_NE(format, nullptr);
    TGroupings lines;
    Names labels;
    for (int32_t i = 0; i < format->GetNumLines(); ++i) {
      lines.emplace_back(format->GetLine(i).GetLabel(), format->GetLine(i).GetValue());
      labels.emplace_back(format->GetLine(i).GetLabel());
    }
    EXPECT_EQ(labels, c.labels);
    // The database's format and the groupings stored in the session must agree line by line, in
    // values as well as labels.
    EXPECT_EQ(Groupings(dialog.Session, c.name), lines);
    const int64_t hi = sir_intervals::IntervalRange(dialog.Session, *dialog.Database, c.name).hi;
    const TSessionVar& variable = *dialog.Session.GetVariable(c.name);
    // The highest value comes from the interval range and not from the last label, which is open,
    // as in "40+".
    EXPECT_EQ(variable.GetMaxValue(), hi);
    EXPECT_EQ(variable.GetOrigin(), TSessionVar::kCalculated);
    EXPECT_EQ(variable.GetType(), TSessionVar::kNotSpecial);
  }
}

TEST_F(SIRTableTest, AnOlderSessionsMergedColumnVariableLoadsAsItsFields) {
  TSession session = Stored();
  // Marks the session as one from before the listing had its own columns, so its table variables
  // are taken over as columns when it loads.
  session.SetVersion(122);
  session.SetParameter(mpsir_parameters::kOutputTableType, 1);
  TSessionVar merged("Sex", TSessionVar::kColumn, 0, TSessionVar::kNotSpecial);
  merged.SetName("Sex and Race");
  merged.SetOrigin(TSessionVar::kMerged);
  // The fields stand in the conditions as {main.Sex} and {main.Race}, separated by "~". The second
  // grouping names Sex again, and the column must still appear once.
  merged.AddFormat("White Males~{main.Sex} = 1~AND {main.Race} = 1", "1", nullptr);
  merged.AddFormat("Others~{main.Sex} = 2", "2", nullptr);
  session.AddVariable(merged);
  TSessionVar stage("Stage", TSessionVar::kRow, 0, TSessionVar::kNotSpecial);
  stage.SetName("Stage");
  session.AddVariable(stage);
  // A calculated variable on Page, to show what is not taken over: "Latency" must be missing from
  // the columns.
  TSessionVar latency("Latency", TSessionVar::kPage, 0, TSessionVar::kNotSpecial);
  latency.SetName("Latency");
  latency.SetOrigin(TSessionVar::kCalculated);
  session.AddVariable(latency);
  // The database has no merged variable of that name: the SIR axes drop it with the report.
  ui.ExpectDialog("RejectedVarBox", [](TDialogDriver& box) { box.Click(IDOK); });
  // The page is built during this call, so the report of rejected variables is answered before it
  // returns.
  T& page = Page(SIRWindow(&session).SIR());
  EXPECT_TRUE(ui.Done());
  // The merged variable gives Sex and Race in the order its conditions name them, and the plain
  // row variable Stage follows.
  EXPECT_EQ(Items(page.GetColumnList()), (Names{"Sex", "Race", "Stage"}));
  EXPECT_EQ(Items(page.GetSortList()), Names{});
}

}  // namespace
}  // namespace session_test
