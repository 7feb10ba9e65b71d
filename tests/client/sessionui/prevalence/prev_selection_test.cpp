// The prevalence Data and Selection pages: the data files and age range stored, the multiple-primary options the
// database offers, the standard selections and the fields each statement editor offers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/dictionary/search_dlg.h"
#include "client/sessionui/prevalence/prev_selection_page.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/variable_flags.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "engine/session/vell_file.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "tests/client/sessionui/frequency/freq_fixture.h"
#include "tests/client/sessionui/prevalence/prev_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using P = TPrevSelectionPage;

// Opens prevalence dialogs on a catalogue whose keys a test may change. Keys are changed before
// Dialog() is called, since the pages take their options from the database as they load, and a
// test that loops closes its windows before the next change.
class PrevSelectionTest : public PrevFixture {
 protected:
  // Makes every page by selecting tabs 5 to 0, then returns to the Selection tab, so that a test
  // can both click on that page and store the whole dialog.
  TPrevDialog& Dialog(const TSession* session = nullptr) {
    TPrevDialog& dialog = PrevWindow(session).Prev();
    for (int n = 5; n >= 0; --n) {
      dialog.SelectPage(n);
    }
    dialog.SelectPage(TPrevDialog::kSelectionTab);
    return dialog;
  }
  static P& Page(TPrevDialog& dialog) { return *dialog.GetSelectionPage(); }
  // Tells whether the field carries the hidden mark at this moment; the field must exist in the
  // open database, as the lookup's result is used directly.
  static bool Hidden(TPrevDialog& dialog, const char* field) {
    return (dialog.Database->GetFieldByName(field, false, false)->GetFlags(false) & kFieldHidden) != 0;
  }
  // Empties the database's keys; RestoreKeys puts their values back.
  void EmptyKeys(const std::vector<const char*>& keys) {
    // The old value is recorded before the key is overwritten. A key may be emptied only once
    // before RestoreKeys, because a second call would record the empty value after the real one
    // and the restore, which runs in order, would end on it.
    ExtendCatalogue([&keys, this](QmIniFile& ini) {
      QmIniSection& section = *ini.GetSection("Database 1");
      for (const char* key : keys) {
        emptied_.emplace_back(key, section.GetString(key, ""));
        section.SetString(key, "");
      }
    });
  }
  void RestoreKeys() {
    ExtendCatalogue([this](QmIniFile& ini) {
      for (const auto& [key, value] : emptied_) {
        ini.GetSection("Database 1")->SetString(key.c_str(), value.c_str());
      }
    });
    // Forgotten once written back, so that a later round restores only the keys it emptied itself.
    emptied_.clear();
  }

 private:
  std::vector<std::pair<std::string, std::string>> emptied_;
};

TEST_F(PrevSelectionTest, TheDataPageStoresThePopulationFilesAndTheAgeRange) {
  TPrevDialog& dialog = Dialog();
  ASSERT_TRUE(dialog.StorePages(true));
  const TSession& session = dialog.Session;
  EXPECT_GT(session.GetNumFiles(TVellFile::kPopulation), 0);
  EXPECT_EQ(std::string(session.GetSpecialString(special_strings::kAgeVar)), "Age at Diagnosis");
  const std::shared_ptr<QmFormat> age = dialog.Database->GetFormat("Age at Diagnosis");
  ASSERT_NE(age, nullptr);
  // The expected limits are read from the database's own age format instead of being written as
  // numbers, so the test holds when the generated database gets other ages.
  int32_t largest = 0;
  int32_t smallest = 0;
  age->GetMaxValue(&largest, 'I');
  age->GetMinValue(&smallest, 'I');
  EXPECT_EQ(session.GetParameter(prevalence_parameters::kMaximumAge), largest);
  EXPECT_EQ(session.GetParameter(prevalence_parameters::kMinimumAge), smallest);
  EXPECT_EQ(session.GetParameter(prevalence_parameters::kGeographicIndicator), 0);
}

TEST_F(PrevSelectionTest, TheMultiplePrimaryOptionsFollowTheDatabase) {
  {
    TPrevDialog& dialog = Dialog();
    EXPECT_EQ(
        TDialogDriver(Page(dialog)).GetItems(P::kMultiplePrimaryId),
        (std::vector<std::string>{"First Malignant Primary Only (Non-reported Assumed Malignant)",
                                  "All Tumors Matching Selection Criteria", "First Primary Matching Selection Criteria",
                                  "First Primary Only (Sequence number = 0 or 1)", "First Primary in Database Only"}));
    EXPECT_FALSE(Page(dialog).IsAllTumorsSelected());
    // Closed before the keys change, so that no open dialog stands on the catalogue while it is
    // rewritten.
    CloseSessionWindows();
  }
  // Without these three keys only one of the five options above remains, and the stored type 0
  // used below is no longer on offer.
  EmptyKeys({"FirstMaligVar", "PersonIDVars", "SeqNumVar"});
  for (const bool fresh : {true, false}) {
    TSession session = Stored();
    // The modified parameter decides the wording of the alert: 0 counts as a new session and gives
    // "default", 1 as an edited one and gives "selected".
    session.SetParameter(prevalence_parameters::kModified, fresh ? 0 : 1);
    session.SetParameter(prevalence_parameters::kMultiplePrimaryType, 0);
    // Registered before the dialog is made, because the alert comes up while the pages load.
    ui.ExpectBox(std::string("ALERT:\n\nThe ") + (fresh ? "default" : "selected") +
                     " multiple primary selection option is not available for the current database.\n\nSwitching "
                     "to first available selection option.",
                 "Load Multiple Primary Selection")
        .WithType(MB_OK | MB_ICONEXCLAMATION)
        .Answer(IDOK);
    TPrevDialog& dialog = Dialog(&session);
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(TDialogDriver(Page(dialog)).GetItems(P::kMultiplePrimaryId),
              std::vector<std::string>{"All Tumors Matching Selection Criteria"});
    EXPECT_TRUE(Page(dialog).IsAllTumorsSelected());
    // Switching to another option while loading counts as a change by itself; nothing has been
    // clicked yet.
    EXPECT_TRUE(Page(dialog).IsModified());
    // The page's own store (a prevalence session cannot be stored whole without person identifiers).
    ASSERT_TRUE(Page(dialog).SaveToSession());
    // The stored 1 matches the option's zero-based place in the full list of five, not its place 0
    // in the shortened list, so the position in the box is not what is stored.
    EXPECT_EQ(dialog.Session.GetParameter(prevalence_parameters::kMultiplePrimaryType), 1);
    CloseSessionWindows();
  }
}

TEST_F(PrevSelectionTest, StandardSelectionsTheDatabaseCannotOfferAreNeitherShownNorStored) {
  // The 16 columns are the general standard selections and the 17 columns the enabled ones, before
  // and after a store. In the first case 0xC54 loses 0x40 and also 0x10, which leaves 0xC04, while
  // 0xC44 loses 0x40 and becomes 0xC04. In the second 0xC50 loses just 0x10 and becomes 0xC40, and
  // 0xC40 stays.
  struct Case {
    const char* missingKey;
    uint32_t stored16;
    uint32_t stored17;
    uint32_t expected16;
    uint32_t expected17;
  };
  const std::vector<Case> cases = {
      // Known age saved on, no "AgeSelectVar": unchecked, disabled, stored without 0x40.
      {"AgeSelectVar", 0xC54, 0xC44, 0xC04, 0xC04},
      // No "BehaVar" and parameter 17 without 0x4: the mask gains 0x4, the store still leaves it out.
      {"BehaVar", 0xC50, 0xC40, 0xC40, 0xC40},
  };
  for (const Case& c : cases) {
    EmptyKeys({c.missingKey});
    TSession session = Stored();
    session.SetParameter(prevalence_parameters::kGeneralStandardSelections, c.stored16);
    session.SetParameter(prevalence_parameters::kStandardSelectionsEnabled, c.stored17);
    TPrevDialog& dialog = Dialog(&session);
    TDialogDriver page(Page(dialog));
    // Each missing key is watched through the box that depends on it: known age for
    // "AgeSelectVar", malignant for "BehaVar".
    const int box = std::string(c.missingKey) == "AgeSelectVar" ? P::kKnownAgeId : P::kMalignantId;
    EXPECT_FALSE(page.IsChecked(box)) << c.missingKey;
    EXPECT_FALSE(page.IsEnabled(box)) << c.missingKey;
    if (box == P::kMalignantId) {
      EXPECT_NE(Page(dialog).GetStandardSelections() & 0x4, 0u);
    }
    ASSERT_TRUE(dialog.StorePages(true));
    EXPECT_EQ(static_cast<uint32_t>(dialog.Session.GetParameter(prevalence_parameters::kGeneralStandardSelections)),
              c.expected16)
        << c.missingKey;
    EXPECT_EQ(static_cast<uint32_t>(dialog.Session.GetParameter(prevalence_parameters::kStandardSelectionsEnabled)),
              c.expected17)
        << c.missingKey;
    CloseSessionWindows();
    // Put back after every case, so that the next one lacks only its own key.
    RestoreKeys();
  }
}

// The box cannot be changed by the user in either pass; its state comes from whether the database
// names a reporting source.
TEST_F(PrevSelectionTest, TheDeathCertificateBoxFollowsTheReportingSourceOnly) {
  // The pass with the key runs first, because the key is emptied for the second pass and not
  // restored within this test.
  for (const bool reportingSource : {true, false}) {
    if (!reportingSource) {
      EmptyKeys({"RptSrcVar"});
    }
    TSession session = Stored();
    // The session starts with the opposite of the expected result: 0 must become 1 with the key
    // and 1 must become 0 without it. A dialog that merely kept the saved value would fail both
    // passes.
    session.SetParameter(prevalence_parameters::kExcludeDeathCertificates, reportingSource ? 0 : 1);
    TPrevDialog& dialog = Dialog(&session);
    TDialogDriver page(Page(dialog));
    EXPECT_EQ(page.IsChecked(P::kDeathCertificateId), reportingSource);
    EXPECT_FALSE(page.IsEnabled(P::kDeathCertificateId));
    ASSERT_TRUE(dialog.StorePages(true));
    EXPECT_EQ(dialog.Session.GetParameter(prevalence_parameters::kExcludeDeathCertificates), reportingSource ? 1 : 0);
    // The exclusion is kept in its own parameter, so bit 0x10 of the general selections stays
    // clear even when the box is checked.
    EXPECT_EQ(
        static_cast<uint32_t>(dialog.Session.GetParameter(prevalence_parameters::kGeneralStandardSelections)) & 0x10,
        0u);
    CloseSessionWindows();
  }
}

TEST_F(PrevSelectionTest, CaptionsAndClearButtonsFollowTheSelections) {
  ExtendCatalogue(
      [](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("PrevAgeSelectCaption", "Age (Calculated)"); });
  TSession session = Stored();
  // A subset of type 1 is a population selection, so it enables that Clear button and leaves the
  // age one disabled.
  session.AddSubset("{Sex} = 1", "{Sex} = 1", 1);
  TPrevDialog& dialog = Dialog(&session);
  P& selection = Page(dialog);
  TDialogDriver page(selection);
  EXPECT_EQ(page.GetText(P::kAgeCaptionId), "Age (Calculated)");
  EXPECT_EQ(page.GetText(P::kPopulationCaptionId), "Race, Sex, Registry, County (Pop, Case Files)");
  EXPECT_EQ(page.GetText(P::kCaseCaptionId), "Other (Case Files)");
  // The caption from the database is used twice, as the page's label and after "Selection - " in
  // the title of the age statement.
  EXPECT_EQ(std::string(selection.GetAgeSelection().GetTitle().GetCString()), "Selection - Age (Calculated)");
  EXPECT_FALSE(page.IsEnabled(P::kClearAgeId));
  EXPECT_TRUE(page.IsEnabled(P::kClearPopulationId));
  page.Click(P::kClearPopulationId);
  EXPECT_FALSE(page.IsEnabled(P::kClearPopulationId));
  EXPECT_TRUE(selection.IsModified());
  ASSERT_TRUE(dialog.StorePages(true));
  // Clearing on the page has to reach the stored session too: the one population subset added
  // above is gone.
  EXPECT_EQ(dialog.Session.GetNumSubsets(1), 0);
}

TEST_F(PrevSelectionTest, EachEditorOffersItsKindOfFieldsAndTheHiddenMarksComeBack) {
  // Race would otherwise be offered with the population fields; this key keeps it out of all three
  // editors, yet it carries no hidden mark while no editor is open.
  ExtendCatalogue([](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("PrevHideSelAndTableVars", "Race"); });
  TPrevDialog& dialog = Dialog();
  // Sexes is built from Sex alone and so goes with the population fields. Site Groups mixes
  // Primary Site with Sex, so it fits neither the population nor the case editor and is hidden in
  // both.
  AddMergedVariable(*dialog.Database, "Sexes", {{"Men", "{main.Sex} = 1"}, {"Women", "{main.Sex} = 2"}});
  AddMergedVariable(*dialog.Database, "Site Groups",
                    {{"One", "{main.Primary Site} = 1"}, {"Sex One", "{main.Sex} = 1"}});
  struct Case {
    int button;
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
  };
  const std::vector<Case> cases = {
      {P::kEditAgeId, {TObDatabase::kAgeAtPrevalenceName}, {"Sex", "Primary Site", "Race"}},
      {P::kEditPopulationId,
       {"Sex", "Sexes", "County"},
       {"Race", "Primary Site", "Site Groups", TObDatabase::kAgeAtPrevalenceName}},
      {P::kEditCaseId, {"Primary Site", "Age at Diagnosis"}, {"Race", "Sex", "Sexes", "Site Groups"}},
  };
  TDialogDriver page(Page(dialog));
  for (const Case& c : cases) {
    // Every editor is opened twice, once cancelled and once left by an exception, since the marks
    // set for it must be undone on both ways out.
    for (const bool raises : {false, true}) {
      // The marks exist only while the editor is open, so they are checked from inside its
      // handler, before it is closed.
      ui.ExpectDialog("SEARCH", [&](TDialogDriver& editor) {
        for (const char* field : c.shown) {
          EXPECT_FALSE(Hidden(dialog, field)) << field;
        }
        for (const char* field : c.hidden) {
          EXPECT_TRUE(Hidden(dialog, field)) << field;
        }
        if (raises) {
          throw QmException("Statement editor failed", "Test", 0);
        }
        editor.Click(TSearchDlg::kCancelId);
      });
      // The exception thrown in the editor ends up in the program's exception box, which is
      // expected after the editor and has to be answered for the click to return.
      if (raises) {
        ui.ExpectDialog("ExceptionBox", [](TDialogDriver& box) { box.Click(IDOK); });
      }
      page.Click(c.button);
      EXPECT_TRUE(ui.Done());
      // The fields hidden for one editor must be visible again before the next opens, or its own
      // marks would add to the ones left behind.
      for (const char* field : {"Race", "Sex", "Sexes", "Primary Site", "Site Groups"}) {
        EXPECT_FALSE(Hidden(dialog, field)) << field << (raises ? " after the editor raised" : "");
      }
    }
  }
}

}  // namespace
}  // namespace session_test
