/*
 * Treats value texts as sets of whole numbers and compares them by counting what they share. Each
 * text is read into rising, joined ranges, and one walk through two such lists gives the size of
 * their intersection. Both public checks rest on that count: a grouping cuts through a set of
 * values when it shares some but not all of them, and a later grouping lies in the first when all
 * its values are shared. The walk and the counts need sorted ranges that do not overlap.
 */
#include "engine/prerun/rate_groupings.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/session/grouping_ranges.h"
#include "engine/session/session_var.h"

namespace {

using grouping_ranges::ValueRange;

// The whole numbers of a value text as rising ranges, those that share or touch values joined.
std::vector<ValueRange> ValueIntervals(const char* valueText) {
  return grouping_ranges::ReadGrouping(valueText).values;
}

// The values of a value text cut to 0 to maximum.
std::vector<ValueRange> ClippedIntervals(const char* valueText, int64_t maximum) {
  std::vector<ValueRange> clipped;
  for (const ValueRange& range : ValueIntervals(valueText)) {
    const int64_t low = std::max<int64_t>(range.first, 0);
    const int64_t high = std::min(range.last, maximum);
    if (low <= high) {
      clipped.push_back({low, high});
    }
  }
  return clipped;
}

int64_t CountOf(const std::vector<ValueRange>& ranges) {
  int64_t count = 0;
  for (const ValueRange& range : ranges) {
    count += range.last - range.first + 1;
  }
  return count;
}

// How many whole numbers two sets of joined ranges share.
int64_t SharedCount(const std::vector<ValueRange>& a, const std::vector<ValueRange>& b) {
  int64_t count = 0;
  size_t i = 0;
  size_t j = 0;
  // The range that ends first can meet nothing further on, so its list advances. For 1-5, 8-9
  // against 4-8, the shared parts are 4-5 and 8, so the count is 3.
  while (i < a.size() && j < b.size()) {
    const int64_t low = std::max(a[i].first, b[j].first);
    const int64_t high = std::min(a[i].last, b[j].last);
    if (low <= high) {
      count += high - low + 1;
    }
    (a[i].last < b[j].last ? i : j) += 1;
  }
  return count;
}

}  // namespace

bool IsPartiallyContained(const char* valueText, const TSessionVar& variable) {
  const std::vector<ValueRange> values = ValueIntervals(valueText);
  const int64_t all = CountOf(values);
  for (int32_t k = 0; k < variable.GetNumFormats(); ++k) {
    const int64_t shared = SharedCount(values, ValueIntervals(variable.GetFormat(k)->GetValue()));
    // For the value text "0-4", the grouping "3-7" shares 2 of 5 values and answers true; "0-9"
    // shares all 5 and does not.
    if (shared > 0 && shared < all) {
      return true;
    }
  }
  return false;
}

bool FirstGroupingOverlaps(const TSessionVar& variable, bool& allContained) {
  allContained = true;
  const int64_t maximum = variable.GetMaxValue();
  if (variable.GetNumFormats() == 0 || maximum == 0) {
    // With no groupings or a maximum of 0 nothing is compared, and allContained stays true.
    return false;
  }
  const std::vector<ValueRange> first = ClippedIntervals(variable.GetFormat(0)->GetValue(), maximum);
  bool overlap = false;
  for (int32_t k = 1; k < variable.GetNumFormats(); ++k) {
    for (const ValueRange& range : ValueIntervals(variable.GetFormat(k)->GetValue())) {
      // A range reaching past the maximum is not contained, yet its part up to the maximum is
      // still tested for overlap.
      if (range.last > maximum) {
        allContained = false;
      }
      if (range.first > maximum) {
        continue;
      }
      const std::vector<ValueRange> part = {{range.first, std::min(range.last, maximum)}};
      const int64_t shared = SharedCount(part, first);
      overlap = overlap || shared > 0;
      // With a first grouping of 0-5, a later 4-6 shares 2 of its 3 values: it overlaps but is not
      // contained.
      if (shared < CountOf(part)) {
        allContained = false;
      }
    }
  }
  return overlap;
}
