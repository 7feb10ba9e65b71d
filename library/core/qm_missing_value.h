// The missing (blank) values of the numeric types: the double -1e30 of the whole system, and the smallest value of
// the signed 32-bit and 16-bit types. Compare through QmIsMissingValue.
#pragma once

#include <cstdint>
#include <limits>

inline constexpr double kMissingValue = -1e30;
inline constexpr int32_t kMissingLong = std::numeric_limits<int32_t>::min();
inline constexpr int16_t kMissingShort = std::numeric_limits<int16_t>::min();

// Exact equality: a missing value is stored and copied bit for bit, never computed.
constexpr bool QmIsMissingValue(double value) noexcept {
  return value == kMissingValue;
}
constexpr bool QmIsMissingValue(int32_t value) noexcept {
  return value == kMissingLong;
}
constexpr bool QmIsMissingValue(int16_t value) noexcept {
  return value == kMissingShort;
}
