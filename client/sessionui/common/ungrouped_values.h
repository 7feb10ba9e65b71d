// The values of a source range that no group of a variable's format covers, as intervals: the age variable's
// population copy gains one single-value line for each of them. A group covers the part of the source range it
// shares with it only when the source range's low or high end lies in the group.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

using TValueRange = std::pair<int32_t, int32_t>;

// The uncovered parts of source, ascending; groups may overlap and come in any order.
std::vector<TValueRange> UncoveredValues(const TValueRange& source, const std::vector<TValueRange>& groups);
