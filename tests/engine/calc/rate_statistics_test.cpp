// The rate statistics against rate_reference.txt, made once by make_rate_reference.R (R's poisson.test, lm, qf and
// pf, and epitools' ageadjust.direct), and their edge cases.
#include "engine/calc/rate_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "engine/calc/rate_ratio.h"
#include "engine/calc/trend_statistics.h"
#include "tests/support/qm_test_support.h"

namespace {

// Rates, standard errors and slopes are closed formulas; limits and p-values rest on searched quantiles.
constexpr double kFormula = 1e-12;
constexpr double kQuantile = 1e-7;

void ExpectRelative(double actual, double expected, double tolerance, const std::string& what) {
  EXPECT_NEAR(actual, expected, tolerance * std::fabs(expected)) << what;
}

std::vector<double> List(const std::string& text) {
  std::vector<double> values;
  if (text == "-") {
    return values;
  }
  std::istringstream stream(text);
  for (std::string item; std::getline(stream, item, ',');) {
    values.push_back(std::stod(item));
  }
  return values;
}

// One reference line: its kind, its inputs and its expected values.
struct ReferenceLine {
  std::string kind;
  std::vector<std::string> inputs;
  std::vector<double> expected;
  std::string text;
};

std::vector<ReferenceLine> ReadReference() {
  std::ifstream file(ORBALUX_SOURCE_DIR "/tests/engine/calc/rate_reference.txt");
  EXPECT_TRUE(file.good());
  std::vector<ReferenceLine> lines;
  for (std::string text; std::getline(file, text);) {
    if (text.empty() || text[0] == '#') {
      continue;
    }
    ReferenceLine line;
    line.text = text;
    std::istringstream stream(text);
    stream >> line.kind;
    bool output = false;
    for (std::string token; stream >> token;) {
      if (token == "|") {
        output = true;
      } else if (output) {
        line.expected.push_back(token == "-" ? kMissingValue : std::stod(token));
      } else {
        line.inputs.push_back(token);
      }
    }
    lines.push_back(line);
  }
  return lines;
}

double Input(const ReferenceLine& line, size_t i) {
  return std::stod(line.inputs.at(i));
}

TAgeAdjustedRate AdjustedCell(const std::vector<double>& counts, const std::vector<double>& populations,
                              const std::vector<double>& standard) {
  const auto total = static_cast<int32_t>(std::accumulate(standard.begin(), standard.end(), 0.0));
  TAgeAdjustedRate cell;
  for (size_t g = 0; g < counts.size(); ++g) {
    cell.AddAgeGroup(counts[g], populations[g], static_cast<int64_t>(standard[g]), total);
  }
  return cell;
}

TRatioRate RatioInputs(const TRateStatistics& cell, double scale) {
  return {cell.rate / scale, cell.ratioX, cell.ratioV, cell.ratioX2};
}

void CheckRatio(const ReferenceLine& line, const TRatioRate& reference, const TRatioRate& compared, double alpha) {
  const TRatioInterval interval = CalcRatioInterval(reference, compared, alpha);
  ExpectRelative(compared.rate / reference.rate, line.expected[0], kFormula, line.text);
  ExpectRelative(interval.lower, line.expected[1], kQuantile, line.text);
  ExpectRelative(interval.upper, line.expected[2], kQuantile, line.text);
  ExpectRelative(interval.pValue, line.expected[3], kQuantile, line.text);
  EXPECT_EQ(interval.significant, line.expected[1] > 1 || line.expected[2] < 1) << line.text;
}

void CheckLine(const ReferenceLine& line) {
  const std::vector<double>& expected = line.expected;
  if (line.kind == "crude") {
    const TRateOptions options{Input(line, 2), static_cast<int32_t>(Input(line, 3)), true, false};
    const TRateStatistics cell = CalcCrudeRate(Input(line, 0), Input(line, 1), options);
    ExpectRelative(cell.rate, expected[0], kFormula, line.text);
    ExpectRelative(cell.standardError, expected[1], kFormula, line.text);
    ExpectRelative(cell.lower, expected[2], kQuantile, line.text);
    ExpectRelative(cell.upper, expected[3], kQuantile, line.text);
  } else if (line.kind == "adjusted") {
    const TAgeAdjustedRate cell = AdjustedCell(List(line.inputs[0]), List(line.inputs[1]), List(line.inputs[2]));
    for (bool modified : {false, true}) {
      const TRateOptions options{Input(line, 3), static_cast<int32_t>(Input(line, 4)), true, modified};
      const TRateStatistics statistics = cell.Finish(options);
      ExpectRelative(statistics.rate, expected[0], kFormula, line.text);
      ExpectRelative(statistics.standardError, expected[1], kFormula, line.text);
      ExpectRelative(statistics.lower, expected[2], kQuantile, line.text);
      ExpectRelative(statistics.upper, expected[modified ? 4 : 3], kQuantile, line.text);
    }
  } else if (line.kind == "apc") {
    const std::vector<double> y = List(line.inputs[0]);
    const std::vector<double> errors = List(line.inputs[1]);
    const double alpha = Input(line, 3);
    TTrendOptions options;
    options.alphaInterval = options.alphaZero = alpha;
    options.limits = true;
    options.nonWeighted = line.inputs[2] == "none";
    const TApcResult apc = CalcAPC(y, errors, 0, static_cast<int32_t>(y.size()) - 1, options);
    ExpectRelative(apc.fit.b, expected[0], kFormula, line.text);
    ExpectRelative(apc.apc, expected[1], kFormula, line.text);
    ExpectRelative(apc.lower, expected[2], kQuantile, line.text);
    ExpectRelative(apc.upper, expected[3], kQuantile, line.text);
    ExpectRelative(apc.pValue, expected[4], kQuantile, line.text);
    EXPECT_EQ(apc.significant, expected[4] < alpha) << line.text;
  } else if (line.kind == "compare") {
    TTrendOptions options;
    options.nonWeighted = line.inputs[4] == "none";
    const std::vector<double> first = List(line.inputs[0]);
    const std::vector<double> second = List(line.inputs[1]);
    const TApcResult a = CalcAPC(first, List(line.inputs[2]), 0, static_cast<int32_t>(first.size()) - 1, options);
    const TApcResult b = CalcAPC(second, List(line.inputs[3]), 0, static_cast<int32_t>(second.size()) - 1, options);
    double p = kMissingValue;
    const bool differs = CompareAPCs(b.fit, a.fit, 0.05, p);
    ExpectRelative(p, expected[0], kQuantile, line.text);
    EXPECT_EQ(differs, expected[0] < 0.05) << line.text;
  } else if (line.kind == "ratio_crude") {
    const TRateOptions options{Input(line, 4), 100000, true, false};
    CheckRatio(line, RatioInputs(CalcCrudeRate(Input(line, 0), Input(line, 1), options), 100000),
               RatioInputs(CalcCrudeRate(Input(line, 2), Input(line, 3), options), 100000), Input(line, 4));
  } else if (line.kind == "ratio_adjusted") {
    const std::vector<double> standard = List(line.inputs[4]);
    const TRateOptions options{Input(line, 5), 100000, true, Input(line, 6) != 0};
    const TRateStatistics reference =
        AdjustedCell(List(line.inputs[0]), List(line.inputs[2]), standard).Finish(options);
    const TRateStatistics compared = AdjustedCell(List(line.inputs[1]), List(line.inputs[3]), standard).Finish(options);
    CheckRatio(line, RatioInputs(reference, 100000), RatioInputs(compared, 100000), Input(line, 5));
  } else {
    ADD_FAILURE() << "unknown reference line " << line.text;
  }
}

TEST(RateStatistics, MatchTheReferenceTable) {
  const std::vector<ReferenceLine> lines = ReadReference();
  ASSERT_FALSE(lines.empty());
  for (const ReferenceLine& line : lines) {
    CheckLine(line);
  }
}

TEST(RateStatistics, CrudeCellsWithoutAValue) {
  const TRateOptions options{0.05, 100000, true, false};
  const TRateStatistics empty = CalcCrudeRate(5, 0, options);
  for (double value : {empty.rate, empty.standardError, empty.lower, empty.upper, empty.ratioX, empty.ratioX2}) {
    EXPECT_TRUE(QmIsMissingValue(value));
  }
  // A negative summary count has a (negative) rate but no standard error and no limits.
  const TRateStatistics negative = CalcCrudeRate(-3, 1000, options);
  EXPECT_DOUBLE_EQ(negative.rate, -300);
  EXPECT_TRUE(QmIsMissingValue(negative.standardError));
  EXPECT_TRUE(QmIsMissingValue(negative.lower));
  EXPECT_TRUE(QmIsMissingValue(negative.upper));
  // Without limits only the rate and its standard error are computed.
  const TRateStatistics plain = CalcCrudeRate(10, 100000, {0.05, 1000, false, false});
  EXPECT_DOUBLE_EQ(plain.rate, 0.1);
  EXPECT_DOUBLE_EQ(plain.standardError, std::sqrt(10.0) / 100);
  EXPECT_TRUE(QmIsMissingValue(plain.lower));
  EXPECT_EQ(RateScale(0), 100000);
  EXPECT_EQ(RateScale(1000.7), 1000);
}

TEST(RateStatistics, AgeAdjustedSpecialCells) {
  const TRateOptions options{0.05, 100000, true, false};
  // An age group with 3 cases and no population counts 3 as its population; the stored total stays.
  TAgeAdjustedRate setToCount;
  setToCount.AddAgeGroup(3, 0, 1, 2);
  setToCount.AddAgeGroup(2, 1000, 1, 2);
  const TRateStatistics set = setToCount.Finish(options);
  EXPECT_TRUE(set.populationSetToCount);
  EXPECT_DOUBLE_EQ(set.rate, (0.5 * 3 / 3 + 0.5 * 2 / 1000.0) * 100000);
  EXPECT_DOUBLE_EQ(setToCount.GetTotalPopulation(), 1000);
  EXPECT_DOUBLE_EQ(setToCount.GetTotalCount(), 5);
  // Every used age group with standard weight 0: rate 0, lower limit 0, no standard error, and no upper limit
  // (V + x2 = 0) instead of a division by zero.
  TAgeAdjustedRate weightless;
  weightless.AddAgeGroup(4, 100, 0, 10);
  const TRateStatistics none = weightless.Finish(options);
  EXPECT_EQ(none.rate, 0);
  EXPECT_EQ(none.lower, 0);
  EXPECT_TRUE(QmIsMissingValue(none.standardError));
  EXPECT_TRUE(QmIsMissingValue(none.upper));
  // Cases in a negative population, or no population at all: nothing can be calculated.
  TAgeAdjustedRate negative;
  negative.AddAgeGroup(2, -5, 1, 2);
  negative.AddAgeGroup(2, 500, 1, 2);
  TAgeAdjustedRate empty;
  empty.AddAgeGroup(2, 0, 1, 2);
  for (const TAgeAdjustedRate* cell : {&negative, &empty}) {
    const TRateStatistics statistics = cell->Finish(options);
    EXPECT_TRUE(QmIsMissingValue(statistics.rate));
    EXPECT_TRUE(QmIsMissingValue(statistics.upper));
  }
  TAgeAdjustedRate noDenominator;
  EXPECT_EQ(qm_test::RaisedMessage([&] { noDenominator.AddAgeGroup(1, 10, 5, 0); }),
            "Standard population denominator = 0");
  noDenominator.AddAgeGroup(0, -1, 5, 0);  // no population: no weight needed
}

TEST(TrendStatistics, PercentChanges) {
  const std::vector<double> y{10, 12, 13, 15};
  EXPECT_DOUBLE_EQ(CalcPercentChange(y, 0, 3, true), 50);
  EXPECT_NEAR(CalcPercentChange(y, 0, 3, false), 27.272727272727273, 1e-12);
  // Three years cannot have two-year end points; one-year end points can.
  EXPECT_TRUE(QmIsMissingValue(CalcPercentChange(y, 0, 2, false)));
  EXPECT_NEAR(CalcPercentChange(y, 0, 2, true), 30, 1e-12);
  EXPECT_TRUE(QmIsMissingValue(CalcPercentChange(std::vector<double>{0, 5}, 0, 1, true)));
  EXPECT_TRUE(QmIsMissingValue(CalcPercentChange(std::vector<double>{kMissingValue, 5}, 0, 1, true)));
  // Ranges outside the series.
  EXPECT_TRUE(QmIsMissingValue(CalcPercentChange(y, -1, 2, true)));
  EXPECT_TRUE(QmIsMissingValue(CalcPercentChange(y, 1, 4, true)));
  EXPECT_TRUE(QmIsMissingValue(AddEndPoints(1, kMissingValue)));
}

TEST(TrendStatistics, ApcsWithoutAValueOrATest) {
  TTrendOptions options;
  options.limits = true;
  options.nonWeighted = true;
  EXPECT_TRUE(QmIsMissingValue(CalcAPC(std::vector<double>{10, 12}, {}, 0, 1, options).apc));
  EXPECT_TRUE(QmIsMissingValue(CalcAPC(std::vector<double>{10, 0, 12}, {}, 0, 2, options).apc));
  EXPECT_TRUE(
      QmIsMissingValue(CalcAPC(std::vector<double>{10, 11, 12}, std::vector<double>{1, 0, 1}, 0, 2, options).apc));
  EXPECT_TRUE(QmIsMissingValue(CalcAPC(std::vector<double>{10, 11, 12}, {}, 1, 3, options).apc));
  // A perfect fit: the APC stands, untested and without limits.
  const TApcResult perfect = CalcAPC(std::vector<double>{10, 10, 10}, {}, 0, 2, options);
  EXPECT_EQ(perfect.apc, 0);
  EXPECT_TRUE(QmIsMissingValue(perfect.pValue));
  EXPECT_TRUE(QmIsMissingValue(perfect.lower));
}

// Over three years (1 degree of freedom) of scattered values the t quantile of a small alpha is so large that the
// upper limit of the APC lies beyond the largest double: that limit is missing, the lower one near -100 and the rest
// of the APC as at any level (0.0001 is the least level the significance dialog takes). y = 2, 20, 3: b = ln(1.5) / 2,
// seb = 1.2 (sqrt(SSE / 2)), t(0.0001; 1) = 6366.2.
TEST(TrendStatistics, AnUpperLimitBeyondADoubleIsMissing) {
  const std::vector<double> y{2, 20, 3};
  TTrendOptions options;
  options.limits = true;
  options.nonWeighted = true;
  const TApcResult usual = CalcAPC(y, {}, 0, 2, options);
  ASSERT_FALSE(QmIsMissingValue(usual.upper));
  for (const double alpha : {0.0001, 1e-15}) {
    options.alphaInterval = alpha;
    const TApcResult apc = CalcAPC(y, {}, 0, 2, options);
    EXPECT_NEAR(apc.fit.b, std::log(1.5) / 2, 1e-12) << alpha;
    EXPECT_EQ(apc.apc, usual.apc) << alpha;
    EXPECT_EQ(apc.pValue, usual.pValue) << alpha;
    EXPECT_TRUE(QmIsMissingValue(apc.upper)) << alpha;
    EXPECT_NEAR(apc.lower, -100, 1e-9) << alpha;
  }
  // A level whose quantile is beyond reach leaves both limits missing.
  options.alphaInterval = 1e-308;
  const TApcResult unreachable = CalcAPC(y, {}, 0, 2, options);
  EXPECT_TRUE(QmIsMissingValue(unreachable.lower) && QmIsMissingValue(unreachable.upper));
}

TEST(TrendStatistics, RangesOfASeries) {
  TTrendOptions options;
  options.nonWeighted = true;
  options.oneYearEndPoints = true;
  // Years 0-4, 3-6 (overlapping the first), 5-9, 2-12 (beyond the series) over a noisy rising series.
  const std::vector<double> y{10, 12, 13, 15, 14, 17, 19, 18, 21, 24};
  const std::vector<int16_t> starts{0, 3, 5, 2};
  const std::vector<int16_t> ends{4, 6, 9, 12};
  const std::vector<TRangeTrend> ranges = CalcRangeTrends(y, {}, starts, ends, options);
  ASSERT_EQ(ranges.size(), 4u);
  EXPECT_DOUBLE_EQ(ranges[0].pc.value, 40);
  EXPECT_TRUE(QmIsMissingValue(ranges[0].comparisonP));
  EXPECT_EQ(ranges[1].apc.flags & kCellNotCompared, kCellNotCompared);
  EXPECT_TRUE(QmIsMissingValue(ranges[1].comparisonP));
  EXPECT_FALSE(QmIsMissingValue(ranges[2].comparisonP));
  EXPECT_EQ(ranges[2].apc.flags & (kCellNotCompared | kCellSignificantlyDifferent), 0);
  EXPECT_EQ(ranges[3].pc.flags, kCellMissing);
  EXPECT_EQ(ranges[3].apc.flags, kCellMissing);
  EXPECT_TRUE(QmIsMissingValue(ranges[3].apc.value));
  // Two perfect fits cannot be compared: no p-value, the later APC marked "!", never a division by zero.
  const std::vector<double> exact{10, 10, 10, 10, 20, 20, 20, 20};
  const std::vector<int16_t> halves{0, 4};
  const std::vector<int16_t> halfEnds{3, 7};
  const std::vector<TRangeTrend> perfect = CalcRangeTrends(exact, {}, halves, halfEnds, options);
  EXPECT_EQ(perfect[1].apc.flags, kCellApcNotTested | kCellNotCompared);
  EXPECT_TRUE(QmIsMissingValue(perfect[1].comparisonP));
}

TEST(RateRatios, AMissingUpperLimitIsNoSignificance) {
  // A reference whose variance is 0 (negative summary counts) leaves the upper limit and the p-value of a ratio
  // below 1 missing; the ratio is then not significant.
  const TRatioInterval interval = CalcRatioInterval({1e-4, 1e-5, 0, 1e-10}, {0.5e-4, 1e-5, 5e-10, 1e-10}, 0.05);
  EXPECT_TRUE(QmIsMissingValue(interval.upper));
  EXPECT_TRUE(QmIsMissingValue(interval.pValue));
  EXPECT_LT(interval.lower, 1);
  EXPECT_FALSE(interval.significant);
}

}  // namespace
