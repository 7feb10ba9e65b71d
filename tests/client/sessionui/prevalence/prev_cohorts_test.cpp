// The prevalence Survival Cohorts, Table and Output pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/sessionui/prevalence/prev_cohorts_page.h"
#include "client/sessionui/prevalence/prev_output_page.h"
#include "client/sessionui/prevalence/prev_table_page.h"
#include "engine/catalog/ob_database.h"
#include "engine/prefs/preferences.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "library/files/qm_field.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/list_box.h"
#include "tests/client/sessionui/frequency/freq_fixture.h"
#include "tests/client/sessionui/prevalence/prev_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using C = TPrevCohortsPage;
using O = TPrevOutputPage;

// Copies the strings out in display order, so that one comparison checks the number, the content
// and the order of the entries together.
std::vector<std::string> Items(const TListBox& list) {
  std::vector<std::string> items;
  for (int n = 0; n < list.GetCount(); ++n) {
    items.push_back(list.GetString(n));
  }
  return items;
}

class PrevCohortsTest : public PrevFixture {
 protected:
  // Opens the dialog on the given session, or on a new one when it is null, and visits the pages
  // before returning. A test that needs a certain tab in front has to select it itself afterwards.
  TPrevDialog& Dialog(const TSession* session = nullptr) {
    TPrevDialog& dialog = PrevWindow(session).Prev();
    // Counting down from 5 leaves page 0 selected at the end.
    for (int n = 5; n >= 0; --n) {
      dialog.SelectPage(n);
    }
    return dialog;
  }
  // Gives the variable the cohort type and the dimension kNotApplicable, the same dimension that
  // cohort variables are expected to have after storing.
  static TSessionVar Cohort(const char* name) {
    TSessionVar variable = GroupedVariable(name, TSessionVar::kNotApplicable, {"1", "2"}, TSessionVar::kCohort);
    return variable;
  }
};

// Fills the list to its limit through the session and then tries a ninth variable through the
// page, so both ways in are covered.
TEST_F(PrevCohortsTest, AtMostEightCohortVariablesAreAdded) {
  TSession session = Stored();
  // The order counts here: the list is compared with this vector, so it has to show the variables
  // in the order they were added to the session.
  const std::vector<std::string> eight = {"Sex",   "Race",         "Registry",  "County",
                                          "Stage", "Primary Site", "Histology", "Behavior"};
  for (const std::string& name : eight) {
    session.AddVariable(Cohort(name.c_str()));
  }
  TPrevDialog& dialog = Dialog(&session);
  C& page = *dialog.GetCohortsPage();
  dialog.SelectPage(TPrevDialog::kCohortsTab);
  EXPECT_EQ(Items(page.GetCohortList()), eight);
  TDialogDriver d(page);
  d.ClickTreeItem(C::kTreeId, {"Follow-up", "Vital Status"});
  // Add stays enabled with a full list. The limit shows itself as a message when the button is
  // clicked, whereas a duplicate disables the button.
  EXPECT_TRUE(d.IsEnabled(C::kAddId));
  // The expected box is registered before the click because it appears, and must be answered,
  // while the click is being handled.
  ui.ExpectBox("ALERT:\n\nA maximum of 8 cohort variables are allowed.", "Add Field")
      .WithType(MB_OK | MB_ICONEXCLAMATION)
      .Answer(IDOK);
  d.Click(C::kAddId);
  EXPECT_TRUE(ui.Done());
  // The refused variable leaves the eight entries and their order as they were.
  EXPECT_EQ(Items(page.GetCohortList()), eight);
  // A listed variable selected in the tree cannot be added again.
  d.ClickTreeItem(C::kTreeId, {"Demographics", "Sex"});
  EXPECT_FALSE(d.IsEnabled(C::kAddId));
}

// Walks one list through a move by key, a move by button and a removal, then checks that the
// stored session agrees with what the list shows.
TEST_F(PrevCohortsTest, TheButtonsAndKeysMoveAndRemoveTheSelectedVariables) {
  TSession session = Stored();
  for (const char* name : {"Sex", "Race", "Registry"}) {
    session.AddVariable(Cohort(name));
  }
  TPrevDialog& dialog = Dialog(&session);
  dialog.SelectPage(TPrevDialog::kCohortsTab);
  C& page = *dialog.GetCohortsPage();
  TDialogDriver d(page);
  // Nothing is selected yet, so none of the three buttons has a variable to act on.
  for (const int id : {C::kRemoveId, C::kMoveUpId, C::kMoveDownId}) {
    EXPECT_FALSE(d.IsEnabled(id)) << id;
  }
  // Row 0 has no row above it, so Move Up stays disabled while the other two become enabled.
  d.SelectItems(C::kCohortsId, {0});
  EXPECT_TRUE(d.IsEnabled(C::kRemoveId));
  EXPECT_FALSE(d.IsEnabled(C::kMoveUpId));
  EXPECT_TRUE(d.IsEnabled(C::kMoveDownId));
  d.Focus(C::kCohortsId);
  // Ctrl+Down moves Sex from row 0 to row 1. The selection travels with it, which is why Move Up
  // is enabled afterwards.
  d.Key(VK_DOWN, TDialogDriver::kCtrl);
  EXPECT_EQ(Items(page.GetCohortList()), (std::vector<std::string>{"Race", "Sex", "Registry"}));
  EXPECT_TRUE(d.IsEnabled(C::kMoveUpId));
  // Down alone moves the selection, not the variable.
  d.Key(VK_DOWN);
  EXPECT_EQ(Items(page.GetCohortList()), (std::vector<std::string>{"Race", "Sex", "Registry"}));
  // Row 2 is the last one and holds Registry, so it cannot move down. Move Up takes it to row 1
  // with the selection still on it, and the Delete key then removes Registry, leaving Race and
  // Sex.
  d.SelectItems(C::kCohortsId, {2});
  EXPECT_FALSE(d.IsEnabled(C::kMoveDownId));
  d.Click(C::kMoveUpId);
  EXPECT_EQ(Items(page.GetCohortList()), (std::vector<std::string>{"Race", "Registry", "Sex"}));
  d.Key(VK_DELETE);
  EXPECT_EQ(Items(page.GetCohortList()), (std::vector<std::string>{"Race", "Sex"}));
  EXPECT_TRUE(page.IsModified());
  // Storing writes the pages into dialog.Session, so the result is read from there and not from
  // the local session that the dialog was opened on.
  ASSERT_TRUE(dialog.StorePages(true));
  std::vector<std::string> stored;
  // Picks out the cohort variables by type and keeps the session's order, so a removed variable
  // that lingered or a lost move would both show up.
  for (const auto& variable : dialog.Session.GetVariables()) {
    if (variable->GetType() == TSessionVar::kCohort) {
      EXPECT_EQ(variable->GetDimension(), TSessionVar::kNotApplicable);
      stored.emplace_back(variable->GetName());
    }
  }
  EXPECT_EQ(stored, (std::vector<std::string>{"Race", "Sex"}));
}

// Runs in three stages: find the id of a real table, open a new session whose keys lead to no
// table, then open a stored session that names the real one.
TEST_F(PrevCohortsTest, TheExpectedRateTableComesFromTheDatabaseKeysAndTheMethodIsObserved) {
  int32_t tableId = 0;
  {
    TPrevDialog& probe = Dialog();
    const TComboBox& rates = probe.GetCohortsPage()->GetRateList();
    ASSERT_GT(rates.GetCount(), 0);
    // The item data of an entry carries the table's id. It is copied into tableId because the list
    // is not used after its window closes.
    tableId = static_cast<int32_t>(rates.GetItemData(0));
    EXPECT_EQ(rates.GetSelIndex(), 0);
    CloseSessionWindows();
  }
  // "PrevExpRateTableID" comes first; without both keys a new session is told and gets the first table.
  ExtendCatalogue([](QmIniFile& ini) {
    // No table is found under 999, as the alert below shows, so the selection falls back to entry
    // 0.
    ini.GetSection("Database 1")->SetString("PrevExpRateTableID", "999");
    ini.GetSection("Database 1")->SetString("ExpRateTableID", "");
  });
  ui.ExpectBox("ALERT:\n\nCould not locate the default expected rate table.\n\nSwitching to first available table.",
               "Open")
      .WithType(MB_OK | MB_ICONEXCLAMATION)
      .Answer(IDOK);
  TSession unedited = Stored();
  // Clearing kModified makes the stored session count as new, which is what sets off the search
  // for a default table.
  unedited.SetParameter(prevalence_parameters::kModified, 0);
  TPrevDialog& fresh = Dialog(&unedited);
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(fresh.GetCohortsPage()->GetRateList().GetSelIndex(), 0);
  CloseSessionWindows();
  ExtendCatalogue([tableId](QmIniFile& ini) {
    ini.GetSection("Database 1")->SetString("PrevExpRateTableID", std::to_string(tableId).c_str());
  });
  TSession session = Stored();
  // Starts from 1 so that the 0 read back at the end must have been written by the page and cannot
  // be a leftover.
  session.SetParameter(prevalence_parameters::kSurvivalMethod, 1);
  session.SetParameter(prevalence_parameters::kRateTableId, tableId);
  TPrevDialog& dialog = Dialog(&session);
  TDialogDriver d(*dialog.GetCohortsPage());
  EXPECT_TRUE(d.IsChecked(C::kObservedId));
  // Under the observed method the profile and rate table controls are disabled, even though the
  // session names a table that exists.
  EXPECT_FALSE(d.IsEnabled(C::kProfileId));
  EXPECT_FALSE(d.IsEnabled(C::kRatesId));
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_EQ(dialog.Session.GetParameter(prevalence_parameters::kSurvivalMethod), 0);
}

TEST_F(PrevCohortsTest, CohortVariablesTheDatabaseLacksAreReportedAndRemoved) {
  TSession session = Stored();
  session.AddVariable(Cohort("Sex"));
  session.AddVariable(Cohort("Shoe Size"));
  // The box comes up while the dialog is being opened, so its handler is registered first and
  // closes it with OK to let the opening go on.
  ui.ExpectDialog("RejectedVarBox", [](TDialogDriver& box) {
    EXPECT_EQ(box.Dialog().GetCaption(), "Invalid Table Variables");
    box.Click(IDOK);
  });
  TPrevDialog& dialog = Dialog(&session);
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(Items(dialog.GetCohortsPage()->GetCohortList()), std::vector<std::string>{"Sex"});
  // Dropping the unknown variable counts as a change, although nobody has edited the page.
  EXPECT_TRUE(dialog.GetCohortsPage()->IsModified());
}

TEST_F(PrevCohortsTest, ListedVariablesAreLeftOutOfTheTableButOfferedAsCohorts) {
  ExtendCatalogue(
      [](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("PrevHideSelAndTableVars", "Registry"); });
  TPrevDialog& dialog = Dialog();
  dialog.SelectPage(TPrevDialog::kTableTab);
  TDialogDriver table(*dialog.GetTablePage());
  TFieldSelection registry;
  registry.name = "Registry";
  registry.category = 2;
  // SelectField answers with a negative number when the tree has no such field, so the same
  // selection must fail in the table tree and succeed in the cohort tree.
  EXPECT_LT(dialog.GetTablePage()->GetAvailableTree().SelectField(&registry), 0);
  EXPECT_GE(dialog.GetCohortsPage()->GetTree().SelectField(&registry), 0);
  // Not hidden any more once the pages are filled.
  EXPECT_EQ(dialog.Database->GetFieldByName("Registry", false, false)->GetFlags(false) & 1u, 0u);
}

TEST_F(PrevCohortsTest, TheDisplayTimeVariableIsDroppedAtLoadAndRebuiltOnlyWhenAsked) {
  TSession session = Stored();
  // The variable is built on one field but renamed below, and the checks look it up by the new
  // name.
  TSessionVar display("Year of Diagnosis", TSessionVar::kRow, 241, TSessionVar::kPrevalenceDisplayTime);
  display.SetName("Time Prior To Prevalence Date");
  display.SetOrigin(TSessionVar::kCalculated);
  // The upper bound is counted in months plus one: 20 * 12 + 1 = 241. The five-year row ends at 5
  // * 12 = 60.
  display.AddFormat("<=20 Years Duration", "0-241", nullptr);
  display.AddFormat("<=5 Years Duration", "1-60", nullptr);
  session.AddVariable(display);
  TPrevDialog& dialog = Dialog(&session);
  EXPECT_EQ(dialog.Session.GetVariable("Time Prior To Prevalence Date"), nullptr);
  // Nothing in this test asks for the display by time, so storing must not bring the variable
  // back.
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_EQ(dialog.Session.GetVariable("Time Prior To Prevalence Date"), nullptr);
}

TEST_F(PrevCohortsTest, TheOutputPageShowsAndStoresItsMinimums) {
  {
    TPrevDialog& dialog = Dialog();
    TDialogDriver d(*dialog.GetOutputPage());
    EXPECT_EQ(d.GetText(O::kMinPopulationId), "50000");
    EXPECT_EQ(d.GetText(O::kMinCasesId), "25");
    // Unchecking a minimum disables its edit; its number is still stored.
    EXPECT_FALSE(d.IsChecked(O::kHideFewCasesId));
    // The first click checks the box and thereby enables the edit, so that 17 can be typed. The
    // second unchecks it again, which leaves the flag at 0 and the number at 17.
    d.Click(O::kHideFewCasesId);
    EXPECT_TRUE(d.IsEnabled(O::kMinCasesId));
    d.SetText(O::kMinCasesId, "17");
    d.Click(O::kHideFewCasesId);
    EXPECT_FALSE(d.IsEnabled(O::kMinCasesId));
    EXPECT_TRUE(dialog.GetOutputPage()->IsModified());
    ASSERT_TRUE(dialog.StorePages(true));
    EXPECT_EQ(dialog.Session.GetParameter(prevalence_parameters::kHideBelowMinimum), 0);
    EXPECT_EQ(dialog.Session.GetParameter(prevalence_parameters::kMinimumCases), 17);
    EXPECT_EQ(dialog.Session.GetParameter(prevalence_parameters::kStandardPrevalenceTable), 1);
    CloseSessionWindows();
  }
  for (const bool checked : {false, true}) {
    TSession session = Stored();
    // Starts from 0 to show that storing sets this parameter to 1 whatever the session held.
    session.SetParameter(prevalence_parameters::kStandardPrevalenceTable, 0);
    session.SetParameter(prevalence_parameters::kUseMinPopulation, checked ? 1 : 0);
    session.SetParameter(prevalence_parameters::kMinPopulation, 0);
    TPrevDialog& dialog = Dialog(&session);
    // A stored minimum of 0 is shown as it is when the minimum is in use. When it is not, the page
    // shows the default of 50000 instead.
    EXPECT_EQ(TDialogDriver(*dialog.GetOutputPage()).GetText(O::kMinPopulationId), checked ? "0" : "50000");
    ASSERT_TRUE(dialog.StorePages(true));
    EXPECT_EQ(dialog.Session.GetParameter(prevalence_parameters::kStandardPrevalenceTable), 1);
    CloseSessionWindows();
  }
  for (const auto& [preference, expected] : {std::pair{3, "0.001"}, std::pair{0, "0.00001"}}) {
    // The preference has to be set before the dialog opens, because the page makes its choice
    // while loading.
    TPreferences().SetPrevDecimalPlaces(preference);
    TSession session = Stored();
    // The stored 12 is not kept and the preference decides: 3 selects "0.001", while 0 selects
    // "0.00001", which has five places.
    session.SetParameter(prevalence_parameters::kDecimalPlaces, 12);
    TPrevDialog& dialog = Dialog(&session);
    TDialogDriver d(*dialog.GetOutputPage());
    EXPECT_EQ(d.GetItems(O::kDecimalPlacesId)[static_cast<size_t>(d.GetSelIndex(O::kDecimalPlacesId))], expected);
    CloseSessionWindows();
  }
}

}  // namespace
}  // namespace session_test
