// The crude probabilities of death of Expand (expand_crude.cpp) against crude_prob_reference.txt, which
// make_crude_prob_reference.R wrote once: for recorded causes of death the Aalen-Johansen estimates of R's
// survival package (Kaplan-Meier tables) and the life-table cumulative incidence (actuarial tables); for the
// relative-survival approach the Cronin and Feuer formulas with expected survival held fixed; all standard errors by
// a numeric delta method. Values within 1e-12 relative, standard errors within 1e-7. The cohort life tables of
// statistic 10 are expanded from the same counts and checked against the same values.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/expand.h"
#include "engine/survival/surv_conf_intervals.h"
#include "engine/survival/surv_sp_int.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_missing_value.h"

namespace {

struct ReferenceRow {
  std::vector<double> inputs;
  double values[4] = {};
  double errors[4] = {};
};

using TableKey = std::tuple<std::string, std::string, std::string>;

std::map<TableKey, std::vector<ReferenceRow>> ReadReference() {
  std::ifstream file(std::string(ORBALUX_SOURCE_DIR) + "/tests/engine/survival/crude_prob_reference.txt");
  std::map<TableKey, std::vector<ReferenceRow>> tables;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream in(line);
    std::string kind;
    std::string name;
    std::string method;
    in >> kind >> name >> method;
    const size_t numInputs = kind == "cod" ? 7 : 6;
    ReferenceRow row;
    row.inputs.resize(numInputs);
    for (double& x : row.inputs)
      in >> x;
    for (double& x : row.values)
      in >> x;
    for (double& x : row.errors)
      in >> x;
    tables[{kind, name, method}].push_back(row);
  }
  return tables;
}

double Effective(const std::string& method, double alive, double lost, double withdrawn) {
  return method == "km" ? alive : alive - (lost + withdrawn) / 2;
}

// cod inputs: K N d c o l w; csmr inputs: K N d l w e.
std::vector<CrudeProbInterval> MakeRecords(const std::string& kind, const std::string& method,
                                           const std::vector<ReferenceRow>& rows) {
  std::vector<CrudeProbInterval> records(rows.size() + 1);
  double observed = 1;
  double expected = 1;
  for (size_t k = 0; k < rows.size(); ++k) {
    const std::vector<double>& x = rows[k].inputs;
    CrudeProbInterval& r = records[k + 1];
    r.alive = static_cast<int32_t>(x[1]);
    r.deaths = static_cast<int32_t>(x[2]);
    if (kind == "cod") {
      r.causeDeaths = static_cast<int32_t>(x[3]);
      r.otherDeaths = static_cast<int32_t>(x[4]);
      r.effective = Effective(method, x[1], x[5], x[6]);
    } else {
      r.effective = Effective(method, x[1], x[3], x[4]);
      r.observed = 1 - x[2] / r.effective;
      observed *= r.observed;
      r.cumObserved = observed;
      r.expected = x[5];
      expected *= x[5];
      r.cumExpected = expected;
    }
  }
  return records;
}

void ExpectNear(double actual, double expected, double tolerance, double floor, const std::string& where) {
  EXPECT_LE(std::fabs(actual - expected), tolerance * std::max(std::fabs(expected), floor))
      << where << ": " << actual << " against " << expected;
}

TEST(CrudeProbTest, MatchesTheReferenceTables) {
  const auto tables = ReadReference();
  ASSERT_EQ(tables.size(), 12u);
  for (const auto& [key, rows] : tables) {
    const auto& [kind, name, method] = key;
    std::vector<CrudeProbInterval> records = MakeRecords(kind, method, rows);
    const auto last = static_cast<int16_t>(rows.size());
    if (kind == "cod") {
      Expand::ComputeCrudeCOD_NEW(records, last, 1);
    } else {
      Expand::ComputeCSMR2(records, last, 1);
    }
    double survival = 1;
    for (size_t k = 0; k < rows.size(); ++k) {
      const CrudeProbInterval& r = records[k + 1];
      const std::string where = kind + " " + name + " " + method + " interval " + std::to_string(k + 1);
      const double values[4] = {r.cause, r.other, r.cumCause, r.cumOther};
      const double errors[4] = {r.seCause, r.seOther, r.seCumCause, r.seCumOther};
      for (int i = 0; i < 4; ++i) {
        ExpectNear(values[i], rows[k].values[i], 1e-12, 1e-3, where + " value " + std::to_string(i));
        ExpectNear(errors[i], rows[k].errors[i], 1e-7, 1e-6, where + " standard error " + std::to_string(i));
      }
      if (kind == "cod") {
        survival *= 1 - r.deaths / r.effective;
        ExpectNear(r.cumCause + r.cumOther, 1 - survival, 1e-12, 1e-3, where + " sum");
      }
    }
  }
}

// The cohort life tables of statistic 10 from foundation rows with the reference tables' counts: the unconditional
// and cumulative probabilities and their standard errors in their columns, the conditional ones of each interval
// alone, and the rows after the last interval.
TEST(CrudeProbTest, CauseOfDeathLifeTablesMatchTheReferenceTables) {
  using namespace cod_column;
  for (const auto& [key, rows] : ReadReference()) {
    const auto& [kind, name, method] = key;
    if (kind != "cod") {
      continue;
    }
    const auto intervals = static_cast<int16_t>(rows.size() + 2);
    TSession session(statistic_codes::kObservedSurvival);
    session.SetStatistic(statistic_codes::kCauseSpecificProbSurvival);
    session.SetParameter(survival_parameters::kConfidenceLevel, 95);
    session.SetParameter(survival_parameters::kMonthsPerInterval, 12);
    session.SetParameter(survival_parameters::kIntervalCount, intervals);
    session.SetParameter(survival_parameters::kKaplanMeier, method == "km" ? 1 : 0);
    SurvSpInt spInt(&session, "", intervals);
    Expand expand(&session, &spInt);
    std::vector<CohortIntervalRow> foundation(static_cast<size_t>(intervals) + 2);
    foundation[1].nEntered = static_cast<int32_t>(rows[0].inputs[1]);
    for (size_t k = 0; k < rows.size(); ++k) {
      const std::vector<double>& x = rows[k].inputs;
      CohortIntervalRow& row = foundation[k + 1];
      row.nDied = static_cast<int32_t>(x[3]);
      row.nDiedOther = static_cast<int32_t>(x[4]);
      row.nLost = static_cast<int32_t>(x[5]);
      row.nWithdrawn = static_cast<int32_t>(x[6]);
    }
    // Filled up to the number of intervals, or computed to it when cases remain.
    EXPECT_EQ(expand.ExpandLifePageCOD(0, spInt, foundation.data(), {}, true, 0), intervals) << name << " " << method;
    const ExpandRows& out = expand.GetRows();
    double survival = 1;
    for (size_t k = 0; k < rows.size(); ++k) {
      const auto row = static_cast<int32_t>(k);
      const std::string where = name + " " + method + " interval " + std::to_string(k + 1);
      const std::vector<double>& x = rows[k].inputs;
      const double n = method == "km" ? x[1] : x[1] - (x[5] + x[6]) / 2;
      survival *= 1 - x[2] / n;
      ExpectNear(out.Value(row, kCumObserved), survival, 1e-12, 1e-3, where);
      ExpectNear(out.Value(row, kCauseInterval), x[3] / n, 1e-12, 1e-3, where);
      const int32_t columns[] = {kCauseUnconditional, kOtherUnconditional, kCauseCumulative, kOtherCumulative};
      const int32_t errors[] = {kSeCauseUnconditional, kSeOtherUnconditional, kSeCauseCumulative, kSeOtherCumulative};
      for (int i = 0; i < 4; ++i) {
        ExpectNear(out.Value(row, columns[i]), rows[k].values[i], 1e-12, 1e-3,
                   where + " column " + std::to_string(columns[i]));
        ExpectNear(out.Value(row, errors[i]), rows[k].errors[i], 1e-7, 1e-6,
                   where + " column " + std::to_string(errors[i]));
      }
    }
  }
}

TEST(CrudeProbTest, CauseOfDeathRowsAfterTheLastIntervalAndPercentages) {
  using namespace cod_column;
  TSession session(statistic_codes::kObservedSurvival);
  session.SetStatistic(statistic_codes::kCauseSpecificProbSurvival);
  session.SetParameter(survival_parameters::kConfidenceLevel, 95);
  session.SetParameter(survival_parameters::kMonthsPerInterval, 12);
  session.SetParameter(survival_parameters::kIntervalCount, 4);
  SurvSpInt spInt(&session, "", 4);
  Expand expand(&session, &spInt);
  const ExpandRows& out = expand.GetRows();
  const auto run = [&](int32_t lost, int32_t withdrawn, int32_t cause, int32_t other) {
    std::vector<CohortIntervalRow> foundation(6);
    foundation[1] = {.nEntered = 10, .nDied = 2, .nDiedOther = 1};
    foundation[2] = {.nDied = cause, .nDiedOther = other, .nLost = lost, .nWithdrawn = withdrawn};
    return expand.ExpandLifePageCOD(0, spInt, foundation.data(), {}, true, 0);
  };
  // Everybody left dies in interval 2: the later rows repeat the final cumulative probabilities.
  EXPECT_EQ(run(0, 0, 3, 4), 4);
  EXPECT_DOUBLE_EQ(out.Value(1, kCauseCumulative) + out.Value(1, kOtherCumulative), 1.0);
  for (int32_t row = 2; row <= 4; ++row) {
    EXPECT_EQ(out.Value(row, kCauseCumulative), out.Value(1, kCauseCumulative)) << row;
    EXPECT_EQ(out.Value(row, kSeOtherCumulative), out.Value(1, kSeOtherCumulative)) << row;
    EXPECT_EQ(out.Value(row, kCumObserved), 0) << row;
    EXPECT_EQ(out.Flag(row, kCumObserved), 0) << row;
  }
  // Everybody left is censored in interval 2: "+" there, "!" after it, interval 1 alone in the cumulative values.
  EXPECT_EQ(run(3, 4, 0, 0), 4);
  EXPECT_TRUE(expand.IsLastAllCensored());
  EXPECT_EQ(expand.GetFirstAllCensored(), 2);
  for (int32_t col = kIntervalObserved; col < kCount; ++col) {
    EXPECT_EQ(out.Value(1, col), kMissingValue) << col;
    EXPECT_EQ(out.Flag(1, col), surv_flags::kNotCalculable) << col;
  }
  EXPECT_DOUBLE_EQ(out.Value(0, kCauseCumulative), 0.2);
  EXPECT_EQ(out.Value(2, kCauseCumulative), kMissingValue);
  EXPECT_EQ(out.Flag(2, kCauseCumulative), surv_flags::kNoCasesLeft);
  EXPECT_EQ(out.Flag(2, kAlive), surv_flags::kNoCasesLeft);
  // Percentages: every statistic of a computed row, counts left alone.
  session.SetParameter(survival_parameters::kShowPercentages, 1);
  run(0, 0, 3, 4);
  EXPECT_DOUBLE_EQ(out.Value(0, kCauseCumulative), 20);
  EXPECT_DOUBLE_EQ(out.Value(0, kAllCausesDead), 30);
  EXPECT_EQ(out.Value(0, kAlive), 10);
  EXPECT_DOUBLE_EQ(out.Value(3, kCauseCumulative), out.Value(1, kCauseCumulative));
}

// Special rows of statistic 10 where interval 2 censors everybody left: a range that ends at interval 2 shows "+",
// also in the observed columns (everybody left: lost and withdrawn, columns 3 and 4 of this layout), one that ends
// later "!", one that ends before is computed.
TEST(CrudeProbTest, CauseOfDeathSpecialRows) {
  using namespace cod_column;
  TSession session(statistic_codes::kObservedSurvival);
  session.SetStatistic(statistic_codes::kCauseSpecificProbSurvival);
  session.SetParameter(survival_parameters::kConfidenceLevel, 95);
  session.SetParameter(survival_parameters::kMonthsPerInterval, 12);
  session.SetParameter(survival_parameters::kIntervalCount, 4);
  SurvSpInt spInt(&session, "1-1,1-2,2-3", 4);
  Expand expand(&session, &spInt);
  std::vector<CohortIntervalRow> foundation(9);
  foundation[1] = {.nEntered = 10, .nDied = 2, .nDiedOther = 1};
  foundation[2] = {.nLost = 3, .nWithdrawn = 4};
  foundation[5].nEntered = 10;
  foundation[6].nEntered = 10;
  foundation[7].nEntered = 7;
  const std::vector<std::vector<double>> expected(3, std::vector<double>(9, 0.0));
  expand.ExpandLifePageCOD(0, spInt, foundation.data(), expected, false, 0);
  const ExpandRows& out = expand.GetRows();
  EXPECT_DOUBLE_EQ(out.Value(5, kCauseCumulative), 0.2);
  EXPECT_DOUBLE_EQ(out.Value(5, kOtherCumulative), 0.1);
  EXPECT_DOUBLE_EQ(out.Value(5, kAllCausesDead), 0.3);
  EXPECT_DOUBLE_EQ(out.Value(5, kCumObserved), 0.7);
  for (const int32_t col : {kCumObserved, kAllCausesDead, kCauseCumulative, kOtherCumulative + 1}) {
    EXPECT_EQ(out.Value(6, col), kMissingValue) << col;
    EXPECT_EQ(out.Flag(6, col), surv_flags::kNotCalculable) << col;
    EXPECT_EQ(out.Flag(7, col), surv_flags::kNoCasesLeft) << col;
  }
}

// Statistic 7 with the simplified heterogeneity adjustment (every expected interval survival 0.99): in interval 2
// three of the eight at risk die and the other five are withdrawn, so the table ends there with neither everybody
// dead nor everybody censored. The range 1-2 is computed; the range 1-3 reaching past interval 2 shows "!" in its
// observed, expected and relative cells and in its probability of death from all causes (which would otherwise read
// 0, "nobody died"), and in its crude probabilities.
TEST(CrudeProbTest, HakulinenSpecialRowsOfCrudeProbabilities) {
  using namespace expand_column;
  TSession session(statistic_codes::kObservedSurvival);
  session.SetStatistic(statistic_codes::kCrudeProbSurvival);
  session.SetParameter(survival_parameters::kConfidenceLevel, 95);
  session.SetParameter(survival_parameters::kMonthsPerInterval, 12);
  session.SetParameter(survival_parameters::kIntervalCount, 3);
  session.SetParameter(survival_parameters::kHeterogeneity, 2);
  SurvSpInt spInt(&session, "1-3,1-2", 3);
  Expand expand(&session, &spInt);
  // Block: record 0 unused, 1 to 3 the intervals, 4 to 8 the expanded positions of the two ranges (1-3: 4 to 6,
  // 1-2: 7 and 8).
  std::vector<CohortIntervalRow> foundation(9);
  const auto sums = [](CohortIntervalRow& row, bool interval) {
    row.exp[2] = 10;
    row.exp[1] = 0.1;
    if (interval) {
      row.exp[6] = 10;
      row.exp[5] = 0.1;
    }
  };
  foundation[1] = {.nEntered = 10, .nDied = 2};
  foundation[2] = {.nDied = 3, .nWithdrawn = 5};
  for (const size_t r : {1, 2, 3}) {
    sums(foundation[r], true);
  }
  for (const size_t r : {4, 5, 6, 7, 8}) {
    sums(foundation[r], false);
  }
  foundation[4].nEntered = 10;
  foundation[7].nEntered = 10;
  const std::vector<int32_t> maxFollowUp = {3};
  expand.SetCohortMaxFollowUp(maxFollowUp.data());
  const std::vector<std::vector<double>> cumulative(2, std::vector<double>(9, 0.0));
  expand.ExpandLifePage(0, spInt, foundation.data(), cumulative, false, 0);
  const ExpandRows& out = expand.GetRows();
  ASSERT_EQ(expand.GetLastInterval(), 2);

  const double p1 = 0.8;
  const double p2 = 1 - 3 / 5.5;
  const double cumulativeObserved = p1 * p2;
  const double e = 0.99;
  EXPECT_DOUBLE_EQ(out.Value(5, kCumObserved), cumulativeObserved);
  EXPECT_DOUBLE_EQ(out.Value(5, kCumExpected), e * e);
  EXPECT_DOUBLE_EQ(out.Value(5, kCumRelative), cumulativeObserved / (e * e));
  EXPECT_DOUBLE_EQ(out.Value(5, kAllCausesDead), 1 - cumulativeObserved);
  // Cronin and Feuer with expected survival held fixed: sum of P(before) (1 - (1 - e)/2) (1 - p/e).
  const double cancer = (1 - (1 - e) / 2) * (1 - p1 / e) + p1 * (1 - (1 - e) / 2) * (1 - p2 / e);
  EXPECT_NEAR(out.Value(5, kCancerInterval + kCrudeCumulative), cancer, 1e-14);
  EXPECT_NEAR(out.Value(5, kOtherInterval + kCrudeCumulative), 1 - cumulativeObserved - cancer, 1e-14);

  for (const int32_t col : {kCumObserved, kCumExpected, kCumRelative, kSeCumRelative, kAllCausesDead,
                            kCancerInterval + kCrudeCumulative, kOtherInterval + kCrudeCumulative}) {
    EXPECT_EQ(out.Value(4, col), kMissingValue) << col;
    EXPECT_EQ(out.Flag(4, col), surv_flags::kNoCasesLeft) << col;
  }
}

// One interval (the conditional probabilities): deaths 12 of 80 at risk, 9 of the cause.
TEST(CrudeProbTest, OneIntervalHasBinomialStandardErrors) {
  std::vector<CrudeProbInterval> records(2);
  records[1] = {.alive = 80, .deaths = 12, .causeDeaths = 9, .otherDeaths = 3, .effective = 80};
  Expand::ComputeCrudeCOD_NEW(records, 1, 1);
  const CrudeProbInterval& r = records[1];
  EXPECT_DOUBLE_EQ(r.cause, 9.0 / 80);
  EXPECT_DOUBLE_EQ(r.cumCause, r.cause);
  EXPECT_DOUBLE_EQ(r.seCause, std::sqrt(9.0 * 71 / (80.0 * 80 * 80)));
  EXPECT_DOUBLE_EQ(r.seCumCause, r.seCause);
  EXPECT_DOUBLE_EQ(r.seOther, std::sqrt(3.0 * 77 / (80.0 * 80 * 80)));
  EXPECT_DOUBLE_EQ(r.cause + r.other, 12.0 / 80);
}

TEST(CrudeProbTest, ZeroCountsAndZeroExpectedSurvival) {
  // No death of the cause: 0 with standard error 0 whatever the other causes do. An effective number of 0 ends the
  // survival of the range, so the later probabilities are 0.
  std::vector<CrudeProbInterval> cod(4);
  cod[1] = {.alive = 50, .deaths = 5, .causeDeaths = 0, .otherDeaths = 5, .effective = 50};
  cod[2] = {.alive = 45, .deaths = 0, .effective = 0};
  cod[3] = {.alive = 45, .deaths = 4, .causeDeaths = 4, .effective = 45};
  Expand::ComputeCrudeCOD_NEW(cod, 3, 1);
  EXPECT_EQ(cod[1].cause, 0);
  EXPECT_EQ(cod[1].seCause, 0);
  EXPECT_DOUBLE_EQ(cod[1].other, 0.1);
  EXPECT_EQ(cod[3].cause, 0);
  EXPECT_DOUBLE_EQ(cod[3].cumOther, 0.1);

  // Expected survival 0 in the second interval: both probabilities are 0.5 x the survival so far.
  std::vector<CrudeProbInterval> csmr(3);
  csmr[1] = {
      .deaths = 10, .effective = 100, .observed = 0.9, .cumObserved = 0.9, .expected = 0.95, .cumExpected = 0.95};
  csmr[2] = {.deaths = 9, .effective = 90, .observed = 0.9, .cumObserved = 0.81, .cumExpected = 0};
  Expand::ComputeCSMR2(csmr, 2, 1);
  EXPECT_DOUBLE_EQ(csmr[2].cause, 0.5 * 0.9);
  EXPECT_DOUBLE_EQ(csmr[2].other, 0.5 * 0.9);
}

TEST(CrudeProbTest, RangeStartsWhereAsked) {
  std::vector<CrudeProbInterval> whole(4);
  whole[1] = {.alive = 90, .deaths = 30, .causeDeaths = 20, .otherDeaths = 10, .effective = 90};
  whole[2] = {.alive = 60, .deaths = 6, .causeDeaths = 4, .otherDeaths = 2, .effective = 58};
  whole[3] = {.alive = 50, .deaths = 10, .causeDeaths = 3, .otherDeaths = 7, .effective = 47};
  std::vector<CrudeProbInterval> tail = {{}, whole[2], whole[3]};
  Expand::ComputeCrudeCOD_NEW(whole, 3, 2);
  Expand::ComputeCrudeCOD_NEW(tail, 2, 1);
  EXPECT_EQ(whole[1].cause, 0);
  EXPECT_DOUBLE_EQ(whole[3].cumCause, tail[2].cumCause);
  EXPECT_DOUBLE_EQ(whole[3].seCumOther, tail[2].seCumOther);

  EXPECT_THROW(Expand::ComputeCrudeCOD_NEW(whole, 4, 1), QmException);
  EXPECT_THROW(Expand::ComputeCSMR2(whole, 3, 0), QmException);
}

}  // namespace
