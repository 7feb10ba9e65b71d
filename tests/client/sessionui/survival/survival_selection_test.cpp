// The Selection and Table pages of the survival dialog: the standard selections against the statistic, the expected
// rate table and the database's standard variables, the selection word across databases, the notices, the old
// sessions without an interval dimension, and the cause-of-death definitions kept out of the table.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/sessionui/survival/survival_selection_page.h"
#include "client/sessionui/survival/survival_table_page.h"
#include "client/shell/repeat_warning.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/variable_flags.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "library/files/qm_field.h"
#include "library/io/qm_ini_section.h"
#include "tests/client/sessionui/frequency/freq_fixture.h"
#include "tests/client/sessionui/survival/survival_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using L = TSrvSelectionPage;

// Each test opens the survival dialog through SurvivalWindow, either on no session or on one built
// by Stored, and works its pages through a TDialogDriver. Results are read from the boxes
// themselves or, after StorePages, from the bit words in dialog.Session: the survival selections,
// the general standard selections, and the standard selections the database offers. The last two
// tests look at the Table page instead. Tests that open several dialogs call CloseSessionWindows
// between them, so no choice carries over from one case to the next.
class SurvivalSelectionTest : public SurvivalFixture {
 protected:
  static TDialogDriver Driver(TSurvivalDialog& dialog) { return TDialogDriver(*dialog.GetSelectionPage()); }
  // The boxes of the page that are checked, in id order.
  static std::vector<int> CheckedBoxes(TSurvivalDialog& dialog) {
    std::vector<int> checked;
    // The scan counts on the ids of the page's boxes running without a gap from the first to the
    // last; a box numbered outside that range would go unseen. Expected lists must name the boxes
    // in ascending id order, because the vectors are compared element by element.
    for (int id = L::kMicroscopicId; id <= L::kAllRecordsId; ++id) {
      if (Driver(dialog).IsChecked(id)) {
        checked.push_back(id);
      }
    }
    return checked;
  }
};

TEST_F(SurvivalSelectionTest, ANewSessionChecksTheDefaultSelections) {
  TSurvivalDialog& dialog = SurvivalWindow(nullptr).Survival();
  EXPECT_EQ(CheckedBoxes(dialog),
            (std::vector<int>{L::kActiveFollowId, L::kMalignantId, L::kSexId, L::kKnownAgeId, L::kLimitedUseId,
                              L::kAgeNotFoundId, L::kInvalidYearId, L::kOtherNotFoundId, L::kReportingId,
                              L::kMultiplePrimariesId, L::kLaterPrimariesId}));
  ASSERT_TRUE(dialog.StorePages(true));
  // The sum is 0x17E, so bit 0x200, which stands for the all-records choice, must stay clear while
  // the later-primaries box is the one checked.
  EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kSurvivalSelections),
            0x2 + 0x4 + 0x8 + 0x10 + 0x20 + 0x40 + 0x100);
  EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kGeneralStandardSelections), 0x40 + 0x400 + 0x800);
  // This word tells what the database offers, not what is checked. Its extra bit 0x4 belongs to
  // the malignant box, whose checked state is kept as bit 0x4 of the survival selections and so is
  // missing from the general word above.
  EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kStandardSelectionsEnabled), 0x4 + 0x40 + 0x400 + 0x800);
}

// Bit 0x40 of parameter 21 excludes ages the rate table lacks; known age is bit 0x40 of parameter 16 alone.
TEST_F(SurvivalSelectionTest, KnownAgeLoadsAsSavedBesideTheAgeExclusion) {
  TSession stored = Stored(statistic_codes::kRelativeSurvival);
  stored.SetParameter(survival_parameters::kSurvivalSelections, 0x40 + 0x100);
  stored.SetParameter(survival_parameters::kGeneralStandardSelections, 0x400);
  // Bit 0x40 here records that known age was offered when the session was saved. With the same bit
  // clear in the general selections, the box was left unchecked on purpose and must not fall back
  // to its default of checked.
  stored.SetParameter(survival_parameters::kStandardSelectionsEnabled, 0x4 + 0x40 + 0x400 + 0x800);
  TSurvivalDialog& dialog = SurvivalWindow(&stored).Survival();
  EXPECT_FALSE(Driver(dialog).IsChecked(L::kKnownAgeId));
  EXPECT_TRUE(Driver(dialog).IsChecked(L::kAgeNotFoundId));
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kGeneralStandardSelections), 0x400);
  // Only bit 0x40 is compared, because relative survival forces the other rate table exclusions as
  // well: the stored 0x140 lacks 0x20, which the page adds.
  EXPECT_EQ(static_cast<int32_t>(dialog.Session.GetParameter(survival_parameters::kSurvivalSelections)) & 0x40, 0x40);
}

TEST_F(SurvivalSelectionTest, ExpectedSurvivalForcesTheRateTableExclusions) {
  struct Case {
    int32_t statistic;
    bool forced;
  };
  for (const Case& c :
       {Case{statistic_codes::kRelativeSurvival, true}, Case{statistic_codes::kCrudeProbSurvival, true},
        Case{statistic_codes::kObservedSurvival, false}, Case{statistic_codes::kCauseSpecificSurvival, false},
        Case{statistic_codes::kCauseSpecificProbSurvival, false}}) {
    TSession stored = Stored(c.statistic);
    stored.AddVariable(CauseVariable("Cancer Death"));
    TSurvivalDialog& dialog = SurvivalWindow(&stored).Survival();
    TDialogDriver d = Driver(dialog);
    for (const int id : {L::kAgeNotFoundId, L::kInvalidYearId, L::kOtherNotFoundId}) {
      // A forced exclusion is both checked and locked, although the test stores no selection for
      // it; an unforced one starts clear and open to the user.
      EXPECT_EQ(d.IsChecked(id), c.forced) << c.statistic << " " << id;
      EXPECT_EQ(d.IsEnabled(id), !c.forced) << c.statistic << " " << id;
    }
    if (!c.forced) {
      d.Click(L::kAgeNotFoundId);
      d.Click(L::kOtherNotFoundId);
      ASSERT_TRUE(dialog.StorePages(true));
      // The two clicks give 0x40 for the age and 0x20 for the other variables. The invalid-year
      // box is left alone, so the exact match also shows that each exclusion is stored
      // independently of it.
      EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kSurvivalSelections), 0x40 + 0x20) << c.statistic;
    }
    CloseSessionWindows();
  }
}

TEST_F(SurvivalSelectionTest, TheSequenceVariableDecidesTheMultiplePrimaryExclusions) {
  AddCaseDatabase(11, "One Token", {{"SeqNumVar", "Sequence Number"}});
  AddCaseDatabase(12, "Two Tokens", {{"SeqNumVar", "Sequence Number~0-1"}});
  struct Case {
    int32_t database;
    bool multiple;
    bool allRecords;
  };
  // A sequence variable without a second token offers neither exclusion, one with a single range
  // after the tilde offers only the later-primaries choice, and database 1 offers both.
  for (const Case& c : {Case{11, false, false}, Case{12, true, false}, Case{1, true, true}}) {
    TSession stored = Stored(statistic_codes::kObservedSurvival);
    stored.SetParameter(survival_parameters::kDatabaseId, c.database);
    // Every case asks for all records. Database 1 honours it, database 12 falls back to later
    // primaries because it cannot offer all records, and database 11 leaves all three boxes clear
    // and disabled.
    stored.SetParameter(survival_parameters::kSurvivalSelections, 0x200);
    TSurvivalDialog& dialog = SurvivalWindow(&stored, c.database).Survival();
    TDialogDriver d = Driver(dialog);
    EXPECT_EQ(d.IsEnabled(L::kMultiplePrimariesId), c.multiple) << c.database;
    EXPECT_EQ(d.IsChecked(L::kMultiplePrimariesId), c.multiple) << c.database;
    EXPECT_EQ(d.IsEnabled(L::kAllRecordsId), c.allRecords) << c.database;
    EXPECT_EQ(d.IsChecked(L::kAllRecordsId), c.allRecords) << c.database;
    EXPECT_EQ(d.IsChecked(L::kLaterPrimariesId), c.multiple && !c.allRecords) << c.database;
    EXPECT_EQ(d.IsEnabled(L::kLaterPrimariesId), c.multiple) << c.database;
    if (c.multiple) {
      // Clearing the main box clears and disables the choices below it, and the earlier choice is
      // not remembered: on database 1 all records was checked before, yet checking the main box
      // again selects later primaries.
      d.Click(L::kMultiplePrimariesId);
      EXPECT_FALSE(d.IsEnabled(L::kLaterPrimariesId));
      EXPECT_FALSE(d.IsChecked(L::kAllRecordsId));
      d.Click(L::kMultiplePrimariesId);
      EXPECT_TRUE(d.IsChecked(L::kLaterPrimariesId)) << "checked again, the first choice";
    }
    CloseSessionWindows();
  }
}

TEST_F(SurvivalSelectionTest, TheSelectionWordKeepsWhatADatabaseCannotOffer) {
  AddCaseDatabase(11, "No Behavior", {{"Behavar", ""}, {"SexSelectVar", ""}});
  TSession stored = Stored(statistic_codes::kObservedSurvival);
  stored.SetParameter(survival_parameters::kSurvivalSelections, 0x4);
  // The sex bit 0x400 is set here but not among the general selections, so the sex box opens
  // unchecked as a choice already made rather than at its default.
  stored.SetParameter(survival_parameters::kStandardSelectionsEnabled, 0x4 + 0x40 + 0x400 + 0x800);
  TSurvivalDialog& dialog = SurvivalWindow(&stored).Survival();
  TDialogDriver d = Driver(dialog);
  EXPECT_TRUE(d.IsChecked(L::kMalignantId));
  EXPECT_FALSE(d.IsChecked(L::kSexId));
  ChangeDatabase(dialog, 11);
  EXPECT_FALSE(d.IsChecked(L::kMalignantId));
  EXPECT_FALSE(d.IsEnabled(L::kMalignantId));
  ASSERT_TRUE(dialog.StorePages(true));
  // With the behavior and sex variables blank, 0x4 and 0x400 drop out of the stored 0xC44 and
  // leave 0x840.
  EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kStandardSelectionsEnabled), 0x40 + 0x800)
      << "offered by the database now";
  ChangeDatabase(dialog, 1);
  // Both choices come back although the session was stored in between on a database that could
  // offer neither, so storing must not overwrite what the page remembers.
  EXPECT_TRUE(d.IsChecked(L::kMalignantId));
  EXPECT_FALSE(d.IsChecked(L::kSexId));
  CloseSessionWindows();
  // A selection that neither the session's database nor the current one offered is on by default on a database
  // that offers it; one the session's database offered stays as the user left it.
  for (const int32_t offered : {0, 0x400}) {
    TSession other = Stored(statistic_codes::kObservedSurvival);
    other.SetParameter(survival_parameters::kDatabaseId, 11);
    other.SetParameter(survival_parameters::kStandardSelectionsEnabled, offered);
    TSurvivalDialog& moved = SurvivalWindow(&other, 11).Survival();
    ChangeDatabase(moved, 1);
    EXPECT_EQ(Driver(moved).IsChecked(L::kSexId), offered == 0) << offered;
    CloseSessionWindows();
  }
}

TEST_F(SurvivalSelectionTest, UncheckingAStandardSelectionShowsTheDatabasesNotice) {
  struct Case {
    int id;
    const char* key;
    const char* warning;
  };
  TSurvivalDialog& dialog = SurvivalWindow(nullptr).Survival();
  TDialogDriver d = Driver(dialog);
  for (const Case& c : {Case{L::kMalignantId, "BehaVarNagText", "SelectMalignantOnly"},
                        Case{L::kSexId, "SexSelectVarNagText", "SelectOnlyMaleFemale"},
                        Case{L::kKnownAgeId, "AgeSelectVarNagText", "SelectOnlyKnownAge"},
                        Case{L::kLimitedUseId, "PublicSelectVarNagText", "SelectOnlyPublicCases"}}) {
    // The text is set after the page has opened, so the notice must take it from the section when
    // the box is clicked. The closing tilde is not shown in the message.
    dialog.Database->GetSection().SetString(c.key, (std::string(c.key) + " text.~").c_str());
    ASSERT_TRUE(d.IsChecked(c.id)) << c.key;
    std::string message;
    // The handler has to be in place before the click, since the notice is answered while the
    // click is still running. The message is captured by reference so it can be compared
    // afterwards.
    ui.ExpectDialog("WarningRepeatBox", [&message](TDialogDriver& box) {
      EXPECT_EQ(box.Dialog().GetCaption(), "Standard Selection");
      message = box.GetText(TWarningRepeatDlg::kMessageId);
      box.Click(IDOK);
    });
    d.Click(c.id);
    EXPECT_TRUE(ui.Done()) << c.key;
    EXPECT_EQ(message, std::string("WARNING!\n\n") + c.key + " text.\n\n");
    // This click checks the box again, which brings no notice, so that the third click can uncheck
    // it with the warning switched off.
    d.Click(c.id);
    TPreferences().SetWarning(c.warning, false);
    d.Click(c.id);
    EXPECT_FALSE(d.IsChecked(c.id)) << "switched off: no notice";
    // The preference outlives the temporary object that sets it, so it is switched on again for
    // later tests. Nothing between the two calls can end the test early.
    TPreferences().SetWarning(c.warning, true);
  }
  // The other boxes have no notice.
  d.Click(L::kActiveFollowId);
  d.Click(L::kReportingId);
  EXPECT_TRUE(dialog.GetSelectionPage()->IsModified());
}

TEST_F(SurvivalSelectionTest, AnOldSessionWithoutAnIntervalDimensionTurnsItsLastPagesIntoRows) {
  struct Case {
    std::vector<std::string> pages;
    std::vector<std::string> rows;
    std::vector<std::string> pagesAfter;
    std::vector<std::string> rowsAfter;
  };
  // In the first case the last two of three pages become rows in their old order and the first
  // stays a page. In the second the only page moves, and lands ahead of the row already there.
  for (const Case& c : {Case{{"Sex", "Race", "Stage"}, {}, {"Sex"}, {"Race", "Stage"}},
                        Case{{"Sex"}, {"Stage"}, {}, {"Sex", "Stage"}}}) {
    TSession stored = Stored(statistic_codes::kRelativeSurvival);
    stored.SetParameter(survival_parameters::kSummaryDimension, 3);
    stored.SetParameter(survival_parameters::kCumulativeSummary, 0);
    stored.SetMatrixInterval("12,24");
    for (const auto& [names, dimension] :
         {std::pair{&c.pages, TSessionVar::kPage}, std::pair{&c.rows, TSessionVar::kRow}}) {
      // Levels restart at 0 for each dimension and follow the order of the names, which sets the
      // order the axes are checked for below.
      int16_t level = 0;
      for (const std::string& name : *names) {
        TSessionVar variable = GroupedVariable(name, dimension, {"1", "2"}, TSessionVar::kNotSpecial);
        variable.SetBaseName(name.c_str());
        variable.SetDimensionLevel(level++);
        stored.AddVariable(variable);
      }
    }
    TSurvivalDialog& dialog = SurvivalWindow(&stored).Survival();
    // Nothing has been stored yet, so the old session is converted while the dialog opens.
    EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kCumulativeSummary), 5) << "the length of \"12,24\"";
    TTableAxisListBox& axes = dialog.GetTablePage()->GetAxisTree();
    for (const auto& [axis, expected] : {std::pair{"Page", &c.pagesAfter}, std::pair{"Row", &c.rowsAfter}}) {
      std::vector<std::string> names;
      for (int k = 0; k < axes.GetCount(axis); ++k) {
        names.push_back(axes.GetVariable(axis, k));
      }
      EXPECT_EQ(names, *expected) << axis;
    }
    CloseSessionWindows();
  }
}

TEST_F(SurvivalSelectionTest, CauseOfDeathDefinitionsAreNeverOfferedAsTableVariables) {
  TSurvivalDialog& dialog = SurvivalWindow(nullptr).Survival();
  TDialogDriver table(*dialog.GetTablePage());
  EXPECT_EQ(table.GetText(TTablePage::kAxesLabelId),
            "Display Variables (Dimensions Apply Only to Cumulative Summary Tables)");
  const QmField* definition = dialog.Database->GetFieldByName("Cancer-Specific Death", false, false);
  ASSERT_NE(definition, nullptr);
  ASSERT_NE(definition->GetFlags(false) & kFieldCauseOfDeath, 0u);
  // The definition is not hidden in the database, so its absence from the table's list cannot be
  // put down to that flag.
  EXPECT_EQ(definition->GetFlags(false) & kFieldHidden, 0u) << "shown again for the other pages";
  const int16_t category = definition->GetCategory();
  // A field without a positive category is looked for under the other category. The explicit
  // int16_t keeps both arms the same type, as the braces allow no narrowing.
  const TFieldSelection selection{"Cancer-Specific Death",
                                  category > 0 ? category : int16_t{TCategoryFldListBox::kOtherCategory}, ""};
  EXPECT_LT(dialog.GetTablePage()->GetAvailableTree().SelectField(&selection), 0);
  // Other variables are offered.
  const TFieldSelection sex{"Sex", dialog.Database->GetFieldByName("Sex", false, false)->GetCategory(), ""};
  // Finding Sex the same way shows that the negative result above means the definition is absent,
  // not that the search fails for any field.
  EXPECT_GE(dialog.GetTablePage()->GetAvailableTree().SelectField(&sex), 0);
}

}  // namespace
}  // namespace session_test
