// The statistics of rate and frequency sessions as their result matrix holds them: the worked examples (values as
// the examples give them, to their last digit), the trend and ratio columns, percents, page blocks and cancelling.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/calc/inc_calc_layout.h"
#include "engine/calc/rate_cell.h"
#include "engine/session/frequency_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_missing_value.h"
#include "library/startup/qm_library.h"
#include "tests/engine/calc/inc_calc_test_support.h"

namespace {

using inc_test::Counts;
using inc_test::Groups;
using inc_test::ResultMatrix;
using inc_test::Session;
using inc_test::Variable;

constexpr double kMissing = kMissingValue;

// The matrices are written through the library's files.
class IncCalcResults : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture for each test, so the library is started and shut down around
  // every one of them.
  IncCalcResults() { QmInitializeLibrary(); }
  ~IncCalcResults() override { QmShutdownLibrary(); }
};

// One expected cell of a result matrix. The value and the flags are checked separately, because a
// missing value can come with or without a flag.
struct Cell {
  int32_t row;
  int32_t col;
  double value;
  uint16_t flags;
  // Scaled by the value when that is above 1 and absolute below, so 0 asks for equality. From 1e29
  // on the value is not compared at all, just the flags.
  double tolerance = 0;
};

// The session is given as a function, because the table of examples is set up before main, when
// the library has not been started yet. The counts are the cases, the populations, the standard
// population by age group and its total.
struct WorkedExample {
  const char* name;
  std::function<TSession()> session;
  Counts counts;
  std::vector<Cell> cells;
};

TSession Crude(std::initializer_list<std::pair<int32_t, double>> parameters,
               int32_t statistic = statistic_codes::kCrudeRates) {
  TSession session = Session(statistic);
  // Errors and intervals are on by default here, which fixes the columns as rate, error, lower
  // limit, upper limit, count and population. The caller's parameters are set afterwards, so they
  // can turn this off again.
  session.SetParameter(rate_parameters::kStdErrorsAndIntervals, 1);
  for (const auto& [index, value] : parameters) {
    session.SetParameter(index, value);
  }
  return session;
}

// An age-adjusted session over an age variable of n groups.
TSession Adjusted(int32_t ageGroups, std::initializer_list<std::pair<int32_t, double>> parameters) {
  TSession session = Crude(parameters, 2);
  // Age lies on no dimension, so its groups are summed into one cell. With cases 3 and 7 and
  // populations 0 and 1000, the first population is set to 3: the rate is 100000 * (3/3 + 7/1000)
  // / 2 = 50350 and carries a flag, while the population shown stays 1000. If the only group has
  // cases and no population, the rate is missing.
  session.AddVariable(Variable("Age", TSessionVar::kNotApplicable, TSessionVar::kPopulation, Groups(ageGroups)));
  return session;
}

// A crude trend session over the years 1 to 4 with the range 1-4: rows PC, APC, then the four years.
TSession Trend(std::initializer_list<std::pair<int32_t, double>> parameters) {
  TSession session = Crude(parameters, 3);
  // The two range rows have counts and populations of their own in the table, so the lists for
  // this session hold six numbers, the years from the third on.
  session.AddVariable(
      Variable("Year", TSessionVar::kRow, TSessionVar::kTrend,
               {{"1-4 PC", "1-4"}, {"1-4 APC", "1-4"}, {"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}}));
  // This turns the trend variable into a population variable, so callers must not treat the result
  // as a session still to be reshaped.
  ReshapeRateSession(session);
  return session;
}

TSession Rows(TSession session, int32_t groups) {
  // The session is taken by value, so the caller's own stays without the Site variable.
  session.AddVariable(Variable("Site", TSessionVar::kRow, TSessionVar::kNotSpecial, Groups(groups)));
  return session;
}

// In the first example 10 cases in 100000 give a rate of 10, an error of sqrt(10) = 3.162 and
// exact Poisson limits: half the chi-square quantiles at 0.025 with 20 and at 0.975 with 22
// degrees of freedom, 4.795 and 18.390. With no cases the lower limit is 0 and the upper 7.378 / 2
// = 3.689 cases, which in 1000 people is 368.9, while the error is missing.
const std::vector<WorkedExample> kExamples = {
    {"crude 10 / 100000",
     [] { return Crude({}); },
     {{10}, {100000}, {}, {}},
     {{0, 0, 10, 0},
      {0, 1, 3.162, 0, 5e-4},
      {0, 2, 4.795, 0, 5e-4},
      {0, 3, 18.390, 0, 5e-4},
      {0, 4, 10, 0},
      {0, 5, 100000, 0}}},
    {"the zero cell",
     [] { return Crude({}); },
     {{0}, {1000}, {}, {}},
     {{0, 0, 0, 0}, {0, 1, kMissing, kCellMissing}, {0, 2, 0, 0}, {0, 3, 368.9, 0, 2e-4}}},
    {"suppressed by Min Cases",
     [] {
       // Four cases are fewer than 5, so the rate, its error, the limit and the count itself are
       // suppressed. The population remains visible.
       return Crude({{rate_parameters::kMinCasesForRate, 5}});
     },
     {{4}, {200}, {}, {}},
     {{0, 0, kMissing, kCellSuppressed},
      {0, 1, kMissing, kCellSuppressed},
      {0, 3, kMissing, kCellSuppressed},
      {0, 4, kMissing, kCellSuppressed},
      {0, 5, 200, 0}}},
    {"no cases are not suppressed",
     [] {
       // Zero is below the minimum too, but a cell without cases is shown as 0 and carries no
       // flag.
       return Crude({{rate_parameters::kMinCasesForRate, 5}});
     },
     {{0}, {200}, {}, {}},
     {{0, 0, 0, 0}, {0, 4, 0, 0}}},
    {"suppressed by the minimum population",
     [] {
       // The minimum has a switch and a value. A population of 300 is below 500, which hides the
       // rate, but the count and the population stay, unlike with too few cases.
       return Crude({{rate_parameters::kUseMinPopulation, 1}, {rate_parameters::kMinPopulation, 500}});
     },
     {{50}, {300}, {}, {}},
     {{0, 0, kMissing, kCellSuppressed}, {0, 4, 50, 0}, {0, 5, 300, 0}}},
    {"scale 1000",
     [] {
       // 10 / 100000 * 1000 is 0.1. The limits use the same scale, so 18.390 per 100000 becomes
       // 0.18390.
       return Crude({{rate_parameters::kRatesAsCasesPer, 1000}});
     },
     {{10}, {100000}, {}, {}},
     {{0, 0, 0.1, 0, 1e-12}, {0, 3, 0.18390, 0, 5e-6}}},
    {"Blank Rates and Pops",
     [] {
       // The blanked cells are flagged as missing, not as suppressed, and the count is the column
       // that stays.
       return Crude({{rate_parameters::kBlankRatesAndPops, 1}});
     },
     {{10}, {100000}, {}, {}},
     {{0, 0, kMissing, kCellMissing}, {0, 3, kMissing, kCellMissing}, {0, 4, 10, 0}, {0, 5, kMissing, kCellMissing}}},
    {"one age group equals the crude cell",
     [] { return Adjusted(1, {}); },
     {{10}, {100000}, {250}, {250}},
     {{0, 0, 10, 0, 1e-12}, {0, 1, 3.162, 0, 5e-4}, {0, 2, 4.795, 0, 5e-4}, {0, 3, 18.390, 0, 5e-4}}},
    {"population set to the count",
     [] { return Adjusted(2, {}); },
     {{3, 7}, {0, 1000}, {1, 1}, {2}},
     {{0, 0, 100000 * (3.0 / 3 + 7.0 / 1000) / 2, kCellPopulationSetToCount, 1e-9},
      {0, 3, 0, kCellPopulationSetToCount, 1e30},
      {0, 4, 10, 0},
      {0, 5, 1000, 0}}},
    {"cases in no population",
     [] { return Adjusted(1, {}); },
     {{3}, {0}, {1}, {1}},
     {{0, 0, kMissing, kCellMissing}, {0, 4, 3, 0}}},
    {"APC and PC with one-year end points",
     [] {
       // One-year end points compare 10 with 15, a change of 50 percent. The APC fits a line to
       // the logarithms of 10, 12, 13 and 15: the slope is 0.12964 and exp(0.12964) - 1 is 13.84
       // percent. Its P-value of 0.0103 is below 0.05, so the APC is flagged. The third row is the
       // first year's plain rate.
       return Trend({{rate_parameters::kNonWeightedApcs, 1},
                     {rate_parameters::kPValuesForApc, 1},
                     {rate_parameters::kOneYearForPc, 1}});
     },
     {{50, 50, 10, 12, 13, 15}, std::vector<double>(6, 100000), {}, {}},
     {{0, 0, 50, 0, 1e-12},
      {1, 0, 13.84, kCellApcSignificant, 5e-4},
      {1, 1, 0.0103, 0, 5e-5},
      {1, 2, 7.54, 0, 1e-3},
      {1, 3, 20.51, 0, 5e-4},
      {2, 0, 10, 0, 1e-12}}},
    {"PC with two-year end points",
     [] {
       // Without the one-year parameter two years are averaged at each end: (10 + 12) / 2 = 11 and
       // (13 + 15) / 2 = 14, a change of 3 / 11 = 27.27 percent. The P-value cell is missing
       // without a flag, since P-values were not asked for.
       return Trend({{rate_parameters::kNonWeightedApcs, 1}});
     },
     {{50, 50, 10, 12, 13, 15}, std::vector<double>(6, 100000), {}, {}},
     {{0, 0, 27.27, 0, 5e-4}, {0, 1, kMissing, 0}, {1, 1, kMissing, 0}}},
    {"rate ratio 2",
     [] {
       // The first row is the reference, so its own ratio is missing without a flag. The second
       // gives 40 / 20 = 2. Its P-value of 0.0135 is below 0.05, and the flag for that is set on
       // the rate in column 0, not on the ratio.
       return Rows(Crude({{rate_parameters::kIncludeRateRatios, 1}}), 2);
     },
     {{20, 40}, {100000}, {}, {}},
     {{0, 6, kMissing, 0},
      {1, 0, 40, kCellSignificantlyDifferent},
      {1, 6, 2, 0, 1e-12},
      {1, 7, 1.1419, 0, 5e-5},
      {1, 8, 3.6111, 0, 5e-5},
      {1, 9, 0.0135, 0, 5e-5}}},
    {"a zero reference rate",
     [] {
       // A ratio to a rate of 0 cannot be formed, so ratio and P-value are flagged as missing. The
       // rate of 40 is shown without a significance flag.
       return Rows(Crude({{rate_parameters::kIncludeRateRatios, 1}}), 2);
     },
     {{0, 40}, {100000}, {}, {}},
     {{1, 0, 40, 0}, {1, 6, kMissing, kCellMissing}, {1, 9, kMissing, kCellMissing}}},
    {"column percents",
     [] {
       // Of 100 cases the rows hold 10, 30 and 60 percent. Column 2 adds them up: 40 after the
       // second row and 100 after the third. Row 3 is the total.
       TSession session = Rows(Session(statistic_codes::kFrequency), 3);
       session.SetParameter(frequency_parameters::kPercentagesDimension, 2);
       return session;
     },
     {{10, 30, 60}, {}, {}, {}},
     {{0, 1, 10, 0, 1e-12},
      {1, 1, 30, 0, 1e-12},
      {2, 2, 100, 0, 1e-12},
      {1, 2, 40, 0, 1e-12},
      {3, 0, 100, 0},
      {3, 1, 100, 0, 1e-12},
      {3, 2, 100, 0, 1e-12}}},
};

TEST_F(IncCalcResults, WorkedExamples) {
  for (const WorkedExample& example : kExamples) {
    SCOPED_TRACE(example.name);
    const TSession session = example.session();
    // Constructing the matrix runs the whole calculation on the given counts. The cells are then
    // read from its result.
    ResultMatrix result(session, example.counts);
    for (const Cell& cell : example.cells) {
      SCOPED_TRACE("row " + std::to_string(cell.row) + " column " + std::to_string(cell.col));
      // Skips the value where an example states the flags alone, as for the upper limit in the
      // example with the population set to the count.
      if (cell.tolerance < 1e29) {
        EXPECT_NEAR(result.Value(cell.row, cell.col), cell.value,
                    cell.tolerance * std::max(1.0, std::fabs(cell.value)));
      }
      EXPECT_EQ(result.Flags(cell.row, cell.col), cell.flags);
    }
  }
}

// Sex on the columns (2 groups) and Site on the rows (3) with column percents.
TEST_F(IncCalcResults, AShortCountSuppressesItsColumnsPercents) {
  TSession session = Rows(Session(statistic_codes::kFrequency), 3);
  session.AddVariable(Variable("Sex", TSessionVar::kColumn, TSessionVar::kNotSpecial, Groups(2)));
  session.SetParameter(frequency_parameters::kPercentagesDimension, 2);
  session.SetParameter(frequency_parameters::kMinCasesForRate, 16);
  // Sex turns fastest, so its first group holds 10, 30 and 60 and its second 20, 40 and 70. Only
  // the 10 is below the minimum of 16.
  ResultMatrix result(session, {{10, 20, 30, 40, 60, 70}, {}, {}, {}});
  // Percents and cumulative percents of the first group go in all four rows, the total included,
  // because any of them would lead back to the short count.
  for (int32_t row = 0; row < 4; ++row) {
    EXPECT_EQ(result.Value(row, 1), kMissing);
    EXPECT_EQ(result.Flags(row, 2), kCellSuppressed);
  }
  EXPECT_EQ(result.Flags(0, 0), kCellSuppressed);
  // The total goes as well: from 100, 30 and 60 the hidden 10 could be worked out.
  EXPECT_EQ(result.Flags(3, 0), kCellSuppressed);
  // The second group has no short count and is shown in full: 20 + 40 + 70 = 130.
  EXPECT_EQ(result.Value(3, 3), 130);
  EXPECT_DOUBLE_EQ(result.Value(1, 4), 40 * 100.0 / 130);
  // Column 5 is cumulative, so the second row has 20 + 40 = 60 cases of 130.
  EXPECT_DOUBLE_EQ(result.Value(1, 5), 60 * 100.0 / 130);
  EXPECT_EQ(result.widths[1], 1);
}

TEST_F(IncCalcResults, FrequencyValuesAndTrendsOfCounts) {
  TSession expected = Rows(Session(statistic_codes::kFrequency), 2);
  // Data type 3 reads the first list and shows millionths: 2500000 becomes 2.5.
  expected.SetParameter(frequency_parameters::kPrimaryDataType, 3);
  EXPECT_EQ(ResultMatrix(expected, {{2500000, 0}, {}, {}, {}}).Value(0, 0), 2.5);
  TSession accounting = Rows(Session(statistic_codes::kFrequency), 2);
  // Data type 4 reads the second list, not the cases, and shows hundredths: 12345 becomes 123.45.
  accounting.SetParameter(frequency_parameters::kPrimaryDataType, 4);
  EXPECT_DOUBLE_EQ(ResultMatrix(accounting, {{}, {12345, 0}, {}, {}}).Value(0, 0), 123.45);

  // Counts 10, 12, 13, 15 over four years; the range rows keep their own counts.
  TSession trends = Session(statistic_codes::kFrequency);
  trends.SetParameter(frequency_parameters::kTrendsOnFrequencies, 1);
  trends.SetParameter(frequency_parameters::kStdErrorsAndIntervals, 1);
  trends.SetParameter(frequency_parameters::kNonWeightedApcs, 1);
  trends.SetParameter(frequency_parameters::kOneYearForPc, 1);
  trends.AddVariable(Variable("Year", TSessionVar::kRow, TSessionVar::kPopulation,
                              {{"1-4", "1-4"}, {"1-4 APC", "1-4"}, {"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}}));
  ResultMatrix counts(trends, {{50, 50, 10, 12, 13, 15}, {}, {}, {}});
  EXPECT_EQ(counts.layout.GetRowCount(), 2);
  // The percent change from 10 to 15, which happens to equal the range's count of 10 + 12 + 13 +
  // 15 = 50.
  EXPECT_DOUBLE_EQ(counts.Value(0, 0), 50);
  EXPECT_NEAR(counts.Value(1, 0), 13.84, 0.005);
  // No P-value column was asked for, so the lower limit follows the trend directly in column 1 and
  // the count is in column 3.
  EXPECT_NEAR(counts.Value(1, 1), 7.54, 0.005);
  EXPECT_EQ(counts.Value(1, 3), 50);
  EXPECT_EQ(counts.Flags(0, 3), 0);
  // The percent change row has no count of its own: the cell is missing, but without a flag.
  EXPECT_EQ(counts.Value(0, 3), kMissing);

  // A zero year leaves the APC missing: every cell of its row, the count included.
  ResultMatrix zero(trends, {{50, 50, 10, 0, 13, 15}, {}, {}, {}});
  for (int32_t col = 0; col < 4; ++col) {
    EXPECT_EQ(zero.Flags(1, col), kCellMissing);
  }
}

TEST_F(IncCalcResults, WeightedApcsDoNotDependOnTheShownColumns) {
  const Counts counts{{50, 50, 10, 12, 13, 17}, {100, 100, 1000, 1100, 1050, 1200}, {}, {}};
  ResultMatrix shown(Trend({{rate_parameters::kStdErrorsAndIntervals, 1}}), counts);
  // This parameter replaces the 1 that Crude sets, which leaves the rate as the only column.
  ResultMatrix hidden(Trend({{rate_parameters::kStdErrorsAndIntervals, 0}}), counts);
  EXPECT_EQ(hidden.layout.GetStatisticCount(), 1);
  EXPECT_EQ(shown.Flags(1, 0), hidden.Flags(1, 0));
  // The weights need the standard errors, so these have to be computed even when they are not
  // shown.
  EXPECT_DOUBLE_EQ(shown.Value(1, 0), hidden.Value(1, 0));
  // Weighted by rate^2 / SE^2 = the count: not the non-weighted APC.
  EXPECT_NE(shown.Value(1, 0), ResultMatrix(Trend({{rate_parameters::kNonWeightedApcs, 1}}), counts).Value(1, 0));
}

TEST_F(IncCalcResults, ARangeOutsideTheSeriesIsMissing) {
  TSession session = Crude({}, 3);
  // The years run from 1 to 4. The range 0-3 starts before them and 2-5 ends after them, and
  // neither may be computed from the part that overlaps.
  session.AddVariable(Variable("Year", TSessionVar::kRow, TSessionVar::kTrend,
                               {{"0-3", "0-3"},
                                {"0-3 APC", "0-3"},
                                {"2-5", "2-5"},
                                {"2-5 APC", "2-5"},
                                {"1", "1"},
                                {"2", "2"},
                                {"3", "3"},
                                {"4", "4"}}));
  ReshapeRateSession(session);
  ResultMatrix result(session, {{1, 1, 1, 1, 10, 12, 13, 15}, std::vector<double>(8, 1000), {}, {}});
  for (const int32_t row : {0, 1, 2, 3}) {
    EXPECT_EQ(result.Value(row, 0), kMissing);
    EXPECT_EQ(result.Flags(row, 0), kCellMissing);
  }
  // The matrix also reports that a missing mark was shown, apart from the flags of the single
  // cells.
  EXPECT_TRUE(result.missingShown);
}

// Registry (a population variable) on the pages makes the walk jump between pages: the pages are filled block by
// block when the matrix holds only a few of them.
TEST_F(IncCalcResults, PageBlocksGiveWhatOnePassGives) {
  TSession session = Rows(Crude({}), 30);
  session.AddVariable(Variable("Registry", TSessionVar::kPage, TSessionVar::kPopulation, Groups(9)));
  Counts counts;
  // Registry turns fastest, so an entry is Site * 9 + Registry and consecutive entries lie on
  // different pages.
  for (int32_t e = 0; e < 270; ++e) {
    counts.cases.push_back(e % 17);
  }
  for (int32_t p = 0; p < 9; ++p) {
    // The population depends on the page alone, so a page filled with another's values would show.
    counts.populations.push_back(1000 + p);
  }
  // The third argument limits the matrix's memory in bytes. The same counts are run with room for
  // a few pages and with room for all nine.
  ResultMatrix blocks(session, counts, 10000);
  ResultMatrix whole(session, counts, 100000000);
  // Makes sure that nine pages do not fit into the small limit. Otherwise both runs would take one
  // pass and the comparison would show nothing.
  EXPECT_GT(blocks.Page(0).GetMemoryUsed() * 9, 10000);
  for (int32_t page = 0; page < 9; ++page) {
    for (int32_t row = 0; row < 30; ++row) {
      for (int32_t col = 0; col < 6; ++col) {
        EXPECT_EQ(blocks.Value(row, col, page), whole.Value(row, col, page));
      }
    }
  }
  // Fixed values catch an error that both runs share: site 4 on page 3 is entry 39, and 39 % 17 is
  // 5.
  EXPECT_EQ(whole.Value(4, 4, 3), (4 * 9 + 3) % 17);
  EXPECT_EQ(whole.Value(4, 5, 3), 1003);
}

TEST_F(IncCalcResults, FootnoteWidthsAndCancelling) {
  ResultMatrix suppressed(Rows(Crude({{rate_parameters::kMinCasesForRate, 5}}), 3), {{4, 10, 0}, {1000}, {}, {}});
  // One width for each of ten possible statistics: 1 where a column holds a footnote mark, 0 where
  // it has none and -1 where the session has no such column. The 4 cases are suppressed in columns
  // 0 to 4, while the population in column 5 is shown.
  EXPECT_EQ(suppressed.widths, (std::vector<int16_t>{1, 1, 1, 1, 1, 0, -1, -1, -1, -1}));
  // The column labels carry the same widths as their type.
  EXPECT_EQ(suppressed.Page(0).GetColLabel(5)->GetType(), 0);
  EXPECT_EQ(suppressed.Page(0).GetColLabel(1)->GetType(), 1);

  // The last argument makes the control cancel early, before the 200 rows are done.
  ResultMatrix cancelled(Rows(Crude({}), 200), {std::vector<int32_t>(200, 5), {1000}, {}, {}}, 512000, 2);
  // The last row was not reached. Computed, it would hold 5 / 1000 * 100000 = 500.
  EXPECT_EQ(cancelled.Value(199, 0), 0);
  EXPECT_EQ(cancelled.control.steps, 1);
}

TEST_F(IncCalcResults, FootnoteTexts) {
  TSession adjusted = Adjusted(1, {{rate_parameters::kModifiedGamma, 1}});
  adjusted.SetStandardYear("2000 US Std Population");
  const Counts one{{10}, {100000}, {250}, {250}};
  EXPECT_EQ(ResultMatrix(adjusted, one).footnote,
            "\tRates are per 100,000 and age-adjusted to the 2000 US Std Population standard;  "
            "Confidence intervals (Tiwari mod) are 95% for rates.");
  // Without intervals the sentence about them goes, together with the name of the method.
  adjusted.SetParameter(rate_parameters::kStdErrorsAndIntervals, 0);
  EXPECT_EQ(ResultMatrix(adjusted, one).footnote,
            "\tRates are per 100,000 and age-adjusted to the 2000 US Std Population standard.");

  TSession twoGroups = Adjusted(2, {{rate_parameters::kMinCasesForRate, 5}});
  // The first age group has 3 cases and no population, which brings the "&" note. The "^" line is
  // there with a minimum of 5 set, although the one cell holds 3 + 7 = 10 cases.
  const std::string setToCount = ResultMatrix(twoGroups, {{3, 7}, {0, 1000}, {1, 1}, {2}}).footnote;
  // Cuts off the first line, about the rates and their standard, and compares the notes that
  // follow it.
  EXPECT_EQ(setToCount.substr(setToCount.find("\r\n") + 2),
            "  &\tIn the age-adjustment process, at least one rate for a specific age group could not be calculated "
            "due to a non-zero count with a zero population.  For the calculation,\r\n\tthe population was set to the "
            "count for this age group(s).\r\n  ^\tStatistic not displayed due to fewer than 5 cases.");

  const std::string ratios =
      ResultMatrix(
          Rows(Crude({{rate_parameters::kIncludeRateRatios, 1}, {rate_parameters::kRatesAsCasesPer, 1000}}), 2),
          {{0, 40}, {1000}, {}, {}})
          .footnote;
  // The scale of 1000 appears in the text. The zero reference rate brings the "~" line, and the
  // "#" line names the reference by its group, G0, the first of the rows.
  EXPECT_EQ(ratios,
            "\tRates are per 1,000;  Confidence intervals are 95% for rates and ratios.\r\n  ~\tStatistic could not be "
            "calculated.\r\n  #\tThe rate ratio indicates that the rate is significantly different than the rate for "
            "G0 (p<0.05).");

  const std::string trend =
      ResultMatrix(Trend({{rate_parameters::kNonWeightedApcs, 1}, {rate_parameters::kPValuesForApc, 1}}),
                   {{50, 50, 10, 12, 13, 15}, std::vector<double>(6, 1e5), {}, {}})
          .footnote;
  // Neither end-point parameter nor weights are set as defaults in the session call except the
  // non-weighted method, so the text names two years and that method. The "*" line belongs to the
  // flagged APC.
  EXPECT_EQ(trend,
            "\tRates are per 100,000;  Confidence intervals are 95% for rates and trends.\r\n\tPercent changes were "
            "calculated using 2 years for each end point;  APCs were calculated using non-weighted least squares "
            "method.\r\n  *\tThe APC is significantly different from zero (p<0.05).  See P-Value in the APC row.");
}

}  // namespace
