// The arithmetic of the prevalence calculation's work arrays: the duration window's start-year blocks of the expected
// survival array, the number of monthly intervals a duration needs, and the size limit every array is checked
// against before it is allocated.
#pragma once

#include <cstdint>
#include <vector>

namespace prev_layout {

// The expected survival of one cohort for a duration of D years: for each diagnosis year y of the window (0 the
// earliest) a block of 12 x (D - y) months, the blocks one after the other.
struct DurationBlocks {
  int32_t triangle = 0;               // D x (D + 1) / 2
  int32_t expCells = 0;               // 12 x triangle
  std::vector<int32_t> expYearStart;  // per year y: (triangle - (D - y)(D - y + 1) / 2) x 12
};
// D from 1; a duration below 1 or one whose blocks pass the size limit raises.
DurationBlocks MakeDurationBlocks(int32_t durationYears);

// The monthly intervals of each survival cohort for a duration of D years, 12 x D; the session stores it plus 1 in
// "Max Value for Intervals". Any other stored value raises: fewer months would let a lost case's estimate run past its
// cohort's cells, more would run past the start-year blocks.
int32_t CheckIntervals(int32_t maxValueForIntervals, int32_t durationYears);

// Bytes of count elements of elementSize bytes each, in 64 bits; raises "Calculation would require over 2 gigabytes
// of contiguous memory!" at 2147483647 bytes or more (also for a negative count).
int64_t CheckedArrayBytes(int64_t count, int64_t elementSize);

}  // namespace prev_layout
