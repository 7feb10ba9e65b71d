// Summary tables on hand-made sessions and foundation rows: what set-up refuses (column and row limits, summary
// intervals past the table, the interval dimension, the summary interval variable) and the smallest and largest
// contributing cohort of a period cell, and the period rows after everybody died that the summary tables read.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/expand.h"
#include "engine/survival/expand_rows.h"
#include "engine/survival/surv_sp_int.h"
#include "engine/survival/surv_sum_rates.h"
#include "tests/engine/survival/survival_test_support.h"

namespace {

using survival_test::MessageOf;

// A variable of dimension with count values.
TSessionVar Variable(const char* name, int32_t dimension, int32_t count) {
  TSessionVar variable(name, dimension, count, TSessionVar::kNotSpecial);
  variable.SetName(name);
  for (int32_t v = 0; v < count; ++v) {
    variable.AddFormat(std::to_string(v).c_str(), std::to_string(v).c_str(), nullptr);
  }
  return variable;
}

// Observed survival of 10 annual intervals with a summary table at the given intervals ("Summary Interval" with
// values of its own count).
TSession SummarySession(const char* intervals, int32_t intervalValues) {
  TSession session(statistic_codes::kObservedSurvival);
  session.SetParameter(survival_parameters::kIntervalCount, 10);
  session.SetParameter(survival_parameters::kMonthsPerInterval, 12);
  session.SetParameter(survival_parameters::kConfidenceLevel, 95);
  session.SetParameter(survival_parameters::kCumulativeSummary, 1);
  session.SetMatrixInterval(intervals);
  session.SetSpecialString(special_strings::kSurvivalSummaryInterval, "Summary Interval");
  session.AddVariable(Variable("Summary Interval", TSessionVar::kNotApplicable, intervalValues));
  return session;
}

// The message of building the summary template of session.
std::string BuildTemplate(const TSession& session) {
  return MessageOf([&session] {
    SurvSpInt spInt(&session, "", 10);
    SurvSumRates rates(&session, nullptr, &spInt, false);
    VellMatrix3 matrix;
    rates.SetupSumRatePage(matrix, SurvNumberFilters{});
  });
}

TEST(SummaryTableTest, WhatSetUpRefuses) {
  const std::string columns = "You have 1000 columns in your Summary Tables.  Please limit to less than 1,000.";
  const std::string rows = "You have 56000 rows in your Summary Table.  Please limit to less than 56000.";
  const struct {
    const char* intervals;
    int32_t intervalValues;
    int32_t dimension;
    int32_t columnValues;
    int32_t rowValues;
    std::string message;
  } cases[] = {
      // One statistic column ("N") per column value; the interval level in the rows.
      {"5", 1, 0, 999, 0, ""},
      {"5", 1, 0, 1000, 0, columns},
      {"5", 1, 1, 0, 56000, rows},
      {"1,12", 2, 0, 0, 0, "Invalid summary rate interval."},
      {"1,10", 2, 0, 0, 0, ""},
      {"1,5", 2, 3, 0, 0,
       "Invalid File - \"Interval Dimension In Summary\" in section [Flags] is not 0 (Row) or 1 (Column): the "
       "summary table places the summary intervals on its rows or its columns: \"3 (NotApplicable)\""},
      {"1,5", 3, 0, 0, 0, "The summary interval variable \"Summary Interval\" has 3 values for 2 summary intervals"},
  };
  for (const auto& c : cases) {
    TSession session = SummarySession(c.intervals, c.intervalValues);
    session.SetParameter(survival_parameters::kSummaryDimension, c.dimension);
    if (c.columnValues > 0) {
      session.AddVariable(Variable("Columns", TSessionVar::kColumn, c.columnValues));
    }
    if (c.rowValues > 0) {
      session.AddVariable(Variable("Rows", TSessionVar::kRow, c.rowValues));
    }
    EXPECT_EQ(BuildTemplate(session), c.message) << c.intervals << " " << c.columnValues << " " << c.rowValues;
  }
  // The limits themselves (a template of 55999 rows takes long to build in a test).
  for (const auto& limit :
       {std::tuple{999, 55999, std::string()}, std::tuple{1000, 1, columns}, std::tuple{1, 56000, rows}}) {
    EXPECT_EQ(MessageOf([&limit] { SurvSumRates::CheckTableSize(std::get<0>(limit), std::get<1>(limit)); }),
              std::get<2>(limit));
  }
  TSession withoutVariable = SummarySession("1,5", 2);
  withoutVariable.SetSpecialString(special_strings::kSurvivalSummaryInterval, "Summary Intervals");
  EXPECT_EQ(BuildTemplate(withoutVariable),
            "The summary interval variable \"Summary Intervals\" is not in the session");
}

// A period cell at 5 years over contributing cohorts of 120, 80, 95, 60 and 70 cases (most recent first), nobody
// dying and everybody withdrawn in month 60: "Min N" 60 and "Max N" 120; the zeroth block shows the most recent
// cohort and survival 1.
TEST(SummaryTableTest, PeriodCellsShowTheSmallestAndLargestContributingCohort) {
  TSession session(statistic_codes::kObservedSurvival);
  session.SetParameter(survival_parameters::kConfidenceLevel, 95);
  session.SetParameter(survival_parameters::kPeriodMethod, 1);
  session.SetParameter(survival_parameters::kPeriodMaxYears, 5);
  session.SetParameter(survival_parameters::kCumulativeSummary, 1);
  session.SetParameter(survival_parameters::kCumObserved, 1);
  session.SetMatrixInterval("0,5");
  session.SetSpecialString(special_strings::kSurvivalSummaryInterval, "Summary Interval");
  session.AddVariable(Variable("Summary Interval", TSessionVar::kNotApplicable, 2));
  TSessionVar contributing = Variable("Contributing Life Page Years (Calc)", TSessionVar::kNotApplicable, 5);
  session.AddVariable(contributing);
  constexpr size_t kRows = 61;
  std::vector<CohortIntervalRow> foundation(6 * kRows);
  const int32_t sizes[] = {120, 80, 95, 60, 70};
  for (size_t c = 0; c < 5; ++c) {
    CohortIntervalRow* block = &foundation[(c + 1) * kRows];
    block[1].nEntered = sizes[c];
    block[60].nWithdrawn = sizes[c];
  }
  SurvSpInt spInt(&session, "", 60);
  SurvSumRates rates(&session, nullptr, &spInt, true);
  VellMatrix3 matrix;
  rates.SetupSumRatePage(matrix, SurvNumberFilters{});
  rates.SetPeriodCells(1, false);
  const int32_t offsets[] = {0};
  rates.SetPeriodEstimates(1, offsets);
  rates.SetNumPages(1);
  ASSERT_EQ(rates.GetNumStats(), 3);
  VellMatrix2& page = *rates.GetPage();
  ASSERT_EQ(page.GetNumRowLabels(), 2);
  rates.CalcSumRatePage(page, 0, foundation.data(), {}, 0);
  EXPECT_EQ(page.GetNumber(0, 0), 120);
  EXPECT_EQ(page.GetNumber(0, 1), 120);
  EXPECT_EQ(page.GetNumber(0, 2), 1.0);
  EXPECT_EQ(page.GetNumber(1, 0), 60);
  EXPECT_EQ(page.GetNumber(1, 1), 120);
  // Month 60 censored everybody: not calculable.
  EXPECT_EQ(page.GetElementFlags(1, 2), 0x800);
  EXPECT_NE(std::string(page.GetFootnote()).find("  +\tThe statistic could not be calculated."), std::string::npos);
}

// Crude probabilities of death (statistic 7) under the period method with rows after the last case (as the summary
// tables expand): months 1 to 12 from the most recent cohort, 13 and 14 from the cohort a year older, in which
// everybody left dies by month 14. The rows up to the end of that cohort's year repeat month 14's cumulative crude
// probabilities with their flags, and show no one alive and a cumulative survival of 0.
TEST(SummaryTableTest, PeriodRowsAfterEverybodyDiedKeepTheLastCrudeProbabilities) {
  using namespace expand_column;
  TSession session(statistic_codes::kObservedSurvival);
  session.SetStatistic(statistic_codes::kCrudeProbSurvival);
  session.SetParameter(survival_parameters::kConfidenceLevel, 95);
  session.SetParameter(survival_parameters::kPeriodMethod, 1);
  session.SetParameter(survival_parameters::kPeriodMaxYears, 5);
  session.AddVariable(Variable("Contributing Life Page Years (Calc)", TSessionVar::kNotApplicable, 5));
  constexpr size_t kRows = 61;
  std::vector<CohortIntervalRow> foundation(6 * kRows);
  // Block 0 is the period page's; blocks 1 and 2 the cohorts of 2021 and 2020 (expected survival 0.999 a month).
  const auto cohort = [&](size_t block, int32_t size, const std::vector<std::pair<int32_t, int32_t>>& deaths) {
    CohortIntervalRow* rows = &foundation[block * kRows];
    rows[1].nEntered = size;
    int32_t alive = size;
    for (int32_t month = 1; month <= 60; ++month) {
      for (const auto& [when, count] : deaths) {
        rows[month].nDied += when == month ? count : 0;
      }
      rows[month].exp[0] = 0.999 * alive;
      rows[month].exp[1] = std::pow(0.999, month) * size;
      alive -= rows[month].nDied;
    }
  };
  cohort(1, 10, {{1, 1}, {5, 1}});
  cohort(2, 6, {{3, 1}, {13, 2}, {14, 3}});
  SurvSpInt spInt(&session, "", 60);
  Expand expand(&session, &spInt);
  expand.SetPeriodCohortBase(1);
  const int32_t offsets[] = {0};
  expand.SetPeriodCohortIndexing(1, offsets);
  const int16_t handled = expand.ExpandPeriodLifePage(0, spInt, foundation.data(), {}, true, 0);
  EXPECT_EQ(expand.GetPeriodLastInterval(), 14);
  ASSERT_EQ(handled, 24);
  const ExpandRows& rows = expand.GetPeriodRows();
  EXPECT_GT(rows.Value(13, kCancerInterval + kCrudeCumulative), 0);
  for (int32_t row = 14; row < 24; ++row) {
    EXPECT_EQ(rows.Value(row, kAlive), 0) << row;
    EXPECT_EQ(rows.Value(row, kCumObserved), 0) << row;
    for (const int32_t column : {kCancerInterval + kCrudeCumulative, kOtherInterval + kCrudeCumulative,
                                 kCancerInterval + kCrudeSeCumulative, kOtherInterval + kCrudeSeCumulative}) {
      EXPECT_EQ(rows.Value(row, column), rows.Value(13, column)) << row << " " << column;
      EXPECT_EQ(rows.Flag(row, column), rows.Flag(13, column)) << row << " " << column;
    }
  }
}

}  // namespace
