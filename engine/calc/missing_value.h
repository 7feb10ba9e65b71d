// The missing value of every calculation: a statistic that cannot be computed (a failed distribution value, an
// empty denominator) is stored as this double and tested through IsMissingValue.
#pragma once

inline constexpr double kMissingValue = -1e30;

constexpr bool IsMissingValue(double value) noexcept {
  return value == kMissingValue;
}
