#include "engine/survival/surv_session_rules.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/calc/matrix_size_limits.h"
#include "engine/catalog/database_choice_lists.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/surv_calc_parameters.h"
#include "engine/survival/surv_sum_rates.h"
#include "library/io/qm_ini_section.h"

namespace surv_rules {

namespace {

using namespace surv_calc;

constexpr const char* kClassName = "SurvCalc";
// The number edits of the Parameters tab hold four digits.
constexpr int32_t kFourDigitLimit = 9999;

bool IsSet(const TSession& session, int32_t index) {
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
TSessionCheck Month(const TSession& session, int32_t index, const char* key) {
  const double month = session.GetParameter(index);
  if (month >= 1 && month < 13) {
    return std::nullopt;
  }
  return RefuseFlag(TRefusedSetting::kParameters, key, month, "a month from 1 to 12", DateWords(index));
}

// A year of a year list: a year code from 1 to 250.
TSessionCheck Year(const TSession& session, int32_t index, const char* key) {
  const double year = session.GetParameter(index);
  if (year >= kFirstOfferedYear && year < kLastOfferedYear + 1) {
    return std::nullopt;
  }
  return RefuseFlag(TRefusedSetting::kParameters, key, year,
                    "a year from " + std::to_string(kFirstOfferedYear) + " to " + std::to_string(kLastOfferedYear),
                    DateWords(index));
}

// A number of an edit of four digits on the Parameters tab.
TSessionCheck FourDigits(const TSession& session, int32_t index, const char* key) {
  if (session.GetParameter(index) < kFourDigitLimit + 1) {
    return std::nullopt;
  }
  return Refuse(TRefusedSetting::kParameters,
                "ALERT:\n\nThe " + std::string(key) + " is " + std::to_string(session.IntParameter(index)) +
                    "; the Parameters tab takes up to " + std::to_string(kFourDigitLimit) + ".");
}

// A four-digit year of the estimate years.
bool EstimateYear(std::string_view text, int32_t& year) {
  if (text.size() != 4 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  year = 0;
  for (const char c : text) {
    year = year * 10 + (c - '0');
  }
  return true;
}

// The period estimate years of special string 62: four-digit years or ranges of them joined by ",", each range
// rising; an empty text needs the single estimate year of older sessions
// (survival_parameters::kPeriodSingleYear).
TSessionCheck PeriodEstimateYears(const TSession& session) {
  const std::string text = session.GetSpecialString(kPeriodSurvivalEstimateYears);
  bool any = false;
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string_view entry = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (entry.empty()) {
      continue;
    }
    const size_t dash = entry.find('-');
    int32_t low = 0;
    int32_t high = 0;
    if (!EstimateYear(entry.substr(0, dash), low) ||
        !EstimateYear(dash == std::string_view::npos ? entry : entry.substr(dash + 1), high)) {
      return Refuse(TRefusedSetting::kParameters,
                    "ALERT:\n\nInvalid value for Period Survival Estimate Years.\n\n\"" + text + "\"");
    }
    if (high < low) {
      return Refuse(TRefusedSetting::kParameters,
                    "ALERT:\n\nPeriod Estimate Years should be entered as 'LowYear'-'HighYear'.");
    }
    any = true;
  }
  if (!any && session.GetParameter(survival_parameters::kPeriodSingleYear) <= 0) {
    return Refuse(TRefusedSetting::kParameters,
                  "ALERT:\n\nPeriod Estimate Year(s) not specified.\n\nPeriod Estimate Year is required for Period "
                  "Survival analysis.");
  }
  return std::nullopt;
}

}  // namespace

TSessionCheck CauseOfDeath(const TSession& session) {
  const int32_t statistic = session.GetStatistic();
  if (statistic != kCauseSpecificSurvival && statistic != kCauseSpecificProbSurvival) {
    return std::nullopt;
  }
  for (const auto& variable : session.GetVariables()) {
    if (variable->GetType() == TSessionVar::kCauseOfDeath) {
      return std::nullopt;
    }
  }
  return Refuse(TRefusedSetting::kNone, "ALERT:\n\nCause of Death must be defined for cause specific rates.");
}

TSessionCheck SpecialIntervals(const TSession& session, int32_t& largest, bool& messageFlag) {
  if (!ParseNumberList(session.GetInterval(), largest, messageFlag)) {
    return Refuse(TRefusedSetting::kParameters, "ALERT:\n\nInvalid special intervals.");
  }
  const int32_t limit = Period(session) ? session.IntParameter(survival_parameters::kPeriodMaxYears)
                                        : session.IntParameter(survival_parameters::kIntervalCount);
  if (largest > limit) {
    return Refuse(
        TRefusedSetting::kParameters,
        std::string("ALERT:\n\nInvalid special intervals.  No interval can be greater than the number of "
                    "intervals.") +
            (Period(session) ? "\n For Period Survival the number of intervals is the number of years." : ""));
  }
  return std::nullopt;
}

TSessionCheck IntervalSettings(const TSession& session) {
  if (Period(session)) {
    if (session.IntParameter(survival_parameters::kPeriodIntervalYears) <= 0) {
      return Refuse(TRefusedSetting::kParameters,
                    "ALERT:\n\nThe number of cohort years per interval must be greater than zero.");
    }
    if (session.IntParameter(survival_parameters::kPeriodMaxYears) <= 0) {
      return Refuse(TRefusedSetting::kParameters,
                    "ALERT:\n\nThe number of period years/intervals must be greater than zero.");
    }
    return std::nullopt;
  }
  if (session.IntParameter(survival_parameters::kIntervalCount) <= 0) {
    return Refuse(TRefusedSetting::kParameters, "ALERT:\n\nThe number of intervals must be greater than zero.");
  }
  if (session.IntParameter(survival_parameters::kMonthsPerInterval) <= 0) {
    return Refuse(TRefusedSetting::kParameters, "ALERT:\n\nThe months per interval must be greater than zero.");
  }
  if (IsSet(session, survival_parameters::kKaplanMeier) &&
      session.IntParameter(survival_parameters::kMonthsPerInterval) != 1) {
    return Refuse(TRefusedSetting::kParameters,
                  "ALERT:\n\nSingle month intervals are required when using Kaplan-Meier method.");
  }
  return std::nullopt;
}

TSessionCheck MatrixSize(const TSession& session) {
  const std::string summary = session.GetMatrixInterval();
  const double row = static_cast<double>(SurvSumRates::ComputeNumStats(session)) *
                     static_cast<double>(std::count(summary.begin(), summary.end(), ',') + 1);
  double total = row;
  double perPage = row;
  double columns = row;
  double foundation =
      std::trunc(session.GetParameter(survival_parameters::kIntervalCount)) * FoundationFactor(session.GetStatistic());
  for (const auto& variable : session.GetVariables()) {
    const int32_t dimension = variable->GetDimension();
    if (!IsTableDimension(dimension)) {
      continue;
    }
    const double groupings = variable->GetNumFormats() + (variable->GetAddOther() ? 1 : 0);
    foundation *= groupings;
    if (IsSet(session, survival_parameters::kCumulativeSummary)) {
      total *= groupings;
    }
    if (dimension == TSessionVar::kRow || dimension == TSessionVar::kColumn) {
      perPage *= groupings;
    }
    if (dimension == TSessionVar::kColumn) {
      columns *= groupings;
    }
  }
  if (IsSet(session, survival_parameters::kStandardLifeTable)) {
    total += foundation;
  }
  if (Period(session) && IsSet(session, survival_parameters::kPeriodDetail)) {
    total += std::trunc(session.GetParameter(survival_parameters::kPeriodMaxYears) * foundation / 6);
  }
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
  if (foundation > kMaxMatrixCells) {
    return Refuse(TRefusedSetting::kTable, SizeRefusal("The foundation survival pages would contain approximately ",
                                                       foundation, " cells.", kMaxMatrixCells));
  }
  return std::nullopt;
}

TSessionCheck StandardErrors(const TSession& session) {
  const int32_t percentage = session.IntParameter(survival_parameters::kSePercentage);
  if (percentage >= 0 && percentage <= 100) {
    return std::nullopt;
  }
  return Refuse(TRefusedSetting::kOutput, "ALERT:\n\nStandard errors must fall in the range of 0-100 percent.");
}

TSessionCheck ZTests(const TSession& session) {
  if (!IsSet(session, survival_parameters::kZTestInterval) || HasTableVariable(session)) {
    return std::nullopt;
  }
  return Refuse(TRefusedSetting::kTable,
                "ALERT:\n\nAt least one table variable is required to produce z-test intervals.");
}

TSessionCheck SummaryIntervals(const TSession& session, int32_t largestSpecial, bool& messageFlag) {
  if (!IsSet(session, survival_parameters::kCumulativeSummary)) {
    return std::nullopt;
  }
  const std::string summary = session.GetMatrixInterval();
  int32_t largest = largestSpecial;
  if (summary.empty() && !(IsSet(session, survival_parameters::kSpecialInSummary) && *session.GetInterval() != '\0')) {
    return Refuse(TRefusedSetting::kParameters,
                  "ALERT:\n\nSummary intervals must be defined in order to produce relative rate summary.");
  }
  if (!summary.empty() && !ParseSummaryIntervals(summary, largest, messageFlag)) {
    return Refuse(TRefusedSetting::kParameters,
                  "ALERT:\n\nInvalid summary intervals.  Please enter intervals in ascending order.");
  }
  if (Period(session) && largest > session.IntParameter(survival_parameters::kPeriodMaxYears)) {
    return Refuse(TRefusedSetting::kParameters,
                  "ALERT:\n\nInvalid summary intervals.  No interval can be greater than the number of "
                  "years/intervals.");
  }
  if (!Period(session) && largest > session.IntParameter(survival_parameters::kIntervalCount)) {
    return Refuse(TRefusedSetting::kParameters,
                  "ALERT:\n\nInvalid summary intervals.  No interval can be greater than the number of intervals.");
  }
  return std::nullopt;
}

TSessionCheck PositiveValues(const TSession& session) {
  const char* subject = nullptr;
  if (IsSet(session, survival_parameters::kSePercentageOn) && !IsSet(session, survival_parameters::kSePercentage)) {
    subject = "to flag Relative Cumulative SEs";
  } else if (IsSet(session, survival_parameters::kSuppressUnderMinimum) &&
             !IsSet(session, survival_parameters::kMinimumCases)) {
    subject = "for minimum number of cases per page";
  }
  if (subject == nullptr) {
    return std::nullopt;
  }
  return Refuse(TRefusedSetting::kOutput,
                std::string("ALERT:\n\nA value greater than zero is required\n") + subject + "\non output.");
}

TSessionCheck Output(const TSession& session) {
  if (IsSet(session, survival_parameters::kStandardLifeTable) ||
      IsSet(session, survival_parameters::kCumulativeSummary) || IsSet(session, survival_parameters::kPeriodDetail) ||
      IsSet(session, survival_parameters::kCaseListing)) {
    return std::nullopt;
  }
  return Refuse(TRefusedSetting::kParameters,
                std::string(IsSet(session, survival_parameters::kZTestInterval)
                                ? "ALERT:\n\nZ-Test can not be calculated without displaying either\nthe Cumulative "
                                  "Summary or Standard Life pages."
                                : "ALERT:\n\nSession will produce no output.") +
                    "\nSelect standard life, or relative rate.");
}

TSessionCheck SummaryStatistics(const TSession& session) {
  if (!IsSet(session, survival_parameters::kCumulativeSummary)) {
    return std::nullopt;
  }
  for (const int32_t index :
       {survival_parameters::kCumObserved, survival_parameters::kCumExpected, survival_parameters::kCumRelative,
        survival_parameters::kCumCrude, survival_parameters::kCumStandardErrors}) {
    if (IsSet(session, index)) {
      return std::nullopt;
    }
  }
  return Refuse(TRefusedSetting::kParameters,
                "ALERT:\n\nIn order to display cumulative summary tables,\nat least one summary statistic must be "
                "included.");
}

TSessionCheck OfferedValues(const TSession& session) {
  for (const TSessionCheck& check :
       {Month(session, survival_parameters::kCutoffMonth, "Study Cut-off Month"),
        Year(session, survival_parameters::kCutoffYear, "Study Cut-off Year"),
        Month(session, survival_parameters::kLostMonth, "Month Lost to Follow-up"),
        Year(session, survival_parameters::kLostYear, "Year Lost to Follow-up"),
        FourDigits(session, survival_parameters::kIntervalCount, "Number of Intervals"),
        FourDigits(session, survival_parameters::kMonthsPerInterval, "Months per Interval"),
        FourDigits(session, survival_parameters::kPeriodIntervalYears, "Period Interval Years"),
        FourDigits(session, survival_parameters::kPeriodMaxYears, "Period Maximum Cohort Years")}) {
    if (check) {
      return check;
    }
  }
  const double level = session.GetParameter(survival_parameters::kConfidenceLevel);
  if (!(level > 0 && level < 100)) {
    return Refuse(TRefusedSetting::kStatistic,
                  "ALERT:\n\nConfidence interval level must be greater than 0.0 and less than 100.0 percent.");
  }
  const int32_t statistic = session.GetStatistic();
  const double table = session.GetParameter(survival_parameters::kRateTableId);
  if (table < 0 || (table == 0 && (statistic == kRelativeSurvival || statistic == kCrudeProbSurvival))) {
    return Refuse(TRefusedSetting::kStatistic,
                  "ALERT:\n\nCould not locate the saved expected rate table.\n\nThe Rate Table ID is " +
                      std::to_string(session.IntParameter(survival_parameters::kRateTableId)) + ".");
  }
  return Period(session) ? PeriodEstimateYears(session) : std::nullopt;
}

namespace {

// A year of the cut-off or lost-to-follow-up lists: one the end date's year variable holds.
TSessionCheck DataYear(const TSession& session, TObDatabase& database, int32_t index, const char* key) {
  const char* variable = session.GetSpecialString(special_strings::kEndYearVar);
  const auto [first, last] = StudyYears(database, variable, variable);
  const double year = session.GetParameter(index);
  if (first == 0 || (year >= first && year < last + 1)) {
    return std::nullopt;
  }
  return RefuseFlag(TRefusedSetting::kParameters, key, year,
                    "a year the database's " + std::string(variable) + " holds, " + std::to_string(first) + " to " +
                        std::to_string(last),
                    DateWords(index));
}

}  // namespace

TSessionCheck DatabaseValues(const TSession& session, TObDatabase& database) {
  for (const auto& [index, key] : {std::pair{survival_parameters::kCutoffYear, "Study Cut-off Year"},
                                   std::pair{survival_parameters::kLostYear, "Year Lost to Follow-up"}}) {
    if (TSessionCheck refusal = DataYear(session, database, index, key)) {
      return refusal;
    }
  }
  const int32_t statistic = session.GetStatistic();
  if (statistic != kRelativeSurvival && statistic != kCrudeProbSurvival) {
    return std::nullopt;
  }
  const TObData& catalogue = database.GetCatalogue();
  const QmIniSection* table =
      catalogue.GetSectionByID(session.IntParameter(survival_parameters::kRateTableId), kExpectedRateList);
  if (table != nullptr && table->GetNumLines() > 0) {
    return std::nullopt;
  }
  const int32_t id = session.IntParameter(survival_parameters::kRateTableId);
  const QmString reason = catalogue.GetUnusableReason(id, kExpectedRateList);
  return RefuseFlag(TRefusedSetting::kStatistic, "Rate Table ID", id,
                    reason.IsEmpty()
                        ? std::string("the ID of an expected-rate table of the catalogue")
                        : "the ID of an expected-rate table that can be used (" + std::string(reason) + ")",
                    "Could not locate the saved expected rate table.");
}

void CheckForRun(const TSession& session) {
  bool messageFlag = true;
  int32_t largestSpecial = 0;
  TSessionCheck refusal = CauseOfDeath(session);
  const auto next = [&refusal](const auto& rule) {
    if (!refusal) {
      refusal = rule();
    }
  };
  next([&] { return SpecialIntervals(session, largestSpecial, messageFlag); });
  next([&] { return IntervalSettings(session); });
  next([&] { return MatrixSize(session); });
  next([&] { return StandardErrors(session); });
  next([&] { return ZTests(session); });
  next([&] { return SummaryIntervals(session, largestSpecial, messageFlag); });
  next([&] { return PositiveValues(session); });
  next([&] { return Output(session); });
  next([&] { return SummaryStatistics(session); });
  next([&] { return OfferedValues(session); });
  if (refusal) {
    RaiseRefusal(*refusal, kClassName);
  }
}

}  // namespace surv_rules
