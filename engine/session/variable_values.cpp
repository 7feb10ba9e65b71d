#include "engine/session/variable_values.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "engine/session/grouping_ranges.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/survival_intervals.h"
#include "engine/session/survival_parameters.h"
#include "engine/session/text_section.h"
#include "library/core/qm_year_code.h"

namespace variable_values {

namespace {

// The survival listing's outcomes: 0 Alive, 1 Dead, 2 Dead (other), 3 Untraced, 4 Withdrawn, 5 Unknown.
constexpr int64_t kLargestOutcome = 5;

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

bool IsNamed(const TSessionVar& variable, std::string_view name) {
  return variable.GetName() == name;
}

// The year codes of the period estimate years (ReadEstimateYears; a year above 1800 stands for its code, the year
// less 1800): the first and the last, or none when the text does not read or names none.
std::optional<std::pair<int64_t, int64_t>> EstimateYearCodes(const TSession& session) {
  const EstimateYears years =
      ReadEstimateYears(session.GetSpecialString(special_strings::kPeriodSurvivalEstimateYears));
  std::optional<std::pair<int64_t, int64_t>> codes;
  if (years.fault != EstimateYears::Fault::kNone) {
    return codes;
  }
  const auto code = [](int64_t year) { return year > kYearBase ? year - kYearBase : year; };
  for (const auto& [low, high] : years.ranges) {
    codes = codes ? std::pair{std::min(codes->first, code(low)), std::max(codes->second, code(high))}
                  : std::pair{code(low), code(high)};
  }
  return codes;
}

// The special intervals of the session's Interval text: its entries separated by ",".
int64_t SpecialIntervalCount(const TSession& session) {
  const std::string_view text = session.GetInterval();
  int64_t count = 0;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    count += text.substr(start, comma - start).find_first_not_of(' ') != std::string_view::npos ? 1 : 0;
    start = comma + 1;
  }
  return count;
}

// The values of the survival intervals: 0 (the zeroth interval), the intervals from 1 and the special intervals
// after them; for the summary, the years of a period analysis.
Bound IntervalValues(const TSession& session, bool summary) {
  const bool period = session.IntParameter(survival_parameters::kPeriodMethod) != 0;
  const int64_t intervals = std::max<int64_t>(
      summary && period ? session.IntParameter(survival_parameters::kPeriodMaxYears) : LifeTableIntervalCount(session),
      0);
  const int64_t special = SpecialIntervalCount(session);
  return {0, intervals + special,
          "the " + std::string(summary ? "summary" : "life-table") + " intervals of the session, " +
              std::to_string(intervals) + ", and its " + std::to_string(special) + " special intervals after them"};
}

// The values the survival intervals can have in a session of any settings but its special intervals: a variable the
// copy that runs makes again from the session's settings (RebuiltValues) may have been made under other settings.
Bound AnyIntervalValues(const TSession& session, bool summary) {
  const int64_t intervals = summary ? LargestSummaryIntervalCount() : LargestLifeTableIntervalCount();
  const int64_t special = SpecialIntervalCount(session);
  return {0, intervals + special,
          "the most " + std::string(summary ? "summary" : "life-table") + " intervals the survival settings give, " +
              std::to_string(intervals) + ", and the session's " + std::to_string(special) +
              " special intervals after them (each run makes the variable again from the session's settings)"};
}

bool IsIntervalVariable(const TSessionVar& variable) {
  return IsNamed(variable, survival_parameters::kIntervalName) ||
         IsNamed(variable, survival_parameters::kSummaryIntervalName);
}

bool IsCalculated(const TSessionVar& variable) {
  return variable.GetOrigin() == TSessionVar::kCalculated || variable.GetOrigin() == TSessionVar::kCalculatedAge;
}

// The codes of the field a variable of the database holds, or a calculated one takes from its base field.
Bound FieldCodes() {
  return {0, std::numeric_limits<int32_t>::max(), "the largest code of a 32-bit field"};
}

// The lowest and the largest code a grouping's values ("1-5,8") name, or none when the text does not read as them or
// names none.
std::optional<std::pair<int64_t, int64_t>> CodeSpan(const char* text) {
  if (*text == '\0') {
    return std::nullopt;
  }
  const std::optional<grouping_ranges::Grouping> grouping = grouping_ranges::TryReadGrouping(text);
  if (!grouping || grouping->values.empty()) {
    return std::nullopt;
  }
  return std::pair{grouping->values.front().first, grouping->values.back().last};
}

}  // namespace

int64_t LargestGroupingValue(const TSessionVar& variable) {
  int64_t largest = -1;
  for (int32_t f = 0; f < variable.GetNumFormats(); ++f) {
    // A grouping that does not read is refused by its own check.
    if (const std::optional<std::pair<int64_t, int64_t>> codes = CodeSpan(variable.GetFormat(f)->GetValue())) {
      largest = std::max(largest, codes->second);
    }
  }
  return largest;
}

Bound LargestMaxValue(const TSession& session, const TSessionVar& variable) {
  if (!IsCalculated(variable)) {
    return FieldCodes();
  }
  if (IsIntervalVariable(variable)) {
    return AnyIntervalValues(session, IsNamed(variable, survival_parameters::kSummaryIntervalName));
  }
  if (IsNamed(variable, "Time Prior To Prevalence Date")) {
    return *CalculatedValues(session, variable);
  }
  for (const char* name : {"Event Number", "Reason for Exit", "Total Number of Events"}) {
    if (IsNamed(variable, name)) {
      return {0, kEventListMaximum, "the largest the MP-SIR dialog gives the event and exit codes"};
    }
  }
  return FieldCodes();
}

std::optional<Bound> CalculatedValues(const TSession& session, const TSessionVar& variable) {
  if (!IsCalculated(variable)) {
    return std::nullopt;
  }
  if (IsIntervalVariable(variable)) {
    return AnyIntervalValues(session, IsNamed(variable, survival_parameters::kSummaryIntervalName));
  }
  if (IsNamed(variable, survival_parameters::kIntervalCountName)) {
    const int64_t intervals = std::max<int64_t>(LifeTableIntervalCount(session), 0);
    return Bound{0, intervals, "the intervals of the session, " + std::to_string(intervals)};
  }
  if (IsNamed(variable, survival_parameters::kOutcomeName)) {
    return Bound{0, kLargestOutcome, "the outcomes of the survival listing, 0 (Alive) to 5 (Unknown)"};
  }
  if (IsNamed(variable, survival_parameters::kPeriodEstimateName) ||
      IsNamed(variable, survival_parameters::kContributingYearsName)) {
    const std::optional<std::pair<int64_t, int64_t>> estimates = EstimateYearCodes(session);
    if (!estimates) {
      return std::nullopt;
    }
    const std::string years = Quoted(session.GetSpecialString(special_strings::kPeriodSurvivalEstimateYears));
    if (IsNamed(variable, survival_parameters::kPeriodEstimateName)) {
      return Bound{estimates->first, estimates->second,
                   "the year codes (years less 1800) of the period estimate years " + years};
    }
    // Each estimate year's life pages go back over the maximum cohort years, each page over the years per cohort.
    const int64_t maximumYears = std::max(session.IntParameter(survival_parameters::kPeriodMaxYears), 1);
    const int64_t cohortYears = std::max(session.IntParameter(survival_parameters::kPeriodIntervalYears), 1);
    return Bound{std::max<int64_t>(estimates->first - maximumYears - cohortYears + 2, 0), estimates->second,
                 "the year codes (years less 1800) of the diagnosis years that contribute to the period estimate "
                 "years " +
                     years + " over " + std::to_string(maximumYears) + " maximum cohort years"};
  }
  if (IsNamed(variable, "Time Prior To Prevalence Date")) {
    const int64_t largest =
        std::max<int64_t>(static_cast<int64_t>(session.GetParameter(prevalence_parameters::kMaxIntervals)), 0);
    return Bound{0, largest, "the durations before the prevalence date up to the session's Max Value for Intervals"};
  }
  for (const auto& [name, largest] :
       {std::pair{"Event Number", kEventListMaximum}, std::pair{"Reason for Exit", kLargestExitReason},
        std::pair{"Total Number of Events", kLargestEventCount}}) {
    if (IsNamed(variable, name)) {
      return Bound{0, largest, "the values the MP-SIR calculation gives " + Quoted(name)};
    }
  }
  return std::nullopt;
}

std::optional<Bound> RebuiltValues(const TSession& session, const TSessionVar& variable) {
  if (!IsCalculated(variable) || !IsIntervalVariable(variable)) {
    return std::nullopt;
  }
  return IntervalValues(session, IsNamed(variable, survival_parameters::kSummaryIntervalName));
}

bool IsRateInclusion(const TSessionVar& variable) {
  const char* include = std::strstr(variable.GetName(), ".Include");
  return variable.GetType() == TSessionVar::kMpSirRateInclusion && include != nullptr && include > variable.GetName();
}

void CheckReplacementValues(const TSession& session, const TSessionVar& variable, const Bound& codes,
                            const char* raisedBy, const std::string& section) {
  if (session.GetSessionType() != TSession::kMpSir || !IsRateInclusion(variable) ||
      variable.GetOrigin() == TSessionVar::kMerged) {
    return;
  }
  for (int32_t f = 0; f < variable.GetNumFormats(); ++f) {
    const char* label = variable.GetFormat(f)->GetLabel();
    const std::optional<std::pair<int64_t, int64_t>> span = CodeSpan(label);
    if (!span) {
      TTextSection::RaiseInvalid(raisedBy, section, "Label" + std::to_string(f + 1), label,
                                 session_text::kGroupingValues);
    }
    if (span->first < codes.low || span->second > codes.high) {
      TTextSection::RaiseInvalid(raisedBy, section, "Label" + std::to_string(f + 1), label,
                                 "replacement values from " + std::to_string(codes.low) + " to " +
                                     std::to_string(codes.high) + ", " + codes.what);
    }
  }
}

}  // namespace variable_values
