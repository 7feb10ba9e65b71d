// The Output page of the survival dialog, the survival case listing it switches with the other pages, and the
// survival session window: its numbering, its Case Listing command and its state under the database's switch.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/sessionui/survival/survival_output_page.h"
#include "client/sessionui/survival/survival_statistic_page.h"
#include "client/sessionui/survival/survival_table_page.h"
#include "client/sessionui/windows/kind_session_windows.h"
#include "client/sessionui/windows/survival_session_window.h"
#include "client/shell/help_topics.h"
#include "client/shell/repeat_warning.h"
#include "engine/catalog/ob_database.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/help_window.h"
#include "platform/ui/menu.h"
#include "tests/client/sessionui/frequency/freq_fixture.h"
#include "tests/client/sessionui/survival/survival_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using O = TSrvOutputPage;

// Most tests here open the fixture's plain window and drive the Output page in it. The tests of
// captions, menu and command state need the program's own window class, which Window makes.
class SurvivalOutputTest : public SurvivalFixture {
 protected:
  // The menu template and the command tests look up what is registered here, so it has to happen
  // before any window is made.
  SurvivalOutputTest() { RegisterSessionMenus(); }

  static TDialogDriver Driver(TSurvivalDialog& dialog) { return TDialogDriver(*dialog.GetOutputPage()); }
  // The text of the selected entry. Without a selection the index is negative, and an empty string
  // is returned instead of indexing the list with it.
  static std::string Selected(TDialogDriver& d, int id) {
    const int index = d.GetSelIndex(id);
    return index >= 0 ? d.GetItems(id)[static_cast<size_t>(index)] : std::string();
  }
  // Call this before the action that raises the notice: the box is answered while that action is
  // still running. The handler closes it with OK, and ui.Done() afterwards tells that it did
  // appear.
  void ExpectListingNotice() {
    ui.ExpectDialog("WarningRepeatBox", [](TDialogDriver& box) {
      EXPECT_EQ(box.Dialog().GetCaption(), "Survival Case Listing");
      EXPECT_EQ(box.GetText(TWarningRepeatDlg::kMessageId),
                "WARNING!\n\nWhen a Case Listing is requested,\n\nno other output is generated for the session.\n\n");
      box.Click(IDOK);
    });
  }
  // Unlike SurvivalWindow, this leaves it to the window to build its dialog from the session, so
  // the database ID can only be set through the finished window.
  TMDISurvSession& Window(const TSession* session) {
    auto& window = static_cast<TMDISurvSession&>(
        Client().Adopt(std::make_unique<TMDISurvSession>(Client(), session, "", catalogue_)));
    // A new session has no database yet and gets database 1 before Create; a stored one keeps its
    // own.
    if (window.Survival().Session.GetParameter(survival_parameters::kDatabaseId) == 0) {
      window.Survival().Session.SetParameter(survival_parameters::kDatabaseId, 1);
    }
    window.Create();
    return window;
  }
  // Sends the query through the frame, as for a menu, so it tests the routing to the window along
  // with the window's answer.
  std::optional<int> Check(uint32_t id) const {
    TCommandEnabler enabler(id);
    Frame().RouteCommandEnable(enabler);
    return enabler.GetCheck();
  }
};

// Each case opens a stored session with all the options switched on, reads the controls, then
// stores the pages to see which options survive into the session.
TEST_F(SurvivalOutputTest, TheStatisticAndTheCaseListingDecideWhatCanBeChosen) {
  struct Case {
    int32_t statistic;
    bool listing;
    bool errors;       // 105 enabled
    bool adjustments;  // 103, 102 enabled
    bool display;      // 116, 117, 113, 114, 115 enabled
  };
  // Without a listing, flagging errors is open to relative survival and crude probability, and the
  // adjustments to relative survival alone. A listing closes both, and it closes the display
  // controls too, except for those same two statistics.
  const std::vector<Case> cases = {{statistic_codes::kRelativeSurvival, false, true, true, true},
                                   {statistic_codes::kCrudeProbSurvival, false, true, false, true},
                                   {statistic_codes::kObservedSurvival, false, false, false, true},
                                   {statistic_codes::kCauseSpecificSurvival, false, false, false, true},
                                   {statistic_codes::kCauseSpecificProbSurvival, false, false, false, true},
                                   {statistic_codes::kRelativeSurvival, true, false, false, true},
                                   {statistic_codes::kCrudeProbSurvival, true, false, false, true},
                                   {statistic_codes::kObservedSurvival, true, false, false, false},
                                   {statistic_codes::kCauseSpecificSurvival, true, false, false, false},
                                   {statistic_codes::kCauseSpecificProbSurvival, true, false, false, false}};
  for (const Case& c : cases) {
    TSession stored = Stored(c.statistic);
    // Added for every statistic, so that the cause-specific ones have a definition when the pages
    // are stored with checks on.
    stored.AddVariable(CauseVariable("Cancer Death"));
    // All the options start switched on, so a box found unchecked was cleared by the statistic or
    // the listing and not by the stored session.
    stored.SetParameter(survival_parameters::kAdjustOverOne, 1);
    stored.SetParameter(survival_parameters::kAdjustIncreasing, 1);
    stored.SetParameter(survival_parameters::kSePercentageOn, 1);
    stored.SetParameter(survival_parameters::kSePercentage, 10);
    stored.SetParameter(survival_parameters::kSuppressUnderMinimum, 1);
    stored.SetParameter(survival_parameters::kHeterogeneity, 1);
    stored.SetParameter(survival_parameters::kCaseListing, c.listing ? 1 : 0);
    TSurvivalDialog& dialog = SurvivalWindow(&stored).Survival();
    TDialogDriver d = Driver(dialog);
    const std::string name = std::to_string(c.statistic) + (c.listing ? " listing" : "");
    EXPECT_EQ(d.IsEnabled(O::kFlagErrorsId), c.errors) << name;
    // A disabled box must also lose its check, although the stored session has the option on.
    EXPECT_EQ(d.IsChecked(O::kFlagErrorsId), c.errors) << name;
    for (const int id : {O::kOverOneId, O::kIncreasingId}) {
      EXPECT_EQ(d.IsEnabled(id), c.adjustments) << name;
      // Crude probability from expected survival keeps its adjustments, fixed.
      EXPECT_EQ(d.IsChecked(id), c.adjustments || (c.statistic == statistic_codes::kCrudeProbSurvival && !c.listing))
          << name;
    }
    for (const int id :
         {O::kDisplayLabelId, O::kDisplayId, O::kDecimalLabelId, O::kDecimalPlacesId, O::kSetDefaultsId}) {
      EXPECT_EQ(d.IsEnabled(id), c.display) << name << " " << id;
    }
    // Heterogeneity and the exact method depend on the statistic alone; the suppression further
    // down depends on the listing alone.
    const bool relative =
        c.statistic == statistic_codes::kRelativeSurvival || c.statistic == statistic_codes::kCrudeProbSurvival;
    EXPECT_EQ(d.IsEnabled(O::kHeterogeneityId), relative) << name;
    EXPECT_EQ(d.IsChecked(O::kExactId), relative) << name;
    EXPECT_EQ(d.IsChecked(O::kSuppressId), !c.listing) << name;
    EXPECT_EQ(d.IsEnabled(O::kSuppressId), !c.listing) << name;
    ASSERT_TRUE(dialog.StorePages(true)) << name;
    // The stored session never sets this parameter, so a 1 can only have come from the page.
    EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kCrudeBelowZero),
              c.statistic == statistic_codes::kCrudeProbSurvival && !c.listing ? 1 : 0)
        << name;
    EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kHeterogeneity), relative ? 1 : 0) << name;
    // Destroys the window, so dialog and d must not be used after this; the next case starts with
    // a window of its own.
    CloseSessionWindows();
  }
}

// A percentage needs two decimals fewer than the same proportion, so switching the display moves
// the selection by two: 0.01% is 0.0001 and back again.
TEST_F(SurvivalOutputTest, TheDecimalPlacesKeepTheirDecimalsAcrossTheDisplay) {
  TSession stored = Stored(statistic_codes::kRelativeSurvival);
  stored.SetParameter(survival_parameters::kShowPercentages, 1);
  stored.SetParameter(survival_parameters::kDecimalPlaces, 2);
  TSurvivalDialog& dialog = SurvivalWindow(&stored).Survival();
  TDialogDriver d = Driver(dialog);
  EXPECT_EQ(Selected(d, O::kDisplayId), "Percents");
  // Seven entries for percents against nine for proportions: the two extra ones are the
  // proportions 0.1 and 0.01, which have no counterpart among the percents.
  EXPECT_EQ(d.GetItems(O::kDecimalPlacesId).size(), 7u);
  EXPECT_EQ(Selected(d, O::kDecimalPlacesId), "0.01%");
  d.SelectString(O::kDisplayId, "Proportions");
  EXPECT_EQ(d.GetItems(O::kDecimalPlacesId).size(), 9u);
  EXPECT_EQ(Selected(d, O::kDecimalPlacesId), "0.0001");
  d.SelectString(O::kDisplayId, "Percents");
  EXPECT_EQ(Selected(d, O::kDecimalPlacesId), "0.01%");
  // Two decimals fewer would leave these proportions with -1 and 0 decimals, below the first
  // entry, so both must end at 0.1%.
  for (const char* proportion : {"0.1", "0.01"}) {
    d.SelectString(O::kDisplayId, "Proportions");
    d.SelectString(O::kDecimalPlacesId, proportion);
    d.SelectString(O::kDisplayId, "Percents");
    EXPECT_EQ(Selected(d, O::kDecimalPlacesId), "0.1%") << proportion;
  }
  d.SelectString(O::kDisplayId, "Proportions");
  d.SelectString(O::kDecimalPlacesId, "0.00001");
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kShowPercentages), 0);
  // The count stored belongs to the display stored with it: 0.00001 is five decimals of a
  // proportion and is not converted to percents.
  EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kDecimalPlaces), 5);
}

// The preference holds the entry's number; a session without its own number selects that entry.
TEST_F(SurvivalOutputTest, ASessionWithoutDecimalPlacesTakesThePreferredEntry) {
  // Entries count from 1, so 3 selects 0.001%, the third after 0.1% and 0.01%. A preference of 0
  // names no entry and falls back to the first.
  for (const auto& [preference, expected] : {std::pair{3, "0.001%"}, std::pair{0, "0.1%"}}) {
    TPreferences().SetSrvDecimalPlaces(preference);
    TSession stored = Stored(statistic_codes::kRelativeSurvival);
    stored.SetParameter(survival_parameters::kShowPercentages, 1);
    // 0 is how a session says that it has no number of its own; any other value would win over the
    // preference.
    stored.SetParameter(survival_parameters::kDecimalPlaces, 0);
    TSurvivalDialog& dialog = SurvivalWindow(&stored).Survival();
    TDialogDriver d = Driver(dialog);
    EXPECT_EQ(Selected(d, O::kDecimalPlacesId), expected) << preference;
    CloseSessionWindows();
  }
}

// In a version 120 session the percentage alone decides: above 0 it checks the box, and 0 means
// off. In version 124 the separate flag decides.
TEST_F(SurvivalOutputTest, OlderSessionsShowTheirErrorPercentageByItsValue) {
  struct Case {
    int16_t version;
    double percentage;
    double flagged;
    const char* shown;
    bool checked;
  };
  // Version 120 with 15 is checked although its flag is 0, while version 124 with the same values
  // is not. A percentage of 0 is shown as 10 while the box is off, but in version 124 with the
  // flag on it is a real value and stays 0.
  for (const Case& c : {Case{120, 0, 0, "10", false}, Case{120, 15, 0, "15", true}, Case{124, 0, 1, "0", true},
                        Case{124, 15, 0, "15", false}, Case{124, 0, 0, "10", false}}) {
    TSession stored = Stored(statistic_codes::kRelativeSurvival);
    // The version has to be on the session before the window is made, since the page reads the
    // percentage by it when it loads.
    stored.SetVersion(c.version);
    stored.SetParameter(survival_parameters::kSePercentage, c.percentage);
    stored.SetParameter(survival_parameters::kSePercentageOn, c.flagged);
    TSurvivalDialog& dialog = SurvivalWindow(&stored).Survival();
    TDialogDriver d = Driver(dialog);
    const std::string name = std::to_string(c.version) + " " + std::to_string(c.percentage);
    EXPECT_EQ(d.GetText(O::kPercentageId), c.shown) << name;
    EXPECT_EQ(d.IsChecked(O::kFlagErrorsId), c.checked) << name;
    CloseSessionWindows();
  }
}

// Goes from the database with a minimum to one without the lock and back, to show that the page
// follows the database each time and not just on loading.
TEST_F(SurvivalOutputTest, ADatabaseMinimumOfCasesLocksTheSuppression) {
  AddCaseDatabase(11, "Minimum 50", {{"SurvivalMinCases", "50"}});
  TSession stored = Stored(statistic_codes::kRelativeSurvival);
  // The session has no minimum of its own, so the 50 shown can only come from the database.
  stored.SetParameter(survival_parameters::kMinimumCases, 0);
  // Stored put database 1 in the session, and the window's argument does not replace an ID that is
  // already there.
  stored.SetParameter(survival_parameters::kDatabaseId, 11);
  TSurvivalDialog& dialog = SurvivalWindow(&stored, 11).Survival();
  TDialogDriver d = Driver(dialog);
  EXPECT_EQ(d.GetText(O::kMinCasesId), "50");
  EXPECT_TRUE(d.IsChecked(O::kSuppressId));
  EXPECT_FALSE(d.IsEnabled(O::kSuppressId));
  ChangeDatabase(dialog, 1);
  // Neither the session's 0 nor the 50 of the database just left: the page goes back to the usual
  // 25.
  EXPECT_EQ(d.GetText(O::kMinCasesId), "25");
  EXPECT_TRUE(d.IsEnabled(O::kSuppressId));
  // Clicks the box while it is free. Back in database 11 it must be checked at 50 again, whatever
  // was chosen in between.
  d.Click(O::kSuppressId);
  ChangeDatabase(dialog, 11);
  EXPECT_EQ(d.GetText(O::kMinCasesId), "50");
  EXPECT_TRUE(d.IsChecked(O::kSuppressId));
}

// The button writes the display to the preferences at once, without the pages being stored, and
// the next new session takes it from there.
TEST_F(SurvivalOutputTest, SetDefaultsMakesTheDisplayTheNewSessionsOwn) {
  TSurvivalDialog& dialog = SurvivalWindow(nullptr).Survival();
  TDialogDriver d = Driver(dialog);
  d.SelectString(O::kDisplayId, "Proportions");
  d.SelectString(O::kDecimalPlacesId, "0.001");
  d.Click(O::kSetDefaultsId);
  EXPECT_EQ(TPreferences().GetSrvDecimalPlaces(), 3);
  EXPECT_FALSE(TPreferences().GetSrvDisplayAsPercents());
  const TSession& fresh = SurvivalWindow(nullptr).Survival().Session;
  EXPECT_EQ(fresh.GetParameter(survival_parameters::kDecimalPlaces), 3);
  EXPECT_EQ(fresh.GetParameter(survival_parameters::kShowPercentages), 0);
}

// Starts with the listing on and goes through the switch in both directions: off with an alert, on
// with a notice, then on again with the notice turned off.
TEST_F(SurvivalOutputTest, TheCaseListingSwitchesThePagesAndRemovesListingOnlyVariablesWhenOff) {
  TSession stored = Stored(statistic_codes::kRelativeSurvival);
  // The listing-only variable on the Page axis, next to Sex on the Row axis, which is valid in
  // both modes and must survive the switch.
  TSessionVar patient = GroupedVariable("Patient ID", TSessionVar::kPage, {"1"}, TSessionVar::kNotSpecial);
  patient.SetBaseName("Patient ID");
  stored.AddVariable(patient);
  TSessionVar sex = GroupedVariable("Sex", TSessionVar::kRow, {"1", "2"}, TSessionVar::kNotSpecial);
  sex.SetBaseName("Sex");
  stored.AddVariable(sex);
  stored.SetParameter(survival_parameters::kCaseListing, 1);
  TSurvivalDialog& dialog = SurvivalWindow(&stored).Survival();
  ASSERT_TRUE(dialog.IsCaseListing());
  TTableAxisListBox& axes = dialog.GetTablePage()->GetAxisTree();
  ASSERT_EQ(axes.GetCount("Page"), 1);
  // Opening the window may already have marked pages as modified. Clearing the marks first makes
  // the later check prove that the switch itself sets them.
  dialog.ForEachCreatedPage([](TVELLPage& page) { page.ClearModified(); });
  // Set up before the switch, which waits for the answer. The alert names the variable together
  // with its axis.
  ui.ExpectBox(
        "ALERT:\n\nThe following variable:\n\nPatient ID <Page>\n\ncan be used for Case Listings, but will "
        "be removed from the table\nwhen producing statistics.",
        "Case Listing Variables")
      .Answer(IDOK);
  dialog.ToggleCaseListing();
  EXPECT_TRUE(ui.Done());
  EXPECT_FALSE(dialog.IsCaseListing());
  EXPECT_EQ(axes.GetCount("Page"), 0);
  EXPECT_EQ(axes.GetCount("Row"), 1);
  TDialogDriver d = Driver(dialog);
  // The stored session does not set these adjustments, so the checks were put there by leaving the
  // listing.
  EXPECT_TRUE(d.IsChecked(O::kOverOneId));
  EXPECT_TRUE(d.IsChecked(O::kIncreasingId));
  // The switch affects the whole dialog, so all six pages must count as modified, including those
  // without a visible change.
  for (int tab = 0; tab < 6; ++tab) {
    EXPECT_TRUE(static_cast<TVELLPage*>(dialog.GetPage(tab))->IsModified()) << tab;
  }
  ExpectListingNotice();
  dialog.ToggleCaseListing();
  EXPECT_TRUE(ui.Done());
  EXPECT_TRUE(dialog.IsCaseListing());
  EXPECT_FALSE(d.IsChecked(O::kOverOneId));
  EXPECT_FALSE(d.IsEnabled(O::kSuppressId));
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kCaseListing), 1);
  // Patient ID is already gone from the table, so this time no alert is expected.
  dialog.ToggleCaseListing();
  // The name is the caption of the notice, which is also the key of its preference. No box is
  // expected for the switch that follows.
  TPreferences().SetWarning("Survival Case Listing", false);
  dialog.ToggleCaseListing();
  EXPECT_TRUE(dialog.IsCaseListing()) << "switched off: no notice";
}

// The listing must go off in two ways: when the user moves an open dialog to such a database, and
// when a saved session already points to one.
TEST_F(SurvivalOutputTest, ADatabaseThatDisablesTheCaseListingSwitchesItOff) {
  AddCaseDatabase(11, "No Listing", {{"DisableSurvivalCaseList", "true"}});
  TSession stored = Stored(statistic_codes::kRelativeSurvival);
  stored.SetParameter(survival_parameters::kCaseListing, 1);
  // The session is still on database 1, where the listing is allowed, so it has to be on before
  // the change means anything.
  TSurvivalDialog& dialog = SurvivalWindow(&stored).Survival();
  ASSERT_TRUE(dialog.IsCaseListing());
  ChangeDatabase(dialog, 11);
  EXPECT_FALSE(dialog.IsCaseListing());
  EXPECT_FALSE(dialog.IsCaseListingAllowed());
  CloseSessionWindows();
  // The second way: listing and disabling database are both in the session when the dialog is
  // made, with no change of database to trigger the switch.
  stored.SetParameter(survival_parameters::kDatabaseId, 11);
  TSurvivalDialog& saved = SurvivalWindow(&stored, 11).Survival();
  EXPECT_FALSE(saved.IsCaseListing());
  EXPECT_EQ(saved.Session.GetParameter(survival_parameters::kCaseListing), 0) << "a page that loads again sees it off";
}

TEST_F(SurvivalOutputTest, TheWindowNumbersItsKindApartAndOffersCaseListing) {
  TMDISurvSession& first = Window(nullptr);
  // Earlier windows may have used up numbers, so the test takes the first number as it comes and
  // expects the next window to have one more.
  const int16_t n = first.GetWindowNumber();
  EXPECT_EQ(first.GetCaption(), "Survival Session-" + std::to_string(n));
  EXPECT_STREQ(first.GetClassName(), "TMDISurvSession");
  const TMenuTemplate& menu = FindMenuTemplate("SurvSessionMenu");
  // Asserted, because the checks below index the second popup.
  ASSERT_EQ(menu.popups.size(), 3u);
  EXPECT_EQ(menu.popups[1].popup.back().text, "&Case Listing");
  EXPECT_EQ(menu.popups[1].popup.back().id, kSurvivalCaseListingCommand);
  EXPECT_TRUE(Enabled(kSurvivalCaseListingCommand));
  EXPECT_EQ(Check(kSurvivalCaseListingCommand), BF_UNCHECKED);
  // The command leads to the same switch as ToggleCaseListing, so the notice has to be expected
  // before it is sent.
  ExpectListingNotice();
  Command(kSurvivalCaseListingCommand);
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(Check(kSurvivalCaseListingCommand), BF_CHECKED);
  EXPECT_EQ(Window(nullptr).GetCaption(), "Survival Session-" + std::to_string(n + 1));
}

// The session asks for a listing that its database forbids. The command must be disabled and also
// show no check, or the menu would claim a listing that is not in force.
TEST_F(SurvivalOutputTest, UnderTheDatabasesSwitchCaseListingIsDisabledAndUncheckedEvenForASavedListing) {
  AddCaseDatabase(11, "No Listing", {{"DisableSurvivalCaseList", "true"}});
  TSession stored = Stored(statistic_codes::kRelativeSurvival);
  stored.SetParameter(survival_parameters::kDatabaseId, 11);
  stored.SetParameter(survival_parameters::kCaseListing, 1);
  Window(&stored);
  EXPECT_FALSE(Enabled(kSurvivalCaseListingCommand));
  EXPECT_EQ(Check(kSurvivalCaseListingCommand), BF_UNCHECKED);
}

// Asks each page for its help directly, without selecting its tab, and compares the page the help
// window then shows.
TEST_F(SurvivalOutputTest, EachBuiltTabOpensItsHelpTopic) {
  TSurvivalDialog& dialog = SurvivalWindow(nullptr).Survival();
  // The number is the position of the page in the dialog, the text the name of the help file
  // without its ending: page 0 leads to help/Data_Tab.htm under the source directory.
  const std::vector<std::pair<int, std::string>> topics = {{0, "Data_Tab"},
                                                           {1, "Survival_Statistic_Tab"},
                                                           {2, "Survival_Selection_Tab"},
                                                           {3, "Survival_Table_Tab"},
                                                           {5, "Survival_Output_Tab"}};
  for (const auto& [tab, topic] : topics) {
    static_cast<TVELLPage*>(dialog.GetPage(tab))->ShowHelp();
    // Asserted, since the window is used straight away.
    ASSERT_NE(GetHelpWindow(), nullptr);
    const std::string page = std::string(ORBALUX_SOURCE_DIR) + "/help/" + topic + ".htm";
    EXPECT_EQ(GetHelpWindow()->GetPage(), page);
    // The path alone could match a topic that has no file behind it, so the file itself must exist
    // too.
    EXPECT_TRUE(std::filesystem::exists(page)) << page;
  }
}

}  // namespace
}  // namespace session_test
