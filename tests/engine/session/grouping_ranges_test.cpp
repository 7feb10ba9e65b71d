// A grouping's line read as the whole numbers it holds, as the session's checks and every run's set-up read it: an
// open bound is none of the range's own, ranges that hold nothing are left out, and the values once in rising order.
#include "engine/session/grouping_ranges.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

#include "tests/support/qm_test_support.h"

namespace {

using Ranges = std::vector<std::pair<int64_t, int64_t>>;

Ranges Pairs(const std::vector<grouping_ranges::ValueRange>& ranges) {
  Ranges pairs;
  for (const grouping_ranges::ValueRange& range : ranges) {
    pairs.emplace_back(range.first, range.last);
  }
  return pairs;
}

struct Case {
  const char* text;
  Ranges ranges;  // in the line's order
  Ranges values;  // once, rising
  bool repeatsASingleValue;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.text;
}

class GroupingRangesTest : public ::testing::TestWithParam<Case> {};

TEST_P(GroupingRangesTest, ALineReadsAsTheValuesItHolds) {
  const Case& c = GetParam();
  const grouping_ranges::Grouping grouping = grouping_ranges::ReadGrouping(c.text);
  EXPECT_EQ(Pairs(grouping.ranges), c.ranges);
  EXPECT_EQ(Pairs(grouping.values), c.values);
  EXPECT_EQ(grouping.RepeatsASingleValue(), c.repeatsASingleValue);
}

INSTANTIATE_TEST_SUITE_P(Lines, GroupingRangesTest,
                         ::testing::Values(Case{"1-5,8", {{1, 5}, {8, 8}}, {{1, 5}, {8, 8}}, false},
                                           Case{"212-<222", {{212, 221}}, {{212, 221}}, false},
                                           Case{"5<-7", {{6, 7}}, {{6, 7}}, false},
                                           Case{"5<-<7", {{6, 6}}, {{6, 6}}, false},
                                           // The value the open bound leaves out is none of the grouping's.
                                           Case{"220-<222,221", {{220, 221}, {221, 221}}, {{220, 221}}, false},
                                           Case{"11-<12", {{11, 11}}, {{11, 11}}, false},
                                           Case{"7,1-3,4", {{7, 7}, {1, 3}, {4, 4}}, {{1, 4}, {7, 7}}, false},
                                           Case{"5-<5,9", {{9, 9}}, {{9, 9}}, false},
                                           Case{"5,5", {{5, 5}, {5, 5}}, {{5, 5}}, true},
                                           Case{"5-<6,5", {{5, 5}, {5, 5}}, {{5, 5}}, true}));

TEST(GroupingRanges, ATextThatIsNoGroupingsValuesIsRefused) {
  EXPECT_NE(qm_test::RaisedMessage([] { grouping_ranges::ReadGrouping("5-"); }), "(nothing raised)");
  EXPECT_FALSE(grouping_ranges::TryReadGrouping("5-").has_value());
  EXPECT_EQ(grouping_ranges::TryReadGrouping("0-<3")->Largest(), 2);
  EXPECT_FALSE(grouping_ranges::TryReadGrouping("3-<3")->Largest().has_value());
}

}  // namespace
