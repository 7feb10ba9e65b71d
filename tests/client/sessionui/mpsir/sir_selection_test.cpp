// The MP-SIR Selection page: the multiple-primary rules and the standard index-record selections the database
// offers, what the page stores, a change of database, and the cohort selection with its editor.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <string>
#include <utility>
#include <vector>

#include "client/dictionary/search_dlg.h"
#include "client/sessionui/mpsir/sir_selection_page.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/variable_flags.h"
#include "engine/prerun/standard_selections.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "tests/client/sessionui/mpsir/sir_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using P = TSIRSelectionPage;

// Checks how the Selection page turns a database's keys and a session's parameters into offered
// rules and check boxes, and what it writes back. A test opens a window, reaches the page through
// Page, works its controls and usually calls StorePages(true), after which dialog.Session holds
// the values to compare. Positions in this array serve as rule codes: choosing entry 3 stores
// kIndexTumorRule 3. Tests that loop over cases with a window for each close the windows before
// the next case.
constexpr const char* kRuleTexts[] = {"First Primary Only (Sequence Number 0 or 1)", "First Primary in Database",
                                      "First Malignant Primary Only (Non-Reported Tumors Assumed Malignant)",
                                      "First Malignant Primary in Database",
                                      "First Record Matching Selection Criteria"};

class SIRSelectionTest : public SIRFixture {
 protected:
  // The page is selected before it is handed out, and the cast relies on the Selection page having
  // index 2.
  static P& Page(TSIRDialog& dialog) {
    dialog.SelectPage(2);
    return static_cast<P&>(*dialog.GetPage(2));
  }
  // The id must belong to a button, since the cast gives null for another kind of widget and the
  // result is used unchecked.
  static bool Checked(TDialog& page, int id) {
    return qobject_cast<QAbstractButton*>(page.GetControlWidget(id))->isChecked();
  }
  static bool Enabled(TDialog& page, int id) { return page.GetControlWidget(id)->isEnabled(); }
  // Returns the texts in the order of the combo box, so a comparison also checks that the offered
  // rules keep their order.
  static std::vector<std::string> Rules(TDialog& page) {
    const auto& combo = *qobject_cast<QComboBox*>(page.GetControlWidget(P::kRuleId));
    std::vector<std::string> texts;
    for (int n = 0; n < combo.count(); ++n) {
      texts.push_back(combo.itemText(n).toStdString());
    }
    return texts;
  }
  static std::string Rule(TDialog& page) {
    return qobject_cast<QComboBox*>(page.GetControlWidget(P::kRuleId))->currentText().toStdString();
  }
};

TEST_F(SIRSelectionTest, TheRulesAndTheMalignantBoxFollowTheDatabasesKeys) {
  struct Case {
    int32_t database;
    std::vector<int> rules;
    bool malignant;
  };
  // Each copy differs from the sample in one key. An empty Behavar takes away rules 2 and 3 and
  // the malignant box, an empty FirstMaligVar takes away rule 2 alone, and the Seqnumvar
  // expression takes away rule 0.
  AddSampleDatabaseCopies(
      {{7, {{"Behavar", ""}}}, {8, {{"FirstMaligVar", ""}}}, {9, {{"Seqnumvar", "{Sequence Number} = 0-1"}}}});
  const std::vector<Case> cases = {
      {1, {0, 1, 2, 3, 4}, true}, {7, {0, 1, 4}, false}, {8, {0, 1, 3, 4}, true}, {9, {1, 2, 3, 4}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.database);
    const TSession created = NewSession(c.database);
    TSIRDialog& dialog = SIRWindow(&created).SIR();
    P& page = Page(dialog);
    std::vector<std::string> expected;
    for (const int code : c.rules) {
      expected.emplace_back(kRuleTexts[code]);
    }
    EXPECT_EQ(Rules(page), expected);
    EXPECT_EQ(Enabled(page, P::kMalignantId), c.malignant);
    EXPECT_EQ(Checked(page, P::kMalignantId), c.malignant);
    ASSERT_TRUE(dialog.StorePages(true));
    EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kMalignantOnly), c.malignant ? 1 : 0);
    EXPECT_EQ(dialog.Session.IntParameter(mpsir_parameters::kGeneralStandardSelections) & 0x4, c.malignant ? 0x4 : 0);
    // The mask of enabled selections is 0xC40 plus the malignant bit 0x4, which gives 0xC44 where
    // the database supports the box.
    EXPECT_EQ(dialog.Session.IntParameter(mpsir_parameters::kStandardSelectionsEnabled), c.malignant ? 0xC44 : 0xC40);
    CloseSessionWindows();
  }
}

TEST_F(SIRSelectionTest, AFirstMalignantRuleChecksAndKeepsDisabledTheMalignantBox) {
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  P& page = Page(dialog);
  TDialogDriver d(page);
  // The box starts checked, so this click clears it along with its bit in the standard selections.
  d.Click(P::kMalignantId);
  EXPECT_FALSE(Checked(page, P::kMalignantId));
  EXPECT_EQ(page.GetStandardSelections() & kMalignantBit, 0u);
  d.SelectString(P::kRuleId, kRuleTexts[3]);
  EXPECT_TRUE(Checked(page, P::kMalignantId));
  EXPECT_FALSE(Enabled(page, P::kMalignantId));
  EXPECT_TRUE(page.IsModified());
  // Only a click on the box changes the bit; another rule does not enable the box again.
  d.SelectString(P::kRuleId, kRuleTexts[1]);
  EXPECT_FALSE(Enabled(page, P::kMalignantId));
  // The malignant rule is chosen again so that the values stored below are those of rule 3 after
  // the earlier click.
  d.SelectString(P::kRuleId, kRuleTexts[3]);
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kIndexTumorRule), 3);
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kMalignantOnly), 1);
  // The two values differ on purpose: kMalignantOnly follows the box, which the rule has checked,
  // while bit 0x4 still holds the user's click that cleared it.
  EXPECT_EQ(dialog.Session.IntParameter(mpsir_parameters::kGeneralStandardSelections) & 0x4, 0);
}

TEST_F(SIRSelectionTest, TheDeathCertificateExclusionIsParameter36AndNeverABitOf16) {
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  P& page = Page(dialog);
  EXPECT_TRUE(Checked(page, P::kExcludeCertificatesId));
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kExcludeDeathCertificates), 1);
  EXPECT_EQ(dialog.Session.IntParameter(mpsir_parameters::kGeneralStandardSelections), 0xC44);
  TDialogDriver(page).Click(P::kExcludeCertificatesId);
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kExcludeDeathCertificates), 0);
  // The same 0xC44 as before the click, which shows that the exclusion leaves the standard
  // selections alone.
  EXPECT_EQ(dialog.Session.IntParameter(mpsir_parameters::kGeneralStandardSelections), 0xC44);
  TSession stored = dialog.Session;
  stored.SetParameter(mpsir_parameters::kModified, 1);
  // A window opened without a session starts with this box checked, so an unchecked box can only
  // come from the stored 0.
  EXPECT_FALSE(Checked(Page(SIRWindow(&stored).SIR()), P::kExcludeCertificatesId));
}

TEST_F(SIRSelectionTest, TheSexBoxFollowsAChangeOfDatabaseAndTheEnabledMask) {
  // Database 7 lacks the sex key, while database 1, the target of each change below, has it.
  AddSampleDatabaseCopies({{7, {{"SexSelectVar", ""}}}});
  struct Case {
    int32_t enabled;
    int32_t selected;
    int32_t database;
    bool checkedAtLoad;
    bool enabledAtLoad;
    bool checkedAfterChange;
  };
  // Loaded on the database without the key, then changed to the one with it; and loaded directly on that one.
  const std::vector<Case> cases = {{0, 0, 7, false, false, true},
                                   {0x400, 0, 7, false, false, false},
                                   {0, 0x400, 1, true, true, true},
                                   {0, 0, 1, false, true, false},
                                   {0x400, 0, 1, false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.enabled) + " " + std::to_string(c.selected) + " " + std::to_string(c.database));
    TSession session = Stored();
    session.SetParameter(mpsir_parameters::kDatabaseId, c.database);
    session.SetParameter(mpsir_parameters::kStandardSelectionsEnabled, c.enabled);
    session.SetParameter(mpsir_parameters::kGeneralStandardSelections, c.selected);
    TSIRDialog& dialog = SIRWindow(&session).SIR();
    P& page = Page(dialog);
    EXPECT_EQ(Checked(page, P::kSexId), c.checkedAtLoad);
    EXPECT_EQ(Enabled(page, P::kSexId), c.enabledAtLoad);
    // For the cases loaded on database 1 this changes to the same database, which must not bring
    // back the default check.
    ChangeDatabase(dialog, 1);
    EXPECT_EQ(Checked(page, P::kSexId), c.checkedAfterChange);
    EXPECT_TRUE(Enabled(page, P::kSexId));
    CloseSessionWindows();
  }
}

TEST_F(SIRSelectionTest, TheRuleIsKeptAcrossADatabaseChangeAndAnUnofferedRuleShowsTheFirst) {
  AddSampleDatabaseCopies({{7, {{"Behavar", ""}}}});
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  P& page = Page(dialog);
  TDialogDriver d(page);
  // Both databases offer rule 4, but at different places: fifth on database 1 and third on 7.
  // Keeping it therefore can't rest on its position in the list.
  d.SelectString(P::kRuleId, kRuleTexts[4]);
  ChangeDatabase(dialog, 7);
  EXPECT_EQ(Rule(page), kRuleTexts[4]);
  d.SelectString(P::kRuleId, kRuleTexts[1]);
  ChangeDatabase(dialog, 1);
  EXPECT_EQ(Rule(page), kRuleTexts[1]);
  // Database 7 had disabled the box for want of its key; coming back to 1 enables it again, as
  // rule 1 is not a malignant rule.
  EXPECT_TRUE(Enabled(page, P::kMalignantId));
  CloseSessionWindows();

  TSession session = Stored();
  session.SetParameter(mpsir_parameters::kDatabaseId, 7);
  // Database 7 offers only rules 0, 1 and 4, so a stored 3 has no entry to select and the page
  // falls back to rule 0.
  session.SetParameter(mpsir_parameters::kIndexTumorRule, 3);
  EXPECT_EQ(Rule(Page(SIRWindow(&session).SIR())), kRuleTexts[0]);
}

TEST_F(SIRSelectionTest, TheCohortSelectionIsSubsetElevenAndClearEmptiesIt) {
  TSession session = Stored();
  session.AddSubset("{Sex} = 1", "{Sex} = 1", 11);
  TSIRDialog& dialog = SIRWindow(&session).SIR();
  P& page = Page(dialog);
  EXPECT_EQ(page.GetCohortSelection().GetStatement().GetNumLines(), 1);
  EXPECT_TRUE(Enabled(page, P::kClearId));
  ASSERT_TRUE(dialog.StorePages(true));
  ASSERT_NE(dialog.Session.GetSubset(11, 0), nullptr);
  // The display text is built anew when stored: the value 1 appears as its label 'Male', with a
  // leading space and a line end, though the session was given the plain form.
  EXPECT_EQ(std::string(dialog.Session.GetSubset(11, 0)->GetDisplay()), " {Sex} = 'Male'\r\n");
  TDialogDriver(page).Click(P::kClearId);
  EXPECT_FALSE(Enabled(page, P::kClearId));
  EXPECT_TRUE(page.IsModified());
  ASSERT_TRUE(dialog.StorePages(true));
  // An emptied selection leaves no subset at all, not one with an empty text.
  EXPECT_EQ(dialog.Session.GetSubset(11, 0), nullptr);
}

TEST_F(SIRSelectionTest, TheEditorHidesTheRateBaseFieldsAndTheMarksComeBackEvenWhenItRaises) {
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  P& page = Page(dialog);
  QmField& race = *dialog.Database->GetFieldByName("Race", false, false);
  // Adds the rate base mark to the flags Race already has; Sex goes without it and serves as the
  // counterexample.
  race.SetFlags(race.GetFlags(false) | kFieldRatebase, false);
  // Looks the field up again at each call, so it sees the flags of the moment, both inside the
  // editor and after it has closed. The name must exist, as the result is not checked for null.
  const auto hidden = [&](const char* name) {
    return (dialog.Database->GetFieldByName(name, false, false)->GetFlags(false) & kFieldHidden) != 0;
  };
  for (const bool raises : {false, true}) {
    ui.ExpectDialog("SEARCH", [&](TDialogDriver& editor) {
      EXPECT_TRUE(hidden("Race"));
      EXPECT_FALSE(hidden("Sex"));
      if (raises) {
        // Thrown while the editor is open, so it leaves through the page's own editing code, which
        // must still take the hidden marks off.
        throw QmException("Statement editor failed", "Test", 0);
      }
      editor.Click(TSearchDlg::kCancelId);
    });
    if (raises) {
      // Queued after the editor because the exception is reported only once it has left the
      // editor.
      ui.ExpectDialog("ExceptionBox", [](TDialogDriver& box) { box.Click(IDOK); });
    }
    TDialogDriver(page).Click(P::kEditId);
    EXPECT_TRUE(ui.Done());
    // Holds after a plain cancel and after the exception alike; a mark left behind would keep Race
    // hidden in the open database.
    EXPECT_FALSE(hidden("Race")) << (raises ? "after the editor raised" : "");
  }
}

TEST_F(SIRSelectionTest, EditingWithoutADatabaseIsRefused) {
  TSIRDialog& dialog = SIRWindow(nullptr).SIR();
  P& page = Page(dialog);
  // Closes the database under a page that is already showing. No editor is queued, so the refusal
  // is the only box the click may raise.
  dialog.Database->Close();
  ui.ExpectBox("ERROR:\n\nThe database must be selected before the selection.", "Edit Selection")
      .WithType(MB_OK | MB_ICONSTOP)
      .Answer(IDOK);
  TDialogDriver(page).Click(P::kEditId);
  EXPECT_TRUE(ui.Done());
}

}  // namespace
}  // namespace session_test
