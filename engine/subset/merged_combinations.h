// The groupings that "Add All Merged Groupings" makes for a merged variable: one per combination of one value
// label of each chosen variable, the first variable varying slowest and the last fastest (labels in line order).
// A combination's proposed name is its labels, blanks trimmed, joined by "/"; its statement has one line per
// variable, "{category.field} = 'label'" ("{field} = 'label'" for a field without a category; label untrimmed),
// joined by "\nAND "; a variable's first line whose label begins with "* " (the variable's whole code range) gives
// the rest of that label without quotes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One chosen variable: its category (empty when it has none) and field names and its value labels in line order.
struct TCombinedVariable {
  std::string category;
  std::string field;
  std::vector<std::string> labels;
};

struct TMergedCombination {
  std::string name;
  std::string statement;
};

// The number of combinations of variables of these label counts; once the product passes limit, limit + 1 (so
// that twenty counts never overflow into a small number).
int64_t CombinationCount(const std::vector<size_t>& labelCounts, int64_t limit);

// Every combination, in order. The caller checks the count first.
std::vector<TMergedCombination> MergedCombinations(const std::vector<TCombinedVariable>& variables);
