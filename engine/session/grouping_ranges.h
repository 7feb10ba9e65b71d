// The values a variable's groupings hold, read as ranges of whole numbers, and how many of them hold each value: the
// one reading of a grouping's line that the session checks, the overlap test of the dialogs and every calculation's
// set-up share, so that a grouping the checks let through is one each run reads alike.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace grouping_ranges {

// The values from first to last, both held (none when first is above last).
struct ValueRange {
  int64_t first = 0;
  int64_t last = -1;
};

// A grouping's line of values ("1-5,8", "220-<222,221") read as the whole numbers it holds.
struct Grouping {
  // Each range of the line that holds a value, as the values it holds, in the line's order: those between its
  // bounds, and each bound unless that end is open ("212-<222" holds 212 to 221, "5<-7" holds 6 and 7).
  std::vector<ValueRange> ranges;
  // The values once: the ranges in rising order, those that share or touch values joined ("220-<222,221" holds 220
  // to 221), as the value rows are filled.
  std::vector<ValueRange> values;

  // Whether the line gives one value only, more than once ("5,5", "5-<6,5"). A run refuses such a grouping.
  bool RepeatsASingleValue() const noexcept;
  // The largest value the grouping holds (none without values).
  std::optional<int64_t> Largest() const noexcept;
};

// The grouping of the line; a text that does not read as a grouping's values raises the library's exception.
Grouping ReadGrouping(const char* text);
// The same, none for a text that does not read (the session readers refuse it).
std::optional<Grouping> TryReadGrouping(const char* text);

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
