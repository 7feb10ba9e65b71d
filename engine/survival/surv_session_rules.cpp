/*
 * Checks a survival session's settings before a run. Each rule returns nothing when the session
 * passes, or a refusal that carries the message, the place of the setting and the value expected
 * there. CheckForRun applies its rules in a fixed order and raises the first refusal; some rules
 * count on earlier ones having passed, and the largest special interval travels from
 * SpecialIntervals to SummaryIntervals. DatabaseValues stands apart from that sequence because it
 * compares the session with an open database.
 */
#include "engine/survival/surv_session_rules.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/calc/matrix_size_limits.h"
#include "engine/catalog/database_choice_lists.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/subset.h"
#include "engine/session/survival_intervals.h"
#include "engine/session/survival_parameters.h"
#include "engine/session/variable_format.h"
#include "engine/survival/surv_calc_parameters.h"
#include "engine/survival/surv_sum_rates.h"
#include "library/core/qm_exception.h"
#include "library/formats/qm_format_line.h"
#include "library/formats/qm_format_range.h"
#include "library/io/qm_ini_section.h"

namespace surv_rules {

namespace {

using namespace surv_calc;

constexpr const char* kClassName = "SurvCalc";
// The number edits of the Parameters tab hold four digits.
constexpr int32_t kFourDigitLimit = 9999;

bool IsSet(const TSession& session, int32_t index) {
  // Parameters are read as doubles, and whatever is not 0 counts as set.
  return session.GetParameter(index) != 0;
}

bool Period(const TSession& session) {
  return IsSet(session, survival_parameters::kPeriodMethod);
}

bool IsTableDimension(int32_t dimension) {
  return dimension == TSessionVar::kRow || dimension == TSessionVar::kColumn || dimension == TSessionVar::kPage;
}

// The foundation cells of one cohort per interval, by statistic.
double FoundationFactor(int32_t statistic) {
  // 23 and 13 are the column counts of the life pages for the relative and the observed statistic,
  // so a change to those columns has to be made here too. The default of 1 leaves the number of
  // intervals unscaled.
  switch (statistic) {
    case kRelativeSurvival:
      return 23;
    case kObservedSurvival:
      return 13;
    case kCrudeProbSurvival:
      return 44;
    default:
      return 1;
  }
}

std::string SizeRefusal(const char* before, double count, const char* after, double limit) {
  // The caller's before and after texts carry their own spaces around the number, as nothing is
  // added between the parts.
  return std::string("ALERT:\n\n") + before + MatrixCountText(count) + after + "\n\nThe maximum allowed is " +
         MatrixLimitText(limit) + ".";
}

bool HasTableVariable(const TSession& session) {
  const auto& variables = session.GetVariables();
  return std::any_of(variables.begin(), variables.end(),
                     [](const auto& variable) { return IsTableDimension(variable->GetDimension()); });
}

// The dialog's words for a date it cannot locate, after the refusal of its month or year; the lost-to-follow-up
// date has none of its own.
std::string DateWords(int32_t index) {
  return index == survival_parameters::kCutoffMonth || index == survival_parameters::kCutoffYear
             ? "Could not locate the study cutoff date."
             : "";
}

// A month of a date list: 1 to 12.
TSessionCheck Month(const TSession& session, int32_t index) {
  const double month = session.GetParameter(index);
  // The value is a double, so the upper bound is "below 13": 12.5 passes as month 12, while 0.5
  // and 13 are refused.
  if (month >= 1 && month < 13) {
    return std::nullopt;
  }
  return RefuseFlag(TRefusedSetting::kParameters, session, index, "a month from 1 to 12", DateWords(index));
}

// A year of a year list: a year code from 1 to 250.
TSessionCheck Year(const TSession& session, int32_t index) {
  const double year = session.GetParameter(index);
  // Written like the month test, with the last year's fractions still inside the range.
  if (year >= kFirstOfferedYear && year < kLastOfferedYear + 1) {
    return std::nullopt;
  }
  return RefuseFlag(TRefusedSetting::kParameters, session, index,
                    "a year from " + std::to_string(kFirstOfferedYear) + " to " + std::to_string(kLastOfferedYear),
                    DateWords(index));
}

// A number of an edit of four digits on the Parameters tab.
TSessionCheck FourDigits(const TSession& session, int32_t index) {
  // Tests the upper bound alone. In CheckForRun, IntervalSettings has by then refused values not
  // above 0 for the numbers that the session's method uses.
  if (session.GetParameter(index) < kFourDigitLimit + 1) {
    return std::nullopt;
  }
  return RefuseParameter(TRefusedSetting::kParameters,
                         "ALERT:\n\nThe " + KeyOf(session, index) + " is " +
                             std::to_string(session.IntParameter(index)) + "; the Parameters tab takes up to " +
                             std::to_string(kFourDigitLimit) + ".",
                         session, index, "a whole number from 0 to " + std::to_string(kFourDigitLimit));
}

std::string Section(const char* name) {
  return "[" + std::string(name) + "]";
}

// The mode of the period method, as a rule names it.
std::string PeriodMode(const TSession& session) {
  return "the period method (" + Mode(session, survival_parameters::kPeriodMethod) + ")";
}

// A whole number of an edit of four digits from 1 on, which a mode needs.
std::string Needed(const std::string& mode) {
  return "a whole number from 1 to " + std::to_string(kFourDigitLimit) + ", which " + mode + " needs";
}

// The period estimate years' refusal.
TSessionCheck RefuseEstimateYears(const TSession& session, std::string message, const std::string& expected) {
  // Points the refusal at the special string that holds the years, quoting its present text, so
  // that the three faults below differ just in message and expected value.
  return RefuseValue(TRefusedSetting::kParameters, std::move(message),
                     Section(session_text::SectionsOf(false).specialStrings),
                     session_text::SpecialStringKey(kPeriodSurvivalEstimateYears),
                     session.GetSpecialString(kPeriodSurvivalEstimateYears), expected);
}

constexpr const char* kEstimateYearsRule =
    "years of four digits or rising ranges of them such as \"2016-2020\", separated by \",\"";

// The period estimate years of special string 62 (ReadEstimateYears); an empty text needs the single estimate year of
// older sessions (survival_parameters::kPeriodSingleYear).
TSessionCheck PeriodEstimateYears(const TSession& session) {
  const std::string text = session.GetSpecialString(kPeriodSurvivalEstimateYears);
  const EstimateYears years = ReadEstimateYears(text);
  // The form is judged before the order of the years, and both before the question whether there
  // are years at all, so each fault gets its own message.
  if (years.fault == EstimateYears::Fault::kForm) {
    return RefuseEstimateYears(
        session, "ALERT:\n\nInvalid value for Period Survival Estimate Years.\n\n\"" + text + "\"", kEstimateYearsRule);
  }
  if (years.fault == EstimateYears::Fault::kFalling) {
    return RefuseEstimateYears(session, "ALERT:\n\nPeriod Estimate Years should be entered as 'LowYear'-'HighYear'.",
                               kEstimateYearsRule);
  }
  // An empty text is refused when there is no positive single year either; a session that has one
  // passes without a list.
  if (years.ranges.empty() && session.GetParameter(survival_parameters::kPeriodSingleYear) <= 0) {
    return RefuseEstimateYears(session,
                               "ALERT:\n\nPeriod Estimate Year(s) not specified.\n\nPeriod Estimate Year is required "
                               "for Period Survival analysis.",
                               "the period estimate years, which " + PeriodMode(session) + " needs");
  }
  return std::nullopt;
}

}  // namespace

TSessionCheck CauseOfDeath(const TSession& session) {
  const int32_t statistic = session.GetStatistic();
  // Other statistics pass without a look at the variables.
  if (statistic != kCauseSpecificSurvival && statistic != kCauseSpecificProbSurvival) {
    return std::nullopt;
  }
  if (session.GetVariableOfType(TSessionVar::kCauseOfDeath) != nullptr) {
    return std::nullopt;
  }
  // The refusal is placed on the statistic, although a variable is what is lacking: changing the
  // statistic is the remedy that a single key can hold.
  return RefuseParameter(
      TRefusedSetting::kNone, "ALERT:\n\nCause of Death must be defined for cause specific rates.", session,
      session_parameters::kStatistic,
      "a statistic that needs no cause of death, as no variable of the session has the type \"" +
          std::string(session_text::ListEntryOf(session_text::kSpecialTypes, TSessionVar::kCauseOfDeath)) + "\"");
}

TSessionCheck SpecialIntervals(const TSession& session, int32_t& largest, bool& messageFlag) {
  const std::string section = Section(session_text::SectionsOf(false).session);
  // The list must read before largest is compared with the limit below. CheckForRun later hands
  // the same largest to SummaryIntervals, so this parse has to come first.
  if (!ParseNumberList(session.GetInterval(), largest, messageFlag)) {
    return RefuseValue(TRefusedSetting::kParameters, "ALERT:\n\nInvalid special intervals.", section, "Interval",
                       session.GetInterval(), kNumberListRule);
  }
  // Under the period method the intervals are years, so the limit is the maximum years of survival
  // and not the interval count. With a maximum of 5, a largest interval of 6 is refused and 5
  // passes.
  const int32_t count = Period(session) ? survival_parameters::kPeriodMaxYears : survival_parameters::kIntervalCount;
  const int32_t limit = session.IntParameter(count);
  if (largest > limit) {
    return RefuseValue(
        TRefusedSetting::kParameters,
        std::string("ALERT:\n\nInvalid special intervals.  No interval can be greater than the number of "
                    "intervals.") +
            (Period(session) ? "\n For Period Survival the number of intervals is the number of years." : ""),
        section, "Interval", session.GetInterval(),
        "intervals no greater than " + QuotedKey(session, count) + ", " + std::to_string(limit) +
            (Period(session) ? ", the years in which " + PeriodMode(session) + " counts the intervals" : ""));
  }
  return std::nullopt;
}

TSessionCheck IntervalSettings(const TSession& session) {
  // Each number with the dialog's words when it is not above 0.
  const auto positive = [&session](std::initializer_list<std::pair<int32_t, const char*>> numbers,
                                   const std::string& mode) -> TSessionCheck {
    // Stops at the first number that fails, so the order of the list decides which message the
    // user sees.
    for (const auto& [index, message] : numbers) {
      if (session.IntParameter(index) <= 0) {
        return RefuseParameter(TRefusedSetting::kParameters, message, session, index, Needed(mode));
      }
    }
    return std::nullopt;
  };
  // The period method returns here: its session is not tested for interval count, months per
  // interval or Kaplan-Meier, which belong to the other methods' settings.
  if (Period(session)) {
    return positive({{survival_parameters::kPeriodIntervalYears,
                      "ALERT:\n\nThe number of cohort years per interval must be greater than zero."},
                     {survival_parameters::kPeriodMaxYears,
                      "ALERT:\n\nThe number of period years/intervals must be greater than zero."}},
                    PeriodMode(session));
  }
  if (TSessionCheck refusal = positive(
          {{survival_parameters::kIntervalCount, "ALERT:\n\nThe number of intervals must be greater than zero."},
           {survival_parameters::kMonthsPerInterval, "ALERT:\n\nThe months per interval must be greater than zero."}},
          "a survival session without " + PeriodMode(session))) {
    return refusal;
  }
  // Comes after the test for positive numbers, so that 0 months is reported as such and not as a
  // Kaplan-Meier fault.
  if (IsSet(session, survival_parameters::kKaplanMeier) &&
      session.IntParameter(survival_parameters::kMonthsPerInterval) != 1) {
    return RefuseParameter(
        TRefusedSetting::kParameters, "ALERT:\n\nSingle month intervals are required when using Kaplan-Meier method.",
        session, survival_parameters::kMonthsPerInterval,
        "1, which the Kaplan-Meier method (" + Mode(session, survival_parameters::kKaplanMeier) + ") needs");
  }
  return std::nullopt;
}

TSessionCheck MatrixSize(const TSession& session) {
  const std::string summary = session.GetMatrixInterval();
  // One more than the number of commas gives the summary intervals: "12,60" counts as 2. An empty
  // text counts as 1, so the product does not vanish.
  const double row = static_cast<double>(SurvSumRates::ComputeNumStats(session)) *
                     static_cast<double>(std::count(summary.begin(), summary.end(), ',') + 1);
  // The sizes are kept as doubles because the groupings multiply quickly; integers could overflow
  // before the limits are tested. All three start from one row of statistics by summary interval.
  double total = row;
  double perPage = row;
  double columns = row;
  // 10 intervals of the relative statistic start at 10 * 23 = 230 cells; table variables of 3 and
  // 4 groupings raise that to 2760.
  double foundation =
      std::trunc(session.GetParameter(survival_parameters::kIntervalCount)) * FoundationFactor(session.GetStatistic());
  for (const auto& variable : session.GetVariables()) {
    const int32_t dimension = variable->GetDimension();
    // Variables off the table do not multiply the pages and are passed over.
    if (!IsTableDimension(dimension)) {
      continue;
    }
    // The added "other" grouping takes up cells like a defined one: 4 formats with it count as 5.
    const double groupings = variable->GetNumFormats() + (variable->GetAddOther() ? 1 : 0);
    foundation *= groupings;
    // Without the cumulative summary, total stays at the single starting row; the life tables'
    // share is added after the loop.
    if (IsSet(session, survival_parameters::kCumulativeSummary)) {
      total *= groupings;
    }
    // A page variable adds pages and leaves their size alone, so perPage grows with row and column
    // variables and columns with column variables alone.
    if (dimension == TSessionVar::kRow || dimension == TSessionVar::kColumn) {
      perPage *= groupings;
    }
    if (dimension == TSessionVar::kColumn) {
      columns *= groupings;
    }
  }
  // Added after the loop, since foundation is complete once each table variable has multiplied it.
  if (IsSet(session, survival_parameters::kStandardLifeTable)) {
    total += foundation;
  }
  if (Period(session) && IsSet(session, survival_parameters::kPeriodDetail)) {
    // The product is truncated, not the years alone: 5 years with a foundation of 2760 add 5 *
    // 2760 / 6 = 2300 cells.
    total += std::trunc(session.GetParameter(survival_parameters::kPeriodMaxYears) * foundation / 6);
  }
  // The limits are tested from the whole matrix down to its parts, and a size exactly at a limit
  // passes.
  if (total > kMaxMatrixCells) {
    return Refuse(TRefusedSetting::kTable,
                  SizeRefusal("The resulting matrix would contain approximately ", total, " cells.", kMaxMatrixCells));
  }
  if (perPage > kMaxMatrixPageCells) {
    return Refuse(TRefusedSetting::kTable,
                  SizeRefusal("The resulting matrix would contain ", perPage, " cells per page.", kMaxMatrixPageCells));
  }
  if (columns > kMaxMatrixDimension) {
    return Refuse(TRefusedSetting::kTable, SizeRefusal("The resulting matrix would contain ", columns,
                                                       " collumns per summary page.", kMaxMatrixDimension));
  }
  // Matters when the standard life tables are off: with them on, total already includes
  // foundation, and the first test has caught the excess.
  if (foundation > kMaxMatrixCells) {
    return Refuse(TRefusedSetting::kTable, SizeRefusal("The foundation survival pages would contain approximately ",
                                                       foundation, " cells.", kMaxMatrixCells));
  }
  return std::nullopt;
}

TSessionCheck StandardErrors(const TSession& session) {
  const int32_t percentage = session.IntParameter(survival_parameters::kSePercentage);
  // 0 passes here even when the flagging of standard errors is on; PositiveValues refuses that
  // combination. The range is tested whether or not the switch is set.
  if (percentage >= 0 && percentage <= 100) {
    return std::nullopt;
  }
  return RefuseParameter(TRefusedSetting::kOutput, "ALERT:\n\nStandard errors must fall in the range of 0-100 percent.",
                         session, survival_parameters::kSePercentage, "a whole number from 0 to 100");
}

TSessionCheck ZTests(const TSession& session) {
  // An interval of 0 means no z-tests, which need no table variable.
  if (!IsSet(session, survival_parameters::kZTestInterval) || HasTableVariable(session)) {
    return std::nullopt;
  }
  return RefuseParameter(TRefusedSetting::kTable,
                         "ALERT:\n\nAt least one table variable is required to produce z-test intervals.", session,
                         survival_parameters::kZTestInterval,
                         "0 in a session without a variable on the table's rows, columns or pages");
}

TSessionCheck SummaryIntervals(const TSession& session, int32_t largestSpecial, bool& messageFlag) {
  // Summary intervals matter to the cumulative summary alone, so without it even a text that does
  // not read passes this rule.
  if (!IsSet(session, survival_parameters::kCumulativeSummary)) {
    return std::nullopt;
  }
  const std::string summary = session.GetMatrixInterval();
  // The three refusals below share their place and the quoted text, and differ in message and
  // expected value.
  const auto refuse = [&](const char* message, const std::string& expected) {
    return RefuseValue(TRefusedSetting::kParameters, message, Section(session_text::SectionsOf(false).session),
                       "MatrixInterval", summary, expected);
  };
  // Starts from the largest special interval, so that the comparison with the limit below has a
  // value when the summary text is empty.
  int32_t largest = largestSpecial;
  // An empty text is acceptable when the summary shows special intervals and the session has some,
  // since these then supply the summary's rows.
  if (summary.empty() && !(IsSet(session, survival_parameters::kSpecialInSummary) && *session.GetInterval() != '\0')) {
    return refuse("ALERT:\n\nSummary intervals must be defined in order to produce relative rate summary.",
                  "summary intervals, which the cumulative summary (" +
                      Mode(session, survival_parameters::kCumulativeSummary) + ") needs without special intervals");
  }
  // An empty text is not parsed: it has either been refused above or is allowed because of the
  // special intervals.
  if (!summary.empty() && !ParseSummaryIntervals(summary, largest, messageFlag)) {
    return refuse("ALERT:\n\nInvalid summary intervals.  Please enter intervals in ascending order.",
                  kSummaryIntervalsRule);
  }
  const int32_t count = Period(session) ? survival_parameters::kPeriodMaxYears : survival_parameters::kIntervalCount;
  // With an empty summary this compares the special intervals' largest once more, against the same
  // limit that SpecialIntervals used.
  if (largest > session.IntParameter(count)) {
    const std::string expected =
        "summary intervals no greater than " + QuotedKey(session, count) + ", " +
        std::to_string(session.IntParameter(count)) +
        (Period(session) ? ", the years in which " + PeriodMode(session) + " counts them" : "");
    return refuse(Period(session) ? "ALERT:\n\nInvalid summary intervals.  No interval can be greater than the number "
                                    "of years/intervals."
                                  : "ALERT:\n\nInvalid summary intervals.  No interval can be greater than the number "
                                    "of intervals.",
                  expected);
  }
  return std::nullopt;
}

TSessionCheck PositiveValues(const TSession& session) {
  // Each switch with its value, what the value is for, and the largest value its edit holds.
  constexpr struct {
    int32_t on;
    int32_t value;
    const char* subject;
    int32_t largest;
  } kValues[] = {{survival_parameters::kSePercentageOn, survival_parameters::kSePercentage,
                  "to flag Relative Cumulative SEs", 100},
                 {survival_parameters::kSuppressUnderMinimum, survival_parameters::kMinimumCases,
                  "for minimum number of cases per page", kFourDigitLimit}};
  for (const auto& rule : kValues) {
    // A value of 0 is refused only while its switch is on. The upper bound of the percentage is
    // left to StandardErrors, and largest serves the wording of the refusal.
    if (IsSet(session, rule.on) && !IsSet(session, rule.value)) {
      return RefuseParameter(
          TRefusedSetting::kOutput,
          std::string("ALERT:\n\nA value greater than zero is required\n") + rule.subject + "\non output.", session,
          rule.value,
          "a whole number from 1 to " + std::to_string(rule.largest) + ", which " + Mode(session, rule.on) + " needs");
    }
  }
  return std::nullopt;
}

TSessionCheck Output(const TSession& session) {
  // One of these four is enough to pass. The z-test is not among them because it is shown on the
  // summary or life pages; set by itself, it merely chooses the other message below.
  if (IsSet(session, survival_parameters::kStandardLifeTable) ||
      IsSet(session, survival_parameters::kCumulativeSummary) || IsSet(session, survival_parameters::kPeriodDetail) ||
      IsSet(session, survival_parameters::kCaseListing)) {
    return std::nullopt;
  }
  // Stated in the program's words, about the key that would give output (a session left without output by a
  // database that switched its listing off is told so as the program tells it).
  return TSessionRefusal{TRefusedSetting::kParameters,
                         std::string(IsSet(session, survival_parameters::kZTestInterval)
                                         ? "ALERT:\n\nZ-Test can not be calculated without displaying either\nthe "
                                           "Cumulative Summary or Standard Life pages."
                                         : "ALERT:\n\nSession will produce no output.") +
                             "\nSelect standard life, or relative rate.",
                         {},
                         Section(session_text::SectionsOf(false).flags),
                         KeyOf(session, survival_parameters::kStandardLifeTable)};
}

TSessionCheck SummaryStatistics(const TSession& session) {
  if (!IsSet(session, survival_parameters::kCumulativeSummary)) {
    return std::nullopt;
  }
  // The order matters: the first entry is the one the refusal asks to be set to true, and the rest
  // are named as being false.
  constexpr int32_t kStatistics[] = {survival_parameters::kCumObserved, survival_parameters::kCumExpected,
                                     survival_parameters::kCumRelative, survival_parameters::kCumCrude,
                                     survival_parameters::kCumStandardErrors};
  std::string others;
  for (const int32_t index : kStatistics) {
    if (IsSet(session, index)) {
      // One statistic is enough. Past the loop each one is therefore known to be false, which is
      // what the refusal states.
      return std::nullopt;
    }
    // The first entry is left out of the list because the refusal already names it as the key to
    // change.
    if (index != kStatistics[0]) {
      others += (others.empty() ? "" : ", ") + QuotedKey(session, index);
    }
  }
  return RefuseParameter(TRefusedSetting::kParameters,
                         "ALERT:\n\nIn order to display cumulative summary tables,\nat least one summary statistic "
                         "must be included.",
                         session, kStatistics[0],
                         "true, as " + others + " are false and the cumulative summary (" +
                             Mode(session, survival_parameters::kCumulativeSummary) + ") shows one at least");
}

TSessionCheck OfferedValues(const TSession& session) {
  // The eight checks are all made while this list is built, before the loop looks at the first, so
  // none of them may rely on an earlier one having passed. The loop then returns the first refusal
  // in list order.
  for (const TSessionCheck& check :
       {Month(session, survival_parameters::kCutoffMonth), Year(session, survival_parameters::kCutoffYear),
        Month(session, survival_parameters::kLostMonth), Year(session, survival_parameters::kLostYear),
        FourDigits(session, survival_parameters::kIntervalCount),
        FourDigits(session, survival_parameters::kMonthsPerInterval),
        FourDigits(session, survival_parameters::kPeriodIntervalYears),
        FourDigits(session, survival_parameters::kPeriodMaxYears)}) {
    if (check) {
      return check;
    }
  }
  const double level = session.GetParameter(survival_parameters::kConfidenceLevel);
  // Stated as a negated range so that a NaN is refused too, since its comparisons are false. Both
  // ends are excluded: 95 passes, 0 and 100 do not.
  if (!(level > 0 && level < 100)) {
    return RefuseParameter(TRefusedSetting::kStatistic,
                           "ALERT:\n\nConfidence interval level must be greater than 0.0 and less than 100.0 percent.",
                           session, survival_parameters::kConfidenceLevel, "a number above 0 and below 100");
  }
  const int32_t statistic = session.GetStatistic();
  const double table = session.GetParameter(survival_parameters::kRateTableId);
  // A negative ID is refused for any statistic, while 0, no table chosen, is a fault just for the
  // two statistics that use expected rates. Whether the catalogue holds the table is tested in
  // DatabaseValues.
  if (table < 0 || (table == 0 && (statistic == kRelativeSurvival || statistic == kCrudeProbSurvival))) {
    return RefuseParameter(
        TRefusedSetting::kStatistic,
        "ALERT:\n\nCould not locate the saved expected rate table.\n\nThe Rate Table ID is " +
            std::to_string(session.IntParameter(survival_parameters::kRateTableId)) + ".",
        session, survival_parameters::kRateTableId,
        table < 0 ? std::string("the ID of an expected-rate table, a whole number from 1 on")
                  : "the ID of an expected-rate table, which the statistic \"" +
                        std::string(session_text::ListEntryOf(session_text::kStatistics, statistic)) + "\" needs");
  }
  // The estimate years come last and are read for the period method alone; other sessions may hold
  // any text there.
  return Period(session) ? PeriodEstimateYears(session) : std::nullopt;
}

namespace {

// The section of the session's variable, or "" when the session does not hold it.
std::string VariableSection(const TSession& session, const TSessionVar* variable) {
  const auto& variables = session.GetVariables();
  for (size_t i = 0; i < variables.size(); ++i) {
    // Compares addresses, not names, so the variable must be the session's own object; a copy of
    // it gives an empty section.
    if (variables[i].get() == variable) {
      return session_text::NumberedSection(session_text::SectionsOf(false).variable, i);
    }
  }
  return {};
}

// The selections the record pass searches as they are: the survival subset, and under the period method the
// subset of the diagnosis years; an empty one is no search.
TSessionCheck Selections(const TSession& session) {
  // Walks the subsets of any type, so that i is the position among all of them; the refusal's
  // section is numbered from it. Asking for one type at a time would give another numbering.
  for (int32_t i = 0; i < session.GetNumSubsets(TSubset::kAny); ++i) {
    const TSubset& subset = *session.GetSubset(TSubset::kAny, i);
    // A subset of diagnosis years may be empty in a session that does not use the period method,
    // as this rule then does not count it as searched.
    const bool searched =
        subset.GetType() == TSubset::kSurvival || (subset.GetType() == TSubset::kPeriodYears && Period(session));
    // Empty means a statement of no characters; one of blanks passes this test.
    if (!searched || *subset.GetStatement() != '\0') {
      continue;
    }
    return RefuseValue(TRefusedSetting::kNone, "ALERT:\n\nSearch statement can not be empty.",
                       session_text::NumberedSection(session_text::SectionsOf(false).subset, static_cast<size_t>(i)),
                       "Line1", "",
                       subset.GetType() == TSubset::kSurvival
                           ? std::string("a selection statement, which the survival run searches the cases with")
                           : "a selection statement, which " + PeriodMode(session) +
                                 " searches the cases of its diagnosis years with");
  }
  return std::nullopt;
}

// The interval the z-tests compare: one of the life-table intervals.
TSessionCheck ZTestInterval(const TSession& session) {
  // The limit is the number of life-table intervals, which the period method counts in months and
  // not in the years that limit special and summary intervals. An interval of 0, no z-test,
  // passes.
  const int32_t intervals = LifeTableIntervalCount(session);
  if (session.GetParameter(survival_parameters::kZTestInterval) <= intervals) {
    return std::nullopt;
  }
  return RefuseParameter(
      TRefusedSetting::kTable, "ALERT:\n\nThe Z-test Interval is not one of the intervals of the life tables.", session,
      survival_parameters::kZTestInterval,
      "a whole number from 0 to " + std::to_string(intervals) + ", the intervals of the life tables" +
          (Period(session) ? " (the months of " + QuotedKey(session, survival_parameters::kPeriodMaxYears) + ")" : ""));
}

// The groupings a format line's text holds (its ranges), or none when it does not read.
std::optional<int32_t> RangeCount(const char* text) {
  try {
    // An empty text is answered with 0 and not given to the format line, so that "no intervals"
    // stays apart from "does not read", which is nullopt.
    return *text == '\0' ? 0 : QmFormatLine(text, nullptr, 'I').GetNumRanges();
  } catch (const QmException&) {
    return std::nullopt;
  }
}

// The summary pages' interval variable (special string 58): a variable of the session with one grouping for each
// summary interval and, when the summary shows them, each special interval.
TSessionCheck SummaryIntervalVariable(const TSession& session) {
  // Sessions that list cases or ask for no summary rates pass without the variable being looked
  // up.
  if (IsSet(session, survival_parameters::kCaseListing) || !SurvSumRates::IsAskedFor(session)) {
    return std::nullopt;
  }
  const std::string text = session.GetSpecialString(kSurvivalSummaryInterval);
  // The special string may carry more after a "~"; the part before it is the variable's name. An
  // empty string leads to the same refusal as a name the session does not know.
  const TSessionVar* variable = session.GetVariable(text.substr(0, text.find('~')).c_str());
  if (variable == nullptr) {
    return RefuseValue(TRefusedSetting::kNone, "ALERT:\n\nThe summary interval variable is not in the session.",
                       Section(session_text::SectionsOf(false).specialStrings),
                       session_text::SpecialStringKey(kSurvivalSummaryInterval), text,
                       "the name of a variable of the session, which the cumulative summary (" +
                           Mode(session, survival_parameters::kCumulativeSummary) + ") needs");
  }
  const std::optional<int32_t> summary = RangeCount(session.GetMatrixInterval());
  // Special intervals count when the summary shows them; otherwise their share is 0 and their text
  // is not read.
  const std::optional<int32_t> special =
      IsSet(session, survival_parameters::kSpecialInSummary) ? RangeCount(session.GetInterval()) : 0;
  // A variable of 3 groupings fits 2 summary intervals and 1 special interval. The two counts must
  // be known before they are added, hence the order of the tests.
  if (!summary || !special || variable->GetNumFormats() == *summary + *special) {
    return std::nullopt;  // intervals that do not read are refused as such
  }
  // The variable is taken as right and the text as the thing to change: 5 groupings less 2 special
  // intervals ask for 3 summary intervals.
  const int32_t wanted = variable->GetNumFormats() - *special;
  return RefuseValue(TRefusedSetting::kNone,
                     "ALERT:\n\nThe summary intervals do not match the summary interval variable.",
                     Section(session_text::SectionsOf(false).session), "MatrixInterval", session.GetMatrixInterval(),
                     std::to_string(wanted) +
                         " summary intervals, one for each grouping of the summary interval "
                         "variable \"" +
                         variable->GetName() + "\" (section " + VariableSection(session, variable) +
                         (*special > 0 ? ") but the " + std::to_string(*special) + " of the special intervals" : ")"));
}

// The period method's contributing life page years: a grouping that each period estimate year ends, named by a
// label that reads as the years of the grouping (the labels are read in their order up to that one), and from it on
// a grouping for each maximum cohort year.
TSessionCheck ContributingYears(const TSession& session) {
  const TSessionVar* contributing = session.GetVariable(kContributingYears);
  // Passes a session that lacks the contributing variable; its presence is not a matter for this
  // rule.
  if (!Period(session) || contributing == nullptr) {
    return std::nullopt;
  }
  std::vector<int32_t> years;
  try {
    // This reader throws on a text that does not read. In CheckForRun, OfferedValues has refused
    // such a text before, and the catch keeps this rule usable by itself.
    years = EstimateYearsInRunOrder(session.GetSpecialString(kPeriodSurvivalEstimateYears));
  } catch (const QmException&) {
    return std::nullopt;  // refused as estimate years that do not read
  }
  const std::string section = VariableSection(session, contributing);
  // The last year of each grouping's label, or none when the label does not read.
  std::vector<std::optional<int32_t>> ends;
  // Adds one entry per grouping whether or not its label reads, so that an index into ends is also
  // the grouping's index; the refusals and the count below depend on that.
  for (int32_t g = 0; g < contributing->GetNumFormats(); ++g) {
    try {
      // The label is read as a format line, and the high end of its first range is kept:
      // "2016-2020" gives 2020. A label without ranges gives none, like one that throws.
      const QmFormatLine label(contributing->GetFormat(g)->GetLabel(), nullptr, 'I');
      int32_t high = 0;
      if (label.GetNumRanges() > 0) {
        label.GetRange(0).GetHigh(&high, 'I');
      }
      ends.push_back(label.GetNumRanges() > 0 ? std::optional(high) : std::nullopt);
    } catch (const QmException&) {
      ends.emplace_back();
    }
  }
  const int32_t maxYears = session.IntParameter(survival_parameters::kPeriodMaxYears);
  for (const int32_t year : years) {
    // The search also stops at a label that does not read, as the groupings are taken in order up
    // to the year's own. An unreadable label behind the matching one is therefore not refused for
    // this year.
    const auto found = std::find_if(ends.begin(), ends.end(), [year](const auto& end) { return !end || *end == year; });
    const int32_t first = static_cast<int32_t>(found - ends.begin());
    // Must come before the test for a missing year: the search may have stopped at an unreadable
    // label, which is a fault of the label and not of the estimate years.
    if (found != ends.end() && !*found) {
      return RefuseValue(TRefusedSetting::kNone, "ALERT:\n\nInvalid Contributing Life Page Years label.", section,
                         "Label" + std::to_string(first + 1), contributing->GetFormat(first)->GetLabel(),
                         "a diagnosis year or a range of them such as \"2016-2020\", the years of the grouping");
    }
    if (found == ends.end()) {
      return RefuseEstimateYears(session,
                                 "ALERT:\n\nPeriod Estimate Years do NOT match Contributing Life Page Dx Year Groups.",
                                 "years each of which ends the label of a grouping of \"" +
                                     std::string(kContributingYears) + "\" (section " + section + ")");
    }
    // Counts the groupings from the matching one to the end. With 12 groupings and first at 8, 4
    // remain: a maximum of 5 years is refused because 8 + 5 exceeds 12, and the refusal offers 1
    // to 4.
    if (first + maxYears > contributing->GetNumFormats()) {
      return RefuseParameter(TRefusedSetting::kNone,
                             "ALERT:\n\nThe Contributing Life Page Years do not cover the " + std::to_string(maxYears) +
                                 " years of the period estimates.",
                             session, survival_parameters::kPeriodMaxYears,
                             "a whole number from 1 to " + std::to_string(contributing->GetNumFormats() - first) +
                                 ", the groupings of \"" + kContributingYears + "\" (section " + section +
                                 ") from the one the year " + std::to_string(year) + " ends on");
    }
  }
  return std::nullopt;
}

// A year of the cut-off or lost-to-follow-up lists: one the end date's year variable holds.
TSessionCheck DataYear(const TSession& session, TObDatabase& database, int32_t index) {
  const char* variable = session.GetSpecialString(special_strings::kEndYearVar);
  // The end year variable is passed for both ends, so the span is that of its own years and the
  // begin year variable has no part in it.
  const auto [first, last] = StudyYears(database, variable, variable);
  const double year = session.GetParameter(index);
  // A first year of 0 lets the setting pass, as there is no span to compare it with. The upper
  // bound is "below last + 1" because the parameter is a double.
  if (first == 0 || (year >= first && year < last + 1)) {
    return std::nullopt;
  }
  return RefuseFlag(TRefusedSetting::kParameters, session, index,
                    "a year the database's " + std::string(variable) + " holds, " + std::to_string(first) + " to " +
                        std::to_string(last),
                    DateWords(index));
}

}  // namespace

TSessionCheck PeriodVariables(const TSession& session) {
  // Each name is paired with whether the rule applies to it: the period estimate variable is
  // tested in any session, the contributing years under the period method alone.
  for (const auto& [name, placed] :
       {std::pair{kPeriodEstimateName, true}, std::pair{kContributingYears, Period(session)}}) {
    const TSessionVar* variable = session.GetVariable(name);
    // A variable the session lacks is no fault here, and neither is one placed off the table; the
    // rule is about rows, columns and pages.
    if (!placed || variable == nullptr || !IsTableDimension(variable->GetDimension())) {
      continue;
    }
    return RefuseValue(TRefusedSetting::kNone,
                       "ALERT:\n\nThe period method places its calculated variables itself: they cannot be rows, "
                       "columns or pages.",
                       VariableSection(session, variable), session_text::kVariableKeys.dimension,
                       session_text::CodedValue(variable->GetDimension(), session_text::kDimensions),
                       "\"" + session_text::CodedValue(TSessionVar::kNotApplicable, session_text::kDimensions) +
                           "\", the dimension of \"" + name + "\", which the period method calculates");
  }
  return std::nullopt;
}

std::vector<int32_t> EstimateYearsInRunOrder(const char* text) {
  const EstimateYears read = ReadEstimateYears(text);
  // A text that does not read ends in an exception and not in a refusal, so callers either check
  // it beforehand or catch, as ContributingYears does.
  if (read.fault != EstimateYears::Fault::kNone) {
    QmException::ThrowFormatted("The period estimate years \"%s\" do not read", kClassName, text);
  }
  std::vector<int32_t> years;
  // Goes through the ranges from last to first and through each from its high year down: the
  // ranges 2001-2003 and 2005, in that order, give 2005, 2003, 2002, 2001. Duplicates are kept.
  for (auto range = read.ranges.rbegin(); range != read.ranges.rend(); ++range) {
    for (int32_t year = range->second; year >= range->first; --year) {
      years.push_back(year);
    }
  }
  return years;
}

TSessionCheck DatabaseValues(const TSession& session, TObDatabase& database) {
  // The cut-off year is compared first, so it is the one reported when both years lie outside the
  // data.
  for (const int32_t index : {survival_parameters::kCutoffYear, survival_parameters::kLostYear}) {
    if (TSessionCheck refusal = DataYear(session, database, index)) {
      return refusal;
    }
  }
  // The record pass reads the diagnosis years of the contributing life pages from their variable's base field.
  const TSessionVar* contributing = session.GetVariable(kContributingYears);
  // Merged variables are exempt from the search for the base field; for others the name must be a
  // field of this database.
  if (Period(session) && contributing != nullptr && contributing->GetOrigin() != TSessionVar::kMerged &&
      database.GetFieldByName(contributing->GetBaseName(), false, false) == nullptr) {
    return RefuseValue(TRefusedSetting::kNone,
                       "ALERT:\n\nData Field Not Found In Case File:  " + std::string(contributing->GetBaseName()),
                       VariableSection(session, contributing), session_text::kVariableKeys.baseName,
                       contributing->GetBaseName(),
                       "a field of the database, which " + PeriodMode(session) +
                           " reads the diagnosis years of the contributing life pages from");
  }
  const int32_t statistic = session.GetStatistic();
  // The remaining checks concern the expected rates, which these two statistics use; others are
  // finished here.
  if (statistic != kRelativeSurvival && statistic != kCrudeProbSurvival) {
    return std::nullopt;
  }
  const TObData& catalogue = database.GetCatalogue();
  const QmIniSection* table =
      catalogue.GetSectionByID(session.IntParameter(survival_parameters::kRateTableId), kExpectedRateList);
  // A section without lines is treated like a missing one, as it holds no rates.
  if (table != nullptr && table->GetNumLines() > 0) {
    return std::nullopt;
  }
  const int32_t id = session.IntParameter(survival_parameters::kRateTableId);
  // The catalogue may know why the table cannot be used; its reason then goes into the expected
  // value. An empty reason leaves the general wording.
  const QmString reason = catalogue.GetUnusableReason(id, kExpectedRateList);
  return RefuseFlag(TRefusedSetting::kStatistic, session, survival_parameters::kRateTableId,
                    reason.IsEmpty()
                        ? std::string("the ID of an expected-rate table of the catalogue")
                        : "the ID of an expected-rate table that can be used (" + std::string(reason) + ")",
                    "Could not locate the saved expected rate table.");
}

void CheckForRun(const TSession& session) {
  bool messageFlag = true;
  int32_t largestSpecial = 0;
  TSessionCheck refusal = CauseOfDeath(session);
  // Runs a rule only while nothing has been refused. The first refusal therefore stands, and later
  // rules may take for granted what earlier ones have checked.
  const auto next = [&refusal](const auto& rule) {
    if (!refusal) {
      refusal = rule();
    }
  };
  // Has to run before SummaryIntervals, which takes largestSpecial from it; in a different order
  // that rule would start from 0.
  next([&] { return SpecialIntervals(session, largestSpecial, messageFlag); });
  next([&] { return IntervalSettings(session); });
  next([&] { return MatrixSize(session); });
  next([&] { return StandardErrors(session); });
  next([&] { return ZTests(session); });
  next([&] { return SummaryIntervals(session, largestSpecial, messageFlag); });
  next([&] { return PositiveValues(session); });
  next([&] { return Output(session); });
  next([&] { return SummaryStatistics(session); });
  // Placed before ContributingYears, so that estimate years that do not read get the message about
  // their form and not one about the groupings.
  next([&] { return OfferedValues(session); });
  // What the dialog's pages make, which a session file may hold otherwise.
  next([&] { return Selections(session); });
  next([&] { return VitalStatusCodes(session, true); });
  next([&] { return ZTestInterval(session); });
  next([&] { return SummaryIntervalVariable(session); });
  next([&] { return ContributingYears(session); });
  next([&] { return PeriodVariables(session); });
  // A session that passes each rule returns normally; for any other, the one refusal kept is
  // raised under the calculation's class name.
  if (refusal) {
    RaiseRefusal(*refusal, kClassName);
  }
}

}  // namespace surv_rules
