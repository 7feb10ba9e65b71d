// The variable editor's code arithmetic: code texts read and written, unions and differences of code runs (on
// intervals, so eight-digit codes cost no more than three-digit ones), and the labelled codes' positions found by
// binary search, in and out of ascending order.
#include "engine/subset/code_ranges.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "library/core/qm_exception.h"

namespace {

using Ranges = std::vector<TCodeRange>;
using Runs = std::vector<std::pair<int32_t, int32_t>>;

// Each row is checked in both directions: text must parse into read, and read written at width
// must give written. The written text is a normal form and not a copy, so "7-3" reads as 3 to 7
// and comes back as "3-7", and empty items between commas vanish.
TEST(CodeRangesTest, TextsAreReadAndWrittenZeroPadded) {
  struct Case {
    std::string text;
    Ranges read;
    // The least number of characters for each bound, with the minus sign counted: -5 at width 3
    // becomes "-05". A width of 0 adds no zeros.
    int width;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"5", {{5, 5}}, 3, "005"},
      {"0-14,99", {{0, 14}, {99, 99}}, 3, "000-014,099"},
      {"7-3", {{3, 7}}, 1, "3-7"},
      {",12,,", {{12, 12}}, 0, "12"},
      {"", {}, 3, ""},
      {"10000000-99999999", {{10000000, 99999999}}, 8, "10000000-99999999"},
      // Codes beyond 32 bits, negative codes and padding wider than any buffer keep every digit.
      {"98765432109-98765432110", {{98765432109, 98765432110}}, 11, "98765432109-98765432110"},
      {"-5--3, -7", {{-5, -3}, {-7, -7}}, 3, "-05--03,-07"},
      {" 3 - 7,7-", {{3, 7}, {0, 7}}, 0, "3-7,0-7"},
      {std::string(60, '0') + "5-" + std::string(60, '0') + "6",
       {{5, 6}},
       61,
       std::string(60, '0') + "5-" + std::string(60, '0') + "6"},
      {"999999999999999999", {{999999999999999999, 999999999999999999}}, 0, "999999999999999999"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadCodeRanges(c.text), c.read) << c.text;
    EXPECT_EQ(WriteCodeRanges(c.read, c.width), c.written) << c.text;
  }
  // Eighteen significant digits are the most that a code may have; the last row above is the
  // largest such code. Both texts here hold a number of nineteen, the second after its three
  // leading zeros, which do not count.
  for (const char* wide : {"1000000000000000000", "5,3-0001234567890123456789"}) {
    EXPECT_THROW(ReadCodeRanges(wide), QmException) << wide;
  }
  EXPECT_EQ(LeadingDigits("000-127"), 3);
  EXPECT_EQ(LeadingDigits("A12"), 0);
  EXPECT_EQ(DecimalDigits(0), 1);
  EXPECT_EQ(DecimalDigits(127), 3);
  EXPECT_EQ(DecimalDigits(10000000), 8);
}

TEST(CodeRangesTest, UnionsAndDifferencesWorkOnRuns) {
  // Runs that merely touch are joined too: 1-3, 4 and 5 become 1-5, 2 is absorbed, and 7 stays
  // apart because 6 is missing.
  EXPECT_EQ(MergeCodeRanges({{7, 7}, {1, 3}, {5, 5}, {4, 4}, {2, 2}}), (Ranges{{1, 5}, {7, 7}}));
  struct Case {
    Ranges from;
    Ranges used;
    Ranges rest;
  };
  const std::vector<Case> cases = {
      {{{0, 127}}, {{0, 14}, {50, 127}}, {{15, 49}}},
      {{{0, 127}}, {{0, 127}}, {}},
      {{{0, 127}}, {}, {{0, 127}}},
      {{{0, 9}, {20, 29}}, {{5, 24}}, {{0, 4}, {25, 29}}},
      {{{0, 127}}, {{200, 300}}, {{0, 127}}},
      {{{0, 2000000000}}, {{1, 1999999999}}, {{0, 0}, {2000000000, 2000000000}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SubtractCodeRanges(c.from, c.used), c.rest);
  }
}

TEST(CodeRangesTest, LabelledCodesAreFoundInAndOutOfAscendingOrder) {
  TLabelledCodes ascending;
  ascending.Assign({1, 2, 5, 6, 7, 9});
  EXPECT_TRUE(ascending.InAscendingOrder());
  // Positions count from 0. Codes 2, 5, 6 and 7 stand at positions 1 to 4, so the gap in the codes
  // does not split the run of positions.
  EXPECT_EQ(ascending.PositionRuns(2, 7), (Runs{{1, 4}}));
  EXPECT_EQ(ascending.PositionRuns(3, 4), Runs{});
  EXPECT_EQ(ascending.PositionRuns(-100, 1000000000), (Runs{{0, 5}})) << "bounds far beyond the codes";
  EXPECT_EQ(ascending.CodeRuns(0, 5), (Ranges{{1, 2}, {5, 7}, {9, 9}}));
  EXPECT_EQ(ascending.Largest(), 9);

  TLabelledCodes unordered;
  unordered.Assign({9, 1, 2, 8, 3});
  EXPECT_FALSE(unordered.InAscendingOrder());
  EXPECT_EQ(unordered.PositionRuns(1, 3), (Runs{{1, 2}, {4, 4}}));
  EXPECT_EQ(unordered.PositionRuns(8, 9), (Runs{{0, 0}, {3, 3}}));
  // The way back from positions to codes keeps the order of the positions, so the runs are not
  // sorted: 9 comes first, and only 1 and 2 are neighbours in both senses.
  EXPECT_EQ(unordered.CodeRuns(0, 4), (Ranges{{9, 9}, {1, 2}, {8, 8}, {3, 3}}));
  EXPECT_EQ(ConsecutiveRuns({1, 2, 3, 7}), (Runs{{1, 3}, {7, 7}}));
}

}  // namespace
