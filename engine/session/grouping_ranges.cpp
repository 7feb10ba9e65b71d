#include "engine/session/grouping_ranges.h"

#include <algorithm>
#include <utility>

#include "library/core/qm_exception.h"
#include "library/formats/qm_format_line.h"
#include "library/formats/qm_format_range.h"

namespace grouping_ranges {

namespace {

// The values a range of the line holds: those between its bounds, and each bound unless that end is open.
ValueRange HeldValues(const QmFormatRange& range) {
  int32_t low = 0;
  range.GetLow(&low, 'I');
  int32_t high = low;
  if (range.GetRangeType() != QmFormatRange::kSingleValue) {
    range.GetHigh(&high, 'I');
  }
  return {int64_t{low} + (range.GetIsInRange(low) ? 0 : 1), int64_t{high} - (range.GetIsInRange(high) ? 0 : 1)};
}

// The ranges in rising order, those that share or touch values joined.
std::vector<ValueRange> Joined(std::vector<ValueRange> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const ValueRange& a, const ValueRange& b) { return a.first < b.first; });
  std::vector<ValueRange> joined;
  for (const ValueRange& range : ranges) {
    if (!joined.empty() && range.first <= joined.back().last + 1) {
      joined.back().last = std::max(joined.back().last, range.last);
    } else {
      joined.push_back(range);
    }
  }
  return joined;
}

}  // namespace

bool Grouping::RepeatsASingleValue() const noexcept {
  return ranges.size() > 1 && values.size() == 1 && values.front().first == values.front().last;
}

std::optional<int64_t> Grouping::Largest() const noexcept {
  return values.empty() ? std::nullopt : std::optional<int64_t>(values.back().last);
}

Grouping ReadGrouping(const char* text) {
  const QmFormatLine line(text, nullptr, 'I');
  Grouping grouping;
  for (int32_t r = 0; r < line.GetNumRanges(); ++r) {
    const ValueRange held = HeldValues(line.GetRange(r));
    if (held.first <= held.last) {
      grouping.ranges.push_back(held);
    }
  }
  grouping.values = Joined(grouping.ranges);
  return grouping;
}

std::optional<Grouping> TryReadGrouping(const char* text) {
  try {
    return ReadGrouping(text);
  } catch (const QmException&) {
    return std::nullopt;
  }
}

// Each range's first value is a step up, the value after its last a step down; the steps of one value add up.
std::vector<Depth> Depths(std::span<const ValueRange> ranges) {
  std::vector<std::pair<int64_t, int32_t>> steps;
  steps.reserve(ranges.size() * 2);
  for (const ValueRange& range : ranges) {
    if (range.first <= range.last) {
      steps.emplace_back(range.first, 1);
      steps.emplace_back(range.last + 1, -1);
    }
  }
  std::sort(steps.begin(), steps.end());
  std::vector<Depth> depths;
  int32_t depth = 0;
  for (size_t s = 0; s < steps.size(); ++s) {
    depth += steps[s].second;
    if (s + 1 == steps.size() || steps[s + 1].first != steps[s].first) {
      depths.push_back({steps[s].first, depth});
    }
  }
  return depths;
}

int32_t MostRangesOfAValue(std::span<const ValueRange> ranges) {
  int32_t most = 0;
  for (const Depth& depth : Depths(ranges)) {
    most = std::max(most, depth.ranges);
  }
  return most;
}

}  // namespace grouping_ranges
