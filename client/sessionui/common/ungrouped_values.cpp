/*
 * Clips the groups that reach an end of the source range to that range, sorts the pieces and moves
 * a cursor across them, emitting the gap before each piece and after the last.
 */
#include "client/sessionui/common/ungrouped_values.h"

#include <algorithm>

std::vector<TValueRange> UncoveredValues(const TValueRange& source, const std::vector<TValueRange>& groups) {
  const auto [low, high] = source;
  const auto inside = [](int32_t value, const TValueRange& group) {
    return group.first <= value && value <= group.second;
  };
  std::vector<TValueRange> covered;
  for (const TValueRange& group : groups) {
    if (inside(low, group) || inside(high, group)) {
      covered.emplace_back(std::max(low, group.first), std::min(high, group.second));
    }
  }
  std::sort(covered.begin(), covered.end());
  std::vector<TValueRange> uncovered;
  // 64 bits: the next value after a range that ends at the largest int32_t.
  int64_t next = low;
  // Source 0-10 with groups 0-3 and 8-20 gives pieces 0-3 and 8-10: next runs 0, 4, 11 and only
  // 4-7 is emitted.
  for (const auto& [from, to] : covered) {
    if (from > next) {
      uncovered.emplace_back(static_cast<int32_t>(next), from - 1);
    }
    next = std::max<int64_t>(next, static_cast<int64_t>(to) + 1);
  }
  if (next <= high) {
    uncovered.emplace_back(static_cast<int32_t>(next), high);
  }
  return uncovered;
}
