// The life-table arithmetic on hand-made foundation rows: log(-log) limits and their flags, actuarial and
// Kaplan-Meier interval survival, medians, the increasing-rates and over-1.0 adjustments, the SE limit, intervals
// whose cases were all censored or all died, rows after the last case, percentages, special rows, and the footnotes
// and flag widths of a life page.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/expand.h"
#include "engine/survival/surv_conf_intervals.h"
#include "engine/survival/surv_life_page.h"
#include "engine/survival/surv_sp_int.h"
#include "engine/survival/surv_z_values.h"
#include "library/core/qm_missing_value.h"

namespace {

using namespace expand_column;

TEST(ConfidenceIntervalTest, LogMinusLogLimitsAndTheirFlags) {
  const struct {
    double p;
    double se;
    bool strict;
    double lower;
    double upper;
    uint16_t flags;
  } cases[] = {
      {0.5, 0.05, false, 0.398654, 0.593081, 0},
      {0.95, 0.04, false, 0.773891, 0.989788, surv_flags::kTooWide},
      {0.0, 0.01, false, kMissingValue, kMissingValue, surv_flags::kNotCalculable},
      {1.0, 0.01, false, kMissingValue, kMissingValue, surv_flags::kNotCalculable},
      {1.02, 0.01, true, kMissingValue, kMissingValue, surv_flags::kNotCalculable},
      {-0.1, 0.01, false, kMissingValue, kMissingValue, surv_flags::kNotCalculable},
  };
  for (const auto& c : cases) {
    double lower = 0;
    double upper = 0;
    uint16_t lowerFlags = 1;
    uint16_t upperFlags = 1;
    ComputeConfIntervals(lower, upper, lowerFlags, upperFlags, c.p, c.se, 1.959964, kConfidenceWidthLimit, c.strict);
    EXPECT_NEAR(lower, c.lower, 5e-7) << c.p;
    EXPECT_NEAR(upper, c.upper, 5e-7) << c.p;
    EXPECT_EQ(lowerFlags, c.flags) << c.p;
    EXPECT_EQ(upperFlags, c.flags) << c.p;
  }
  // Without the strict switch a proportion above 1 is computed, its limits on the wrong sides.
  double lower = 0;
  double upper = 0;
  uint16_t flags = 0;
  ComputeConfIntervals(lower, upper, flags, flags, 1.02, 0.01, 1.959964, kConfidenceWidthLimit, false);
  EXPECT_GT(lower, 1.02);
  EXPECT_LT(upper, 1.02);
  EXPECT_EQ(ScaleUnlessMissing(kMissingValue, 100), kMissingValue);
  EXPECT_EQ(ScaleUnlessMissing(0.25, 100), 25.0);
}

// A relative survival close to 1 whose standard error is large beside -ln p has a log(-log) interval reaching almost
// to 0: the relative survival sample's first interval of in situ cases in men (p = 0.99815, SE 0.01053). The limits
// are R's p^exp(-/+ qnorm(0.975) |se / (p log p)|); where R's lower limit underflows to 0 the math error rule gives the
// smallest normal double. Both intervals are wider than 5 standard errors.
TEST(ConfidenceIntervalTest, ARelativeSurvivalNearOneWithAWideIntervalReachesAlmostToZero) {
  const struct {
    double p;
    double se;
    double lower;
    double upper;
  } cases[] = {
      {0.99814919007146796, 0.010530029710420401, 2.4662746607833229e-57, 0.99999997367096938},
      {0.99909719920373852, 0.011427017779667367, 2.2250738585072014e-308, 0.99999999999998501},
  };
  for (const auto& c : cases) {
    double lower = 0;
    double upper = 0;
    uint16_t lowerFlags = 0;
    uint16_t upperFlags = 0;
    ComputeConfIntervals(lower, upper, lowerFlags, upperFlags, c.p, c.se, 1.959963984540054, kConfidenceWidthLimit,
                         true);
    EXPECT_NEAR(lower, c.lower, c.lower * 1e-9) << c.p;
    EXPECT_NEAR(upper, c.upper, 1e-15) << c.p;
    EXPECT_EQ(lowerFlags, surv_flags::kTooWide) << c.p;
    EXPECT_EQ(upperFlags, surv_flags::kTooWide) << c.p;
  }
}

// One cohort's foundation rows: per interval deaths, lost, withdrawn and the two Ederer II sums (exp[0] over the
// cases at risk, exp[1] over all cases).
struct Interval {
  int32_t died;
  int32_t lost;
  int32_t withdrawn;
  double atRiskExpected = 0;
  double allExpected = 0;
};

class ExpandTest : public ::testing::Test {
 protected:
  ExpandTest() {
    session_.SetParameter(survival_parameters::kConfidenceLevel, 95);
    session_.SetParameter(survival_parameters::kMonthsPerInterval, 12);
  }

  // Expands one cohort of entered cases with the given intervals (the session's number of intervals is theirs).
  int16_t Run(int32_t entered, const std::vector<Interval>& intervals, const char* special = "") {
    session_.SetParameter(survival_parameters::kIntervalCount, static_cast<double>(intervals.size()));
    spInt_ = std::make_unique<SurvSpInt>(&session_, special, static_cast<int16_t>(intervals.size()));
    expand_ = std::make_unique<Expand>(&session_, spInt_.get());
    const size_t rows = intervals.size() + spInt_->GetNumExpanded() + 1;
    foundation_.assign(rows, CohortIntervalRow{});
    foundation_[1].nEntered = entered;
    int32_t alive = entered;
    for (size_t i = 0; i < intervals.size(); ++i) {
      CohortIntervalRow& row = foundation_[i + 1];
      row.nDied = intervals[i].died;
      row.nLost = intervals[i].lost;
      row.nWithdrawn = intervals[i].withdrawn;
      row.exp[0] = intervals[i].atRiskExpected;
      row.exp[1] = intervals[i].allExpected;
      for (int16_t k = 1; k <= spInt_->GetNumSpInts(); ++k) {
        if (spInt_->GetSpIntLow(k) == static_cast<int16_t>(i + 1)) {
          foundation_[intervals.size() + static_cast<size_t>(k)].nEntered = alive;
        }
      }
      alive -= intervals[i].died + intervals[i].lost + intervals[i].withdrawn;
    }
    spIntCumExpected_.assign(static_cast<size_t>(spInt_->GetNumSpInts()), std::vector<double>(rows, 0.0));
    if (prepare_) {
      prepare_(*spInt_);
    }
    return expand_->ExpandLifePage(0, *spInt_, foundation_.data(), spIntCumExpected_, extend_, 0);
  }
  double Value(int32_t row, int32_t col) const { return expand_->GetRows().Value(row, col); }
  uint16_t Flag(int32_t row, int32_t col) const { return expand_->GetRows().Flag(row, col); }

  TSession session_{statistic_codes::kObservedSurvival};
  std::unique_ptr<SurvSpInt> spInt_;
  std::unique_ptr<Expand> expand_;
  std::vector<CohortIntervalRow> foundation_;
  std::vector<std::vector<double>> spIntCumExpected_;
  bool extend_ = false;
  // Run before the expansion, on the special intervals of the run (the sums case processing leaves there).
  std::function<void(SurvSpInt&)> prepare_;
};

TEST_F(ExpandTest, ActuarialAndKaplanMeierIntervalSurvival) {
  for (const auto& [kaplanMeier, p, n] : {std::tuple{0, 0.625, 8.0}, std::tuple{1, 0.7, 10.0}}) {
    session_.SetParameter(survival_parameters::kKaplanMeier, kaplanMeier);
    EXPECT_EQ(Run(10, {{3, 2, 2}}), 1);
    EXPECT_DOUBLE_EQ(Value(0, kIntervalObserved), p);
    EXPECT_DOUBLE_EQ(Value(0, kEffective), n);
    EXPECT_DOUBLE_EQ(Value(0, kSeIntervalObserved), std::sqrt(3 / ((n - 3) * n)) * p);
  }
}

TEST_F(ExpandTest, MediansActuarialAndKaplanMeier) {
  for (const auto& [kaplanMeier, median] : {std::pair{0, 1.5}, std::pair{1, 2.0}}) {
    session_.SetParameter(survival_parameters::kKaplanMeier, kaplanMeier);
    Run(10, {{4, 0, 0}, {2, 0, 0}, {1, 0, 3}});
    EXPECT_DOUBLE_EQ(Value(1, kCumObserved), 0.4);
    EXPECT_DOUBLE_EQ(expand_->GetMedianObserved(), median);
  }
  // Survival that never falls to 0.5: not reached.
  session_.SetParameter(survival_parameters::kKaplanMeier, 0);
  Run(10, {{1, 0, 0}, {1, 0, 0}});
  EXPECT_EQ(expand_->GetMedianObserved(), 0);
  EXPECT_TRUE(expand_->IsSeekingObservedMedian());
}

TEST_F(ExpandTest, AllCensoredAndAllDiedIntervals) {
  // Interval 2 censors every case left without a death: missing with "+", and the expansion ends there.
  EXPECT_EQ(Run(10, {{2, 0, 0}, {0, 3, 5}, {0, 0, 0}}), 2);
  EXPECT_EQ(expand_->GetFirstAllCensored(), 2);
  EXPECT_TRUE(expand_->IsLastAllCensored());
  for (const int32_t col : {kIntervalObserved, kCumObserved, 11, 12, 13, 14, 15, 16}) {
    EXPECT_EQ(Value(1, col), kMissingValue) << col;
    EXPECT_EQ(Flag(1, col), surv_flags::kNotCalculable) << col;
  }
  EXPECT_EQ(expand_->GetLastInterval(), 2);
  // Everybody at risk dies in interval 2: g = 0, so the cumulative SE does not grow from it.
  Run(10, {{2, 0, 0}, {8, 0, 0}});
  EXPECT_EQ(Value(1, kCumObserved), 0);
  EXPECT_DOUBLE_EQ(Value(1, kSeCumObserved), 0);
  EXPECT_EQ(Value(1, kSeIntervalObserved), 0);
  EXPECT_EQ(expand_->GetLastInterval(), 2);
}

TEST_F(ExpandTest, RowsAfterTheLastCase) {
  extend_ = true;
  EXPECT_EQ(Run(10, {{2, 0, 0}, {8, 0, 0}, {0, 0, 0}}), 3);
  EXPECT_EQ(Value(2, kCumObserved), 0);
  EXPECT_EQ(Flag(2, kCumObserved), 0);
  EXPECT_EQ(Run(10, {{2, 0, 0}, {1, 3, 4}, {0, 0, 0}}), 3);
  EXPECT_EQ(Value(2, kCumObserved), kMissingValue);
  EXPECT_EQ(Flag(2, kCumObserved), surv_flags::kNoCasesLeft);
  extend_ = false;
  EXPECT_EQ(Run(10, {{2, 0, 0}, {1, 3, 4}, {0, 0, 0}}), 2);
}

class RelativeExpandTest : public ExpandTest {
 protected:
  RelativeExpandTest() { session_.SetStatistic(statistic_codes::kRelativeSurvival); }

  // Intervals whose cumulative relative survival (expected survival 1 throughout for the first cases) follows the
  // observed survival of deaths.
  static Interval Deaths(int32_t died, int32_t atRisk, int32_t entered, double expected = 1.0) {
    return {died, 0, 0, atRisk * expected, entered * expected};
  }
};

TEST_F(RelativeExpandTest, IncreasingRatesAreHeldAndRatesOverOneCut) {
  // Cumulative relative 0.80, then 0.85 (observed 0.8 x 0.85 = 0.68 over an expected 0.8): held at 0.80 with "#".
  session_.SetParameter(survival_parameters::kAdjustIncreasing, 1);
  Run(100, {Deaths(20, 100, 100), {12, 0, 0, 80 * 0.8, 100 * 0.8}});
  EXPECT_DOUBLE_EQ(Value(0, kCumRelative), 0.8);
  EXPECT_DOUBLE_EQ(Value(1, kCumExpected), 0.8);
  EXPECT_DOUBLE_EQ(Value(1, kCumRelative), 0.8);
  EXPECT_EQ(Flag(1, kCumRelative), surv_flags::kHeld);
  EXPECT_EQ(Flag(1, kSeCumRelative), surv_flags::kHeld);
  EXPECT_EQ(Value(1, kSeCumRelative), Value(0, kSeCumRelative));
  EXPECT_EQ(Flag(1, kCumRelativeLower) & surv_flags::kHeld, surv_flags::kHeld);
  // An interval relative survival of 1.03 shows 1.0 with "*"; its limits are not changed.
  session_.SetParameter(survival_parameters::kAdjustIncreasing, 0);
  session_.SetParameter(survival_parameters::kAdjustOverOne, 1);
  Run(100, {{3, 0, 0, 100 * 0.97 / 1.03, 100 * 0.97 / 1.03}});
  EXPECT_EQ(Value(0, kIntervalRelative), 1.0);
  EXPECT_EQ(Flag(0, kIntervalRelative), surv_flags::kOverOne);
  EXPECT_EQ(Flag(0, kCumRelative), surv_flags::kOverOne);
  EXPECT_EQ(Flag(0, 19), surv_flags::kNotCalculable);
}

TEST_F(RelativeExpandTest, TheStandardErrorLimitOfTheCumulativeRelativeSurvival) {
  session_.SetParameter(survival_parameters::kSePercentageOn, 1);
  session_.SetParameter(survival_parameters::kSePercentage, 5);
  // SE = sqrt(d (N - d) / N) / N with the expected survival 1: 0.0505 for 49 of 98, 0.0495 for 51 of 102.
  Run(98, {Deaths(49, 98, 98)});
  EXPECT_NEAR(Value(0, kSeCumRelative), 0.0505, 1e-4);
  EXPECT_EQ(Flag(0, kSeCumRelative), surv_flags::kSeOverLimit);
  Run(102, {Deaths(51, 102, 102)});
  EXPECT_NEAR(Value(0, kSeCumRelative), 0.0495, 1e-4);
  EXPECT_EQ(Flag(0, kSeCumRelative), 0);
}

TEST_F(RelativeExpandTest, RelativeMedianAmbiguousWhenTheSurvivalRisesAgain) {
  // Relative 0.45 after interval 1, then above 0.5 (no death while the expected survival falls).
  Run(100, {Deaths(55, 100, 100), {0, 0, 0, 45 * 0.8, 100 * 0.8}, {0, 0, 45, 45, 80}});
  EXPECT_DOUBLE_EQ(Value(0, kCumRelative), 0.45);
  EXPECT_GT(Value(1, kCumRelative), 0.5);
  EXPECT_EQ(expand_->GetMedianRelative(), -10000);
  EXPECT_FALSE(expand_->IsSeekingRelativeMedian());
}

TEST_F(RelativeExpandTest, PercentagesLeaveMissingValuesAndCountsAlone) {
  session_.SetParameter(survival_parameters::kShowPercentages, 1);
  Run(10, {Deaths(2, 10, 10, 0.9), {0, 3, 5, 8 * 0.9, 10 * 0.81}});
  EXPECT_DOUBLE_EQ(Value(0, kCumObserved), 80);
  EXPECT_DOUBLE_EQ(Value(0, kCumExpected), 90);
  EXPECT_EQ(Value(0, kAlive), 10);
  EXPECT_EQ(Value(1, kCumObserved), kMissingValue);
  EXPECT_DOUBLE_EQ(Value(1, kCumExpected), 81);
}

TEST_F(RelativeExpandTest, SpecialAndConditionalRows) {
  // Observed 0.8, 0.75, 0.5 in intervals 1 to 3; the range 1-2 is 0.6 from diagnosis, 2-3 0.375 for the cases
  // alive at the start of interval 2.
  Run(20, {Deaths(4, 20, 20), Deaths(4, 16, 20), Deaths(6, 12, 20), {0, 0, 6}}, "1-2,2-3");
  EXPECT_EQ(Value(4, kAlive), kMissingValue);
  EXPECT_EQ(Value(5, kAlive), 20);
  EXPECT_DOUBLE_EQ(Value(5, kCumObserved), 0.6);
  EXPECT_EQ(Value(6, kAlive), 16);
  EXPECT_DOUBLE_EQ(Value(6, kCumObserved), 0.375);
  EXPECT_DOUBLE_EQ(Value(6, kSeCumObserved), std::sqrt(4.0 / (12 * 16) + 6.0 / (6 * 12)) * 0.375);
}

class CrudeExpandTest : public RelativeExpandTest {
 protected:
  CrudeExpandTest() { session_.SetStatistic(statistic_codes::kCrudeProbSurvival); }
};

TEST_F(CrudeExpandTest, CrudeProbabilitiesOfTheCancerAndOfOtherCauses) {
  // Observed 0.8 and 0.875 against expected 0.95 and 0.9 (cumulative 0.855).
  Run(100, {Deaths(20, 100, 100, 0.95), {10, 0, 0, 80 * 0.9, 100 * 0.855}});
  const double qc1 = (1 - 0.05 / 2) * (1 - 0.8 / 0.95);
  const double qc2 = (1 - 0.1 / 2) * (1 - 0.875 / 0.9);
  EXPECT_DOUBLE_EQ(Value(1, kAllCausesDead), 1 - 0.8 * 0.875);
  EXPECT_DOUBLE_EQ(Value(0, kCancerInterval), qc1);
  EXPECT_DOUBLE_EQ(Value(1, kCancerInterval), qc2);
  EXPECT_DOUBLE_EQ(Value(1, kCancerInterval + kCrudeUnconditional), qc2 * 0.8);
  EXPECT_DOUBLE_EQ(Value(1, kCancerInterval + kCrudeCumulative), qc1 + qc2 * 0.8);
  // Both causes together make up the probability of death from all causes, per interval and cumulatively.
  EXPECT_DOUBLE_EQ(Value(1, kOtherInterval), 0.125 - qc2);
  EXPECT_DOUBLE_EQ(Value(1, kOtherInterval + kCrudeUnconditional), 0.8 * 0.125 - qc2 * 0.8);
  EXPECT_DOUBLE_EQ(Value(1, kCancerInterval + kCrudeCumulative) + Value(1, kOtherInterval + kCrudeCumulative),
                   Value(1, kAllCausesDead));
  // The first interval alone: the unconditional and cumulative values and errors are the conditional ones.
  EXPECT_DOUBLE_EQ(Value(0, kCancerInterval + kCrudeSeUnconditional), Value(0, kCancerInterval + kCrudeSeInterval));
  EXPECT_DOUBLE_EQ(Value(0, kCancerInterval + kCrudeSeCumulative), Value(0, kCancerInterval + kCrudeSeInterval));
  EXPECT_GT(Value(1, kCancerInterval + kCrudeSeCumulative), Value(0, kCancerInterval + kCrudeSeCumulative));
  EXPECT_LT(Value(1, kCancerInterval + kCrudeCumulativeLower), Value(1, kCancerInterval + kCrudeCumulative));
  EXPECT_GT(Value(1, kCancerInterval + kCrudeCumulativeLower + 1), Value(1, kCancerInterval + kCrudeCumulative));
  for (int32_t col = kAllCausesDead; col < kCount; ++col) {
    EXPECT_EQ(Flag(1, col) & surv_flags::kCrudeAdjusted, 0) << col;
  }
}

TEST_F(CrudeExpandTest, NegativeProbabilitiesShowZeroWithAmpersand) {
  // Observed 0.99 above the expected 0.95: the cancer's probability would be negative.
  Run(100, {Deaths(1, 100, 100, 0.95), Deaths(30, 99, 100, 0.95)});
  for (const int32_t col :
       {kCancerInterval, kCancerInterval + kCrudeUnconditional, kCancerInterval + kCrudeCumulative}) {
    EXPECT_EQ(Value(0, col), 0) << col;
    EXPECT_EQ(Flag(0, col), surv_flags::kCrudeAdjusted) << col;
  }
  EXPECT_DOUBLE_EQ(Value(0, kOtherInterval), 1 - 0.99);
  EXPECT_EQ(Flag(0, kOtherInterval), surv_flags::kCrudeAdjusted);
  EXPECT_DOUBLE_EQ(Value(0, kOtherInterval + kCrudeCumulative), 1 - 0.99);
  // The cumulative value of interval 2 adds to the kept maximum 0 only the part above it, and the other causes
  // take the rest.
  const double cumulative = Value(1, kCancerInterval + kCrudeCumulative);
  EXPECT_GT(cumulative, 0);
  EXPECT_DOUBLE_EQ(cumulative + Value(1, kOtherInterval + kCrudeCumulative), 1 - 0.99 * (69.0 / 99));
}

TEST_F(CrudeExpandTest, AllCensoredRowsAfterTheLastCaseAndPercentages) {
  extend_ = true;
  // Everybody dies by interval 2: interval 3 repeats the final cumulative values.
  Run(10, {Deaths(4, 10, 10, 0.9), {6, 0, 0, 6 * 0.9, 10 * 0.81}, {0, 0, 0, 0, 10 * 0.729}});
  const int32_t cumulative = kCancerInterval + kCrudeCumulative;
  EXPECT_EQ(Value(2, cumulative), Value(1, cumulative));
  EXPECT_EQ(Value(2, kOtherInterval + kCrudeSeCumulative), Value(1, kOtherInterval + kCrudeSeCumulative));
  EXPECT_EQ(Value(2, kAllCausesDead), 1.0);
  EXPECT_EQ(Flag(2, kAllCausesDead), 0);
  // Interval 2 censors everybody left: "+" in every crude column, "!" after it.
  Run(10, {Deaths(4, 10, 10, 0.9), {0, 2, 4, 6 * 0.9, 10 * 0.81}, {0, 0, 0, 0, 10 * 0.729}});
  for (int32_t col = kAllCausesDead; col < kCount; ++col) {
    EXPECT_EQ(Value(1, col), kMissingValue) << col;
    EXPECT_EQ(Flag(1, col), surv_flags::kNotCalculable) << col;
  }
  EXPECT_EQ(Value(2, cumulative), kMissingValue);
  EXPECT_EQ(Flag(2, cumulative), surv_flags::kNoCasesLeft);
  EXPECT_EQ(Flag(2, kAllCausesDead), surv_flags::kNoCasesLeft);
  // Percentages: every crude value of a computed row, the conditional ones included.
  extend_ = false;
  Run(10, {Deaths(4, 10, 10, 0.9)});
  const double proportion = Value(0, cumulative);
  const double conditional = Value(0, kCancerInterval);
  session_.SetParameter(survival_parameters::kShowPercentages, 1);
  Run(10, {Deaths(4, 10, 10, 0.9)});
  EXPECT_DOUBLE_EQ(Value(0, cumulative), 100 * proportion);
  EXPECT_DOUBLE_EQ(Value(0, kCancerInterval), 100 * conditional);
  EXPECT_DOUBLE_EQ(Value(0, kAllCausesDead), 40);
}

TEST_F(CrudeExpandTest, SpecialRowsAreConditionalOnTheStartOfTheRange) {
  // Observed 0.8, 0.75, 0.5 with expected 0.9 each; interval 4 censors everybody left. The 16 cases alive at the
  // start of interval 2 expect 0.9 and 0.81 from there.
  prepare_ = [](SurvSpInt& spInt) {
    spInt.AddToCrudeExp(0, 1, 2, 16 * 0.9);
    spInt.AddToCrudeExp(0, 1, 3, 16 * 0.81);
  };
  Run(20, {Deaths(4, 20, 20, 0.9), Deaths(4, 16, 20, 0.9), Deaths(6, 12, 20, 0.9), {0, 0, 6, 6 * 0.9, 0}}, "2-3,3-4");
  const double qc2 = 0.95 * (1 - 0.75 / 0.9);
  const double qc3 = 0.95 * (1 - 0.5 / 0.9);
  const int32_t cumulative = kCancerInterval + kCrudeCumulative;
  EXPECT_DOUBLE_EQ(Value(5, cumulative), qc2 + 0.75 * qc3);
  EXPECT_DOUBLE_EQ(Value(5, kOtherInterval + kCrudeCumulative), 1 - 0.375 - (qc2 + 0.75 * qc3));
  EXPECT_DOUBLE_EQ(Value(5, kAllCausesDead), 1 - 0.375);
  EXPECT_GT(Value(5, kCancerInterval + kCrudeSeCumulative), 0);
  // The range 3-4 ends just after the last computed interval, whose successor censored everybody: "+".
  EXPECT_EQ(Value(6, cumulative), kMissingValue);
  EXPECT_EQ(Flag(6, cumulative), surv_flags::kNotCalculable);
  EXPECT_EQ(Flag(6, kOtherInterval + kCrudeCumulativeLower), surv_flags::kNotCalculable);
}

// The protected page helpers, for their footnotes and flag widths.
// Period tables of two months per year over two contributing one-year cohorts (24 monthly intervals each, the most
// recent cohort first): months 1 to 12 from cohort 0, 13 to 24 from cohort 1.
class PeriodExpandTest : public ::testing::Test {
 protected:
  PeriodExpandTest() {
    session_.SetParameter(survival_parameters::kConfidenceLevel, 95);
    session_.SetParameter(survival_parameters::kPeriodMethod, 1);
    session_.SetParameter(survival_parameters::kPeriodMaxYears, 2);
    TSessionVar contributing("Year of Diagnosis", TSessionVar::kNotApplicable, 255, TSessionVar::kNotSpecial);
    contributing.SetName("Contributing Life Page Years (Calc)");
    contributing.AddFormat("2021", "221", nullptr);
    contributing.AddFormat("2020", "220", nullptr);
    session_.AddVariable(contributing);
  }

  // Cohort c's entered cases and its interval rows (from month 1).
  void SetCohort(size_t c, int32_t entered, const std::vector<Interval>& intervals) {
    foundation_[c * kRows + 1].nEntered = entered;
    for (size_t i = 0; i < intervals.size(); ++i) {
      CohortIntervalRow& row = foundation_[c * kRows + 1 + i];
      row.nDied = intervals[i].died;
      row.nLost = intervals[i].lost;
      row.nWithdrawn = intervals[i].withdrawn;
      row.exp[0] = intervals[i].atRiskExpected;
      row.exp[1] = intervals[i].allExpected;
    }
  }
  int16_t Run() {
    spInt_ = std::make_unique<SurvSpInt>(&session_, "", static_cast<int16_t>(24));
    expand_ = std::make_unique<Expand>(&session_, spInt_.get());
    expand_->SetPeriodCohortIndexing(1, offsets_);
    return expand_->ExpandPeriodLifePage(0, *spInt_, foundation_.data(), spIntCumExpected_, false, 0);
  }
  double Value(int32_t row, int32_t col) const { return expand_->GetPeriodRows().Value(row, col); }
  uint16_t Flag(int32_t row, int32_t col) const { return expand_->GetPeriodRows().Flag(row, col); }

  static constexpr size_t kRows = 25;
  TSession session_{statistic_codes::kObservedSurvival};
  std::unique_ptr<SurvSpInt> spInt_;
  std::unique_ptr<Expand> expand_;
  std::vector<CohortIntervalRow> foundation_ = std::vector<CohortIntervalRow>(2 * kRows);
  std::vector<std::vector<double>> spIntCumExpected_;
  const int32_t offsets_[1] = {0};
};

// Cohort 0: 10 cases, 1 death in month 3, the other 9 followed past month 12. Cohort 1: 20 cases, 4 deaths in
// month 5, 2 in month 14, 14 withdrawn in month 15 (nobody left). The period table: month 3 from cohort 0 (0.9),
// month 14 from cohort 1 (1 - 2/16), month 15 all censored, where the table ends.
TEST_F(PeriodExpandTest, MonthsFromTheCohortOfTheirYearOfFollowUp) {
  std::vector<Interval> recent(24, Interval{0, 0, 0});
  recent[2].died = 1;
  recent[12].withdrawn = 9;
  std::vector<Interval> older(24, Interval{0, 0, 0});
  older[4].died = 4;
  older[13].died = 2;
  older[14].withdrawn = 14;
  SetCohort(0, 10, recent);
  SetCohort(1, 20, older);
  EXPECT_EQ(Run(), 15);
  EXPECT_EQ(Value(2, kAlive), 10);
  EXPECT_DOUBLE_EQ(Value(2, kIntervalObserved), 0.9);
  EXPECT_EQ(Value(12, kAlive), 16);
  EXPECT_DOUBLE_EQ(Value(13, kIntervalObserved), 1 - 2.0 / 16);
  EXPECT_DOUBLE_EQ(Value(13, kCumObserved), 0.9 * (1 - 2.0 / 16));
  // Greenwood over the joined months: 1/(9 x 10) + 2/(14 x 16).
  EXPECT_DOUBLE_EQ(Value(13, kSeCumObserved), std::sqrt(1 / 90.0 + 2 / 224.0) * 0.9 * (1 - 2.0 / 16));
  EXPECT_EQ(Value(14, kCumObserved), kMissingValue);
  EXPECT_EQ(Flag(14, kCumObserved), surv_flags::kNotCalculable);
  EXPECT_EQ(expand_->GetFirstAllCensored(), 15);
  EXPECT_TRUE(expand_->IsLastAllCensored());
  EXPECT_EQ(expand_->GetFirstCohortSize(), 10);
  EXPECT_EQ(expand_->GetMinCohortSize(), 10);
  EXPECT_EQ(expand_->GetMaxCohortSize(), 20);
  EXPECT_EQ(expand_->GetYearCohortSize(1), 20);
  EXPECT_EQ(expand_->GetYearCohortSize(2), -1);
  // An older cohort with nobody left at the start of its year ends the table with the first year.
  older[4].died = 20;
  older[13].died = 0;
  older[14].withdrawn = 0;
  SetCohort(1, 20, older);
  EXPECT_EQ(Run(), 12);
  // A most recent cohort under the minimum (parameter 46) gives no rows.
  session_.SetParameter(survival_parameters::kSuppressUnderMinimum, 1);
  session_.SetParameter(survival_parameters::kMinimumCases, 11);
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(expand_->IsPeriodUnderMinCases());
}

// Simplified Hakulinen: a month whose shown interval expected survival is 0 (no sums of the cases followed through
// it) while its cumulative factor is 0.99 gets the interval relative survival 0, not p / 0; the cumulative relative
// survival divides by the product of the factors.
TEST_F(PeriodExpandTest, IntervalRelativeSurvivalWithoutExpectedSurvivalIsZero) {
  session_.SetStatistic(statistic_codes::kRelativeSurvival);
  session_.SetParameter(survival_parameters::kHeterogeneity, 2);
  std::vector<Interval> recent(24, Interval{0, 0, 0});
  recent[0].died = 1;
  recent[1].withdrawn = 9;
  SetCohort(0, 10, recent);
  SetCohort(1, 10, recent);
  for (size_t i = 0; i < 2; ++i) {
    CohortIntervalRow& row = foundation_[1 + i];
    row.exp[2] = 10;
    row.exp[1] = 0.1;
  }
  Run();
  EXPECT_DOUBLE_EQ(Value(0, kCumExpected), 0.99);
  EXPECT_EQ(Value(0, kIntervalExpected), 0);
  EXPECT_EQ(Value(0, kIntervalRelative), 0);
  EXPECT_DOUBLE_EQ(Value(0, kCumRelative), 0.9 / 0.99);
}

class PageProbe : public SurvLifePage {
 public:
  using SurvLifePage::SurvLifePage;
  using TSurvBaseLifePage::SetColFlagWidth;
  using TSurvBaseLifePage::SetElement;
  using TSurvBaseLifePage::SetFlagFootnote;
  using TSurvBaseLifePage::SetMedianFootnote;
  using TSurvBaseLifePage::SupressPage;
};

TEST(LifePageTest, MedianFootnotes) {
  TSession session(statistic_codes::kRelativeSurvival);
  session.SetParameter(survival_parameters::kIntervalCount, 10);
  session.SetParameter(survival_parameters::kMonthsPerInterval, 12);
  SurvSpInt spInt(&session, "", 10);
  const struct {
    int32_t kaplanMeier;
    bool observedSeeking;
    double observed;
    double relative;
    const char* text;
  } cases[] = {
      {0, true, 3.75, 2.5, "Observed = 3.75 intervals; Relative = 2.5 intervals."},
      {1, true, 3.75, 2.5, "Observed = 3 intervals; Relative = 2 intervals."},
      {0, true, 0, -10000,
       "Observed is greater than 7 intervals; Relative could not be calculated due to increasing rates or rates over "
       "1.0."},
      {0, false, 1000, 1004, "Observed is not available; Relative is greater than 7 intervals."},
  };
  for (const auto& c : cases) {
    session.SetParameter(survival_parameters::kKaplanMeier, c.kaplanMeier);
    const PageProbe page(&session, &spInt);
    std::string text;
    page.SetMedianFootnote(text, c.observedSeeking, c.observed, false, c.relative, 7);
    EXPECT_EQ(text, std::string("\tMedian survival time (interval = 12 months):  ") + c.text);
  }
}

TEST(LifePageTest, FlagWidthsTheLegendAndSuppression) {
  TSession session(statistic_codes::kObservedSurvival);
  session.SetParameter(survival_parameters::kIntervalCount, 3);
  session.SetParameter(survival_parameters::kMonthsPerInterval, 12);
  session.SetParameter(survival_parameters::kConfidenceLevel, 95);
  session.SetParameter(survival_parameters::kSuppressUnderMinimum, 1);
  session.SetParameter(survival_parameters::kMinimumCases, 10);
  session.SetSpecialString(special_strings::kFootnote, "Registry.");
  SurvSpInt spInt(&session, "", 3);
  VellMatrix3 matrix;
  PageProbe probe(&session, &spInt);
  probe.SetupLifePage(matrix, SurvNumberFilters{});
  VellMatrix2& page = *probe.GetPage();
  EXPECT_EQ(page.GetNumColLabels(), 13);
  EXPECT_EQ(page.GetColLabel(4)->GetFlags(), 0x432u);
  EXPECT_STREQ(page.GetRowLabel(1)->GetLabel(1), "1-<2 yr");
  probe.SetElement(page, 0.5, 0x1800, 0, 9);
  probe.SetColFlagWidth(page);
  EXPECT_EQ(page.GetColLabel(9)->GetType(), 2);
  EXPECT_EQ(page.GetColLabel(8)->GetType(), 0);
  std::string legend;
  probe.SetFlagFootnote(legend);
  EXPECT_EQ(legend,
            "\tConfidence interval:  Log(-Log()) Transformation.  The level is 95%.\r\n\tActuarial method.\r\n  +\tThe "
            "statistic could not be calculated.\r\n  @\tThe width of the confidence interval is greater than 5 times "
            "the standard error.");
  EXPECT_FALSE(probe.SupressPage(page, 9));
  EXPECT_STREQ(page.GetFootnote(), "Registry.\tPage not displayed due to less than 10 cases.");
  EXPECT_FALSE(probe.SupressPage(page, 0));
  EXPECT_STREQ(page.GetFootnote(), "Registry.\tNo cases for this page.");
  EXPECT_TRUE(probe.SupressPage(page, 10));
}

}  // namespace

namespace {

// Two cohorts of three intervals: entered, then per interval deaths, lost, withdrawn and the interval expected sum.
std::vector<CohortIntervalRow> TwoCohorts(const std::vector<std::pair<int32_t, std::vector<Interval>>>& cohorts) {
  std::vector<CohortIntervalRow> foundation(cohorts.size() * 4);
  for (size_t c = 0; c < cohorts.size(); ++c) {
    foundation[c * 4 + 1].nEntered = cohorts[c].first;
    for (size_t i = 0; i < cohorts[c].second.size(); ++i) {
      CohortIntervalRow& row = foundation[c * 4 + 1 + i];
      row.nDied = cohorts[c].second[i].died;
      row.nLost = cohorts[c].second[i].lost;
      row.nWithdrawn = cohorts[c].second[i].withdrawn;
      row.exp[0] = cohorts[c].second[i].atRiskExpected;
    }
  }
  return foundation;
}

TEST(ZValueTest, ValuesAndFlagsOfPairs) {
  TSession session(statistic_codes::kRelativeSurvival);
  session.SetParameter(survival_parameters::kIntervalCount, 3);
  SurvSpInt spInt(&session, "", 3);
  const SurvZValues zValues(2, &session, &spInt);
  const std::vector<Interval> cohort = {{10, 0, 0, 95}, {8, 2, 0, 90 * 0.95}};
  const struct {
    std::pair<int32_t, std::vector<Interval>> second;
    int32_t minimum;
    double z;
    uint16_t flags;
  } cases[] = {
      {{100, cohort}, 0, 0, 0},
      {{100, {{5, 0, 0, 95}, {4, 2, 0, 95 * 0.95}}}, 0, 1, 0},
      {{0, {}}, 0, kMissingValue, surv_flags::kNoCasesLeft},
      {{40, cohort}, 50, kMissingValue, surv_flags::kBelowMinimum},
      {{10, {{5, 5, 0, 9.5}}}, 0, kMissingValue, surv_flags::kNoCasesLeft},
      {{10, {{5, 0, 0, 9.5}, {0, 3, 2, 4.75}}}, 0, kMissingValue, surv_flags::kNotCalculable},
  };
  for (const auto& c : cases) {
    session.SetParameter(survival_parameters::kSuppressUnderMinimum, c.minimum > 0 ? 1 : 0);
    session.SetParameter(survival_parameters::kMinimumCases, c.minimum);
    const std::vector<CohortIntervalRow> foundation = TwoCohorts({{100, cohort}, c.second});
    uint16_t flags = 0;
    const double z = zValues.CalcZValue(0, 1, flags, foundation.data());
    EXPECT_EQ(flags, c.flags) << c.second.first;
    if (c.z == kMissingValue) {
      EXPECT_EQ(z, kMissingValue);
    } else if (c.z == 0) {
      EXPECT_NEAR(z, 0, 1e-9) << c.second.first;
    } else {
      EXPECT_GT(z, 1) << "fewer deaths in the second page";
    }
  }
  // Without expected survival every Z is 0: the set-up refuses such sessions.
  std::vector<CohortIntervalRow> observed = TwoCohorts({{100, cohort}, {100, cohort}});
  for (CohortIntervalRow& row : observed) {
    row.exp[0] = 0;
  }
  uint16_t flags = 0;
  EXPECT_EQ(zValues.CalcZValue(0, 1, flags, observed.data()), 0);
}

// A page object fills one template for every page: rows that a later cohort does not reach show nothing of the
// cohort before.
TEST(LifePageTest, APageShowsNothingOfThePageBefore) {
  TSession session(statistic_codes::kObservedSurvival);
  session.SetParameter(survival_parameters::kIntervalCount, 3);
  session.SetParameter(survival_parameters::kMonthsPerInterval, 12);
  session.SetParameter(survival_parameters::kStandardLifeTable, 1);
  session.SetParameter(survival_parameters::kConfidenceLevel, 95);
  SurvSpInt spInt(&session, "1-3", 3);
  VellMatrix3 matrix;
  PageProbe probe(&session, &spInt);
  probe.SetNumCells(2);
  probe.SetupLifePage(matrix, SurvNumberFilters{});
  std::vector<CohortIntervalRow> foundation(10);
  foundation[1].nEntered = 10;
  foundation[1].nDied = 2;
  foundation[2].nDied = 2;
  foundation[3].nDied = 1;
  foundation[3].nWithdrawn = 5;
  foundation[4].nEntered = 10;
  foundation[6].nEntered = 5;
  foundation[6].nDied = 5;
  foundation[9].nEntered = 5;
  const std::vector<std::vector<double>> cumulative(1, std::vector<double>(10, 0.0));
  VellMatrix2& page = *probe.GetPage();
  probe.CalcPage(page, 0, spInt, foundation.data(), cumulative);
  EXPECT_DOUBLE_EQ(page.GetNumber(1, 6), 0.6);
  EXPECT_DOUBLE_EQ(page.GetNumber(4, 6), 0.6 * (1 - 1 / 3.5));
  probe.CalcPage(page, 1, spInt, foundation.data(), cumulative);
  EXPECT_EQ(page.GetNumber(0, 6), 0);
  for (int32_t row = 1; row < 3; ++row) {
    EXPECT_EQ(page.GetNumber(row, 0), 0) << row;
    for (int32_t col = 1; col < page.GetNumColLabels(); ++col) {
      EXPECT_EQ(page.GetNumber(row, col), kMissingValue) << row << " " << col;
    }
  }
  // Everybody died in interval 1, so the range 1-3 reaching past it shows 0 without a flag.
  EXPECT_EQ(page.GetNumber(4, 0), 5);
  EXPECT_EQ(page.GetNumber(4, 6), 0);
  EXPECT_EQ(page.GetElementFlags(4, 6), 0);
}

}  // namespace

namespace {

// The special intervals outlive the page objects that computed their rows: a new one sets up after the first is
// gone.
TEST(LifePageTest, ANewPageObjectAfterAnotherWasDeleted) {
  TSession session(statistic_codes::kObservedSurvival);
  session.SetParameter(survival_parameters::kIntervalCount, 3);
  session.SetParameter(survival_parameters::kMonthsPerInterval, 12);
  session.SetParameter(survival_parameters::kConfidenceLevel, 95);
  SurvSpInt spInt(&session, "1-3", 3);
  std::vector<CohortIntervalRow> foundation(5);
  foundation[1].nEntered = 10;
  foundation[1].nDied = 10;
  foundation[4].nEntered = 10;
  const std::vector<std::vector<double>> cumulative(1, std::vector<double>(5, 0.0));
  for (int32_t run = 0; run < 2; ++run) {
    VellMatrix3 matrix;
    PageProbe probe(&session, &spInt);
    probe.SetNumCells(1);
    probe.SetupLifePage(matrix, SurvNumberFilters{});
    probe.CalcPage(*probe.GetPage(), 0, spInt, foundation.data(), cumulative);
    EXPECT_EQ(probe.GetPage()->GetNumber(4, 0), 10);
  }
}

}  // namespace
