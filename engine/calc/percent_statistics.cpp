#include "engine/calc/percent_statistics.h"

#include <cstddef>

// Sum pass: the counts are added up to the Total cell, which receives the total, unless a count below the minimum
// (not 0) is met first. Percent pass: percent = count x 100 / total, cumulative percent = (sum of the counts down to
// this one) x 100 / total; the Total cell's own percents are 100 (also when it is the line's only cell and holds the
// count itself). A zero total leaves the percents missing.
bool CalcLinePercents(std::span<TRateCell> counts, std::span<TRateCell> percents, std::span<TRateCell> cumulative,
                      TRateCellFlags& flags) {
  const size_t last = counts.size() - 1;
  double total = 0;
  bool shortCount = false;
  uint16_t lastFlags = 0;
  for (size_t i = 0; i < counts.size() && !shortCount; ++i) {
    total += counts[i].value;
    lastFlags = counts[i].flags;
    if (i == last && i != 0) {
      counts[last] = {total, 0};
    } else {
      shortCount = flags.IsShortCount(counts[i].value);
    }
  }
  if (shortCount && counts.size() > 1) {
    counts[last] = {kMissingValue, static_cast<uint16_t>(lastFlags | kCellSuppressed)};
  }
  double runningSum = 0;
  for (size_t i = 0; i < counts.size(); ++i) {
    const TRateCell& count = counts[i];
    if (i != last || last == 0) {
      runningSum += count.value;
    }
    if (shortCount) {
      percents[i] = {kMissingValue, static_cast<uint16_t>(count.flags | kCellSuppressed)};
      cumulative[i] = {kMissingValue, kCellSuppressed};
    } else if (total > 0) {
      percents[i] = {count.value * 100 / total, 0};
      cumulative[i] = {runningSum * 100 / total, 0};
    } else {
      percents[i] = {kMissingValue, static_cast<uint16_t>(count.flags | kCellMissing)};
      cumulative[i] = {kMissingValue, kCellMissing};
      flags.NoteMissingShown();
    }
  }
  return shortCount;
}
