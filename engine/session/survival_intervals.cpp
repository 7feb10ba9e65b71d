/*
 * Works out how many intervals a survival session's life tables and summary can have, and reads
 * the list of period estimate years. The counts come from one session's parameters or, for the
 * largest possible ones, from the upper limits in the text-form key rules. The year reader reports
 * a badly formed text through a fault code in its result.
 */
#include "engine/session/survival_intervals.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/survival_parameters.h"

namespace {

constexpr int64_t kMonthsPerYear = 12;

// A year of four digits, blanks around it left out.
std::optional<int32_t> FourDigitYear(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  const size_t last = text.find_last_not_of(' ');
  text = first == std::string_view::npos ? std::string_view() : text.substr(first, last - first + 1);
  if (text.size() != 4 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int32_t year = 0;
  for (const char c : text) {
    year = year * 10 + (c - '0');
  }
  return year;
}

// The months of the years, held within the range of int32_t.
int32_t MonthsOf(int64_t years) noexcept {
  // The product is taken in 64 bits and only then clamped: 200000000 years would be 2400000000
  // months and become 2147483647.
  return static_cast<int32_t>(std::clamp<int64_t>(kMonthsPerYear * years, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// The largest value the rule of a survival parameter's key allows.
int32_t LargestSetting(int32_t index) {
  // The index must have a survival key, since the lookup's result is dereferenced directly.
  return static_cast<int32_t>(
      session_text::AllowedValues(*session_text::FindParameterKey(TSession::kSurvival, index)).high);
}

}  // namespace

int32_t PeriodIntervalCount(const TSession& session) noexcept {
  return MonthsOf(session.IntParameter(survival_parameters::kPeriodMaxYears));
}

int32_t LifeTableIntervalCount(const TSession& session) noexcept {
  return session.IntParameter(survival_parameters::kPeriodMethod) != 0
             ? PeriodIntervalCount(session)
             : session.IntParameter(survival_parameters::kIntervalCount);
}

int32_t LargestLifeTableIntervalCount() {
  return std::max(LargestSetting(survival_parameters::kIntervalCount),
                  MonthsOf(LargestSetting(survival_parameters::kPeriodMaxYears)));
}

int32_t LargestSummaryIntervalCount() {
  // Years count as they are here, not as months: limits of 100 intervals and 20 years give 100,
  // where the life-table maximum gives 240.
  return std::max(LargestSetting(survival_parameters::kIntervalCount),
                  LargestSetting(survival_parameters::kPeriodMaxYears));
}

EstimateYears ReadEstimateYears(std::string_view text) {
  EstimateYears years;
  for (size_t start = 0; start <= text.size();) {
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view entry = text.substr(start, comma - start);
    start = comma + 1;
    // The start is already past the comma, so skipping a blank entry still moves on; an empty text
    // gives no ranges and no fault.
    if (entry.find_first_not_of(' ') == std::string_view::npos) {
      continue;
    }
    const size_t dash = entry.find('-');
    const std::optional<int32_t> low = FourDigitYear(entry.substr(0, dash));
    // Only the first dash splits the entry, so "2016-2018-2020" leaves "2018-2020" as the high
    // year and fails as kForm. A lone 2016 becomes the range 2016 to 2016.
    const std::optional<int32_t> high = dash == std::string_view::npos ? low : FourDigitYear(entry.substr(dash + 1));
    if (!low || !high) {
      return {{}, EstimateYears::Fault::kForm};
    }
    if (*high < *low) {
      return {{}, EstimateYears::Fault::kFalling};
    }
    years.ranges.emplace_back(*low, *high);
  }
  return years;
}
