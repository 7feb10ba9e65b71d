#include "engine/session/survival_intervals.h"

#include <algorithm>
#include <limits>

#include "engine/session/session.h"

namespace {

// The survival session's parameters that set its intervals.
constexpr int32_t kNumIntervals = 26;
constexpr int32_t kPeriodMethod = 48;
constexpr int32_t kPeriodMaxYears = 59;

constexpr int64_t kMonthsPerYear = 12;

}  // namespace

int32_t PeriodIntervalCount(const TSession& session) noexcept {
  const int64_t months = kMonthsPerYear * session.IntParameter(kPeriodMaxYears);
  return static_cast<int32_t>(std::clamp<int64_t>(months, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int32_t LifeTableIntervalCount(const TSession& session) noexcept {
  return session.IntParameter(kPeriodMethod) != 0 ? PeriodIntervalCount(session)
                                                  : session.IntParameter(kNumIntervals);
}
