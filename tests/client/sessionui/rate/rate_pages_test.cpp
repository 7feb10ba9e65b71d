// The five pages of the rate dialog in a rate session window: the MP-SIR rates mode turned on and off, the Statistic
// page's moves and rules, the Data page leaving the mode, the three selections, the multiplier and minimum
// population of the Output page, and the fields the Table page hides.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "client/dictionary/search_dlg.h"
#include "client/sessionui/common/property_tab.h"
#include "client/sessionui/rate/rate_data_page.h"
#include "client/sessionui/rate/rate_dialog.h"
#include "client/sessionui/rate/rate_output_page.h"
#include "client/sessionui/rate/rate_selection_page.h"
#include "client/sessionui/rate/rate_statistic_page.h"
#include "client/sessionui/rate/rate_table_page.h"
#include "client/shell/repeat_warning.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/variable_flags.h"
#include "engine/prefs/preferences.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "tests/client/sessionui/rate/rate_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using S = TRateStatisticPage;
using O = TRateOutputPage;
using L = TRateSelectionPage;

// The ID must be that of a button on the page: for a widget of another class the cast gives null,
// and the result is dereferenced at once.
QAbstractButton& Button(TDialog& page, int id) {
  return *qobject_cast<QAbstractButton*>(page.GetControlWidget(id));
}
bool Checked(TDialog& page, int id) {
  return Button(page, id).isChecked();
}
// Qt also reports a control as disabled while one of its parents is, so a true result speaks for
// the page around it too.
bool ControlEnabled(TDialog& page, int id) {
  return page.GetControlWidget(id)->isEnabled();
}
// isHidden looks at the control's own state, so a control on a page behind another tab still
// counts as shown. isVisible would be false there and would make the checks depend on the selected
// tab.
bool Shown(TDialog& page, int id) {
  return !page.GetControlWidget(id)->isHidden();
}
QComboBox& Combo(TDialog& page, int id) {
  return *qobject_cast<QComboBox*>(page.GetControlWidget(id));
}

// Gives the tests typed access to the dialog's pages and the stored sessions they load. The
// helpers are static where they need nothing but the dialog passed in.
class RatePagesTest : public RateFixture {
 protected:
  static S& Statistic(TRateDialog& dialog) { return *dialog.GetStatisticPage(); }
  static O& Output(TRateDialog& dialog) { return *dialog.GetOutputPage(); }
  // Reached by its position, so the cast holds only while the selection page is tab 2, counted
  // from 0.
  static L& Selection(TRateDialog& dialog) { return static_cast<L&>(*dialog.GetPage(2)); }
  // Reads the hidden bit from the field in the dialog's own database. The lookup result is
  // dereferenced, so the field named must exist there.
  static bool Hidden(TRateDialog& dialog, const char* field) {
    return (dialog.Database->GetFieldByName(field, false, false)->GetFlags(false) & kFieldHidden) != 0;
  }
  // Registers what the notice must look like and how it is answered, so it has to be called before
  // the action that raises the notice. A ui.Done() after that action confirms that the notice
  // came.
  void ExpectReferentNotice() {
    ui.ExpectDialog("WarningRepeatBox", [](TDialogDriver& box) {
      EXPECT_EQ(box.Dialog().GetCaption(), "Rate Statistic");
      EXPECT_EQ(box.GetText(TWarningRepeatDlg::kMessageId),
                "WARNING!\n\nWhen the MP-SIR Rates Selection is enabled, the resulting matrix\n\ncan be used to create "
                "Referent Rates for use in MP-SIR sessions.\n\n");
      box.Click(IDOK);
    });
  }
  // A stored rate session of the statistic (edited, so the defaults stay away).
  static TSession Stored(int32_t statistic) {
    TSession session(statistic);
    session.SetParameter(rate_parameters::kModified, 1);
    // Set here although RateWindow would fill in a missing ID, because a test may build the dialog
    // directly on this session.
    session.SetParameter(rate_parameters::kDatabaseId, 1);
    return session;
  }
};

// Goes through the mode three times: on with the notice, off without one, and on again with the
// notice switched off in the preferences. The last round ends in a store, which shows what reaches
// the session.
TEST_F(RatePagesTest, TheMpSirRatesModeBringsEveryPageToItAndBack) {
  TRateDialog& dialog = RateWindow(nullptr).Rate();
  // Tab 3 is neither the tab the toggle must end on nor a neighbour of the pages checked first, so
  // finding tab 1 in front afterwards is the toggle's doing.
  dialog.SelectPage(3);
  // Wipes the marks left by creating and loading the pages, so that a modified page below can only
  // come from the toggle.
  dialog.ForEachCreatedPage([](TVELLPage& page) { page.ClearModified(); });
  ExpectReferentNotice();
  dialog.ToggleMPSIRRates();
  EXPECT_TRUE(ui.Done());
  EXPECT_TRUE(dialog.IsRateForSIR());
  EXPECT_EQ(dialog.GetTab()->Current, 1);
  for (int tab = 0; tab < 5; ++tab) {
    EXPECT_TRUE(static_cast<TVELLPage*>(dialog.GetPage(tab))->IsModified()) << tab;
  }
  S& statistic = Statistic(dialog);
  EXPECT_TRUE(Checked(statistic, S::kCrudeRatesId));
  // The mode leaves crude rates as the one statistic. Intervals and rate ratios are locked along
  // with the other statistics, and the intervals box must be cleared as well as disabled.
  for (const int id :
       {S::kAgeAdjustedRatesId, S::kTrendsId, S::kAgeAdjustedTrendsId, S::kShowIntervalsId, S::kRateRatiosId}) {
    EXPECT_FALSE(ControlEnabled(statistic, id)) << id;
  }
  EXPECT_FALSE(Checked(statistic, S::kShowIntervalsId));
  EXPECT_TRUE(Shown(statistic, S::kMpSirNoteId));
  O& output = Output(dialog);
  EXPECT_EQ(output.GetDlgItemText(O::kTitleLabelId),
            "Title (Up to 5 lines - First line may be used as Name for MPSIR Rates)");
  // The multiplier is set to 100,000 and locked, which is the same figure the store at the end
  // writes as 100000.
  EXPECT_EQ(Combo(output, O::kMultiplierId).currentText().toStdString(), "100,000");
  EXPECT_FALSE(ControlEnabled(output, O::kMultiplierId));
  for (const int id : {O::kHideFewCasesId, O::kHidePopulationId}) {
    EXPECT_FALSE(Checked(output, id));
    EXPECT_FALSE(ControlEnabled(output, id));
  }

  // Off: nothing shown, the Statistic tab again, the Output page back.
  dialog.SelectPage(4);
  // Switched off from tab 4, so the return to tab 1 is again a visible move. No dialog is
  // registered here, since leaving the mode gives no notice.
  dialog.ToggleMPSIRRates();
  EXPECT_TRUE(ui.Done());
  EXPECT_FALSE(dialog.IsRateForSIR());
  EXPECT_EQ(dialog.GetTab()->Current, 1);
  EXPECT_EQ(output.GetDlgItemText(O::kTitleLabelId), "Title (Up to 5 lines)");
  EXPECT_TRUE(ControlEnabled(output, O::kMultiplierId));
  EXPECT_TRUE(ControlEnabled(output, O::kHidePopulationId));
  EXPECT_TRUE(ControlEnabled(output, O::kHideFewCasesId));
  EXPECT_FALSE(Shown(statistic, S::kMpSirNoteId));
  EXPECT_TRUE(ControlEnabled(statistic, S::kRateRatiosId));

  // A switched-off notice: nothing shown, the pages still follow; the mode reaches the session as parameter 38.
  TPreferences().SetWarning("ReferentRate", false);
  dialog.ToggleMPSIRRates();
  EXPECT_TRUE(ui.Done());
  EXPECT_FALSE(ControlEnabled(output, O::kMultiplierId));
  // Storing carries the page controls into the session. Until then the checks read the controls
  // and the dialog, not the parameters.
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_EQ(dialog.Session.GetParameter(rate_parameters::kMpSirReferentRates), 1);
  EXPECT_EQ(dialog.Session.GetParameter(rate_parameters::kRatesAsCasesPer), 100000);
}

// The dialog is built without a window and is not created, so its pages have loaded nothing. The
// answer therefore has to come from the session parameter and not from a check box.
TEST_F(RatePagesTest, TheModeBeforeTheStatisticPageLoadsIsParameter38) {
  for (const double flag : {0.0, 1.0}) {
    TSession session = Stored(statistic_codes::kCrudeRates);
    session.SetParameter(rate_parameters::kMpSirReferentRates, flag);
    const TRateDialog dialog(nullptr, &session, catalogue_);
    EXPECT_EQ(dialog.IsRateForSIR(), flag != 0);
  }
}

TEST_F(RatePagesTest, ADatabaseThatCannotGiveTheStatisticMovesItOnLoad) {
  struct Case {
    bool ageVariable;
    const char* yearVariable;
    int32_t stored;
    int32_t loaded;
  };
  // The years of diagnosis have groups of several years, the years of birth none: without them the trend list is
  // empty and trends fall back.
  constexpr const char* kGrouped = "Year of Diagnosis";
  constexpr const char* kUngrouped = "Year of Birth";
  // The numbers are statistics: 1 crude rates, 2 age-adjusted rates, 3 crude trends, 4
  // age-adjusted trends. Losing the age variable turns 2 into 1, and losing the grouped years
  // turns 3 into 1 and 4 into 2. With both gone, 4 ends at 1. The cases with everything present
  // keep what was stored.
  for (const Case& c :
       {Case{false, kGrouped, 2, 1}, Case{false, "", 4, 1}, Case{true, kGrouped, 2, 2}, Case{true, kUngrouped, 3, 1},
        Case{true, kUngrouped, 4, 2}, Case{true, kGrouped, 3, 3}, Case{true, kGrouped, 4, 4}}) {
    // Both keys are written on each turn, so a case does not inherit the variables of the one
    // before it. This happens before the window is made, because the move under test takes place
    // while the dialog loads.
    ExtendCatalogue([&c](QmIniFile& ini) {
      QmIniSection& section = *ini.GetSection("Database 1");
      section.SetString("Agevar", c.ageVariable ? "Age at Diagnosis" : "");
      section.SetString("Yearvar", c.yearVariable);
    });
    const TSession session = Stored(c.stored);
    TRateDialog& dialog = RateWindow(&session).Rate();
    EXPECT_EQ(dialog.Session.GetStatistic(), c.loaded) << c.stored;
    EXPECT_EQ(ControlEnabled(Statistic(dialog), S::kAgeAdjustedRatesId), c.ageVariable);
    // Closes the window before the next turn rewrites the catalogue its dialog was built on.
    CloseSessionWindows();
  }
}

// A page that counts the dialog's calls of SetDefaults.
class TCountingPage : public TVELLPage {
 public:
  // Loading and saving report success without touching the session, so the extra page does not get
  // in the way of the dialog's own work.
  TCountingPage() : TVELLPage("KindPage") {}
  bool SaveToSession() override { return true; }
  bool LoadFromSession() override { return true; }
  void ShowHelp() override {}
  void SetDefaults() override { ++defaults; }
  int defaults = 0;
};

// The counter is not reset between steps: it reads 1 and 2 after the two clicks and 3 after the
// forced move back to crude rates.
TEST_F(RatePagesTest, AStatisticChangeOrMoveGivesEveryPageItsDefaults) {
  // Built by hand instead of through RateWindow, because the extra page has to be in the dialog
  // before the window is created.
  auto made = std::make_unique<TRateDialog>(nullptr, nullptr, catalogue_);
  auto& counting = static_cast<TCountingPage&>(made->AddPage("Extra", std::make_unique<TCountingPage>()));
  // The reference stays valid after the move below: moving the unique_ptr hands over ownership but
  // leaves the dialog object where it is.
  TRateDialog& dialog = *made;
  Client().Adopt(std::make_unique<TRateTestWindow>(Client(), std::move(made), "")).Create();
  S& page = Statistic(dialog);
  TDialogDriver(page).Click(S::kCrudeRatesId);
  EXPECT_EQ(counting.defaults, 1);
  EXPECT_EQ(dialog.Session.GetStatistic(), statistic_codes::kCrudeRates);
  // Age-adjusted rates on a database that can no longer adjust: moved back to crude rates, defaults again.
  TDialogDriver(page).Click(S::kAgeAdjustedRatesId);
  EXPECT_EQ(counting.defaults, 2);
  // The variable is taken away under a page that has already loaded, so the availability check is
  // called directly. It must then do what the click did: change the statistic, move the button and
  // give out the defaults.
  dialog.Database->GetSection().SetString("Agevar", "");
  page.CheckStatisticAvailable();
  EXPECT_EQ(counting.defaults, 3);
  EXPECT_EQ(dialog.Session.GetStatistic(), statistic_codes::kCrudeRates);
  EXPECT_TRUE(Checked(page, S::kCrudeRatesId));
}

// Has two parts: a click that forces the intervals box on, and stored sessions that show when
// parameter 46 survives a store.
TEST_F(RatePagesTest, RateRatiosForceIntervalsAndParameter46NeedsBothItsBoxes) {
  const TSession session = Stored(statistic_codes::kCrudeRates);
  TRateDialog& dialog = RateWindow(&session).Rate();
  S& page = Statistic(dialog);
  TDialogDriver d(page);
  EXPECT_TRUE(ControlEnabled(page, S::kShowIntervalsId));
  // Rate ratios need the intervals, so the box is ticked and then locked to keep the user from
  // unticking it while the ratios are on.
  d.Click(S::kRateRatiosId);
  EXPECT_TRUE(Checked(page, S::kShowIntervalsId));
  EXPECT_FALSE(ControlEnabled(page, S::kShowIntervalsId));
  // Rate ratios alone do not bring up the box for parameter 46.
  EXPECT_FALSE(Shown(page, S::kNormalRatioIntervalsId));
  struct Case {
    bool ratios;
    bool gamma;
    double stored46;
  };
  // All three sessions arrive with parameter 46 set to 1. Only the one with both rate ratios and
  // the modified gamma method keeps it; in the other two the store turns it into 0. The intervals
  // are on in all of them, so they cannot be the reason for the loss.
  for (const Case& c : {Case{true, true, 1}, Case{true, false, 0}, Case{false, true, 0}}) {
    TSession loaded = Stored(statistic_codes::kAgeAdjustedRates);
    loaded.SetParameter(rate_parameters::kIncludeRateRatios, c.ratios ? 1 : 0);
    loaded.SetParameter(rate_parameters::kModifiedGamma, c.gamma ? 1 : 0);
    loaded.SetParameter(rate_parameters::kStdErrorsAndIntervals, 1);
    loaded.SetParameter(rate_parameters::kNormalRatioIntervals, 1);
    TRateDialog& other = RateWindow(&loaded).Rate();
    ASSERT_TRUE(other.StorePages(true));
    EXPECT_EQ(other.Session.GetParameter(rate_parameters::kNormalRatioIntervals), c.stored46) << c.ratios << c.gamma;
  }
}

TEST_F(RatePagesTest, TrendsTurnRateRatiosOff) {
  const TSession session = Stored(statistic_codes::kCrudeRates);
  TRateDialog& dialog = RateWindow(&session).Rate();
  S& page = Statistic(dialog);
  // Supplies a year variable with groups of several years, without which trends could not be
  // chosen. As the labels show, the values run 1800 below the years: 190-199 stands for 1990 to
  // 1999.
  AddRegrouping(*dialog.Database, "Diagnosis Periods", "Year of Diagnosis",
                {{"190-199", "1990s"}, {"200-209", "2000s"}});
  // The page was loaded before the regrouping existed, so it is told to take up the new trend
  // variable and then to bring its controls into line.
  page.UpdateTrendVar();
  page.UpdateControls();
  TDialogDriver d(page);
  // Rate ratios are ticked first so that the click on trends has something to undo. The trend
  // click must both clear the box and lock it.
  d.Click(S::kRateRatiosId);
  EXPECT_TRUE(Checked(page, S::kRateRatiosId));
  d.Click(S::kTrendsId);
  EXPECT_FALSE(Checked(page, S::kRateRatiosId));
  EXPECT_FALSE(ControlEnabled(page, S::kRateRatiosId));
  EXPECT_TRUE(ControlEnabled(page, S::kTrendVariableId));
  EXPECT_EQ(dialog.Session.GetStatistic(), statistic_codes::kCrudeTrends);
}

TEST_F(RatePagesTest, TheTablePageGivesTheMpSirVariableItsGroupingsBack) {
  struct Case {
    const char* kept;
    int32_t groupings;
  };
  // The copy named by special string 47, or a name the session does not hold: nothing to restore.
  for (const Case& c : {Case{"Stage_", 2}, Case{"Missing_", 4}}) {
    TSession session = Stored(statistic_codes::kCrudeRates);
    // The mode comes from the stored session and is not toggled, which is why loading it is
    // expected to be silent.
    session.SetParameter(rate_parameters::kMpSirReferentRates, 1);
    session.SetSpecialString(special_strings::kMpSirEventVar, "Stage");
    session.SetSpecialString(special_strings::kMpSirEventBaseVar, c.kept);
    // The variable as the mode left it: the two ranges 1-2 and 3-4 plus the single values 1 and 2,
    // four groupings in all. If the restore works, two remain.
    TSessionVar widened("Stage", TSessionVar::kRow, 9, TSessionVar::kNotSpecified);
    widened.SetName("Stage");
    // The copy sits in no table dimension and holds just the two ranges. Its own name is Stage_,
    // while its base is still Stage, and it is found through that name.
    TSessionVar kept("Stage", TSessionVar::kNotApplicable, 9, TSessionVar::kNotSpecified);
    kept.SetName("Stage_");
    for (const auto& [value, label] : {std::pair{"1-2", "Early"}, std::pair{"3-4", "Late"}}) {
      widened.AddFormat(label, value, label);
      kept.AddFormat(label, value, label);
    }
    widened.AddFormat("1", "1", "1");
    widened.AddFormat("2", "2", "2");
    session.AddVariable(widened);
    session.AddVariable(kept);
    TRateDialog& dialog = RateWindow(&session).Rate();
    EXPECT_TRUE(ui.Done()) << "loading the mode shows no notice";
    const TSessionVar& stage = *dialog.Session.GetVariable("Stage");
    EXPECT_EQ(stage.GetNumFormats(), c.groupings) << c.kept;
    // Formats count from 0, so index 1 is the second range in both cases: the restored list keeps
    // its order, and the untouched one starts with the same two.
    EXPECT_STREQ(stage.GetFormat(1)->GetLabel(), "Late");
    CloseSessionWindows();
  }
}

TEST_F(RatePagesTest, ADatabaseAskingForTheFirstMatchingRecordTurnsItOnForANewSession) {
  // The key has to be in the catalogue before the window opens, and so does the expected box
  // below, since the alert comes up while the new session is being loaded.
  ExtendCatalogue([](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("SelectFirstMatchingRecord", "1"); });
  ui.ExpectBox(
        "ALERT:\n\nThe \"Select Only the First Matching Record for Each Person\" option has\nbeen turned on.  "
        "When working with the currently selected database,\nit is recommended that only one record per person "
        "is analyzed.\n",
        "Selection")
      .WithType(MB_OK | MB_ICONEXCLAMATION)
      .Answer(IDOK);
  TRateDialog& dialog = RateWindow(nullptr).Rate();
  EXPECT_TRUE(ui.Done());
  EXPECT_TRUE(Checked(Selection(dialog), L::kFirstMatchId));
  ASSERT_TRUE(dialog.StorePages(true));
  // Type 2 is the selection of the first matching record. Summary files are stored as off along
  // with it.
  EXPECT_EQ(dialog.Session.GetParameter(rate_parameters::kSelectionType), 2);
  EXPECT_EQ(dialog.Session.GetParameter(rate_parameters::kUseSummaryFiles), 0);
  // A stored session that already selects it shows nothing.
  const TSession stored = dialog.Session;
  // Opened on a copy of the stored session with no box registered, while the first window is still
  // there.
  TRateDialog& reopened = RateWindow(&stored).Rate();
  EXPECT_TRUE(ui.Done());
  EXPECT_TRUE(Checked(Selection(reopened), L::kFirstMatchId));
}

TEST_F(RatePagesTest, TheDataPageLeavesTheModeOnADatabaseWithoutAYearVariable) {
  TRateDialog& dialog = RateWindow(nullptr).Rate();
  ExpectReferentNotice();
  dialog.ToggleMPSIRRates();
  // The mode is entered while the year variable still exists. The key is then cleared under the
  // open dialog, so the Data page has to be told of the change by hand.
  dialog.Database->GetSection().SetString("Yearvar", "");
  dialog.GetDataPage()->DatabaseChanged();
  // Leaving the mode this way must reset the other pages just as the toggle does, so the title,
  // the multiplier and the note are checked again.
  EXPECT_FALSE(dialog.IsRateForSIR());
  O& output = Output(dialog);
  EXPECT_EQ(output.GetDlgItemText(O::kTitleLabelId), "Title (Up to 5 lines)");
  EXPECT_TRUE(ControlEnabled(output, O::kMultiplierId));
  EXPECT_FALSE(Shown(Statistic(dialog), S::kMpSirNoteId));
}

// The argument decides whether the switch is announced: false changes the end points silently,
// true shows the alert. Both calls must end on the same button.
TEST_F(RatePagesTest, TheEndPointAlertNamesTheDatabasesDefault) {
  TRateDialog& dialog = RateWindow(nullptr).Rate();
  S& page = Statistic(dialog);
  dialog.Database->GetSection().SetString("SingleYearPCEndPoints", "1");
  // setChecked does not emit the clicked signal, so the page is put into the two-year state
  // without running a click handler.
  Button(page, S::kTwoYearAverageId).setChecked(true);
  page.SetDefaultEndPoints(false);
  EXPECT_TRUE(Checked(page, S::kOneYearId));
  // Put back to two years, because the first call already moved it to one year and the alert
  // reports a switch.
  Button(page, S::kTwoYearAverageId).setChecked(true);
  ui.ExpectBox(
        "ALERT:\n\nThe end-point option for percent changes has been switched to the database default:  "
        "One-year.",
        "Statistic")
      .WithType(MB_OK | MB_ICONEXCLAMATION)
      .Answer(IDOK);
  page.SetDefaultEndPoints(true);
  EXPECT_TRUE(ui.Done());
  EXPECT_TRUE(Checked(page, S::kOneYearId));
  EXPECT_FALSE(Checked(page, S::kTwoYearAverageId));
}

TEST_F(RatePagesTest, TheSelectionPageKeepsKnownAgeAndTheMalignantSwitch) {
  TRateDialog& dialog = RateWindow(nullptr).Rate();
  L& page = Selection(dialog);
  EXPECT_TRUE(Checked(page, L::kKnownAgeId));
  EXPECT_FALSE(ControlEnabled(page, L::kKnownAgeId));
  EXPECT_TRUE(Checked(page, L::kMalignantId));
  TDialogDriver d(page);
  // Unticks the malignant box, which a new session has ticked. The known-age box is ticked too but
  // locked, so it stays on through all the steps below.
  d.Click(L::kMalignantId);
  // The page itself never writes 0 into parameter 40.
  dialog.Session.SetParameter(rate_parameters::kStdSelectionMalignant, 1);
  ASSERT_TRUE(page.SaveToSession());
  // Bit 0x4 follows the malignant box and is now clear; bit 0x40 follows the known-age box and is
  // still set.
  EXPECT_EQ(dialog.Session.IntParameter(rate_parameters::kGeneralStandardSelections) & 0x4, 0);
  EXPECT_NE(dialog.Session.IntParameter(rate_parameters::kGeneralStandardSelections) & 0x40, 0);
  EXPECT_EQ(dialog.Session.GetParameter(rate_parameters::kStdSelectionMalignant), 1);
  // 0xC44 is 0x800 + 0x400 + 0x40 + 0x4. It contains 0x4 although the malignant box is unticked,
  // so this parameter does not follow the state of that box.
  EXPECT_EQ(dialog.Session.GetParameter(rate_parameters::kStandardSelectionsEnabled), 0xC44);
  // The store of the whole dialog empties the session first: the unchecked box stays unchecked on the next load.
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_EQ(dialog.Session.GetParameter(rate_parameters::kStdSelectionMalignant), 0);
  const TSession stored = dialog.Session;
  TRateDialog& reopened = RateWindow(&stored).Rate();
  EXPECT_FALSE(Checked(Selection(reopened), L::kMalignantId));
  EXPECT_TRUE(Checked(Selection(reopened), L::kKnownAgeId));
}

TEST_F(RatePagesTest, WithoutAnAgeFieldTheAgeStatementIsEmptiedAndItsEditDisabled) {
  ExtendCatalogue([](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("Agevar", ""); });
  TSession session = Stored(statistic_codes::kCrudeRates);
  // A stored statement on the age field, which the database no longer names as its age variable.
  // Loading must reject it with the box registered below instead of carrying it into the page.
  session.AddSubset("{Age at Diagnosis} = 1-10", "{Age at Diagnosis} = 1-10", 3);
  ui.ExpectDialog("RejectedVarBox", [](TDialogDriver& box) {
    EXPECT_EQ(box.Dialog().GetCaption(), "Invalid Selection");
    box.Click(IDOK);
  });
  TRateDialog& dialog = RateWindow(&session).Rate();
  EXPECT_TRUE(ui.Done());
  L& page = Selection(dialog);
  EXPECT_FALSE(ControlEnabled(page, L::kEditAgeId));
  // The rejected statement is dropped whole, and with the edit button disabled the user cannot
  // enter another.
  EXPECT_EQ(page.GetAgeSelection().GetStatement().GetNumLines(), 0);
  EXPECT_EQ(page.GetDlgItemText(L::kAgeCaptionId), "Not Applicable");
}

TEST_F(RatePagesTest, TheSelectionCaptionsPassOverFieldsWithoutACategory) {
  // A database whose files' fields carry no category: the age kind's name is that of the system-supplied age
  // grouping after them, the population kind has none.
  UseLayout({.categories = false});
  TRateDialog& dialog = RateWindow(nullptr).Rate();
  EXPECT_TRUE(ui.Done()) << "the new session opens without a box";
  L& page = Selection(dialog);
  EXPECT_EQ(page.GetDlgItemText(L::kAgeCaptionId), "System-Supplied (Std Pop, Pop, Case Files)");
  EXPECT_EQ(page.GetDlgItemText(L::kPopulationCaptionId), "Not Applicable");
  EXPECT_EQ(page.GetDlgItemText(L::kCaseCaptionId), "Other (Case Files)");
  EXPECT_TRUE(ControlEnabled(page, L::kEditAgeId)) << "the age field selects all the same";

  // The first population field without a category, the next one with: the kind's name is the next one's.
  TObDatabase& database = *dialog.Database;
  // A category of -1 means none, so Sex is passed over and the 2 on Race names the population
  // kind. The 3 on the age field takes the place of the system-supplied name found before.
  database.GetFieldByName("Sex", false, true)->SetCategory(-1);
  database.GetFieldByName("Race", false, true)->SetCategory(2);
  database.GetFieldByName("Age at Diagnosis", false, true)->SetCategory(3);
  page.DatabaseChanged();
  // Without category names of its files, the database's categories 2 and 3 are its built-in second and third.
  EXPECT_EQ(page.GetDlgItemText(L::kAgeCaptionId), "User-Defined (Std Pop, Pop, Case Files)");
  EXPECT_EQ(page.GetDlgItemText(L::kPopulationCaptionId), "Merged System-Supplied (Pop, Case Files)");
}

TEST_F(RatePagesTest, InTheMpSirModeTheAgeStatementIsRefusedAndTheYearNotOffered) {
  TRateDialog& dialog = RateWindow(nullptr).Rate();
  ExpectReferentNotice();
  dialog.ToggleMPSIRRates();
  L& page = Selection(dialog);
  TDialogDriver d(page);
  ui.ExpectBox("Age at Diagnosis\ncannot be used for selection when creating MPSIR Referent Rates.",
               "MPSIR Rate Selections")
      .WithType(MB_OK | MB_ICONEXCLAMATION)
      .Answer(IDOK);
  // The click must end in the refusal box; the statement editor is not expected for age at all.
  d.Click(L::kEditAgeId);
  EXPECT_TRUE(ui.Done());
  // The editor is closed once by Cancel and once by an exception. The hidden fields must come back
  // both ways, or they would stay missing from the dialog's database after a failure.
  for (const bool raises : {false, true}) {
    // The fields are hidden just while the editor is open, so their state has to be checked inside
    // the handler. Race stays visible, which shows that the hiding is selective.
    ui.ExpectDialog("SEARCH", [&](TDialogDriver& editor) {
      EXPECT_TRUE(Hidden(dialog, "Year of Diagnosis"));
      EXPECT_TRUE(Hidden(dialog, "Age at Diagnosis"));
      EXPECT_TRUE(Hidden(dialog, "Primary Site"));
      EXPECT_FALSE(Hidden(dialog, "Race"));
      if (raises) {
        throw QmException("Statement editor failed", "Test", 0);
      }
      editor.Click(TSearchDlg::kCancelId);
    });
    if (raises) {
      // Registered for the raising turn alone, as a cancelled editor leads to no exception box. It
      // comes after the editor's expectation, in the order the two dialogs appear.
      ui.ExpectDialog("ExceptionBox", [](TDialogDriver& box) { box.Click(IDOK); });
    }
    d.Click(L::kEditPopulationId);
    EXPECT_TRUE(ui.Done());
    for (const char* field : {"Year of Diagnosis", "Age at Diagnosis", "Primary Site"}) {
      EXPECT_FALSE(Hidden(dialog, field)) << field << (raises ? " after the editor raised" : "");
    }
  }
}

TEST_F(RatePagesTest, TheOutputPageShowsTheMultiplierAndTheMinimumPopulation) {
  struct Case {
    double casesPer;
    int32_t preference;
    const char* shown;
    double stored;
  };
  // A stored -1 means no choice yet, so the preference is shown: 10,000 in the first case. A
  // listed value such as 1,000,000 wins over the preference. The value 5 is not in the list, so
  // the box stays blank and 100,000 is stored. A preference of 0 in the table stands for setting
  // it to 100,000.
  for (const Case& c : {Case{-1, 10000, "10,000", 10000}, Case{-1, 0, "100,000", 100000},
                        Case{1000000, 0, "1,000,000", 1000000}, Case{5, 0, "", 100000}}) {
    if (c.preference != 0) {
      TPreferences().SetCasesPer(c.preference);
    } else {
      // Written out because the 10,000 of the first case would otherwise still be in the
      // preferences for the later ones.
      TPreferences().SetCasesPer(100000);
    }
    TSession session = Stored(statistic_codes::kCrudeRates);
    session.SetParameter(rate_parameters::kRatesAsCasesPer, c.casesPer);
    TRateDialog& dialog = RateWindow(&session).Rate();
    O& page = Output(dialog);
    EXPECT_EQ(Combo(page, O::kMultiplierId).currentText().toStdString(), c.shown) << c.casesPer;
    // The minimum population is shown and stored as 50000 even though its edit is disabled and its
    // switch is stored as 0, so the figure is ready when the option is turned on.
    EXPECT_EQ(page.GetDlgItemText(O::kMinPopulationId), "50000");
    EXPECT_FALSE(ControlEnabled(page, O::kMinPopulationId));
    ASSERT_TRUE(dialog.StorePages(true));
    EXPECT_EQ(dialog.Session.GetParameter(rate_parameters::kRatesAsCasesPer), c.stored);
    EXPECT_EQ(dialog.Session.GetParameter(rate_parameters::kMinPopulation), 50000);
    EXPECT_EQ(dialog.Session.GetParameter(rate_parameters::kUseMinPopulation), 0);
    CloseSessionWindows();
  }
  TRateDialog& dialog = RateWindow(nullptr).Rate();
  O& page = Output(dialog);
  // Index 3 is the entry for 1,000,000, as the preference shows after the button has been pressed.
  Combo(page, O::kMultiplierId).setCurrentIndex(3);
  TDialogDriver(page).Click(O::kSetDefaultMultiplierId);
  EXPECT_EQ(TPreferences().GetCasesPer(), 1000000);
}

TEST_F(RatePagesTest, TheTablePageHidesTheFieldsOfTheRateMask) {
  TRateDialog& dialog = RateWindow(nullptr).Rate();
  for (const char* name : {"Stage Groups", "Race Groups"}) {
    // The first letter picks the base field: Stage for the stage groups, Race for the race groups.
    AddRegrouping(*dialog.Database, name, name[0] == 'S' ? "Stage" : "Race", {{"1-2", "Low"}, {"3-4", "High"}});
  }
  QmField& field = *dialog.Database->GetFieldByName("Stage Groups", false, false);
  for (const uint32_t flag : {0x200u, 0x400u, 0x800u}) {
    // 0xE00 is 0x200 + 0x400 + 0x800. All three bits are cleared before one is set, so each turn
    // proves that its single bit is enough to hide the field.
    field.SetFlags((field.GetFlags(false) & ~0xE00u) | flag, false);
    // Made visible again before each of the two calls, so that the hiding must come from that call
    // and not from an earlier one.
    field.SetHidden(false);
    dialog.GetTablePage()->DatabaseChanged();
    EXPECT_TRUE(Hidden(dialog, "Stage Groups")) << flag;
    field.SetHidden(false);
    dialog.GetTablePage()->LoadFromSession();
    EXPECT_TRUE(Hidden(dialog, "Stage Groups")) << flag;
  }
  // The regrouping that was given none of the three bits stays visible through all the calls.
  EXPECT_FALSE(Hidden(dialog, "Race Groups"));
}

}  // namespace
}  // namespace session_test
