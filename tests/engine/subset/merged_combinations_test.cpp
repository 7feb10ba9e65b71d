// The groupings of "Add All Merged Groupings": their order, names and statements, the whole-range first line, a field
// without a category, and the count that stops at the limit instead of overflowing.
#include "engine/subset/merged_combinations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/search/qm_search_line.h"

namespace {

TEST(MergedCombinationsTest, ThreeAndFourLabelsGiveTwelveGroupingsFirstVariableSlowest) {
  const std::vector<TCombinedVariable> variables = {
      {"Demographics", "Sex", {" Male ", "Female", "Unknown"}},
      {"Demographics", "Race", {"White", "Black", "Other", "Unknown"}},
  };
  const std::vector<TMergedCombination> combinations = MergedCombinations(variables);
  std::vector<std::string> names;
  for (const TMergedCombination& combination : combinations) {
    names.push_back(combination.name);
  }
  // The order of Python's itertools.product over the two label lists.
  EXPECT_EQ(names, (std::vector<std::string>{"Male/White", "Male/Black", "Male/Other", "Male/Unknown", "Female/White",
                                             "Female/Black", "Female/Other", "Female/Unknown", "Unknown/White",
                                             "Unknown/Black", "Unknown/Other", "Unknown/Unknown"}));
  EXPECT_EQ(combinations[1].statement, "{Demographics.Sex} = ' Male '\nAND {Demographics.Race} = 'Black'");
}

TEST(MergedCombinationsTest, AWholeRangeFirstLineIsWrittenWithoutQuotes) {
  const std::vector<TMergedCombination> combinations =
      MergedCombinations({{"Demographics", "Age", {"* 000-127", "000"}}});
  ASSERT_EQ(combinations.size(), 2u);
  EXPECT_EQ(combinations[0].name, "* 000-127");
  EXPECT_EQ(combinations[0].statement, "{Demographics.Age} = 000-127");
  EXPECT_EQ(combinations[1].statement, "{Demographics.Age} = '000'");
}

TEST(MergedCombinationsTest, AFieldWithoutACategoryIsNamedWithoutAFilePartThatTheStatementReads) {
  const std::vector<TMergedCombination> combinations =
      MergedCombinations({{"", "Sex", {"Male"}}, {"Demographics", "Race", {"White"}}});
  ASSERT_EQ(combinations.size(), 1u);
  const std::string& statement = combinations[0].statement;
  EXPECT_EQ(statement, "{Sex} = 'Male'\nAND {Demographics.Race} = 'White'");
  const std::string first = statement.substr(0, statement.find('\n'));
  QmSearchLine line;
  line.ParseSearchLine(first.c_str());
  EXPECT_STREQ(line.GetFileName(), "");
  EXPECT_STREQ(line.GetFieldName(), "Sex");
}

TEST(MergedCombinationsTest, TheCountStopsAtTheLimit) {
  struct Case {
    std::vector<size_t> counts;
    int64_t expected;
  };
  const std::vector<size_t> twenty(20, 10);
  // 65536 to the fifth power is 2^80: as 32-bit arithmetic it wraps to 0, and 7 * 65536^2 wraps to 0 as well.
  const std::vector<size_t> wrapping = {65536, 65536, 65536, 65536, 65536, 3};
  for (const Case& c : {Case{{3, 4}, 12}, Case{{4000, 4}, 16000}, Case{{4001, 4}, 16001}, Case{twenty, 16001},
                        Case{wrapping, 16001}, Case{{3, 0, 4}, 0}, Case{{}, 0}}) {
    EXPECT_EQ(CombinationCount(c.counts, 16000), c.expected) << c.counts.size() << " variables";
  }
}

}  // namespace
