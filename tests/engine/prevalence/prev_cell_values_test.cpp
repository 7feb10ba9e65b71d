// The values and flag words of prevalence table cells: missing and suppressed percents, suppressed counts and
// tallies, the cohort marks, two-year populations and age adjustment over a cell's groups.
#include <gtest/gtest.h>

#include <vector>

#include "engine/prevalence/prev_cell_stats.h"
#include "engine/prevalence/prev_cell_values.h"
#include "library/core/qm_missing_value.h"
#include "library/core/qm_set.h"

namespace {

// Two cells: cell 0 with 3 known alive and 2 lost worth 1.5, cell 1 empty.
class PrevCellValuesTest : public ::testing::Test {
 protected:
  PrevCellValuesTest() : estLastInt_(2) {
    arrays_.alive = alive_.data();
    arrays_.lost = lost_.data();
    arrays_.dead = dead_.data();
    arrays_.lostSurvival = lostSurvival_.data();
    arrays_.population = population_.data();
    arrays_.minFirstInt = minFirst_.data();
    arrays_.minLastInt = minLast_.data();
    arrays_.estLastInt = &estLastInt_;
  }

  std::vector<int32_t> alive_{3, 0};
  std::vector<int32_t> lost_{2, 0};
  std::vector<int32_t> dead_{4, 0};
  std::vector<double> lostSurvival_{1.5, 0.0};
  std::vector<double> population_{1000.0, 500.0};
  std::vector<int32_t> minFirst_{2, INT32_MAX};
  std::vector<int32_t> minLast_{9, INT32_MAX};
  QmSet estLastInt_;
  PrevCellArrays arrays_;
  PrevCellSettings settings_;
};

TEST_F(PrevCellValuesTest, CrudeCellWithMarks) {
  estLastInt_.SelectRecord(1, true);
  settings_.minimumFirstInterval = 5;
  settings_.minimumLastInterval = 5;
  const PrevCellValues cell = ComputePrevCell(arrays_, 0, 1, settings_);
  const PrevPercent expected = CrudePrevalence(4.5, 1000, 0.025);
  EXPECT_DOUBLE_EQ(cell.percent.value, expected.percent);
  EXPECT_EQ(cell.percent.flags, 0x80U | 0x200U);
  EXPECT_EQ(cell.count.value, 4.5);
  EXPECT_EQ(cell.count.flags, 0x280U);
  EXPECT_EQ(cell.lostEstimated.flags, 0x280U);
  EXPECT_EQ(cell.knownAlive.flags, 0U);
  EXPECT_EQ(cell.lost.value, 2);
  EXPECT_EQ(cell.dead.value, 4);
  EXPECT_EQ(cell.population.value, 1000);
  EXPECT_TRUE(cell.averaged);
  // An empty cell with population: 0 percent, lower limit 0, a positive upper limit, never suppressed.
  settings_.minimumCases = 10;
  const PrevCellValues empty = ComputePrevCell(arrays_, 1, 1, settings_);
  EXPECT_EQ(empty.percent.value, 0.0);
  EXPECT_EQ(empty.percent.flags, 0U);
  EXPECT_EQ(empty.percentLower.value, 0.0);
  EXPECT_GT(empty.percentUpper.value, 0.0);
  EXPECT_EQ(empty.count.value, 0.0);
}

TEST_F(PrevCellValuesTest, MissingAndSuppressed) {
  // No population: the percent could not be calculated, the counts stand without marks.
  population_[0] = 0;
  estLastInt_.SelectRecord(1, true);
  PrevCellValues cell = ComputePrevCell(arrays_, 0, 1, settings_);
  EXPECT_EQ(cell.percent.value, kMissingValue);
  EXPECT_EQ(cell.percent.flags, 0x40U);
  EXPECT_EQ(cell.count.value, 4.5);
  EXPECT_EQ(cell.count.flags, 0U);
  // A minimum of cases suppresses the percent, the counts and the tallies, not the population.
  population_[0] = 1000;
  settings_.minimumCases = 5;
  cell = ComputePrevCell(arrays_, 0, 1, settings_);
  EXPECT_EQ(cell.percent.flags, 0x400U);
  EXPECT_EQ(cell.percentUpper.value, kMissingValue);
  for (const PrevCellValue& value :
       {cell.count, cell.countUpper, cell.knownAlive, cell.lost, cell.lostEstimated, cell.dead}) {
    EXPECT_EQ(value.value, kMissingValue);
    EXPECT_EQ(value.flags, 0x400U);
  }
  EXPECT_EQ(cell.population.value, 1000);
  // A minimum population suppresses only the percent.
  settings_.minimumCases = 0;
  settings_.minimumPopulation = 2000;
  cell = ComputePrevCell(arrays_, 0, 1, settings_);
  EXPECT_EQ(cell.percent.flags, 0x400U);
  EXPECT_EQ(cell.count.value, 4.5);
  EXPECT_EQ(cell.count.flags, 0U);
  // Without populations the counts carry the marks.
  arrays_.population = nullptr;
  cell = ComputePrevCell(arrays_, 0, 1, settings_);
  EXPECT_EQ(cell.count.flags, 0x200U);
}

// Two years' populations are halved before any use; age adjustment weighs the two groups of one cell.
TEST_F(PrevCellValuesTest, TwoYearsAndAgeAdjustment) {
  arrays_.twoYearPopulations = true;
  PrevCellValues cell = ComputePrevCell(arrays_, 0, 1, settings_);
  EXPECT_EQ(cell.population.value, 500);
  EXPECT_DOUBLE_EQ(cell.percent.value, 100 * 4.5 / 500);
  arrays_.twoYearPopulations = false;
  alive_[1] = 2;
  const std::vector<int32_t> standard{30, 70};
  arrays_.stdPopNums = standard.data();
  arrays_.stdPopDens = 100;
  cell = ComputePrevCell(arrays_, 0, 2, settings_);
  const PrevAgeGroup groups[] = {{4.5, 1000, 30}, {2, 500, 70}};
  const PrevPercent expected = AgeAdjustedPrevalence(groups, 2, 100, 0.025);
  EXPECT_DOUBLE_EQ(cell.percent.value, expected.percent);
  EXPECT_DOUBLE_EQ(cell.percent.value, 100 * (0.3 * 4.5 / 1000 + 0.7 * 2 / 500));
  EXPECT_EQ(cell.count.value, 6.5);
  EXPECT_EQ(cell.population.value, 1500);
}

}  // namespace
