// The Parameters page of the survival dialog in a survival session window over the generated registry database:
// its date and year lists, the period switch with its conversions, the estimate years, the enabling rules, the
// summary intervals and the calculated variables it stores.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "apps/make_database/registry_layout.h"
#include "client/sessionui/common/level_dialogs.h"
#include "client/sessionui/common/property_tab.h"
#include "client/sessionui/survival/survival_dialog.h"
#include "client/sessionui/survival/survival_parameters_page.h"
#include "client/sessionui/survival/survival_statistic_page.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/subset.h"
#include "engine/session/survival_parameters.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/up_down.h"
#include "tests/client/sessionui/common/page_round_trip.h"
#include "tests/client/sessionui/survival/survival_fixture.h"
#include "tests/support/session_difference.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

namespace registry = synthetic_registry;
using P = TSrvParamtersPage;

// The period switch of the Statistic page.
constexpr int kPeriodSurvivalId = 119;

// The id must name a push, check or radio button on the page: for another kind of widget the cast
// gives null, and the result is dereferenced at once. The same holds for Combo and its combo
// boxes.
QAbstractButton& Button(TDialog& page, int id) {
  return *qobject_cast<QAbstractButton*>(page.GetControlWidget(id));
}
bool Checked(TDialog& page, int id) {
  return Button(page, id).isChecked();
}
bool ControlEnabled(TDialog& page, int id) {
  return page.GetControlWidget(id)->isEnabled();
}
QComboBox& Combo(TDialog& page, int id) {
  return *qobject_cast<QComboBox*>(page.GetControlWidget(id));
}
// Gives the item texts in list order, so a comparison with an expected vector checks order and
// number as well as content.
std::vector<std::string> Items(TDialog& page, int id) {
  std::vector<std::string> items;
  for (int i = 0; i < Combo(page, id).count(); ++i) {
    items.push_back(Combo(page, id).itemText(i).toStdString());
  }
  return items;
}
std::string Selected(TDialog& page, int id) {
  return Combo(page, id).currentText().toStdString();
}

// The tests open a window with Survival, set controls on Page, and read the result through Store.
// Message boxes and child dialogs are announced to ui before the action that raises them, and
// ui.Done() then tells whether they all came.
class SrvParametersTest : public SurvivalFixture {
 protected:
  // A survival session window on the session (a new one when null) showing its Parameters page.
  TSurvivalDialog& Survival(const TSession* session = nullptr) {
    TSurvivalDialog& survival = SurvivalWindow(session).Survival();
    survival.SelectPage(TSurvivalDialog::kParametersTab);
    return survival;
  }
  // The page belongs to the dialog, so the reference holds no longer than the window; tests that
  // loop over cases fetch it anew after CloseSessionWindows.
  static P& Page(TSurvivalDialog& dialog) { return *dialog.GetParametersPage(); }
  // An edited survival session of the statistic (the defaults stay away) with 60 intervals of a month and no
  // period settings.
  static TSession Edited(int32_t statistic) {
    // The 60 intervals of one month make five years, so a test that needs another span overwrites
    // the interval count and the months per interval on the returned copy.
    TSession session(statistic);
    session.SetParameter(survival_parameters::kModified, 1);
    session.SetParameter(survival_parameters::kDatabaseId, 1);
    session.SetParameter(survival_parameters::kIntervalCount, 60);
    session.SetParameter(survival_parameters::kMonthsPerInterval, 1);
    return session;
  }
  // Period survival switched through the Statistic page's box; the notice answered.
  void SwitchPeriod(TSurvivalDialog& dialog, const std::string& notice) {
    // The box comes up inside click(), which does not return until it is answered, so the
    // expectation has to be in place first. The switch sits on the Statistic page while its
    // effects are checked on the Parameters page, so this also runs the path between the two
    // pages.
    ui.ExpectBox(notice, "Period Survival").Answer(IDOK);
    Button(*dialog.GetStatisticPage(), kPeriodSurvivalId).click();
    EXPECT_TRUE(ui.Done());
  }
  // The dialog's session after a quiet store of every page.
  static const TSession& Store(TSurvivalDialog& dialog) {
    // The returned reference is the dialog's own session and not a copy: a later store shows
    // through it, and it ends with the window. A test that needs the values for longer copies
    // them, as the round trip test does.
    EXPECT_TRUE(dialog.StorePages(false));
    return dialog.Session;
  }
};

// First half of the notice for switching period survival on. The tests append kChanged or
// kUnchanged to it to get the whole expected text, which is why it ends with an empty line.
const std::string kToPeriod =
    "For Period Survival, all calculations will be performed on a monthly basis.\nHowever, only annual intervals can "
    "be displayed in the summary tables and\nused for special intervals/conditional survival.\n\n";
// First half of the notice for switching period survival off, completed in the same way.
const std::string kFromPeriod =
    "When not using Period Survival, all summary intervals and special intervals/conditional\nsurvival vary based on "
    "the months per interval setting on the parameters tab.\n\n";
// Closes the notice when the special and summary interval texts were converted; kUnchanged closes
// it when both were left as they stood.
const std::string kChanged = "THESE PARAMETERS HAVE BEEN CHANGED.  Please verify the changes.";
const std::string kUnchanged =
    "NO CHANGES WERE MADE to these parameters, please verify that the summary\nintervals and special intervals are "
    "specified correctly.";

TEST_F(SrvParametersTest, TheNumberEditsTakeFourDigitsAsTheUserTypesThem) {
  TSurvivalDialog& dialog = Survival();
  TDialogDriver driver(Page(dialog));
  for (const int id : {P::kIntervalCountId, P::kMonthsPerIntervalId}) {
    // The field is emptied first, so that the count starts at zero: of the five typed nines the
    // first four stay and the fifth is dropped.
    driver.SetText(id, "");
    driver.Type(id, "99999");
    EXPECT_EQ(driver.GetText(id), "9999") << id;
    driver.Type(id, "x");
    EXPECT_EQ(driver.GetText(id), "9999") << id;
  }
  for (const int id : {P::kYearsPerCohortId, P::kMaximumYearsId}) {
    // Enabled for period survival only; the limit holds all the same.
    EXPECT_EQ(qobject_cast<QLineEdit*>(Page(dialog).GetControlWidget(id))->maxLength(), 4) << id;
  }
}

TEST_F(SrvParametersTest, DatesYearsAndVitalStatusComeFromTheDatabaseAndAreStored) {
  // The catalogue has to be extended before the window opens, since the page fills its date lists
  // from these numbered keys. Entry 1 is already there, entry 2 is added and entry 3 is left out,
  // so entry 4 must not appear.
  ExtendCatalogue([](QmIniFile& ini) {
    QmIniSection& section = *ini.GetSection("Database 1");
    section.SetString("BeginDateName2", "Date of Birth");
    section.SetString("BeginDateMonthvar2", registry::CaseFieldName(registry::kMonthOfBirth));
    section.SetString("BeginDateYearvar2", registry::CaseFieldName(registry::kYearOfBirth));
    // A gap ends the list.
    section.SetString("BeginDateName4", "Never offered");
  });
  TSurvivalDialog& dialog = Survival();
  P& page = Page(dialog);
  EXPECT_EQ(Items(page, P::kBeginDateId), (std::vector<std::string>{"Date of Diagnosis", "Date of Birth"}));
  EXPECT_EQ(Items(page, P::kEndDateId), std::vector<std::string>{"Date of Last Contact"});
  std::vector<std::string> years;
  // Both year lists run from the first year of diagnosis to the last year of last contact, with
  // both ends included.
  for (int32_t year = registry::kFirstDiagnosisYear; year <= registry::kLastContactYear; ++year) {
    years.push_back(std::to_string(year));
  }
  EXPECT_EQ(Items(page, P::kCutoffYearId), years);
  EXPECT_EQ(Items(page, P::kLostYearId), years);
  EXPECT_EQ(Items(page, P::kCutoffMonthId).front(), "Jan");
  EXPECT_EQ(Items(page, P::kCutoffMonthId).back(), "Dec");
  EXPECT_EQ(Selected(page, P::kCutoffMonthId), "Dec");
  EXPECT_EQ(Selected(page, P::kCutoffYearId), std::to_string(registry::kStudyCutoffYear));
  EXPECT_EQ(page.GetDlgItemText(P::kVitalStatusId), registry::CaseFieldName(registry::kVitalStatus));
  // The estimate year of a new session: the year before the study cut-off.
  EXPECT_EQ(page.GetDlgItemText(P::kEstimateYearsId), std::to_string(registry::kStudyCutoffYear - 1));

  // The combo boxes count from zero while the session stores real months and years. Month index 5
  // is therefore June and is stored as 6, and year index 3 is stored as the first year of
  // diagnosis plus 3.
  Combo(page, P::kBeginDateId).setCurrentIndex(1);
  Combo(page, P::kLostMonthId).setCurrentIndex(5);
  Combo(page, P::kLostYearId).setCurrentIndex(3);
  const TSession& session = Store(dialog);
  EXPECT_STREQ(session.GetSpecialString(special_strings::kBeginDate), "Date of Birth");
  // Choosing a date by its name also stores the month and year variables listed with it in the
  // catalogue, so all three strings must move together from diagnosis to birth.
  EXPECT_STREQ(session.GetSpecialString(special_strings::kBeginMonthVar),
               registry::CaseFieldName(registry::kMonthOfBirth));
  EXPECT_STREQ(session.GetSpecialString(special_strings::kBeginYearVar),
               registry::CaseFieldName(registry::kYearOfBirth));
  EXPECT_STREQ(session.GetSpecialString(special_strings::kEndDate), "Date of Last Contact");
  EXPECT_STREQ(session.GetSpecialString(special_strings::kEndYearVar),
               registry::CaseFieldName(registry::kYearOfLastContact));
  // The page shows only the name of the vital status variable, but the stored string adds the
  // codes for alive and dead, joined with tildes in that order.
  EXPECT_EQ(std::string(session.GetSpecialString(special_strings::kVitalStatusVar)),
            std::string(registry::CaseFieldName(registry::kVitalStatus)) + "~" + std::to_string(registry::kAlive) +
                "~" + std::to_string(registry::kDead));
  // The cutoff boxes were not touched, so the defaults shown on opening are what gets stored:
  // December as 12 and the study cutoff year.
  EXPECT_EQ(session.GetParameter(survival_parameters::kCutoffMonth), 12);
  EXPECT_EQ(session.GetParameter(survival_parameters::kCutoffYear), registry::kStudyCutoffYear);
  EXPECT_EQ(session.GetParameter(survival_parameters::kLostMonth), 6);
  EXPECT_EQ(session.GetParameter(survival_parameters::kLostYear), registry::kFirstDiagnosisYear + 3);
  // Period survival is off in this session, and the single year is then stored as -1.
  EXPECT_EQ(session.GetParameter(survival_parameters::kPeriodSingleYear), -1);
}

TEST_F(SrvParametersTest, SavedChoicesTheDatabaseLacksFallBackWithAnAlertAndLeaveThePageChanged) {
  // A row tests either a saved string or a saved number. A null text selects the number, and the
  // pair that is not used stays at zero.
  struct Case {
    int32_t specialString;
    const char* text;
    int32_t parameter;
    double value;
    const char* message;
  };
  // The two date names are missing from the catalogue. The two years lie on either side of the
  // year list, 1950 before its first year and 2050 after its last, so both ends are covered.
  const std::vector<Case> cases = {
      {special_strings::kBeginDate, "Date of Surgery", 0, 0,
       "ALERT:\n\nCould not locate the saved date.\n\nSwitching to default."},
      {special_strings::kEndDate, "Date of Death", 0, 0,
       "ALERT:\n\nCould not locate the saved date.\n\nSwitching to default."},
      {0, nullptr, survival_parameters::kCutoffYear, 1950,
       "ALERT:\n\nCould not locate the study cutoff date.\n\nSwitching to default."},
      {0, nullptr, survival_parameters::kLostYear, 2050,
       "ALERT:\n\nCould not locate the study cutoff date.\n\nSwitching to default."},
  };
  for (const Case& c : cases) {
    TSession session = Edited(statistic_codes::kRelativeSurvival);
    if (c.text != nullptr) {
      session.SetSpecialString(c.specialString, c.text);
    } else {
      // Both months get a value the month lists offer, so that the year under test is the part
      // that cannot be found.
      session.SetParameter(survival_parameters::kCutoffMonth, 12);
      session.SetParameter(survival_parameters::kLostMonth, 12);
      session.SetParameter(c.parameter, c.value);
    }
    // The alert appears while the window is loading the session, so it has to be expected before
    // Survival is called.
    ui.ExpectBox(c.message, "Open").Answer(IDOK);
    TSurvivalDialog& dialog = Survival(&session);
    EXPECT_TRUE(ui.Done()) << c.specialString << " " << c.parameter;
    P& page = Page(dialog);
    // Falling back counts as a change, because the page no longer shows what the saved session
    // holds.
    EXPECT_TRUE(page.IsModified()) << c.specialString << " " << c.parameter;
    EXPECT_EQ(Combo(page, P::kBeginDateId).currentIndex(), 0);
    // Only the row for the lost year looks at the lost year box; the other three look at the
    // cutoff year. Both boxes fall back to the study cutoff year and not to the first entry of
    // their list.
    EXPECT_EQ(Selected(page, c.parameter == survival_parameters::kLostYear ? P::kLostYearId : P::kCutoffYearId),
              std::to_string(registry::kStudyCutoffYear));
    CloseSessionWindows();
  }
}

TEST_F(SrvParametersTest, SwitchingPeriodSurvivalConvertsTheIntervalTextsOrSaysNothingChanged) {
  struct Case {
    const char* months;
    const char* special;
    const char* summary;
    bool changes;
    const char* specialAfter;
    const char* summaryAfter;
  };
  // A monthly range a-b becomes (a + 11) / 12 to b / 12, so 13-24 gives 2-2, and the summary
  // interval 60 gives 5. Conversion is all or nothing: in the second row 12 and 60 are whole
  // years, yet they stay because the special interval 6 is not. In the third row the same texts
  // count intervals of three months, and nothing is converted.
  const std::vector<Case> cases = {
      {"1", "1-12,13-24", "12,60", true, "1-1,2-2", "1,5"},
      {"1", "6", "12,60", false, "6", "12,60"},
      {"3", "1-12,13-24", "12,60", false, "1-12,13-24", "12,60"},
      // The summary intervals 72 months are 6 years, above the 5 maximum years.
      {"1", "", "12,72", false, "", "12,72"},
  };
  for (const Case& c : cases) {
    TSurvivalDialog& dialog = Survival();
    P& page = Page(dialog);
    page.SetDlgItemText(P::kMonthsPerIntervalId, c.months);
    // The maximum has to be set before the switch, because the conversion measures the summary
    // intervals against it. The edit is still disabled at this point, but setting its text from
    // code works all the same.
    page.SetDlgItemText(P::kMaximumYearsId, "5");
    page.SetDlgItemText(P::kSpecialIntervalsId, c.special);
    page.SetDlgItemText(P::kSummaryIntervalsId, c.summary);
    SwitchPeriod(dialog, kToPeriod + (c.changes ? kChanged : kUnchanged));
    EXPECT_EQ(page.GetDlgItemText(P::kSpecialIntervalsId), c.specialAfter) << c.special;
    EXPECT_EQ(page.GetDlgItemText(P::kSummaryIntervalsId), c.summaryAfter) << c.special;
    for (const int id : {P::kIntervalCountId, P::kIntervalCountArrowsId, P::kMonthsPerIntervalId,
                         P::kMonthsPerIntervalArrowsId, P::kIntervalCountLabelId, P::kMonthsPerIntervalLabelId}) {
      EXPECT_FALSE(ControlEnabled(page, id)) << id;
    }
    // The loop relies on the control ids from the years per cohort to the estimate years being
    // consecutive. An id inserted between them is tested too and must belong to a control that
    // period survival enables.
    for (int id = P::kYearsPerCohortId; id <= P::kEstimateYearsId; ++id) {
      EXPECT_TRUE(ControlEnabled(page, id)) << id;
    }
    EXPECT_EQ(Button(page, P::kCumulativeSummaryId).text().toStdString(), "&Cumulative Summary (Period)");
    EXPECT_EQ(Button(page, P::kStandardLifeId).text().toStdString(), "&Standard Life (Period)");
    CloseSessionWindows();
  }

  // Back from period: a becomes 12a - 11, b 12b, c 12c.
  TSurvivalDialog& dialog = Survival();
  P& page = Page(dialog);
  // The first switch also shows that the interval texts a new session starts with can be
  // converted, as the notice says they changed.
  SwitchPeriod(dialog, kToPeriod + kChanged);
  // With twelve months to a year, 2-3 must come back as 13-36, since 12 * 2 - 11 is 13 and 12 * 3
  // is 36. The summary interval 5 comes back as 60.
  page.SetDlgItemText(P::kSpecialIntervalsId, "1-1,2-3");
  page.SetDlgItemText(P::kSummaryIntervalsId, "1,3,5");
  SwitchPeriod(dialog, kFromPeriod + kChanged);
  EXPECT_EQ(page.GetDlgItemText(P::kSpecialIntervalsId), "1-12,13-36");
  EXPECT_EQ(page.GetDlgItemText(P::kSummaryIntervalsId), "12,36,60");
  EXPECT_TRUE(ControlEnabled(page, P::kIntervalCountId));
  EXPECT_FALSE(ControlEnabled(page, P::kEstimateYearsId));
  EXPECT_EQ(Button(page, P::kCumulativeSummaryId).text().toStdString(), "&Cumulative Summary");
}

TEST_F(SrvParametersTest, EstimateYearsAreSwappedConsolidatedOrRefusedOnlyWithMessagesAsked) {
  // Begin years 1992 to 2020 (the year before the last year of last contact, 2021): with 5 maximum years and 1 year
  // per cohort the estimates run from 1996 to 2020.
  TSurvivalDialog& dialog = Survival();
  P& page = Page(dialog);
  SwitchPeriod(dialog, kToPeriod + kChanged);
  page.SetDlgItemText(P::kMaximumYearsId, "5");
  page.SetDlgItemText(P::kYearsPerCohortId, "1");
  // Puts the maximum years and the years per cohort into the session before
  // CheckPeriodEstimateYears is called directly, outside a store. The lower limit follows from the
  // two: 5 + 1 - 1 gives five years of data, and the fifth year counted from 1992 is 1996.
  Store(dialog);
  struct Case {
    const char* typed;
    bool messages;
    bool accepted;
    const char* box;
    const char* caption;
    const char* after;
  };
  // In the first row 2003-2001 is turned round and then joined with its neighbour 2004, but only
  // the box about switching appears. The second row has messages off and its consolidation is
  // still told, while the refusal of 1995 is silent with messages off. A refused text stays as it
  // was typed.
  const std::vector<Case> cases = {
      {"2003-2001,2004", true, true,
       "ALERT:\n\nPeriod Estimate Years should be entered as 'LowYear'-'HighYear'.\nYour estimate years have been "
       "switched.",
       "Verify Period Estimate Years", "2001-2004"},
      {"2001,2002-2003", false, true, "ALERT:\n\nPeriod Estimate Year ranges have been consolidated.",
       "Verify Period Estimate Years", "2001-2003"},
      {"2004", true, true, nullptr, nullptr, "2004"},
      {"1995", true, false,
       "ALERT:\n\nInvalid value for Period Survival Estimate Years.\n\nThe valid range of years is for the specified "
       "database and intervals is 1996-2020.",
       "Verify Period Survival Estimate Years", "1995"},
      {"1995", false, false, nullptr, nullptr, "1995"},
      {"", true, false,
       "ALERT:\n\nPeriod Estimate Year(s) not specified.\n\nPeriod Estimate Year is required for Period Survival "
       "analysis.",
       "Verify Period Estimate Years", ""},
  };
  for (const Case& c : cases) {
    page.SetDlgItemText(P::kEstimateYearsId, c.typed);
    if (c.box != nullptr) {
      ui.ExpectBox(c.box, c.caption).Answer(IDOK);
    }
    // The check does two jobs: it returns whether the years can be used, and it rewrites the edit
    // in place when ranges were turned round or joined. The text is therefore compared after the
    // call as well as the result.
    EXPECT_EQ(page.CheckPeriodEstimateYears(c.messages), c.accepted) << c.typed;
    EXPECT_TRUE(ui.Done()) << c.typed;
    EXPECT_EQ(page.GetDlgItemText(P::kEstimateYearsId), c.after) << c.typed;
  }

  // During a store the consolidation still tells, and the period variables follow the rebuilt text.
  page.SetDlgItemText(P::kEstimateYearsId, "2001,2002");
  ui.ExpectBox("ALERT:\n\nPeriod Estimate Year ranges have been consolidated.", "Verify Period Estimate Years")
      .Answer(IDOK);
  const TSession& session = Store(dialog);
  EXPECT_TRUE(ui.Done());
  EXPECT_STREQ(session.GetSpecialString(special_strings::kPeriodSurvivalEstimateYears), "2001-2002");
  // The years of diagnosis before the last year of last contact.
  EXPECT_EQ(page.GetMaxPeriodYears(), registry::kLastContactYear - registry::kFirstDiagnosisYear);
}

TEST_F(SrvParametersTest, AZTestIntervalBeyondTheIntervalsLeavesNoneUntilTheControlsAreUpdated) {
  TSession session = Edited(statistic_codes::kRelativeSurvival);
  session.SetParameter(survival_parameters::kIntervalCount, 3);
  session.SetParameter(survival_parameters::kMonthsPerInterval, 12);
  // The saved interval 4 is one more than the three intervals the session has, so no entry of the
  // list matches it.
  session.SetParameter(survival_parameters::kZTestInterval, 4);
  TSurvivalDialog& dialog = Survival(&session);
  P& page = Page(dialog);
  EXPECT_EQ(Items(page, P::kZTestIntervalId), (std::vector<std::string>{"None", "1", "2", "3"}));
  // The check box is loaded from the session even though its interval could not be selected. The
  // two agree again only after UpdateControls, which moves the selection to the first real
  // interval and not to "None" while the box is checked.
  EXPECT_TRUE(Checked(page, P::kZTestId));
  page.UpdateControls();
  EXPECT_EQ(Selected(page, P::kZTestIntervalId), "1");
  EXPECT_TRUE(ControlEnabled(page, P::kZTestIntervalId));
}

TEST_F(SrvParametersTest, ANewSessionWithoutPeriodSettingsLoadsThreeYearsPerCohortAndFiveMaximumYears) {
  TSession session = Edited(statistic_codes::kRelativeSurvival);
  TSurvivalDialog& dialog = Survival(&session);
  P& page = Page(dialog);
  EXPECT_EQ(page.GetDlgItemText(P::kYearsPerCohortId), "3");
  EXPECT_EQ(page.GetDlgItemText(P::kMaximumYearsId), "5");
  // No store has run here: loading the page already writes the two defaults into the session,
  // besides showing them in the edits.
  EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kPeriodIntervalYears), 3);
  EXPECT_EQ(dialog.Session.GetParameter(survival_parameters::kPeriodMaxYears), 5);
}

TEST_F(SrvParametersTest, TheSummaryAndZTestControlsFollowTheStatisticTheListingAndPeriod) {
  struct Case {
    int32_t statistic;
    bool listing;
    bool zTest;
    bool expected;
    bool crude;
    const char* observed;
  };
  // The Z test is offered for relative survival and crude probability, and a case listing takes it
  // away again. The expected and relative boxes share one column because they follow the same
  // rule. The listing row keeps them checked, although a listing has no use for the summary.
  const std::vector<Case> cases = {
      {statistic_codes::kRelativeSurvival, false, true, true, false, "&Observed"},
      {statistic_codes::kObservedSurvival, false, false, false, false, "&Observed"},
      {statistic_codes::kCrudeProbSurvival, false, true, true, true, "&Observed"},
      {statistic_codes::kCauseSpecificSurvival, false, false, false, false, "&Cause-Specific"},
      {statistic_codes::kCauseSpecificProbSurvival, false, false, false, true, "&Observed"},
      {statistic_codes::kRelativeSurvival, true, false, true, false, "&Observed"},
  };
  for (const Case& c : cases) {
    TSession session = Edited(c.statistic);
    session.SetParameter(survival_parameters::kCumulativeSummary, 1);
    // Each statistic is saved as checked, so a box found unchecked afterwards was cleared by the
    // page because the chosen statistic does not offer it.
    for (const int32_t parameter : {survival_parameters::kCumObserved, survival_parameters::kCumExpected,
                                    survival_parameters::kCumRelative, survival_parameters::kCumStandardErrors,
                                    survival_parameters::kCumCrude, survival_parameters::kSummaryIntervals}) {
      session.SetParameter(parameter, 1);
    }
    session.SetParameter(survival_parameters::kCaseListing, c.listing ? 1 : 0);
    // Gives the special interval edit a text to lose: a listing must clear and disable it, while
    // the other rows must show it unchanged.
    session.SetInterval("1-5");
    TSurvivalDialog& dialog = Survival(&session);
    P& page = Page(dialog);
    const std::string name = std::to_string(c.statistic) + (c.listing ? " listing" : "");
    EXPECT_EQ(ControlEnabled(page, P::kZTestId), c.zTest) << name;
    EXPECT_EQ(Button(page, P::kObservedId).text().toStdString(), c.observed) << name;
    EXPECT_EQ(Checked(page, P::kExpectedId), c.expected) << name;
    EXPECT_EQ(Checked(page, P::kRelativeId), c.expected) << name;
    EXPECT_EQ(Checked(page, P::kCrudeId), c.crude) << name;
    EXPECT_EQ(ControlEnabled(page, P::kSpecialIntervalsId), !c.listing) << name;
    EXPECT_EQ(page.GetDlgItemText(P::kSpecialIntervalsId), c.listing ? "" : "1-5") << name;
    // A listing unchecks the summary: its statistics are disabled.
    EXPECT_EQ(Checked(page, P::kCumulativeSummaryId), !c.listing) << name;
    EXPECT_EQ(ControlEnabled(page, P::kObservedId), !c.listing) << name;
    EXPECT_FALSE(ControlEnabled(page, P::kPeriodContributorsId)) << name;
    CloseSessionWindows();
  }

  // Period survival disables the Z test and enables the period contributors.
  TSurvivalDialog& dialog = Survival();
  P& page = Page(dialog);
  SwitchPeriod(dialog, kToPeriod + kChanged);
  EXPECT_FALSE(ControlEnabled(page, P::kZTestId));
  EXPECT_TRUE(ControlEnabled(page, P::kPeriodContributorsId));
}

TEST_F(SrvParametersTest, CumulativeSummaryFillsAnEmptyIntervalListAndDefineNeedsValidIntervals) {
  TSurvivalDialog& dialog = Survival();
  P& page = Page(dialog);
  page.SetDlgItemText(P::kSummaryIntervalsId, "");
  // The box is checked in a new session, so the first click clears it and the second checks it
  // again. That second click finds the interval list empty and fills it.
  Button(page, P::kCumulativeSummaryId).click();
  Button(page, P::kCumulativeSummaryId).click();
  EXPECT_TRUE(Checked(page, P::kCumulativeSummaryId));
  EXPECT_EQ(page.GetDlgItemText(P::kSummaryIntervalsId), "5");

  // With zero months per interval there is nothing to choose from, so Define must show the warning
  // and not open its dialog.
  page.SetDlgItemText(P::kMonthsPerIntervalId, "0");
  ui.ExpectBox(
        "WARNING:\n\nThere are no valid intervals for the current specifications.\nPlease change the months "
        "per interval and/or the maximum.",
        "Invalid Intervals")
      .Answer(IDOK);
  Button(page, P::kDefineId).click();
  EXPECT_TRUE(ui.Done());

  // Five intervals of twelve months leave five whole years to choose from, and taking them all
  // writes 1 to 5 into the summary edit.
  page.SetDlgItemText(P::kMonthsPerIntervalId, "12");
  page.SetDlgItemText(P::kIntervalCountId, "5");
  // The function runs while the dialog is open inside the click on Define, so it has to be
  // registered before that click. OK must come last, as it closes the dialog.
  ui.ExpectDialog("EstIntervalBox", [](TDialogDriver& box) {
    box.Click(TEstIntervalDialog::kAllIntervalsId);
    box.Click(IDOK);
  });
  Button(page, P::kDefineId).click();
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(page.GetDlgItemText(P::kSummaryIntervalsId), "1,2,3,4,5");
}

TEST_F(SrvParametersTest, TheArrowsStepWithinTheirRangesAndRefillTheZTestList) {
  TSurvivalDialog& dialog = Survival();
  P& page = Page(dialog);
  page.SetDlgItemText(P::kIntervalCountId, "2");
  TNmUpDown up;
  up.iDelta = 1;
  TNmUpDown down;
  down.iDelta = -1;
  TResult result = 0;
  // The notification is sent straight to the page, as the arrow control would send it. The page
  // takes the number from the edit and adds iDelta, so 2 becomes 3, and the Z test list is
  // refilled with "None" and three intervals.
  page.DoNotify(P::kIntervalCountArrowsId, UDN_DELTAPOS, &up, result);
  EXPECT_EQ(page.GetDlgItemText(P::kIntervalCountId), "3");
  EXPECT_EQ(Items(page, P::kZTestIntervalId).size(), 4u);
  // At the lower limit a step down leaves 1 in place, since an analysis needs at least one
  // interval. The years per cohort are tested the same way at their upper limit, the number of
  // years of diagnosis.
  page.SetDlgItemText(P::kIntervalCountId, "1");
  page.DoNotify(P::kIntervalCountArrowsId, UDN_DELTAPOS, &down, result);
  EXPECT_EQ(page.GetDlgItemText(P::kIntervalCountId), "1");
  page.SetDlgItemText(P::kYearsPerCohortId, std::to_string(registry::kDiagnosisYears).c_str());
  page.DoNotify(P::kYearsPerCohortArrowsId, UDN_DELTAPOS, &up, result);
  EXPECT_EQ(page.GetDlgItemText(P::kYearsPerCohortId), std::to_string(registry::kDiagnosisYears));
}

TEST_F(SrvParametersTest, IntervalVariablesFollowTheWorkedExamples) {
  using G = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* number;
    const char* months;
    bool zeroth;
    const char* special;
    // Index of the first grouping compared with the "first" list; the "last" list is compared with
    // the end of the groupings. A row can so check the interesting parts of a long variable
    // without writing out the middle.
    size_t firstShown;
    G first;
    G last;
    int32_t maximum;
  };
  // Whole years are labelled in years and other lengths in months: the 20th interval of 6 months
  // runs from 19 * 6 = 114 to 120 months. The zeroth interval takes code 0 and leaves the maximum
  // at 10. Special intervals are numbered on from the ordinary ones, so 1-5 gets 11 and 3-5 gets
  // 12. The latter starts after two years and is therefore labelled as conditional.
  const std::vector<Case> cases = {
      {"10", "12", false, "", 0, {{"<1 yr", "1"}, {"1-<2 yr", "2"}}, {{"9-<10 yr", "10"}}, 10},
      {"10", "12", true, "", 0, {{"0 yr", "0"}, {"<1 yr", "1"}}, {{"9-<10 yr", "10"}}, 10},
      {"20", "6", false, "", 0, {{"<6 mo", "1"}, {"6-<12 mo", "2"}}, {{"114-<120 mo", "20"}}, 20},
      {"10",
       "12",
       false,
       "1-5,3-5",
       9,
       {{"9-<10 yr", "10"}},
       {{"<5 yr (spec int)", "11"}, {"2-<5 yr (cond)", "12"}},
       12},
  };
  for (const Case& c : cases) {
    TSurvivalDialog& dialog = Survival();
    P& page = Page(dialog);
    page.SetDlgItemText(P::kIntervalCountId, c.number);
    page.SetDlgItemText(P::kMonthsPerIntervalId, c.months);
    page.SetDlgItemText(P::kSpecialIntervalsId, c.special);
    Button(page, P::kZerothIntervalId).setChecked(c.zeroth);
    const TSession& session = Store(dialog);
    const TSessionVar* interval = session.GetVariable("Interval");
    // GetVariable gives null for a name the session does not hold, so the test has to stop here
    // before the pointer is used.
    ASSERT_NE(interval, nullptr) << c.number << c.months;
    const G groupings = Groupings(*interval);
    EXPECT_EQ(G(groupings.begin() + static_cast<long>(c.firstShown),
                groupings.begin() + static_cast<long>(c.firstShown + c.first.size())),
              c.first);
    EXPECT_EQ(G(groupings.end() - static_cast<long>(c.last.size()), groupings.end()), c.last);
    EXPECT_EQ(interval->GetMaxValue(), c.maximum);
    // The variable is stored with the session but placed in no dimension of the table. It is
    // marked as calculated and takes the age at diagnosis as its base field, although its
    // groupings count intervals.
    EXPECT_EQ(interval->GetDimension(), TSessionVar::kNotApplicable);
    EXPECT_EQ(interval->GetOrigin(), TSessionVar::kCalculated);
    EXPECT_STREQ(interval->GetBaseName(), registry::CaseFieldName(registry::kAgeAtDiagnosis));
    EXPECT_STREQ(session.GetSpecialString(special_strings::kSurvivalInterval), "Interval");
    EXPECT_STREQ(session.GetSpecialString(special_strings::kSurvivalSummaryInterval), "Summary Interval");
    CloseSessionWindows();
  }
}

TEST_F(SrvParametersTest, PeriodVariablesNameTheEstimateTheLifePagesAndTheSubset) {
  struct Case {
    const char* yearsPerCohort;
    std::vector<std::pair<std::string, std::string>> pages;
    const char* statement;
    const char* display;
  };
  const char* year = registry::CaseFieldName(registry::kYearOfDiagnosis);
  // Years are coded as the year less kYearBase, so 2004 is 204. Five maximum years give five life
  // pages, each a year earlier than the one before. With three years per cohort the pages run from
  // 2002-2004 back to 1998-2000. The subset must cover them all, 1998 to 2004, which is 5 + 3 - 1
  // = 7 years.
  const std::vector<Case> cases = {
      {"1",
       {{"2004", "204"}, {"2003", "203"}, {"2002", "202"}, {"2001", "201"}, {"2000", "200"}},
       "=200-204",
       " = 2000-2004   *** Added for period"},
      {"3",
       {{"2002-2004", "202-204"},
        {"2001-2003", "201-203"},
        {"2000-2002", "200-202"},
        {"1999-2001", "199-201"},
        {"1998-2000", "198-200"}},
       "=198-204",
       " = 1998-2004   *** Added for period"},
  };
  for (const Case& c : cases) {
    TSurvivalDialog& dialog = Survival();
    P& page = Page(dialog);
    SwitchPeriod(dialog, kToPeriod + kChanged);
    page.SetDlgItemText(P::kMaximumYearsId, "5");
    page.SetDlgItemText(P::kYearsPerCohortId, c.yearsPerCohort);
    page.SetDlgItemText(P::kEstimateYearsId, "2004");
    // In period survival this edit counts years, so 2 means the second year, which the interval
    // variable must show as months 12 to 24.
    page.SetDlgItemText(P::kSpecialIntervalsId, "2");
    page.SetDlgItemText(P::kSummaryIntervalsId, "1,3,5");
    const TSession& session = Store(dialog);
    const TSessionVar* estimate = session.GetVariable("Period Estimate Years (Calculated)");
    const TSessionVar* contributing = session.GetVariable("Contributing Life Page Years (Calc)");
    ASSERT_NE(estimate, nullptr);
    ASSERT_NE(contributing, nullptr);
    EXPECT_EQ(Groupings(*estimate), (std::vector<std::pair<std::string, std::string>>{{"2004 Estimate", "204"}}));
    EXPECT_EQ(Groupings(*contributing), c.pages);
    EXPECT_EQ(estimate->GetMaxValue(), registry::kLastContactYear - registry::kYearBase);
    // The years of diagnosis end before the last year of last contact.
    EXPECT_EQ(contributing->GetMaxValue(), registry::kLastContactYear - 1 - registry::kYearBase);
    const TSessionVar* years = session.GetVariable(year);
    ASSERT_NE(years, nullptr);
    EXPECT_EQ(years->GetDimension(), TSessionVar::kNotApplicable);
    const TSubset* subset = session.GetSubset(14, 0);
    ASSERT_NE(subset, nullptr);
    // The statement selects by the coded years, while the display text shows the real ones and
    // marks the line as added for period survival. Both are built from the same first and last
    // page.
    EXPECT_EQ(std::string(subset->GetStatement()), std::string("{main.") + year + "}" + c.statement);
    EXPECT_EQ(std::string(subset->GetDisplay()), std::string("{") + year + "}" + c.display);
    // 60 monthly intervals, the special interval 2 in months, the summary in years.
    const TSessionVar& interval = *session.GetVariable("Interval");
    // The special interval follows the 60 monthly ones, which makes 61 formats; counted from zero
    // it is format 60.
    EXPECT_EQ(interval.GetNumFormats(), 61);
    EXPECT_STREQ(interval.GetFormat(0)->GetLabel(), "<1 mo");
    EXPECT_STREQ(interval.GetFormat(59)->GetLabel(), "59-<60 mo");
    EXPECT_STREQ(interval.GetFormat(60)->GetLabel(), "12-<24 mo (cond)");
    EXPECT_EQ(Groupings(*session.GetVariable("Summary Interval")),
              (std::vector<std::pair<std::string, std::string>>{{"1 yr", "1"}, {"3 yr", "3"}, {"5 yr", "5"}}));
    CloseSessionWindows();
  }
}

TEST_F(SrvParametersTest, ACaseListingGetsItsColumnsInsteadOfIntervalVariables) {
  for (const int32_t statistic :
       {statistic_codes::kRelativeSurvival, statistic_codes::kObservedSurvival, statistic_codes::kCrudeProbSurvival}) {
    TSession session = Edited(statistic);
    session.SetParameter(survival_parameters::kCaseListing, 1);
    TSurvivalDialog& dialog = Survival(&session);
    const TSession& stored = Store(dialog);
    EXPECT_EQ(stored.GetParameter(survival_parameters::kCaseListing), 1);
    EXPECT_EQ(stored.GetVariable("Interval"), nullptr);
    EXPECT_EQ(stored.GetVariable("Summary Interval"), nullptr);
    std::vector<std::string> listed;
    // Collects the columns in the order the session holds them, because that is the order the test
    // is about.
    for (const auto& variable : stored.GetVariables()) {
      if (variable->GetDimension() == TSessionVar::kCaseListing) {
        listed.emplace_back(variable->GetName());
      }
    }
    std::vector<std::string> expected = {registry::CaseFieldName(registry::kAgeAtDiagnosis)};
    for (const auto field : {registry::kVitalStatus, registry::kMonthOfDiagnosis, registry::kYearOfDiagnosis,
                             registry::kMonthOfLastContact, registry::kYearOfLastContact}) {
      expected.emplace_back(registry::CaseFieldName(field));
    }
    // Besides the six database fields there must be at least three calculated columns. The check
    // also ensures that the list is not empty when its last entry is read further down.
    ASSERT_GE(listed.size(), expected.size() + 3);
    const auto at = [&listed](const std::string& name) {
      return std::find(listed.begin(), listed.end(), name) - listed.begin();
    };
    // Each field is compared only with the one before it, so the test fixes their order but lets
    // other columns stand between them.
    for (size_t i = 1; i < expected.size(); ++i) {
      EXPECT_LT(at(expected[i - 1]), at(expected[i])) << expected[i];
    }
    const TSessionVar* outcome = stored.GetVariable("End Calc Vital Status (Adjusted)");
    ASSERT_NE(outcome, nullptr);
    EXPECT_EQ(Groupings(*outcome), (std::vector<std::pair<std::string, std::string>>{{"Alive", "0"},
                                                                                     {"Dead", "1"},
                                                                                     {"Dead (other)", "2"},
                                                                                     {"Untraced", "3"},
                                                                                     {"Withdrawn", "4"},
                                                                                     {"Unknown", "5"}}));
    // Observed survival uses no expected rates, so its listing has neither of the two expected
    // columns and ends with the number of intervals. For the other two statistics the final
    // interval expected comes last.
    const bool expectedSurvival = statistic != statistic_codes::kObservedSurvival;
    EXPECT_EQ(stored.GetVariable("Cumulative Expected (Calculated)") != nullptr, expectedSurvival) << statistic;
    EXPECT_EQ(stored.GetVariable("Final Interval Expected (Lookup)") != nullptr, expectedSurvival) << statistic;
    EXPECT_EQ(listed.back(),
              expectedSurvival ? "Final Interval Expected (Lookup)" : "Number of Intervals (Calculated)");
    CloseSessionWindows();
  }
}

TEST_F(SrvParametersTest, TheIntervalDimensionLoadsRowOrColumnAndStoresZeroOrOne) {
  // Zero loads as row and each of the other saved values as column. The page has only these two
  // choices, so 2 and 3 come back from a store as 1.
  for (const auto& [stored, row, back] :
       {std::tuple{0.0, true, 0.0}, {1.0, false, 1.0}, {2.0, false, 1.0}, {3.0, false, 1.0}}) {
    TSession session = Edited(statistic_codes::kRelativeSurvival);
    session.SetParameter(survival_parameters::kCumulativeSummary, 1);
    session.SetParameter(survival_parameters::kSummaryDimension, stored);
    TSurvivalDialog& dialog = Survival(&session);
    EXPECT_EQ(Checked(Page(dialog), P::kRowId), row) << stored;
    EXPECT_EQ(Checked(Page(dialog), P::kColumnId), !row) << stored;
    EXPECT_EQ(Store(dialog).GetParameter(survival_parameters::kSummaryDimension), back) << stored;
    CloseSessionWindows();
  }
}

TEST_F(SrvParametersTest, ThePeriodChecksReadTheYearsOfDataOfTheChosenBeginDate) {
  // The begin year of a database whose years of diagnosis run from 2015 to 2021 only: 6 years of data (2015 to 2020,
  // the years before the last year of last contact).
  const char* base = registry::CaseFieldName(registry::kYearOfDiagnosis);
  // The year variable of the first begin date is redirected before the window opens, since the
  // page reads the catalogue then. The variable itself is added afterwards, because it goes into
  // the database object the dialog has opened.
  ExtendCatalogue([](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("BeginDateYearvar1", "Recent Years"); });
  TSurvivalDialog& dialog = Survival();
  std::vector<std::pair<std::string, std::string>> years;
  for (int32_t year = 2015; year <= 2021; ++year) {
    // Each pair holds the code first and the label second, so 2015 is entered as 215 with the
    // label 2015. Groupings returns its pairs the other way round.
    years.emplace_back(std::to_string(year - registry::kYearBase), std::to_string(year));
  }
  AddRegrouping(*dialog.Database, "Recent Years", base, years);
  P& page = Page(dialog);
  SwitchPeriod(dialog, kToPeriod + kChanged);
  page.SetDlgItemText(P::kMaximumYearsId, "5");
  page.SetDlgItemText(P::kYearsPerCohortId, "3");
  page.SetDlgItemText(P::kEstimateYearsId, "2020");
  // The store accepts settings that do not fit the data; the combination is judged only by
  // VerifySession. Here 5 + 3 - 1 = 7 years are required and only 6 are there.
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_EQ(page.GetMaxPeriodYears(), 6);
  ui.ExpectBox(
        "ALERT:\n\nThe combination of \"Maximum Years of Survival\" and \"Years per Survival Cohort\" is "
        "invalid.\n\nThe number of years of data required for Period Survival is equal to one less than the "
        "sum of these\ntwo settings (the current settings would require 7 years of data).\n\nThe maximum "
        "number of years of data for the specified period year in the selected database is 6.",
        "Execute")
      .Answer(IDOK);
  EXPECT_FALSE(dialog.VerifySession());
  EXPECT_TRUE(ui.Done());
  // A failed check leaves the dialog on the page with the settings to be corrected.
  EXPECT_EQ(dialog.GetTab()->Current, TSurvivalDialog::kParametersTab);

  // One year per cohort fits; an estimate year before 2019 leaves no 5 years of survival and shows its one box.
  page.SetDlgItemText(P::kYearsPerCohortId, "1");
  page.SetDlgItemText(P::kEstimateYearsId, "2018");
  ASSERT_TRUE(dialog.StorePages(true));
  // The store leaves the calculated variable out for an estimate year outside the range, and no
  // box is expected from it. The message comes from VerifySession, and only once.
  EXPECT_EQ(dialog.Session.GetVariable("Period Estimate Years (Calculated)"), nullptr);
  ui.ExpectBox(
        "ALERT:\n\nInvalid value for Period Survival Estimate Years.\n\nThe valid range of years is for the "
        "specified database and intervals is 2019-2020.",
        "Verify Period Survival Estimate Years")
      .Answer(IDOK);
  EXPECT_FALSE(dialog.VerifySession());
  EXPECT_TRUE(ui.Done());
}

TEST_F(SrvParametersTest, PeriodAndCohortSessionsStoreBackEqualFromBothFileForms) {
  // Each case builds a session from the controls, writes it to a file, reads it back, opens it in
  // a second window and stores that one untouched. A setting that is lost or altered on the way
  // shows up as a difference.
  struct Case {
    const char* name;
    bool period;
  };
  for (const Case& c : {Case{"cohort", false}, Case{"period", true}}) {
    TSurvivalDialog& dialog = Survival();
    P& page = Page(dialog);
    if (c.period) {
      SwitchPeriod(dialog, kToPeriod + kChanged);
      page.SetDlgItemText(P::kYearsPerCohortId, "2");
      // The range and the single year are not neighbours, so they stay apart and no box about
      // consolidation is raised.
      page.SetDlgItemText(P::kEstimateYearsId, "2015-2016,2020");
      page.SetDlgItemText(P::kSpecialIntervalsId, "1-3");
      Button(page, P::kPeriodContributorsId).click();
    } else {
      page.SetDlgItemText(P::kIntervalCountId, "10");
      page.SetDlgItemText(P::kMonthsPerIntervalId, "12");
      page.SetDlgItemText(P::kSpecialIntervalsId, "1-5,3-5");
      page.SetDlgItemText(P::kSummaryIntervalsId, "1,3,5");
      Button(page, P::kSpecialInSummaryId).click();
      Button(page, P::kColumnId).click();
      Button(page, P::kZTestId).click();
      // Entry 0 of the list is "None", so index 5 is interval 5, the value expected in the session
      // below.
      Combo(page, P::kZTestIntervalId).setCurrentIndex(5);
    }
    ASSERT_TRUE(dialog.StorePages(true)) << c.name;
    // A copy, so that the comparison keeps its own values whatever happens to the first dialog and
    // its session.
    const TSession built = dialog.Session;
    EXPECT_EQ(built.GetParameter(survival_parameters::kPeriodMethod), c.period ? 1 : 0) << c.name;
    EXPECT_EQ(built.GetParameter(survival_parameters::kZTestInterval), c.period ? 0 : 5) << c.name;
    EXPECT_EQ(built.GetNumSubsets(14), c.period ? 1 : 0) << c.name;
    for (const bool asText : {false, true}) {
      // The case name and the ending give each of the four files a name of its own, so no round
      // reads what another one wrote.
      const TSession read = Reloaded(built, Path(std::string(c.name) + (asText ? ".txt" : ".vs")), asText);
      TSurvivalDialog& reopened = Survival(&read);
      ASSERT_TRUE(reopened.StorePages(true)) << c.name << asText;
      // The comparison returns a description of the first difference, and an empty text stands for
      // equal sessions; a failure so names the setting that was lost.
      EXPECT_EQ(session_support::FirstSessionDifference(reopened.Session, built), "") << c.name << asText;
      EXPECT_TRUE(ui.Done()) << c.name << asText;
    }
    CloseSessionWindows();
  }
}

TEST_F(SrvParametersTest, AnotherEndDateKeepsTheChosenYearsAndShowsItsVitalStatus) {
  ExtendCatalogue([](QmIniFile& ini) {
    QmIniSection& section = *ini.GetSection("Database 1");
    section.SetString("EndDateName2", "Date of Birth");
    section.SetString("EndDateMonthvar2", registry::CaseFieldName(registry::kMonthOfBirth));
    section.SetString("EndDateYearvar2", registry::CaseFieldName(registry::kYearOfBirth));
    // The entry lists two variables, each as a name followed by its two codes. The page shows the
    // first name and stores the first group only, so "Other" must not turn up in either.
    section.SetString("EndDateVitStat2", "Alive at Birth~1~2~Other~3~4");
  });
  TSurvivalDialog& dialog = Survival();
  P& page = Page(dialog);
  TDialogDriver driver(page);
  driver.Select(P::kCutoffYearId, 8);
  driver.Select(P::kLostYearId, 3);
  // The selections above have already marked the page as changed. Clearing the mark here makes the
  // next check answer to the new end date alone.
  page.ClearModified();
  driver.Select(P::kEndDateId, 1);
  EXPECT_TRUE(page.IsModified());
  // The new end date brings another year list, which is longer than before, yet both boxes must
  // still show the years that were chosen.
  EXPECT_EQ(Selected(page, P::kCutoffYearId), std::to_string(registry::kFirstDiagnosisYear + 8));
  EXPECT_EQ(Selected(page, P::kLostYearId), std::to_string(registry::kFirstDiagnosisYear + 3));
  EXPECT_GT(Items(page, P::kCutoffYearId).size(),
            static_cast<size_t>(registry::kLastContactYear - registry::kFirstDiagnosisYear + 1));
  EXPECT_EQ(page.GetDlgItemText(P::kVitalStatusId), "Alive at Birth");
  EXPECT_STREQ(Store(dialog).GetSpecialString(special_strings::kVitalStatusVar), "Alive at Birth~1~2");
}

TEST_F(SrvParametersTest, ADatabaseChangeTakesTheDefaultsOnlyWhileThePageIsInteractive) {
  ExtendCatalogue([](QmIniFile& ini) {
    QmIniSection& section = *ini.GetSection("Database 1");
    section.SetString("BeginDateName2", "Date of Birth");
    section.SetString("BeginDateMonthvar2", registry::CaseFieldName(registry::kMonthOfBirth));
    section.SetString("BeginDateYearvar2", registry::CaseFieldName(registry::kYearOfBirth));
  });
  TSurvivalDialog& dialog = Survival();
  P& page = Page(dialog);
  // Each round makes the same choices again, so the second one does not depend on what the first
  // left behind.
  for (const bool interactive : {false, true}) {
    TDialogDriver driver(page);
    driver.Select(P::kBeginDateId, 1);
    driver.Select(P::kLostMonthId, 2);
    driver.Select(P::kCutoffYearId, 4);
    page.SetDlgItemText(P::kEstimateYearsId, "2010");
    // This flag decides what DatabaseChanged does with the dates: when it is set the begin date,
    // the months and the years go back to their defaults, and when it is clear the choices stay.
    page.QuietStore = interactive;
    page.DatabaseChanged();
    EXPECT_EQ(Combo(page, P::kBeginDateId).currentIndex(), interactive ? 0 : 1) << interactive;
    EXPECT_EQ(Selected(page, P::kLostMonthId), interactive ? "Dec" : "Mar") << interactive;
    EXPECT_EQ(Selected(page, P::kCutoffYearId),
              std::to_string(interactive ? registry::kStudyCutoffYear : registry::kFirstDiagnosisYear + 4))
        << interactive;
    // The estimate years are the exception: 2010 is replaced by the year before the study cutoff
    // in both rounds, whatever the flag says.
    EXPECT_EQ(page.GetDlgItemText(P::kEstimateYearsId), std::to_string(registry::kStudyCutoffYear - 1)) << interactive;
  }
}

}  // namespace
}  // namespace session_test
