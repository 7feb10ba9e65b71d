// Statistics of one observed/expected cell. The limits are checked against oe_limits.txt, made once by
// make_oe_limits.R (qchisq, qnorm and poisson.test).
#include "engine/sir/sir_oe_statistics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "library/core/qm_missing_value.h"

namespace {

TEST(SIROEStatisticsTest, LimitsMatchTheReference) {
  std::ifstream in(std::string(ORBALUX_FIXTURES) + "/sir/oe_limits.txt");
  // Stops here if the file does not open, before the loop reads nothing.
  ASSERT_TRUE(in);
  int32_t observed = 0;
  double expected = 0.0, level = 0.0, lower = 0.0, upper = 0.0;
  int exact = 0;
  int rows = 0;
  while (in >> observed >> expected >> level >> exact >> lower >> upper) {
    const SIRConfidence confidence(level, exact != 0);
    const std::string row = std::to_string(observed) + " " + std::to_string(expected) + " " + std::to_string(level) +
                            (exact != 0 ? " exact" : " Byar");
    // The tolerance is relative, one part in ten million of the reference value, so a reference of
    // 0 must be met exactly.
    EXPECT_NEAR(confidence.Lower(observed, expected), lower, 1e-7 * lower) << row;
    EXPECT_NEAR(confidence.Upper(observed, expected), upper, 1e-7 * upper) << row;
    ++rows;
  }
  // A malformed value ends the read loop just as the end of the file does. The row count tells the
  // two apart.
  EXPECT_EQ(rows, 256);
}

// The first case traces the formulas: 10 observed over 2 expected is a ratio of 5, (10 - 2) x
// 10000 / 200 person-years is an excess risk of 400, 200 / 4 persons is 50 years each, and 660 /
// 10 events is a mean age of 66.
TEST(SIROEStatisticsTest, CellStatisticsAndFlags) {
  const SIRConfidence exact(95, true);
  struct Case {
    const char* name;
    SIROECell cell;
    double ratio, excessRisk, meanPersonYears, meanAgeAtEvent;
    // The zero-referent flag marks both the expected count and the ratio, the closest-rate flag
    // the expected count alone. A ratio without an expected count marks itself and its limits as
    // not calculated.
    uint16_t expectedFlags, ratioFlags, limitFlags;
    bool excludesOne;
  } cases[] = {
      {"an excess",
       {10, 4, {200.0, 2.0, 240.0, 7960.0, 660.0, 19950.0}, false, false},
       5.0,
       400.0,
       50.0,
       66.0,
       0,
       kSIRExcludesOneFlag,
       0,
       true},
      {"as expected", {3, 2, {100.0, 3.0, 0, 0, 0, 0}, true, false}, 1.0, 0.0, 50.0, 0.0, kSIRClosestFlag, 0, 0, false},
      {"none observed",
       {0, 1, {10.0, 5.0, 0, 0, 0, 0}, false, true},
       0.0,
       -5000.0,
       10.0,
       kMissingValue,
       kSIRZeroReferentFlag,
       kSIRZeroReferentFlag | kSIRExcludesOneFlag,
       0,
       true},
      {"none observed, none expected",
       {0, 0, {0, 0, 0, 0, 0, 0}, false, false},
       0.0,
       0.0,
       0.0,
       kMissingValue,
       0,
       0,
       0,
       false},
      {"observed with none expected",
       {2, 1, {3.0, 0.0, 0, 0, 1.0, 2.0}, false, false},
       kMissingValue,
       2.0 * 10000 / 3.0,
       3.0,
       0.5,
       0,
       kSIRNotCalculatedFlag,
       kSIRNotCalculatedFlag,
       false},
  };
  for (const Case& c : cases) {
    const SIROEStatistics s = ComputeOEStatistics(c.cell, exact);
    EXPECT_DOUBLE_EQ(s.ratio, c.ratio) << c.name;
    EXPECT_DOUBLE_EQ(s.excessRisk, c.excessRisk) << c.name;
    EXPECT_DOUBLE_EQ(s.meanPersonYears, c.meanPersonYears) << c.name;
    // A mean age of 0 differs from a missing one: it is 0 when events were observed with an age
    // sum of 0, and missing when there were no events to divide by.
    EXPECT_DOUBLE_EQ(s.meanAgeAtEvent, c.meanAgeAtEvent) << c.name;
    EXPECT_EQ(s.expectedFlags, c.expectedFlags) << c.name;
    EXPECT_EQ(s.ratioFlags, c.ratioFlags) << c.name;
    EXPECT_EQ(s.limitFlags, c.limitFlags) << c.name;
    EXPECT_EQ(s.excludesOne, c.excludesOne) << c.name;
    // Without persons there is no mean age at exposure, yet the mean person-years are 0 and not
    // missing.
    if (c.cell.persons == 0) {
      EXPECT_EQ(s.meanAgeAtExposure, kMissingValue) << c.name;
    }
  }
  // O = 0, E = 0 keeps its zeros; O > 0 with E = 0 leaves the limits missing.
  const SIROEStatistics empty = ComputeOEStatistics(cases[3].cell, exact);
  EXPECT_EQ(empty.lower, 0.0);
  EXPECT_EQ(empty.upper, 0.0);
  const SIROEStatistics unexpected = ComputeOEStatistics(cases[4].cell, exact);
  EXPECT_EQ(unexpected.lower, kMissingValue);
  EXPECT_EQ(unexpected.upper, kMissingValue);
}

// A level of 100 % leaves no tail probability, so neither method has a finite upper limit. The
// ratio does not depend on the limits and is still 3 / 2, but without limits it cannot be said to
// exclude 1.
TEST(SIROEStatisticsTest, LimitsThatCannotBeComputedAreMissing) {
  for (const bool exact : {true, false}) {
    const SIRConfidence full(100, exact);
    EXPECT_EQ(full.Lower(3, 2.0), kMissingValue) << exact;
    EXPECT_EQ(full.Upper(3, 2.0), kMissingValue) << exact;
    const SIROEStatistics s = ComputeOEStatistics({3, 1, {1.0, 2.0, 0, 0, 0, 0}, false, false}, full);
    EXPECT_FALSE(s.excludesOne) << exact;
    EXPECT_DOUBLE_EQ(s.ratio, 1.5) << exact;
  }
  // Byar's lower limit at O = 1 and a level above about 99.2 % would be negative: it shows 0.
  EXPECT_EQ(SIRConfidence(99.5, false).Lower(1, 0.5), 0.0);
}

}  // namespace
