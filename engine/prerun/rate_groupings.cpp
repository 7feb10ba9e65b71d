#include "engine/prerun/rate_groupings.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/catalog/format_values.h"
#include "engine/session/session_var.h"

namespace {

using TInterval = std::pair<int64_t, int64_t>;

// The whole numbers of a value text as sorted, merged intervals.
std::vector<TInterval> ValueIntervals(const char* valueText) {
  std::vector<TInterval> intervals = ItemIntervals(valueText);
  std::sort(intervals.begin(), intervals.end());
  std::vector<TInterval> merged;
  for (const TInterval& interval : intervals) {
    if (!merged.empty() && interval.first <= merged.back().second + 1) {
      merged.back().second = std::max(merged.back().second, interval.second);
    } else {
      merged.push_back(interval);
    }
  }
  return merged;
}

// The intervals of a value text cut to 0 to maximum.
std::vector<TInterval> ClippedIntervals(const char* valueText, int64_t maximum) {
  std::vector<TInterval> clipped;
  for (const TInterval& interval : ValueIntervals(valueText)) {
    const int64_t low = std::max<int64_t>(interval.first, 0);
    const int64_t high = std::min(interval.second, maximum);
    if (low <= high) {
      clipped.emplace_back(low, high);
    }
  }
  return clipped;
}

int64_t CountOf(const std::vector<TInterval>& intervals) {
  int64_t count = 0;
  for (const TInterval& interval : intervals) {
    count += interval.second - interval.first + 1;
  }
  return count;
}

// How many whole numbers two sets of merged intervals share.
int64_t SharedCount(const std::vector<TInterval>& a, const std::vector<TInterval>& b) {
  int64_t count = 0;
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const int64_t low = std::max(a[i].first, b[j].first);
    const int64_t high = std::min(a[i].second, b[j].second);
    if (low <= high) {
      count += high - low + 1;
    }
    (a[i].second < b[j].second ? i : j) += 1;
  }
  return count;
}

}  // namespace

bool IsPartiallyContained(const char* valueText, const TSessionVar& variable) {
  const std::vector<TInterval> values = ValueIntervals(valueText);
  const int64_t all = CountOf(values);
  for (int32_t k = 0; k < variable.GetNumFormats(); ++k) {
    const int64_t shared = SharedCount(values, ValueIntervals(variable.GetFormat(k)->GetValue()));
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
    return false;
  }
  const std::vector<TInterval> first = ClippedIntervals(variable.GetFormat(0)->GetValue(), maximum);
  bool overlap = false;
  for (int32_t k = 1; k < variable.GetNumFormats(); ++k) {
    for (const TInterval& range : ValueIntervals(variable.GetFormat(k)->GetValue())) {
      if (range.second > maximum) {
        allContained = false;
      }
      if (range.first > maximum) {
        continue;
      }
      const std::vector<TInterval> part = {{range.first, std::min(range.second, maximum)}};
      const int64_t shared = SharedCount(part, first);
      overlap = overlap || shared > 0;
      if (shared < CountOf(part)) {
        allContained = false;
      }
    }
  }
  return overlap;
}
