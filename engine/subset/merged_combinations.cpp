/*
 * Builds the cross product of the variables' labels. The label counts are first multiplied under a
 * cap, which also catches a variable without labels. Then one label index per variable is stepped
 * like an odometer, and each setting yields one name and one statement.
 */
#include "engine/subset/merged_combinations.h"

namespace {

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    return std::string();
  }
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The statement line of a variable's label.
std::string StatementLine(const TCombinedVariable& variable, size_t line) {
  const std::string& label = variable.labels[line];
  // A field without a category is named without a file part.
  const std::string file = variable.category.empty() ? std::string() : variable.category + ".";
  std::string text = "{" + file + variable.field + "} = ";
  if (line == 0 && label.rfind("* ", 0) == 0) {
    return text + label.substr(2);
  }
  return text + "'" + label + "'";
}

}  // namespace

int64_t CombinationCount(const std::vector<size_t>& labelCounts, int64_t limit) {
  int64_t product = labelCounts.empty() ? 0 : 1;
  for (const size_t count : labelCounts) {
    if (count == 0) {
      return 0;
    }
    // The count is compared with limit before multiplying, so the factors stay within limit + 1
    // and limit. With limit 100, counts 20 and 6 give 120, stored as 101; a later zero still
    // returns 0.
    product = static_cast<int64_t>(count) > limit ? limit + 1 : product * static_cast<int64_t>(count);
    if (product > limit) {
      product = limit + 1;
    }
  }
  return product;
}

std::vector<TMergedCombination> MergedCombinations(const std::vector<TCombinedVariable>& variables) {
  std::vector<TMergedCombination> combinations;
  std::vector<size_t> sizes;
  for (const TCombinedVariable& variable : variables) {
    sizes.push_back(variable.labels.size());
  }
  // A variable without labels must stop here, because the loop reads a label of every variable
  // before it tests for the end.
  if (variables.empty() || CombinationCount(sizes, INT32_MAX) == 0) {
    return combinations;
  }
  std::vector<size_t> at(variables.size(), 0);
  for (;;) {
    TMergedCombination combination;
    for (size_t v = 0; v < variables.size(); ++v) {
      combination.name += (v == 0 ? "" : "/") + Trimmed(variables[v].labels[at[v]]);
      combination.statement += (v == 0 ? "" : "\nAND ") + StatementLine(variables[v], at[v]);
    }
    combinations.push_back(std::move(combination));
    size_t v = variables.size();
    // With sizes 2 and 3, {0, 2} carries to {1, 0}; from {1, 2} every index wraps and v reaches 0,
    // which ends the loop.
    while (v > 0 && ++at[v - 1] == sizes[v - 1]) {
      at[--v] = 0;
    }
    if (v == 0) {
      return combinations;
    }
  }
}
