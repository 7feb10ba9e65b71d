#include "engine/session/survival_intervals.h"

#include <algorithm>
#include <limits>

#include "engine/session/session.h"
#include "engine/session/survival_parameters.h"

namespace {

constexpr int64_t kMonthsPerYear = 12;

}  // namespace

int32_t PeriodIntervalCount(const TSession& session) noexcept {
  const int64_t months = kMonthsPerYear * session.IntParameter(survival_parameters::kPeriodMaxYears);
  return static_cast<int32_t>(
      std::clamp<int64_t>(months, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t LifeTableIntervalCount(const TSession& session) noexcept {
  return session.IntParameter(survival_parameters::kPeriodMethod) != 0
             ? PeriodIntervalCount(session)
             : session.IntParameter(survival_parameters::kIntervalCount);
}
