// The prevalence cell statistics against prevalence_stats_reference.txt, which make_prevalence_stats_reference.R wrote
// once with R's qchisq (crude and count limits) and epitools::ageadjust.direct (age-adjusted percents).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/prevalence/prev_cell_stats.h"
#include "library/core/qm_missing_value.h"

namespace {

// Checks CrudePrevalence, CountStatistics and AgeAdjustedPrevalence in two ways: line by line
// against a text file of reference results, then on small hand-made inputs where a percent must or
// must not be missing. In the file test the first word of a line picks the function, and the
// numbers after it are read as inputs first, then as expected results. ExpectRelative scales its
// allowance with the expected value, so 1e-12 on an expected 50 allows 5e-11, while an expected 0
// leaves practically no room.
void ExpectRelative(double actual, double expected, double tolerance, const std::string& what) {
  EXPECT_LE(std::fabs(actual - expected), tolerance * std::max(std::fabs(expected), 1e-300)) << what;
}

TEST(PrevCellStatsTest, AgainstReference) {
  std::ifstream file(std::string(ORBALUX_SOURCE_DIR) + "/tests/engine/prevalence/prevalence_stats_reference.txt");
  ASSERT_TRUE(file.is_open());
  int32_t lines = 0;
  for (std::string line; std::getline(file, line); ++lines) {
    std::istringstream fields(line);
    std::string kind;
    double halfAlpha = 0;
    fields >> kind >> halfAlpha;
    if (kind == "crude") {
      double count = 0, population = 0, percent = 0, se = 0, lower = 0, upper = 0;
      fields >> count >> population >> percent >> se >> lower >> upper;
      const PrevPercent result = CrudePrevalence(count, population, halfAlpha);
      ASSERT_FALSE(result.missing) << line;
      ExpectRelative(result.percent, percent, 1e-12, line);
      ExpectRelative(result.standardError, se, 1e-12, line);
      // The limits are held to a relative 1e-7, not the 1e-12 of the two values above: an expected
      // 2 may be off by 2e-7.
      ExpectRelative(result.lower, lower, 1e-7, line);
      ExpectRelative(result.upper, upper, 1e-7, line);
    } else if (kind == "count") {
      double count = 0, se = 0, lower = 0, upper = 0;
      fields >> count >> se >> lower >> upper;
      const PrevCountStats result = CountStatistics(count, halfAlpha);
      ExpectRelative(result.standardError, se, 1e-12, line);
      ExpectRelative(result.lower, lower, 1e-7, line);
      ExpectRelative(result.upper, upper, 1e-7, line);
    } else {
      // A line of another kind, even a blank one, which leaves kind empty, ends the test here
      // instead of being skipped.
      ASSERT_EQ(kind, "adjusted");
      int32_t count = 0;
      fields >> count;
      std::vector<PrevAgeGroup> groups(static_cast<size_t>(count));
      double standardSum = 0;
      // The file holds the groups by column: the counts of the whole cell, then its populations,
      // then its standard populations. One loop reading three fields per group would mix them up.
      for (PrevAgeGroup& group : groups) {
        fields >> group.count;
      }
      for (PrevAgeGroup& group : groups) {
        fields >> group.population;
      }
      for (PrevAgeGroup& group : groups) {
        fields >> group.standardPopulation;
        standardSum += group.standardPopulation;
      }
      double percent = 0, se = 0, lower = 0, upper = 0;
      fields >> percent >> se >> lower >> upper;
      const PrevPercent result = AgeAdjustedPrevalence(groups.data(), count, standardSum, halfAlpha);
      ASSERT_FALSE(result.missing) << line;
      ExpectRelative(result.percent, percent, 1e-12, line);
      ExpectRelative(result.standardError, se, 1e-12, line);
      ExpectRelative(result.lower, lower, 1e-7, line);
      ExpectRelative(result.upper, upper, 1e-7, line);
    }
  }
  // Without this an empty or shortened file would pass, since the loop would simply compare less.
  // Adding a reference line means raising the number.
  EXPECT_EQ(lines, 46);
}

// Missing percents: no population; cases in a group without population; a User Age group without standard
// population; a cell without population at all.
TEST(PrevCellStatsTest, MissingPercents) {
  EXPECT_TRUE(CrudePrevalence(3, 0, 0.025).missing);
  const PrevAgeGroup noPopulation[] = {{1, 100, 5}, {2, 0, 5}};
  EXPECT_TRUE(AgeAdjustedPrevalence(noPopulation, 2, 10, 0.025).missing);
  const PrevAgeGroup emptyWithoutPopulation[] = {{1, 100, 5}, {0, 0, 5}};
  // Differs from the case above only in the second group's count, 0 instead of 2: a group with
  // neither cases nor population does not spoil the percent.
  EXPECT_FALSE(AgeAdjustedPrevalence(emptyWithoutPopulation, 2, 10, 0.025).missing);
  const PrevAgeGroup some[] = {{1, 100, 5}};
  // The group has a standard population of 5, but the sum passed in is 0, and that alone makes the
  // percent missing.
  EXPECT_TRUE(AgeAdjustedPrevalence(some, 1, 0, 0.025).missing);
  const PrevAgeGroup none[] = {{0, 0, 5}, {0, 0, 5}};
  EXPECT_TRUE(AgeAdjustedPrevalence(none, 2, 10, 0.025).missing);
  // A count of 0 has lower limits 0 and a positive upper limit.
  const PrevPercent zero = CrudePrevalence(0, 500, 0.025);
  EXPECT_EQ(zero.lower, 0.0);
  EXPECT_GT(zero.upper, 0.0);
  // The quantile's missing value stands in the limit.
  EXPECT_EQ(CountStatistics(2, 0.0).lower, kMissingValue);
}

}  // namespace
