// The Data and Statistic pages of the survival dialog: the statistic against the database's expected rate tables
// and cause-of-death variables, the missing/unknown cause choices, the saved table and definition that are gone, the
// table's race or other variables, the database change, the confidence level and method, and the cause-of-death
// definitions made, edited and deleted through the dictionary's editor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/sessionui/common/dictionary_editors.h"
#include "client/sessionui/survival/survival_selection_page.h"
#include "client/sessionui/survival/survival_statistic_page.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/user_var_struct.h"
#include "engine/catalog/variable_flags.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/subset.h"
#include "engine/session/survival_parameters.h"
#include "library/files/qm_field.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "tests/client/sessionui/survival/survival_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using S = TSrvStatisticPage;
constexpr uint32_t kAlert = MB_OK | MB_ICONEXCLAMATION;

// Each helper reads the page's controls anew at its call, so an expectation placed after a click
// sees the state that click left. They are static and keep nothing; the dialog passed in is the
// whole state.
class SurvivalStatisticTest : public SurvivalFixture {
 protected:
  // The page pointer is dereferenced unchecked, so the dialog must already have its Statistic
  // page.
  static S& Statistic(TSurvivalDialog& dialog) { return *dialog.GetStatisticPage(); }
  static TDialogDriver Driver(TSurvivalDialog& dialog) { return TDialogDriver(Statistic(dialog)); }
  static std::vector<std::string> Causes(TSurvivalDialog& dialog) { return Driver(dialog).GetItems(S::kCauseListId); }
  // The checked button of the missing/unknown cause choices; 0 for none.
  static int UnknownChoice(TSurvivalDialog& dialog) {
    // The first checked button in this order is the answer, so two buttons checked at once would
    // read as the earlier one.
    for (const int id : {S::kExcludeUnknownId, S::kUnknownDeadId, S::kUnknownOtherId, S::kUnknownCensoredId}) {
      if (Driver(dialog).IsChecked(id)) {
        return id;
      }
    }
    return 0;
  }
  // A stored session of the statistic with the cause-of-death definition "Cancer Death".
  static TSession WithCause(int32_t statistic) {
    TSession session = Stored(statistic);
    session.AddVariable(CauseVariable("Cancer Death"));
    return session;
  }
};

TEST_F(SurvivalStatisticTest, WithoutExpectedRateTablesTheSessionIsObservedSurvival) {
  // An emptied name is enough to take the table out: its section stays in the catalogue, yet the
  // page must report no tables. The edit comes before the window opens, so that the dialog is
  // built on the changed catalogue.
  ExtendCatalogue([](QmIniFile& ini) { ini.GetSection("ExpectedRateTable 1")->SetString("Name", ""); });
  const TSession stored = Stored(statistic_codes::kRelativeSurvival);
  TSurvivalDialog& dialog = SurvivalWindow(&stored).Survival();
  // The saved relative survival is replaced while the dialog opens, before any click or store.
  EXPECT_EQ(dialog.Session.GetStatistic(), statistic_codes::kObservedSurvival);
  EXPECT_TRUE(Driver(dialog).IsChecked(S::kObservedId));
  EXPECT_FALSE(Driver(dialog).IsEnabled(S::kRelativeId));
  EXPECT_FALSE(Driver(dialog).IsEnabled(S::kExpectedCrudeId));
  EXPECT_FALSE(Driver(dialog).IsEnabled(S::kRateTableId));
  EXPECT_FALSE(Statistic(dialog).HasTables());
}

TEST_F(SurvivalStatisticTest, WithoutCauseOfDeathVariablesTheCauseStatisticsMoveToExpectedSurvival) {
  ExtendCatalogue([](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("CODVar1", ""); });
  // Each pair holds the saved statistic code and the code the session must have once the dialog is
  // open: 10 becomes 7 and 9 becomes 5. Both are tried because they do not fall back to the same
  // statistic.
  for (const auto& [saved, moved] : {std::pair{10, 7}, std::pair{9, 5}}) {
    const TSession stored = Stored(saved);
    TSurvivalDialog& dialog = SurvivalWindow(&stored).Survival();
    EXPECT_EQ(dialog.Session.GetStatistic(), moved) << saved;
    EXPECT_FALSE(Driver(dialog).IsEnabled(S::kCauseSpecificId));
    EXPECT_FALSE(Driver(dialog).IsEnabled(S::kCauseCrudeId));
    // The next pass opens a window of its own on the other saved statistic; nothing may use this
    // pass's dialog from here on.
    CloseSessionWindows();
  }
}

TEST_F(SurvivalStatisticTest, TheMissingCauseChoiceFollowsTheSessionAndTheStatistic) {
  struct Case {
    // The one parameter the stored session sets to 1, or 0 for a session that sets none of the
    // three, which must show as "unknown dead".
    int32_t parameter;
    int checked;
  };
  for (const Case& c :
       {Case{survival_parameters::kExcludeUnknownCause, S::kExcludeUnknownId},
        Case{survival_parameters::kCensorUnknownCause, S::kUnknownCensoredId},
        Case{survival_parameters::kIncludeOtherCause, S::kUnknownOtherId}, Case{0, S::kUnknownDeadId}}) {
    TSession stored = WithCause(statistic_codes::kCauseSpecificProbSurvival);
    if (c.parameter != 0) {
      stored.SetParameter(c.parameter, 1);
    }
    TSurvivalDialog& dialog = SurvivalWindow(&stored).Survival();
    // The database's own definition comes first.
    EXPECT_EQ(Causes(dialog), (std::vector<std::string>{"Cancer-Specific Death", "Cancer Death"}));
    // The saved definition stays selected although the database's own one stands before it:
    // "Cancer-Specific Death" has index 0, "Cancer Death" index 1.
    EXPECT_EQ(Driver(dialog).GetSelIndex(S::kCauseListId), 1);
    EXPECT_EQ(UnknownChoice(dialog), c.checked) << c.parameter;
    EXPECT_TRUE(Driver(dialog).IsEnabled(S::kUnknownOtherId));
    // Storing without touching a control must give back the parameters that were loaded, which the
    // loop below checks.
    ASSERT_TRUE(dialog.StorePages(true));
    for (const int32_t parameter : {survival_parameters::kExcludeUnknownCause, survival_parameters::kCensorUnknownCause,
                                    survival_parameters::kIncludeOtherCause}) {
      // At most one of the three is 1. For the case of 0 all three are expected to be 0, so
      // counting unknown causes as dead is stored as the absence of the other choices.
      EXPECT_EQ(dialog.Session.GetParameter(parameter), parameter == c.parameter ? 1 : 0) << c.parameter;
    }
    // The definition must stay a variable of the session after the store, typed as a cause of
    // death and given no dimension of the table.
    const TSessionVar* cause = dialog.Session.GetVariable("Cancer Death");
    ASSERT_NE(cause, nullptr);
    EXPECT_EQ(cause->GetType(), TSessionVar::kCauseOfDeath);
    EXPECT_EQ(cause->GetDimension(), TSessionVar::kNotApplicable);
    if (c.parameter == survival_parameters::kIncludeOtherCause) {
      // Cause-specific survival knows no other causes: included as dead of the specified cause.
      Driver(dialog).Click(S::kCauseSpecificId);
      // The click alone changes the session's statistic; StorePages is not called again.
      EXPECT_EQ(dialog.Session.GetStatistic(), statistic_codes::kCauseSpecificSurvival);
      EXPECT_EQ(UnknownChoice(dialog), S::kUnknownDeadId);
      EXPECT_FALSE(Driver(dialog).IsEnabled(S::kUnknownOtherId));
    }
    CloseSessionWindows();
  }
  // Without a cause-of-death statistic there is no choice.
  const TSession relative = WithCause(statistic_codes::kRelativeSurvival);
  TSurvivalDialog& dialog = SurvivalWindow(&relative).Survival();
  // The session still carries the definition "Cancer Death", but the statistic decides: no button
  // is checked and the cause list is disabled.
  EXPECT_EQ(UnknownChoice(dialog), 0);
  EXPECT_FALSE(Driver(dialog).IsEnabled(S::kExcludeUnknownId));
  EXPECT_FALSE(Driver(dialog).IsEnabled(S::kCauseListId));
}

TEST_F(SurvivalStatisticTest, ASavedDefinitionThatIsGoneIsReportedUnlessItsNameHoldsATilde) {
  struct Case {
    std::string name;
    bool reported;
  };
  // Both definitions are equally gone and both end at the database's first definition. The tilde
  // in "Gone~2" only decides that no alert is expected.
  for (const Case& c : {Case{"Gone", true}, Case{"Gone~2", false}}) {
    TSession stored = Stored(statistic_codes::kCauseSpecificSurvival);
    // Named like its base, the database cannot take it back.
    stored.AddVariable(CauseVariable(c.name, c.name));
    // The alert appears while the window opens, so it has to be announced before SurvivalWindow is
    // called.
    if (c.reported) {
      ui.ExpectBox(
            "ALERT:\n\nCould not locate Cause of Death variable:\n   Gone.\n\nSwitching to first available definition.",
            "Cause of Death Definition")
          .WithType(kAlert);
    }
    TSurvivalDialog& dialog = SurvivalWindow(&stored).Survival();
    EXPECT_TRUE(ui.Done()) << c.name;
    EXPECT_EQ(Causes(dialog), std::vector<std::string>{"Cancer-Specific Death"});
    EXPECT_EQ(Driver(dialog).GetSelIndex(S::kCauseListId), 0);
    // The switch to another definition counts as a change of the page, also where it happens
    // without an alert.
    EXPECT_TRUE(Statistic(dialog).IsModified());
    CloseSessionWindows();
  }
}

TEST_F(SurvivalStatisticTest, ATableThatIsGoneIsReplacedWithAnAlert) {
  TSession stored = Stored(statistic_codes::kRelativeSurvival);
  // No table of the catalogue has the ID 99, so the lookup of the saved table fails and the first
  // entry of the list, index 0, is selected.
  stored.SetParameter(survival_parameters::kRateTableId, 99);
  ui.ExpectBox("ALERT:\n\nCould not locate the saved expected rate table.\n\nSwitching to default.", "Open")
      .WithType(kAlert);
  TSurvivalDialog& saved = SurvivalWindow(&stored).Survival();
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(Driver(saved).GetSelIndex(S::kRateTableId), 0);
  CloseSessionWindows();
  // Now the database's own default names the absent table. The first window is closed beforehand,
  // so the next one is built on the changed catalogue.
  ExtendCatalogue([](QmIniFile& ini) { ini.GetSection("Database 1")->SetInt("ExpRateTableID", 99); });
  ui.ExpectBox("ALERT:\n\nCould not locate the default expected rate table.\n\nSwitching to first available table.",
               "Open")
      .WithType(kAlert);
  // Without a stored session there is no saved table to look for, so the default of the database
  // is what fails, with an alert of its own wording.
  SurvivalWindow(nullptr);
  EXPECT_TRUE(ui.Done());
}

TEST_F(SurvivalStatisticTest, TheTablesRaceOrOtherVariableDecidesTheOtherVariablesExclusion) {
  ExtendCatalogue([](QmIniFile& ini) {
    const QmIniSection& first = *ini.GetSection("ExpectedRateTable 1");
    // The string must live through the loop, because the pair for table 3 holds only its c_str().
    const std::string race = const_cast<QmIniSection&>(first).GetString("Racevar", "");
    // Table 2 gets neither a race nor another variable; table 3 gets table 1's race field as its
    // OtherVar1 but no Racevar. Table 3 therefore shows that OtherVar1 alone is enough.
    for (const auto& [number, other] : {std::pair{2, ""}, std::pair{3, race.c_str()}}) {
      // The whole section is copied, so the new tables differ from table 1 only in the section
      // name, ID, name and these two variables.
      QmIniSection copy(first);
      copy.SetName(("ExpectedRateTable " + std::to_string(number)).c_str());
      QmIniSection& table = ini.AddSection(copy);
      table.SetInt("ID", number);
      table.SetString("Name", ("Table " + std::to_string(number)).c_str());
      table.SetString("Racevar", "");
      table.SetString("OtherVar1", other);
    }
  });
  const TSession stored = Stored(statistic_codes::kObservedSurvival);
  TSurvivalDialog& dialog = SurvivalWindow(&stored).Survival();
  ASSERT_EQ(Driver(dialog).GetItems(S::kRateTableId).size(), 3u);
  TDialogDriver selection(*dialog.GetSelectionPage());
  EXPECT_TRUE(Statistic(dialog).HasOtherVariables());
  EXPECT_TRUE(selection.IsEnabled(TSrvSelectionPage::kOtherNotFoundId));
  // The exclusion is checked first, so that its clearing by table 2 can be seen at the end.
  selection.Click(TSrvSelectionPage::kOtherNotFoundId);
  ASSERT_TRUE(selection.IsChecked(TSrvSelectionPage::kOtherNotFoundId));
  struct Case {
    const char* table;
    bool other;
  };
  // The order matters: table 2 disables and clears the exclusion, then table 3 enables it again
  // without restoring the check.
  for (const Case& c : {Case{"Table 2", false}, Case{"Table 3", true}}) {
    Driver(dialog).SelectString(S::kRateTableId, c.table);
    EXPECT_EQ(Statistic(dialog).HasOtherVariables(), c.other) << c.table;
    EXPECT_EQ(selection.IsEnabled(TSrvSelectionPage::kOtherNotFoundId), c.other) << c.table;
  }
  EXPECT_FALSE(selection.IsChecked(TSrvSelectionPage::kOtherNotFoundId)) << "unchecked while table 2 had no other";
  ASSERT_TRUE(dialog.StorePages(true));
  // The table was picked by its name in the list; the session must receive both its ID and its
  // name.
  EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kRateTableId), 3);
  EXPECT_STREQ(dialog.Session.GetRateTable(), "Table 3");
}

TEST_F(SurvivalStatisticTest, ADatabaseChangeResetsTheDatesAndTheTableButAQuietRefreshDoesNot) {
  AddCaseDatabase(11, "Second Registry", {});
  TSession stored = Stored(statistic_codes::kRelativeSurvival);
  TSurvivalDialog& dialog = SurvivalWindow(&stored).Survival();
  // Writes values straight into the session that differ from those a reset gives: month 6 against
  // 12, year 215 against 0. Values left alone and values reset can thus be told apart.
  const auto setDates = [&dialog] {
    for (const int32_t index : {survival_parameters::kCutoffMonth, survival_parameters::kCutoffYear,
                                survival_parameters::kLostMonth, survival_parameters::kLostYear}) {
      dialog.Session.SetParameter(
          index, index == survival_parameters::kCutoffMonth || index == survival_parameters::kLostMonth ? 6 : 215);
    }
    dialog.Session.SetParameter(survival_parameters::kRateTableId, 5);
  };
  setDates();
  S& page = Statistic(dialog);
  // With QuietStore false, DatabaseChanged must leave the dates and the table in the session as
  // they are. The flag goes back to true before the real change of database, whose reset is
  // checked next.
  page.QuietStore = false;
  page.DatabaseChanged();
  page.QuietStore = true;
  for (const int32_t index : {survival_parameters::kCutoffMonth, survival_parameters::kCutoffYear,
                              survival_parameters::kLostMonth, survival_parameters::kLostYear}) {
    EXPECT_EQ(dialog.Session.GetParameter(index),
              index == survival_parameters::kCutoffMonth || index == survival_parameters::kLostMonth ? 6 : 215)
        << index;
  }
  EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kRateTableId), 5);
  ChangeDatabase(dialog, 11);
  ASSERT_EQ(dialog.Database->GetID(), 11);
  for (const int32_t index : {survival_parameters::kCutoffMonth, survival_parameters::kCutoffYear,
                              survival_parameters::kLostMonth, survival_parameters::kLostYear}) {
    // After the change both months are 12 and both years 0, whatever was set before.
    EXPECT_EQ(dialog.Session.GetParameter(index),
              index == survival_parameters::kCutoffMonth || index == survival_parameters::kLostMonth ? 12 : 0)
        << index;
  }
  // The expected ID is read from the section of the database now chosen, with 0 where it names no
  // default table, so the check does not depend on a fixed number.
  EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kRateTableId),
            dialog.Database->GetSection().GetInt("ExpRateTableID", 0));
}

TEST_F(SurvivalStatisticTest, TheConfidenceLevelTheMethodAndPeriodSurvivalStoreAsShown) {
  TSession stored = Stored(statistic_codes::kRelativeSurvival);
  stored.SetParameter(survival_parameters::kKaplanMeier, 1);
  stored.SetParameter(survival_parameters::kConfidenceLevel, 90);
  TSurvivalDialog& dialog = SurvivalWindow(&stored).Survival();
  TDialogDriver d = Driver(dialog);
  EXPECT_EQ(d.GetText(S::kConfidenceId), "90");
  EXPECT_TRUE(d.IsChecked(S::kKaplanMeierId));
  // The field is emptied to see what a store makes of it: the default 95 must be stored and shown,
  // not the 90 the session was saved with.
  d.SetText(S::kConfidenceId, "");
  d.Click(S::kActuarialId);
  EXPECT_FALSE(Statistic(dialog).IsPeriodSurvival());
  // The Parameters page converts the summary intervals of months into years and says so.
  ui.ExpectBox(
        "For Period Survival, all calculations will be performed on a monthly basis.\nHowever, only annual "
        "intervals can be displayed in the summary tables and\nused for special intervals/conditional "
        "survival.\n\nTHESE PARAMETERS HAVE BEEN CHANGED.  Please verify the changes.",
        "Period Survival")
      .Answer(IDOK);
  // This click raises the box announced above, so the expectation has to stand before it.
  d.Click(S::kPeriodId);
  EXPECT_TRUE(ui.Done());
  EXPECT_TRUE(Statistic(dialog).IsPeriodSurvival());
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kPeriodMethod), 1);
  EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kConfidenceLevel), 95);
  EXPECT_EQ(d.GetText(S::kConfidenceId), "95");
  EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kKaplanMeier), 0);
  // The field takes a single level: a list such as "95,90" makes the store fail with a box.
  d.SetText(S::kConfidenceId, "95,90");
  ui.ExpectBox("The value \"95,90\" is not valid for Confidence Levels.", "Invalid Input");
  EXPECT_FALSE(dialog.StorePages(true));
  EXPECT_TRUE(ui.Done());
}

TEST_F(SurvivalStatisticTest, TheDataPageStoresTheUnknownCauseStatement) {
  TSurvivalDialog& dialog = SurvivalWindow(nullptr).Survival();
  ASSERT_TRUE(dialog.StorePages(true));
  // Exactly one subset is required before index 0 is dereferenced below.
  ASSERT_EQ(dialog.Session.GetNumSubsets(10), 1);
  const TSubset& unknown = *dialog.Session.GetSubset(10, 0);
  EXPECT_STREQ(unknown.GetStatement(), "{main.Cause of Death}=9");
  EXPECT_STREQ(unknown.GetDisplay(), "{main.Cause of Death}=9");
}

// The cause-of-death editor as the dictionary would run it: by its template, making "Cancer Death" when it adds.
class TCauseEditors : public TDictionaryEditors {
 public:
  int EditVariable(TVELLDialog& owner, UserVarStruct& update, int32_t editorKind, bool ratebase) override {
    // The request is noted before the editor runs, so a cancelled one is kept too. The parts are
    // kind, action, special kind and name: an addition without a name gives "3 0 3 " with its
    // trailing space.
    asked.push_back(std::to_string(editorKind) + " " + std::to_string(update.action) + " " +
                    std::to_string(update.specialKind) + " " + update.name.GetCString() + (ratebase ? " rate" : ""));
    const int result = TDictionaryEditors::EditVariable(owner, update, editorKind, ratebase);
    // Only a confirmed addition is filled in; a cancelled request and an edit go back as the base
    // class left them.
    if (result == IDOK && update.action == UserVarStruct::kAdd) {
      update.name = "Cancer Death";
      update.baseName = "Cause of Death";
      update.format.SetName("Cancer Death");
      // Both formats carry the same condition for the value 1, but here the label "Dead" and a
      // tilde stand before it, while the merged format holds the condition alone.
      update.format.AddLine("1", "Dead~{main.Cause of Death} = 1");
      update.mergedFormat.SetName("MergedVar~Cancer Death");
      update.mergedFormat.AddLine("1", "{main.Cause of Death} = 1");
    }
    return result;
  }
  std::vector<std::string> asked;
};

TEST_F(SurvivalStatisticTest, DefinitionsAreCreatedEditedAndDeletedThroughTheEditor) {
  TCauseEditors editors;
  SetDictionaryEditors(&editors);
  const TSession stored = Stored(statistic_codes::kCauseSpecificSurvival);
  TSurvivalDialog& dialog = SurvivalWindow(&stored).Survival();
  TDialogDriver d = Driver(dialog);
  const std::vector<std::string> before = {"Cancer-Specific Death"};
  ASSERT_EQ(Causes(dialog), before);
  // Cancelling the editor must leave the list as it was, though the request still counts in the
  // log compared at the end.
  ui.ExpectDialog("MergeVariableBox", [](TDialogDriver& box) { box.Click(IDCANCEL); });
  d.Click(S::kCreateCauseId);
  EXPECT_EQ(Causes(dialog), before);
  // A choice other than excluding is made first, so the check after the creation shows that
  // creating a definition sets it to excluding.
  d.Click(S::kUnknownDeadId);
  ui.ExpectDialog("MergeVariableBox", [](TDialogDriver& box) { box.Click(IDOK); });
  d.Click(S::kCreateCauseId);
  EXPECT_TRUE(ui.Done());
  // In name order; the definition chosen before stays chosen, excluding unknown causes.
  EXPECT_EQ(Causes(dialog), (std::vector<std::string>{"Cancer Death", "Cancer-Specific Death"}));
  // The new name sorts to index 0 and moves the chosen definition from index 0 to 1, so the
  // selection follows the definition and not the position.
  EXPECT_EQ(d.GetSelIndex(S::kCauseListId), 1);
  EXPECT_EQ(UnknownChoice(dialog), S::kExcludeUnknownId);
  d.Select(S::kCauseListId, 0);
  // The created definition must also be a field of the database, flagged as a cause of death, and
  // not just an entry of the list.
  const QmField* field = dialog.Database->GetFieldByName("Cancer Death", false, false);
  ASSERT_NE(field, nullptr);
  EXPECT_NE(field->GetFlags(false) & kFieldCauseOfDeath, 0u);
  EXPECT_TRUE(d.IsEnabled(S::kEditCauseId));
  ui.ExpectDialog("MergeVariableBox", [](TDialogDriver& box) { box.Click(IDOK); });
  d.Click(S::kEditCauseId);
  EXPECT_TRUE(ui.Done());
  ui.ExpectBox("ALERT:\n\nYou are about to remove the variable 'Cancer Death'.\n\nAre you sure?",
               "Delete Cause Of Death")
      .WithType(MB_YESNO | MB_ICONQUESTION)
      .Answer(IDNO);
  // Answering No keeps both definitions; the same click answered Yes below removes the entry from
  // the list and the field from the database.
  d.Click(S::kDeleteCauseId);
  EXPECT_EQ(Causes(dialog).size(), 2u);
  ui.ExpectBox("ALERT:\n\nYou are about to remove the variable 'Cancer Death'.\n\nAre you sure?",
               "Delete Cause Of Death")
      .Answer(IDYES);
  d.Click(S::kDeleteCauseId);
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(Causes(dialog), before);
  EXPECT_EQ(dialog.Database->GetFieldByName("Cancer Death", false, false), nullptr);
  // Three requests reached the editor: the cancelled creation, the confirmed one and the edit,
  // whose action is 1 and which carries the name. Neither deletion went through EditVariable.
  EXPECT_EQ(editors.asked, (std::vector<std::string>{"3 0 3 ", "3 0 3 ", "3 1 3 Cancer Death"}));
  // The editors object is local to this test, so its pointer is withdrawn before the object goes
  // out of scope.
  SetDictionaryEditors(nullptr);
}

}  // namespace
}  // namespace session_test
