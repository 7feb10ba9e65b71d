/*
 * Sizes the calculation's arrays in 64-bit arithmetic and raises before a size could pass the
 * limit.
 */
#include "engine/prevalence/prev_layout.h"

#include "engine/prevalence/prev_calc_parameters.h"
#include "library/core/qm_exception.h"

namespace prev_layout {

namespace {

constexpr int64_t kLimit = 2147483647;

}  // namespace

int64_t CheckedArrayBytes(int64_t count, int64_t elementSize) {
  // Dividing the limit avoids overflow in count x elementSize, and the added 1 rounds up: 8-byte
  // elements are refused from 268435456, while 268435455 (2147483640 bytes) pass.
  if (count < 0 || elementSize <= 0 || count >= kLimit / elementSize + (kLimit % elementSize != 0 ? 1 : 0)) {
    QmException::Throw("Calculation would require over 2 gigabytes of contiguous memory!", "Setup");
  }
  return count * elementSize;
}

DurationBlocks MakeDurationBlocks(int32_t durationYears) {
  if (durationYears < 1) {
    QmException::ThrowFormatted("Invalid Duration Years (value=%d)", prev_calc::kClassName, durationYears);
  }
  const int64_t triangle = static_cast<int64_t>(durationYears) * (durationYears + 1) / 2;
  // Must precede the casts to 32 bits below, which rely on the checked size.
  CheckedArrayBytes(12 * triangle, static_cast<int64_t>(sizeof(double)));
  DurationBlocks blocks;
  blocks.triangle = static_cast<int32_t>(triangle);
  blocks.expCells = static_cast<int32_t>(12 * triangle);
  blocks.expYearStart.resize(static_cast<size_t>(durationYears));
  for (int32_t y = 0; y < durationYears; ++y) {
    // For 3 years triangle is 6 and rest runs 6, 3, 1, so the blocks start at 0, 36 and 60 of 72
    // cells.
    const int64_t rest = static_cast<int64_t>(durationYears - y) * (durationYears - y + 1) / 2;
    blocks.expYearStart[static_cast<size_t>(y)] = static_cast<int32_t>((triangle - rest) * 12);
  }
  return blocks;
}

int32_t CheckIntervals(int32_t maxValueForIntervals, int32_t durationYears) {
  const int64_t months = 12 * static_cast<int64_t>(durationYears);
  // 3 years need a stored 37 and return 36.
  if (static_cast<int64_t>(maxValueForIntervals) != months + 1) {
    QmException::ThrowFormatted(
        "Max Value for Intervals is %d: a duration of %d years needs %lld (12 x Duration Years + 1)",
        prev_calc::kClassName, maxValueForIntervals, durationYears, static_cast<long long>(months + 1));
  }
  return static_cast<int32_t>(months);
}

}  // namespace prev_layout
