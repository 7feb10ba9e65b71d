// The values a variable's groupings hold, read as ranges of whole numbers, and how many of them hold each value: the
// one reading that the session checks, the overlap test of the dialogs and the calculations' value rows share.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class QmFormatLine;
class QmFormatRange;
class TSessionVar;

namespace grouping_ranges {

// The values from first to last, both held (none when first is above last).
struct ValueRange {
  int64_t first = 0;
  int64_t last = -1;
};

// The values a range of a grouping's line holds: those between its bounds, and each bound unless that end is open.
ValueRange HeldValues(const QmFormatRange& range);

// Whether the line of a grouping's values gives one value only, more than once ("5,5"): compressed into the fewest
// ranges (which the line then holds) it stands for a single value. A run refuses such a grouping.
bool RepeatsASingleValue(QmFormatLine& line);

// The ranges of grouping g that hold values, in their order; none when its values do not read.
std::optional<std::vector<ValueRange>> GroupingRanges(const TSessionVar& variable, int32_t g);

// A grouping's ranges in rising order, those that share values joined: a value the grouping repeats is one of its
// values once, as the run joins them before it fills the value rows.
std::vector<ValueRange> JoinRepeatedValues(std::vector<ValueRange> ranges);

// How many of the ranges hold each value, from the value on (below the first value none does).
struct Depth {
  int64_t value = 0;
  int32_t ranges = 0;
};
// The values at which that number changes, rising: at one value the ranges that ended before it go before those
// that begin at it.
std::vector<Depth> Depths(std::span<const ValueRange> ranges);

// The most ranges any one value lies in (0 without ranges).
int32_t MostRangesOfAValue(std::span<const ValueRange> ranges);

}  // namespace grouping_ranges
