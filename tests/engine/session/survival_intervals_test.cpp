#include "engine/session/survival_intervals.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Ranges = std::vector<std::pair<int32_t, int32_t>>;

// The one reading of the period estimate years that the checks, the variables' values and the run share: an entry
// left blank names no year, as the survival page leaves it out when it rebuilds the text; any other entry is a year of
// four digits or a rising range of them.
TEST(EstimateYearsTest, ReadsYearsAndRangesAndLeavesBlankEntriesOut) {
  const struct {
    const char* text;
    Ranges ranges;
    EstimateYears::Fault fault;
  } cases[] = {
      {"2016,,2018", {{2016, 2016}, {2018, 2018}}, EstimateYears::Fault::kNone},
      {",2016-2018, ,", {{2016, 2018}}, EstimateYears::Fault::kNone},
      {"", {}, EstimateYears::Fault::kNone},
      {"2018-2016", {}, EstimateYears::Fault::kFalling},
      {"2016,0,2018", {}, EstimateYears::Fault::kForm},
      {"2016-", {}, EstimateYears::Fault::kForm},
      {"16", {}, EstimateYears::Fault::kForm},
  };
  for (const auto& c : cases) {
    const EstimateYears read = ReadEstimateYears(c.text);
    EXPECT_EQ(read.ranges, c.ranges) << c.text;
    EXPECT_EQ(read.fault, c.fault) << c.text;
  }
}

}  // namespace
