// The sizes of the benchmarks' data and runs: as written, or small when the environment variable
// ORBALUX_BENCH_SMALL is set, as in the test run, which starts every benchmark once on little data so that a broken
// benchmark fails it. Its figures then mean nothing.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace bench_size {

inline bool IsSmall() noexcept {
  static const bool small = std::getenv("ORBALUX_BENCH_SMALL") != nullptr;
  return small;
}

// A count of records, cases, values...: full, or small in a small run.
inline int32_t Scaled(int32_t full, int32_t small) noexcept {
  return IsSmall() ? small : full;
}

// A benchmark's iterations: one in a small run.
inline int64_t Iterations(int64_t full) noexcept {
  return IsSmall() ? 1 : full;
}

// A benchmark's least running or warm-up time in seconds: next to none in a small run.
inline double Seconds(double full) noexcept {
  return IsSmall() ? 1e-6 : full;
}

}  // namespace bench_size
