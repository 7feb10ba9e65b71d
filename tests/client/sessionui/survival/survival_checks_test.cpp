// The survival pre-run checks on sessions built in the dialog's copy: the cause of death, the intervals and the
// period settings, the typed numbers and the confidence level, the size limits, the output asked for, the database's
// minimum, the expected-rate notice, the variables the period method cannot use and the merged variables of a case
// listing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/sessionui/common/property_tab.h"
#include "client/sessionui/survival/survival_parameters_page.h"
#include "client/shell/repeat_warning.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "library/io/qm_ini_section.h"
#include "tests/client/sessionui/frequency/freq_fixture.h"
#include "tests/client/sessionui/survival/survival_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

constexpr uint32_t kAlert = MB_OK | MB_ICONEXCLAMATION;
// The last year of the generated database and the usual confidence level.
constexpr int32_t kStudyYear = 2021;
constexpr double kLevel = 95;
// Check puts the dialog on tab 0 before it runs the checks, so a case that keeps this value
// expects the dialog to be there still afterwards.
constexpr int kNoTab = 0;

// The edit gets a fresh copy of the base session, so a case states just its difference from a
// session that passes and does not see an earlier case's edit.
struct Case {
  std::string name;
  std::function<void(TSession&)> edit;
  // Empty: the session passes.
  std::string message;
  // The tab current after the checks: 1 for the confidence level, 3 for table variables and sizes,
  // 4 for intervals, methods and the choice of output, 5 for the errors' percentage and the
  // minimum of cases.
  int tab = kNoTab;
};

// base_ is a copy of the dialog's session, completed once in the constructor. Check writes it back
// into the dialog for each case, so a test that needs another starting point changes base_ or the
// database, not dialog_.Session.
class SurvivalChecksTest : public SurvivalFixture {
 protected:
  SurvivalChecksTest() : dialog_(SurvivalWindow(nullptr).Survival()), base_(dialog_.Session) {
    // With the database's default table here, the observed survival cases raise no expected-rate
    // notice; a case that wants the notice sets another table ID.
    base_.SetParameter(survival_parameters::kRateTableId, dialog_.Database->GetSection().GetInt("ExpRateTableID", 0));
    // The begin and end years the Parameters page stores, which its check of the estimate years reads.
    base_.SetSpecialString(special_strings::kBeginYearVar, BeginYear().c_str());
    base_.SetSpecialString(special_strings::kEndYearVar,
                           dialog_.Database->GetSectionValue("EndDateYearvar1").GetCString());
    // What the Parameters and Statistic pages store besides: the cut-off and lost-to-follow-up years, the estimate
    // year of period survival, the level.
    base_.SetSpecialString(special_strings::kPeriodSurvivalEstimateYears, std::to_string(kStudyYear - 1).c_str());
    base_.SetParameter(survival_parameters::kCutoffYear, kStudyYear);
    base_.SetParameter(survival_parameters::kLostYear, kStudyYear);
    base_.SetParameter(survival_parameters::kConfidenceLevel, kLevel);
  }

  std::string BeginYear() const { return dialog_.Database->GetSectionValue("BeginDateYearvar1").GetCString(); }
  // The database's first begin date takes its years from the variable; the Parameters page reads them again and
  // stores the variable as the session's begin year.
  void UseBeginYears(const std::string& variable) {
    // The setting is written before DatabaseChanged, which reads it. It stays in the database
    // after the call, and BeginYear() then returns the new name, so a test that wants the old
    // variable back has to keep its name first.
    dialog_.Database->GetSection().SetString("BeginDateYearvar1", variable.c_str());
    Parameters().DatabaseChanged();
    base_.SetSpecialString(special_strings::kBeginYearVar, variable.c_str());
  }

  TSrvParamtersPage& Parameters() { return *dialog_.GetParametersPage(); }

  // Runs the checks on the base session as the case edits it; a refusal's message shows and its tab is selected,
  // a refusal without a message shows nothing.
  void Check(const Case& c, bool refused) {
    dialog_.Session = base_;
    c.edit(dialog_.Session);
    // A refusal in the previous case may have left the dialog on another tab, so the starting tab
    // is set again before the checks.
    dialog_.SelectPage(kNoTab);
    if (!c.message.empty()) {
      // The box is queued before VerifySession, since it is shown and answered inside that call. A
      // box with another caption or type is queued by the test itself before it calls Check.
      ui.ExpectBox(c.message, "Execute").WithType(kAlert).Answer(IDOK);
    }
    EXPECT_EQ(dialog_.VerifySession(), !refused) << c.name;
    // The return value alone would miss an expected box that never came, since a session refused
    // for another reason also returns false.
    EXPECT_TRUE(ui.Done()) << c.name;
    EXPECT_EQ(dialog_.GetTab()->Current, c.tab) << c.name;
  }
  // A message stands for a refusal here. A refusal whose box the test queued itself has an empty
  // message and has to go through the other overload with refused set to true.
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      Check(c, !c.message.empty());
    }
  }

  // Declared before base_, because members are initialised in declaration order and base_ is
  // copied from dialog_.Session.
  TSurvivalDialog& dialog_;
  TSession base_;
};

// Statistic 9 with its cause-of-death variable, one interval and one summary column (observed survival).
void CauseSpecificCells(TSession& session) {
  // With a single interval and only observed survival left in the summary, the size of the matrix
  // is the product of the variable sizes a test adds, so a limit can be hit exactly.
  session.SetStatistic(statistic_codes::kCauseSpecificSurvival);
  // Meets the requirement that cause-specific survival has a cause of death. Its dimension is
  // kNotApplicable, so it adds no pages, rows or columns to the counts.
  TSessionVar cause("Cause", TSessionVar::kNotApplicable, 1, TSessionVar::kCauseOfDeath);
  cause.SetName("Cause");
  session.AddVariable(cause);
  session.SetParameter(survival_parameters::kIntervalCount, 1);
  session.SetMatrixInterval("1");
  for (const int32_t index :
       {survival_parameters::kCumExpected, survival_parameters::kCumRelative, survival_parameters::kCumStandardErrors,
        survival_parameters::kCumCrude, survival_parameters::kSummaryIntervals}) {
    session.SetParameter(index, 0);
  }
}

// Adds one variable for each count, so that the counts multiply along the dimension. The names
// take the session's running number of variables, which keeps them distinct over several calls.
void AddSized(TSession& session, int32_t dimension, const std::vector<int32_t>& counts) {
  for (const int32_t count : counts) {
    session.AddVariable(SizedVariable("V" + std::to_string(session.GetNumVariables()), dimension, count));
  }
}

TEST_F(SurvivalChecksTest, ANewSessionPasses) {
  Check({"defaults", [](TSession&) {}, ""}, false);
}

TEST_F(SurvivalChecksTest, CauseOfDeathIntervalsAndPeriodSettings) {
  // The 7 years come from the session's defaults: 5 maximum years and 3 years per cohort give 5 +
  // 3 - 1 = 7.
  const std::string periodLimit =
      "ALERT:\n\nThe combination of \"Maximum Years of Survival\" and \"Years per Survival Cohort\" is invalid.\n\n"
      "The number of years of data required for Period Survival is equal to one less than the sum of these\n"
      "two settings (the current settings would require 7 years of data).\n\nThe maximum number of years of data "
      "for the specified period year in the selected database is 6.";
  // Under the period method the summary intervals are years. 1 and 5 fit the default maximum of 5
  // years, so the summary check does not refuse a case that is after something else.
  const auto period = [](TSession& session) {
    session.SetParameter(survival_parameters::kPeriodMethod, 1);
    session.SetMatrixInterval("1,5");
  };
  Check({
      {"no cause of death", [](TSession& s) { s.SetStatistic(statistic_codes::kCauseSpecificSurvival); },
       "ALERT:\n\nCause of Death must be defined for cause specific rates."},
      {"special beyond the intervals",
       [](TSession& s) {
         s.SetInterval("12,24");
         s.SetParameter(survival_parameters::kIntervalCount, 12);
       },
       "ALERT:\n\nInvalid special intervals.  No interval can be greater than the number of intervals.", 4},
      {"special beyond the period years",
       [&period](TSession& s) {
         period(s);
         s.SetInterval("12,24");
         // 48 intervals would admit 24. The refusal shows that under the period method the bound
         // is the maximum years, 5 by default, and not this count.
         s.SetParameter(survival_parameters::kIntervalCount, 48);
       },
       "ALERT:\n\nInvalid special intervals.  No interval can be greater than the number of intervals.\n For "
       "Period Survival the number of intervals is the number of years.",
       4},
      {"special not a list", [](TSession& s) { s.SetInterval("1-a"); }, "ALERT:\n\nInvalid special intervals.", 4},
      {"no cohort years",
       [&period](TSession& s) {
         period(s);
         s.SetParameter(survival_parameters::kPeriodIntervalYears, 0);
       },
       "ALERT:\n\nThe number of cohort years per interval must be greater than zero.", 4},
      {"no period years",
       [&period](TSession& s) {
         period(s);
         s.SetParameter(survival_parameters::kPeriodMaxYears, 0);
       },
       "ALERT:\n\nThe number of period years/intervals must be greater than zero.", 4},
      {"no intervals", [](TSession& s) { s.SetParameter(survival_parameters::kIntervalCount, 0); },
       "ALERT:\n\nThe number of intervals must be greater than zero.", 4},
      {"no months", [](TSession& s) { s.SetParameter(survival_parameters::kMonthsPerInterval, 0); },
       "ALERT:\n\nThe months per interval must be greater than zero.", 4},
      {"Kaplan-Meier of 3 months",
       [](TSession& s) {
         s.SetParameter(survival_parameters::kKaplanMeier, 1);
         s.SetParameter(survival_parameters::kMonthsPerInterval, 3);
         s.SetMatrixInterval("12");
       },
       "ALERT:\n\nSingle month intervals are required when using Kaplan-Meier method.", 4},
      {"Kaplan-Meier of 1 month", [](TSession& s) { s.SetParameter(survival_parameters::kKaplanMeier, 1); }, ""},
      {"period of 7 years in 10", period, ""},
  });
  // A special interval text with a stranger between digits, which the page's edit does not take, is refused alike.
  Check({{"special with a letter", [](TSession& s) { s.SetInterval("1a2"); }, "ALERT:\n\nInvalid special intervals.",
          4}});
  // Years of diagnosis 2015 to 2021 give 6 years of data: the last year of last contact, 2021, ends them with 2020.
  const std::string year = BeginYear();
  std::vector<std::pair<std::string, std::string>> recent;
  // The code plus 1800 is the calendar year, so 215 is paired with 2015 and 221 with 2021.
  for (int32_t code = 215; code <= 221; ++code) {
    recent.emplace_back(std::to_string(code), std::to_string(code + 1800));
  }
  AddRegrouping(*dialog_.Database, "Recent Years", year.c_str(), recent);
  UseBeginYears("Recent Years");
  // The page's limit is checked first, to tell a wrong count of years from a wrong refusal. The
  // period edit is the one that passed above with 10 years of data; needing 7, it is now refused
  // with 6.
  EXPECT_EQ(Parameters().GetMaxPeriodYears(), 6);
  Check({{"period of 7 years in 6", period, periodLimit, 4}});
  // An estimate year without 5 years of survival before it is refused in the Parameters page's box.
  UseBeginYears(year);
  // The begin years are back to the full range first, so 1990 is held against 1998-2020 and not
  // against the recent years. The box has its own caption, so it is queued here and the case's
  // message stays empty.
  ui.ExpectBox(
        "ALERT:\n\nInvalid value for Period Survival Estimate Years.\n\nThe valid range of years is for the "
        "specified database and intervals is 1998-2020.",
        "Verify Period Survival Estimate Years")
      .Answer(IDOK);
  Check({"estimate years refused",
         [&period](TSession& s) {
           period(s);
           s.SetSpecialString(special_strings::kPeriodSurvivalEstimateYears, "1990");
         },
         "", kNoTab},
        true);
}

TEST_F(SurvivalChecksTest, TypedNumbersAndTheConfidenceLevelStayWithinWhatTheCalculationTakes) {
  const auto set = [](int32_t index, double value) { return [=](TSession& s) { s.SetParameter(index, value); }; };
  const std::string level = "ALERT:\n\nConfidence interval level must be greater than 0.0 and less than 100.0 percent.";
  // The two counts stop at 9999, so 10000 is the first value refused. The level is an open range:
  // 0 and 100 are refused, while 99.9 passes and would not if it were first rounded to a whole
  // number.
  Check({
      {"99999 intervals", set(survival_parameters::kIntervalCount, 99999),
       "ALERT:\n\nThe Number of Intervals is 99999; the Parameters tab takes up to 9999.", 4},
      {"10000 months an interval", set(survival_parameters::kMonthsPerInterval, 10000),
       "ALERT:\n\nThe Months per Interval is 10000; the Parameters tab takes up to 9999.", 4},
      {"a level of 150", set(survival_parameters::kConfidenceLevel, 150), level, 1},
      {"a level of 100", set(survival_parameters::kConfidenceLevel, 100), level, 1},
      {"a level of 0", set(survival_parameters::kConfidenceLevel, 0), level, 1},
      {"a level of 99.9", set(survival_parameters::kConfidenceLevel, 99.9), ""},
  });
}

TEST_F(SurvivalChecksTest, TheSizeLimitsLetTheirLimitPassAndRefuseOneMore) {
  const std::string head = "ALERT:\n\nThe resulting matrix would contain ";
  const std::string foundation = "ALERT:\n\nThe foundation survival pages would contain approximately ";
  // The lists count in different ways: pages, rows and columns together give the total, rows times
  // columns the cells per page, and columns alone the columns of a summary page. The arguments are
  // copied into the edit, which runs after this call has returned.
  const auto sized = [](int32_t statistic, int32_t intervals, bool summary, std::vector<int32_t> pages,
                        std::vector<int32_t> rows, std::vector<int32_t> columns) {
    return [=](TSession& s) {
      // Has to come first: it sets the statistic and a single interval, which the next two calls
      // replace with the case's own.
      CauseSpecificCells(s);
      s.SetStatistic(statistic);
      // The foundation grows with the intervals: relative survival has 60 x 23 x 130,000 =
      // 179,400,000 cells and passes, while 131,000 pages give 180,780,000. The crude probability
      // goes from 60 x 44 x 68,000 = 179,520,000 to 182,160,000 in the same way.
      s.SetParameter(survival_parameters::kIntervalCount, intervals);
      s.SetParameter(survival_parameters::kCumulativeSummary, summary ? 1 : 0);
      // Without the summary the case listing is the output asked for.
      s.SetParameter(survival_parameters::kCaseListing, summary ? 0 : 1);
      AddSized(s, TSessionVar::kPage, pages);
      AddSized(s, TSessionVar::kRow, rows);
      AddSized(s, TSessionVar::kColumn, columns);
    };
  };
  // A count one above a limit has to factor into variable sizes: 23 x 107 x 73,141 = 180,000,001,
  // 11 x 127 x 733 = 1,024,001 and 59 x 4,339 = 256,001. Together with the exact limits they show
  // that a limit itself is still allowed.
  Check({
      {"cells at the limit", sized(9, 1, true, {1000, 1000, 180}, {}, {}), ""},
      {"one cell more", sized(9, 1, true, {23, 107, 73141}, {}, {}),
       head + "approximately 180,000,001 cells.\n\nThe maximum allowed is 180,000,000.", 3},
      {"cells per page at the limit", sized(9, 1, true, {}, {1000}, {1024}), ""},
      {"one cell per page more", sized(9, 1, true, {}, {11, 127}, {733}),
       head + "1,024,001 cells per page.\n\nThe maximum allowed is 1,024,000.", 3},
      {"columns at the limit", sized(9, 1, true, {}, {}, {500, 512}), ""},
      {"one column more", sized(9, 1, true, {}, {}, {59, 4339}),
       head + "256,001 collumns per summary page.\n\nThe maximum allowed is 256,000.", 3},
      {"foundation at the limit", sized(9, 1, false, {1000, 1000, 180}, {}, {}), ""},
      {"one foundation cell more", sized(9, 1, false, {23, 107, 73141}, {}, {}),
       foundation + "180,000,001 cells.\n\nThe maximum allowed is 180,000,000.", 3},
      {"relative survival, 23 cells an interval", sized(5, 60, false, {1000, 130}, {}, {}), ""},
      {"relative survival beyond", sized(5, 60, false, {1000, 131}, {}, {}),
       foundation + "180,780,000 cells.\n\nThe maximum allowed is 180,000,000.", 3},
      {"observed survival, 13 cells an interval", sized(6, 60, false, {1000, 230}, {}, {}), ""},
      {"observed survival beyond", sized(6, 60, false, {1000, 231}, {}, {}),
       foundation + "180,180,000 cells.\n\nThe maximum allowed is 180,000,000.", 3},
      {"crude probability, 44 cells an interval", sized(7, 60, false, {1000, 68}, {}, {}), ""},
      {"crude probability beyond", sized(7, 60, false, {1000, 69}, {}, {}),
       foundation + "182,160,000 cells.\n\nThe maximum allowed is 180,000,000.", 3},
      {"period contributors add a sixth of the foundation per year",
       [&sized](TSession& s) {
         // The foundation stands exactly at its limit and passes on its own, so the period
         // settings below tip the session over, and the refusal speaks of the resulting matrix and
         // not of the foundation pages.
         sized(9, 1, false, {1000, 1000, 180}, {}, {})(s);
         s.SetParameter(survival_parameters::kPeriodMethod, 1);
         s.SetParameter(survival_parameters::kPeriodDetail, 1);
         s.SetParameter(survival_parameters::kPeriodMaxYears, 6);
       },
       head + "approximately 180,000,001 cells.\n\nThe maximum allowed is 180,000,000.", 3},
  });
}

TEST_F(SurvivalChecksTest, OutputSettingsAndSummaryIntervals) {
  const std::string ascending = "ALERT:\n\nInvalid summary intervals.  Please enter intervals in ascending order.";
  // A null summary leaves the base session's summary intervals, while an empty string clears them.
  // The pointer is captured and not the text, so the text has to outlive the edit, as the literals
  // passed here do.
  const auto set = [](std::vector<std::pair<int32_t, double>> parameters, const char* summary = nullptr) {
    return [=](TSession& s) {
      for (const auto& [index, value] : parameters) {
        s.SetParameter(index, value);
      }
      if (summary != nullptr) {
        s.SetMatrixInterval(summary);
      }
    };
  };
  const char* noOutput = "\nSelect standard life, or relative rate.";
  // The errors' percentage takes the closed range 0 to 100, but 0 is refused once kSePercentageOn
  // is set. Summary intervals must rise strictly, so 12,24,24 fails like 24,12.
  Check({
      {"errors above 100", set({{survival_parameters::kSePercentage, 101}}),
       "ALERT:\n\nStandard errors must fall in the range of 0-100 percent.", 5},
      {"errors below 0", set({{survival_parameters::kSePercentage, -1}}),
       "ALERT:\n\nStandard errors must fall in the range of 0-100 percent.", 5},
      {"errors of 0", set({{survival_parameters::kSePercentage, 0}}), ""},
      {"errors of 100", set({{survival_parameters::kSePercentage, 100}}), ""},
      {"z tests without a table variable", set({{survival_parameters::kZTestInterval, 5}}),
       "ALERT:\n\nAt least one table variable is required to produce z-test intervals.", 3},
      {"no summary intervals", set({}, ""),
       "ALERT:\n\nSummary intervals must be defined in order to produce relative rate summary.", 4},
      {"special intervals in the summary",
       [&set](TSession& s) {
         set({{survival_parameters::kSpecialInSummary, 1}}, "")(s);
         // An empty summary is what the case before is refused for; here the special intervals
         // stand in for it, so the session passes.
         s.SetInterval("1-5");
       },
       ""},
      {"repeated", set({}, "12,24,24"), ascending, 4},
      {"descending", set({}, "24,12"), ascending, 4},
      {"ends in a letter", set({}, "12,a"), ascending, 4},
      {"beyond the intervals", set({}, "12,72"),
       "ALERT:\n\nInvalid summary intervals.  No interval can be greater than the number of intervals.", 4},
      {"beyond the period years", set({{survival_parameters::kPeriodMethod, 1}}, "1,6"),
       "ALERT:\n\nInvalid summary intervals.  No interval can be greater than the number of years/intervals.", 4},
      {"flagged errors of 0", set({{survival_parameters::kSePercentageOn, 1}, {survival_parameters::kSePercentage, 0}}),
       "ALERT:\n\nA value greater than zero is required\nto flag Relative Cumulative SEs\non output.", 5},
      {"suppression under 0 cases",
       set({{survival_parameters::kSuppressUnderMinimum, 1}, {survival_parameters::kMinimumCases, 0}}),
       "ALERT:\n\nA value greater than zero is required\nfor minimum number of cases per page\non output.", 5},
      {"only the cumulative summary",
       set({{survival_parameters::kStandardLifeTable, 0},
            {survival_parameters::kPeriodDetail, 0},
            {survival_parameters::kCaseListing, 0}}),
       ""},
      {"no output", set({{survival_parameters::kCumulativeSummary, 0}}),
       std::string("ALERT:\n\nSession will produce no output.") + noOutput, 4},
      {"no output with z tests",
       [&set](TSession& s) {
         set({{survival_parameters::kCumulativeSummary, 0}, {survival_parameters::kZTestInterval, 5}})(s);
         // Without a table variable the Z test is already invalid, as an earlier case shows; one
         // row variable of size 2 leaves the missing output as the reason.
         AddSized(s, TSessionVar::kRow, {2});
       },
       std::string("ALERT:\n\nZ-Test can not be calculated without displaying either\nthe Cumulative Summary or "
                   "Standard Life pages.") +
           noOutput,
       4},
      {"the standard life table alone",
       set({{survival_parameters::kCumulativeSummary, 0}, {survival_parameters::kStandardLifeTable, 1}}), ""},
      {"no summary statistic",
       set({{survival_parameters::kCumObserved, 0},
            {survival_parameters::kCumExpected, 0},
            {survival_parameters::kCumRelative, 0},
            {survival_parameters::kCumStandardErrors, 0},
            {survival_parameters::kCumCrude, 0}}),
       "ALERT:\n\nIn order to display cumulative summary tables,\nat least one summary statistic must be included.", 4},
      {"only summary errors",
       set({{survival_parameters::kCumObserved, 0},
            {survival_parameters::kCumExpected, 0},
            {survival_parameters::kCumRelative, 0},
            {survival_parameters::kCumCrude, 0}}),
       ""},
  });
  // Skipping the letter would give 12,24, a valid ascending list, so this case shows that the text
  // is refused and not read around the letter.
  Check({{"a letter between summary intervals", set({}, "12,a,24"), ascending, 4}});
}

// The database's minimum is read whole: 40000 does not wrap into a negative 16-bit number that every session passes.
TEST_F(SurvivalChecksTest, TheDatabaseMinimumOfCasesIsEnforced) {
  // As a signed 16-bit number 40000 would be -25536, and the 25 cases of the first row would pass
  // it. A session exactly at the minimum passes.
  for (const int32_t minimum : {50, 40000}) {
    dialog_.Database->GetSection().SetInt("SurvivalMinCases", minimum);
    Check({
        {"below", [](TSession& s) { s.SetParameter(survival_parameters::kMinimumCases, 25); },
         "ALERT:\n\nFor this database, you must specify a number of cases for suppressing pages of " +
             std::to_string(minimum) + " or greater.",
         5},
        {"at", [minimum](TSession& s) { s.SetParameter(survival_parameters::kMinimumCases, minimum); }, ""},
    });
  }
}

TEST_F(SurvivalChecksTest, ANonDefaultExpectedRateTableAsksBeforeObservedSurvival) {
  for (const int answer : {IDOK, IDCANCEL}) {
    std::string message;
    // This warning is a dialog of its own, so a handler reads its text and clicks the button. It
    // runs inside Check, where OK lets the session pass and Cancel refuses it; message is filled
    // there and compared afterwards.
    ui.ExpectDialog("WarningRepeatBox", [&message, answer](TDialogDriver& box) {
      EXPECT_EQ(box.Dialog().GetCaption(), "Execute");
      message = box.GetText(TWarningRepeatDlg::kMessageId);
      box.Click(answer);
    });
    Check({"observed on another table",
           [](TSession& s) {
             s.SetStatistic(statistic_codes::kObservedSurvival);
             s.SetParameter(survival_parameters::kRateTableId, 99);
           },
           ""},
          answer == IDCANCEL);
    // The box wraps its lines at 80 characters.
    EXPECT_EQ(message,
              "WARNING!\n\nThe expected rate table selected for this analysis is not the default for the\nspecified "
              "database.\n\nEven though the expected rate table is not used in the survival calculations, it\ndoes "
              "affect\nthe case exclusions.  Please note that the case exclusions could vary depending\non the\n"
              "expected rate table selected.\n");
  }
  // Relative survival uses its table: no question.
  Check({"relative on another table", [](TSession& s) { s.SetParameter(survival_parameters::kRateTableId, 99); }, ""},
        false);
}

TEST_F(SurvivalChecksTest, PeriodSurvivalListsTheVariablesOfTheBeginYear) {
  const std::string year = dialog_.Database->GetSectionValue("BeginDateYearvar1").GetCString();
  const auto edit = [&year](TSession& s) {
    s.SetParameter(survival_parameters::kPeriodMethod, 1);
    // Years 1 and 5 fit the period, so the summary intervals give no reason to refuse and the box
    // about the variables is the one expected.
    s.SetMatrixInterval("1,5");
    s.SetSpecialString(special_strings::kBeginYearVar, year.c_str());
    TSessionVar row(year.c_str(), TSessionVar::kRow, 300, TSessionVar::kNotSpecial);
    row.SetName("Years");
    row.AddFormat("2000-2009", "200-209", nullptr);
    s.AddVariable(row);
    // The copy keeps the field and the grouping and differs in name and origin, so its absence
    // from the box comes from the origin kCalculated.
    TSessionVar calculated(row);
    calculated.SetName("Calculated Years");
    calculated.SetOrigin(TSessionVar::kCalculated);
    s.AddVariable(calculated);
    s.AddSubset(("{main." + year + "} = 200-210").c_str(), "", 4);
  };
  // The calculated copy is not listed; the selection's line is, under the field's name.
  ui.ExpectBox("ALERT:\n\nThe following variables can not be used with the Period Method:\n\nYears [" + year + "]\n" +
                   year + " <Selection tab>\n",
               "Execute")
      .WithType(kAlert)
      .Answer(IDOK);
  // The tab stays at 0 although one of the box's lines names the Selection tab: this refusal does
  // not move the dialog.
  Check({"period with the begin year", edit, "", kNoTab}, true);
}

TEST_F(SurvivalChecksTest, ACaseListingAsksAboutItsMergedVariables) {
  for (const int answer : {IDYES, IDNO}) {
    ui.ExpectBox(
          "ALERT:\n\nThe following variable:\n\n\tMixed\n\nis a merged variable.  Orbalux can not determine "
          "if\nmerged variables contain overlapping groupings.\n\nFor each merged variable, Orbalux will use "
          "the\nfirst grouping that the record matches.  For example,\nif the first grouping is \"Total\", "
          "every record will\nhave \"Total\" as the value for the variable.\n\n",
          "Execute")
        .WithType(MB_YESNO | MB_ICONQUESTION)
        .Answer(answer);
    // Yes lets the listing pass and No refuses it, so the expected result follows the answer; the
    // question is queued above and the message stays empty.
    Check({"merged",
           [](TSession& s) {
             s.SetParameter(survival_parameters::kCaseListing, 1);
             // A single grouping has no other to overlap with, yet the question comes: it depends
             // on the variable being merged and not on a comparison of its groupings.
             s.AddVariable(MergedVariable("Mixed", TSessionVar::kRow, {{"Young", "{main.Age at Diagnosis} = 0-40"}}));
           },
           "", kNoTab},
          answer == IDNO);
  }
}

}  // namespace
}  // namespace session_test
