// The cell flag rule of rate and frequency cells, their page form, and the percents of a frequency line.
#include "engine/calc/rate_cell.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/calc/percent_statistics.h"
#include "engine/matrix/vell_matrix2.h"

namespace {

TEST(RateCellFlags, SuppressionAndMarks) {
  struct Case {
    double value;
    double count;
    double population;
    bool setToCount;
    double expectedValue;
    uint16_t expectedFlags;
  };
  // Minimum 5 cases, minimum population 500.
  const std::vector<Case> cases{
      {2000, 4, 200, false, kMissingValue, kCellSuppressed},    // few cases
      {0, 0, 1000, false, 0, 0},                                // no cases is not few cases
      {16666, 50, 300, false, kMissingValue, kCellSuppressed},  // small population
      {50, 50, -1, false, 50, 0},                               // the count column has no population
      {7, 7, 0, true, 7, kCellPopulationSetToCount},
      {kMissingValue, 9, 1000, false, kMissingValue, kCellMissing},
  };
  for (const Case& c : cases) {
    TRateCellFlags flags(5, 500);
    TRateCell cell{c.value, 0xFFFF};
    flags.SetCellFlags(cell, c.count, c.population, c.setToCount);
    EXPECT_EQ(cell.value, c.expectedValue) << c.value << " " << c.count;
    EXPECT_EQ(cell.flags, c.expectedFlags) << c.value << " " << c.count;
    EXPECT_EQ(flags.IsMissingShown(), c.expectedFlags == kCellMissing);
    EXPECT_EQ(flags.IsPopulationSetToCountShown(), c.setToCount);
  }
}

TEST(RateCell, PageForm) {
  VellMatrix2 page(nullptr, 0, 2, 3);
  const TRateCell written{-12.5, kCellApcSignificant | kCellNotCompared};
  written.Write(page, 1, 2);
  const TRateCell read = TRateCell::Read(page, 1, 2);
  EXPECT_EQ(read.value, -12.5);
  EXPECT_EQ(read.flags, written.flags);
  EXPECT_EQ(page.GetElementFlags(1, 2), written.flags);
  EXPECT_EQ(page.GetNumber(1, 2), -12.5);
}

struct LineResult {
  std::vector<TRateCell> counts;
  std::vector<TRateCell> percents;
  std::vector<TRateCell> cumulative;
  bool shortCount;
};

LineResult Percents(std::vector<TRateCell> counts, TRateCellFlags& flags) {
  LineResult result{counts, std::vector<TRateCell>(counts.size()), std::vector<TRateCell>(counts.size()), false};
  result.shortCount = CalcLinePercents(result.counts, result.percents, result.cumulative, flags);
  return result;
}

void ExpectValues(const std::vector<TRateCell>& cells, const std::vector<double>& values, uint16_t flags) {
  ASSERT_EQ(cells.size(), values.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_DOUBLE_EQ(cells[i].value, values[i]) << i;
    EXPECT_EQ(cells[i].flags, flags) << i;
  }
}

TEST(LinePercents, TotalsPercentsAndCumulativePercents) {
  TRateCellFlags flags(0, 0);
  const LineResult line = Percents({{10, 0}, {30, 0}, {60, 0}, {0, 0}}, flags);
  EXPECT_FALSE(line.shortCount);
  ExpectValues(line.counts, {10, 30, 60, 100}, 0);
  ExpectValues(line.percents, {10, 30, 60, 100}, 0);
  ExpectValues(line.cumulative, {10, 40, 100, 100}, 0);
  // The only cell of a line is its own total.
  const LineResult single = Percents({{25, 0}}, flags);
  ExpectValues(single.percents, {100}, 0);
  ExpectValues(single.cumulative, {100}, 0);
  EXPECT_FALSE(flags.IsMissingShown());
}

TEST(LinePercents, AShortCountSuppressesTheLine) {
  // The count 10 below the minimum 16 was already suppressed by the count walk (missing, 0x400).
  TRateCellFlags flags(16, 0);
  const LineResult line = Percents({{kMissingValue, kCellSuppressed}, {30, 0}, {60, 0}, {0, 0}}, flags);
  EXPECT_TRUE(line.shortCount);
  EXPECT_EQ(line.counts[3].value, kMissingValue);
  EXPECT_EQ(line.counts[3].flags, kCellSuppressed);
  ExpectValues(line.percents, std::vector<double>(4, kMissingValue), kCellSuppressed);
  ExpectValues(line.cumulative, std::vector<double>(4, kMissingValue), kCellSuppressed);
}

TEST(LinePercents, AZeroTotalHasNoPercents) {
  TRateCellFlags flags(0, 0);
  const LineResult line = Percents({{0, 0}, {0, 0}, {0, 0}}, flags);
  ExpectValues(line.counts, {0, 0, 0}, 0);
  ExpectValues(line.percents, std::vector<double>(3, kMissingValue), kCellMissing);
  ExpectValues(line.cumulative, std::vector<double>(3, kMissingValue), kCellMissing);
  EXPECT_TRUE(flags.IsMissingShown());
}

}  // namespace
