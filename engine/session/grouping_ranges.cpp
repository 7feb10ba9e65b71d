#include "engine/session/grouping_ranges.h"

#include <algorithm>
#include <utility>

#include "engine/session/session_var.h"
#include "engine/session/variable_format.h"
#include "engine/session/variable_values.h"
#include "library/core/qm_exception.h"
#include "library/formats/qm_format_line.h"
#include "library/formats/qm_format_range.h"

namespace grouping_ranges {

ValueRange HeldValues(const QmFormatRange& range) {
  const auto [low, high] = variable_values::WholeBounds(range);
  return {int64_t{low} + (range.GetIsInRange(low) ? 0 : 1), int64_t{high} - (range.GetIsInRange(high) ? 0 : 1)};
}

bool RepeatsASingleValue(QmFormatLine& line) {
  if (!line.GetHasDuplicateValues('I')) {
    return false;
  }
  line.CompressLine('I');
  return line.GetIsUniqueValue();
}

std::optional<std::vector<ValueRange>> GroupingRanges(const TSessionVar& variable, int32_t g) {
  std::vector<ValueRange> ranges;
  try {
    const QmFormatLine line(variable.GetFormat(g)->GetValue(), nullptr, 'I');
    for (int32_t r = 0; r < line.GetNumRanges(); ++r) {
      const ValueRange held = HeldValues(line.GetRange(r));
      if (held.first <= held.last) {
        ranges.push_back(held);
      }
    }
  } catch (const QmException&) {
    return std::nullopt;
  }
  return ranges;
}

std::vector<ValueRange> JoinRepeatedValues(std::vector<ValueRange> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const ValueRange& a, const ValueRange& b) { return a.first < b.first; });
  std::vector<ValueRange> joined;
  for (const ValueRange& range : ranges) {
    if (!joined.empty() && range.first <= joined.back().last) {
      joined.back().last = std::max(joined.back().last, range.last);
    } else {
      joined.push_back(range);
    }
  }
  return joined;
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
