// The record pass on hand-made case and expected-rate files: the date rules, stop intervals, outcomes, the age given
// at another date, the Hakulinen follow-up, the statements of the dead and the exclusion counts, cancellation, the
// expected-rate table's loading rules, a missing rate met on several workers and the case listing's fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/calc/case_list_table.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/surv_calc.h"
#include "engine/survival/surv_exp_rates.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_file_record.h"
#include "tests/engine/support/calc_fixture.h"
#include "tests/engine/support/scripted_search.h"
#include "tests/engine/survival/survival_test_support.h"

namespace {

using survival_test::MessageOf;

using calc_test::Rows;

// A case: vital status, begin month and year, end month and year, age, age-calculation month and year, sex, cause.
const std::vector<cbf_test::FieldShape> kCaseFields = {{"VS", 'S'},  {"BM", 'S'},  {"BY", 'S'}, {"EM", 'S'},
                                                       {"EY", 'S'},  {"AGE", 'S'}, {"AM", 'S'}, {"AY", 'S'},
                                                       {"SEX", 'S'}, {"COD", 'S'}};
const std::vector<cbf_test::FieldShape> kRateFields = {{"YEAR", 'S'}, {"AGE", 'S'}, {"RATE", 'N', 4, 0, 1}};

// The rate of a year and age: 0.9 + year / 10000 + age / 100000 in millionths, distinct for every cell.
int32_t RateOf(int32_t year, int32_t age) {
  return 900000 + year * 100 + age * 10;
}

class RecordPassTest : public calc_test::CalcFixture {
 protected:
  // A survival session of the statistic over the cases; the age is given at the begin date unless separate.
  TSession Session(int32_t statistic, const Rows& cases, bool separateAgeDate = false) {
    TSession session(statistic);
    const std::string caseFile = Table("cases" + std::to_string(tables_++), kCaseFields, cases);
    session.AddFile(TVellFile::kCase, caseFile.c_str());
    session.AddFile(TVellFile::kCaseHeader, (caseFile.substr(0, caseFile.size() - 4) + ".qds").c_str());
    Rows rates;
    for (int32_t year = 100; year <= 110; ++year) {
      for (int32_t age = 0; age <= 3; ++age) {
        rates.push_back({std::to_string(year), std::to_string(age), std::to_string(RateOf(year, age))});
      }
    }
    const std::string rateFile = Table("rates" + std::to_string(tables_++), kRateFields, rates);
    session.AddFile(TVellFile::kRate, rateFile.c_str());
    session.AddFile(TVellFile::kRateHeader, (rateFile.substr(0, rateFile.size() - 4) + ".qds").c_str());
    const std::pair<int32_t, const char*> strings[] = {{0, "YEAR~100-110"},
                                                       {1, "AGE~0-3"},
                                                       {24, "RATE"},
                                                       {7, "BM"},
                                                       {8, "BY"},
                                                       {10, "EM"},
                                                       {11, "EY"},
                                                       {12, "VS~1~2"},
                                                       {19, "AGE"},
                                                       {20, separateAgeDate ? "AM" : "bm"},
                                                       {21, separateAgeDate ? "AY" : "by"}};
    for (const auto& [index, text] : strings) {
      session.SetSpecialString(index, text);
    }
    // The expected rates come from the rate files above; relative survival still names a saved table.
    session.SetParameter(survival_parameters::kRateTableId, 1);
    session.SetParameter(survival_parameters::kCutoffMonth, 12);
    session.SetParameter(survival_parameters::kCutoffYear, 2022);
    session.SetParameter(survival_parameters::kLostMonth, 12);
    session.SetParameter(survival_parameters::kLostYear, 2020);
    session.SetParameter(survival_parameters::kIntervalCount, 10);
    session.SetParameter(survival_parameters::kMonthsPerInterval, 12);
    session.SetParameter(survival_parameters::kStandardLifeTable, 1);
    session.SetParameter(survival_parameters::kConfidenceLevel, 95);
    return session;
  }

  // Points the session's file of a kind and its header at a table.
  static void UseTable(TSession& session, int32_t kind, int32_t headerKind, const std::string& table) {
    session.SetFileName(kind, 0, table.c_str());
    session.SetFileName(headerKind, 0, (table.substr(0, table.size() - 4) + ".qds").c_str());
  }
  // Runs the session on each number of workers, expecting it to fail with the message.
  static void ExpectFailure(const TSession& session, std::initializer_list<int32_t> workerCounts,
                            const std::string& message) {
    for (const int32_t workers : workerCounts) {
      SurvCalc calc(&session, nullptr);
      calc.SetWorkerCount(workers);
      calc.SetMinimumRunRecords(16);
      EXPECT_EQ(MessageOf([&calc] { calc.BuildFoundationMatrix(); }), message) << workers << " workers";
    }
  }

  int32_t tables_ = 0;
};

// Dates: validity and order, the completion of unknown months and the censoring at the study cut-off (June 222).
TEST_F(RecordPassTest, DatesAreCheckedCompletedAndCensored) {
  TSession session =
      Session(statistic_codes::kObservedSurvival, {{"2", "1", "200", "6", "200", "50", "1", "200", "1", "0"}});
  session.SetParameter(survival_parameters::kCutoffMonth, 6);
  SurvCalc calc(&session, nullptr);
  ASSERT_EQ(calc.BuildFoundationMatrix(), TCalc::kNoError);
  struct Case {
    std::vector<int32_t> dates;  // begin month, begin year, end month, end year
    bool accepted;
    std::vector<int32_t> recoded;  // the dates afterwards
    bool censored;
  };
  const Case cases[] = {
      {{13, 200, 3, 200}, true, {2, 200, 3, 200}, false},   // unknown begin month, end in March: February
      {{13, 199, 3, 200}, true, {6, 199, 3, 200}, false},   // earlier year: June
      {{13, 200, 13, 200}, true, {6, 200, 6, 200}, false},  // both unknown: June and June
      {{4, 200, 13, 200}, true, {4, 200, 8, 200}, false},   // unknown end month, same year: by the begin month
      {{4, 200, 13, 201}, true, {4, 200, 7, 201}, false},   // a later year: July
      {{2, 222, 13, 222}, true, {2, 222, 6, 222}, true},    // the cut-off year: completed (7) first, then censored
      {{1, 221, 5, 223}, true, {1, 221, 6, 222}, true},     // past the cut-off year
      {{5, 200, 4, 200}, false, {}, false},                 // out of order
      {{0, 200, 4, 200}, false, {}, false},                 // an invalid month
      {{4, 251, 4, 252}, false, {}, false},                 // an invalid year
  };
  for (const Case& c : cases) {
    int32_t* values = calc.GetCaseValues();
    values[0] = 1;
    values[1] = c.dates[0];
    values[2] = c.dates[1];
    values[3] = c.dates[2];
    values[4] = c.dates[3];
    ASSERT_EQ(calc.RecodeDates(), c.accepted) << c.dates[0] << "/" << c.dates[1];
    if (c.accepted) {
      EXPECT_EQ((std::vector<int32_t>{values[1], values[2], values[3], values[4]}), c.recoded) << c.dates[0];
      EXPECT_EQ(calc.GetCensoredAtCutoff(), c.censored) << c.dates[0];
      EXPECT_EQ(values[0], c.censored ? 0 : 1);
    }
  }
}

// Stop intervals and outcomes: a death in the first month, an alive case without survival time (rejected), 2 years
// 11 months of survival (interval 3 of 12 months, interval 6 of 6 months), a death past the last interval (alive at
// the end), alive cases lost before or withdrawn after the lost-to-follow-up date (December 2020).
TEST_F(RecordPassTest, StopIntervalsAndOutcomes) {
  const Rows cases = {
      {"2", "3", "200", "3", "200", "50", "3", "200", "1", "0"},   // died in the month of diagnosis
      {"1", "3", "200", "3", "200", "50", "3", "200", "1", "0"},   // alive, end = begin: rejected
      {"2", "1", "200", "12", "202", "50", "1", "200", "1", "0"},  // died after 2 years 11 months
      {"2", "1", "200", "6", "215", "50", "1", "200", "1", "0"},   // died after the last interval
      {"1", "1", "200", "6", "220", "50", "1", "200", "1", "0"},   // alive to before the lost date: lost
      {"1", "1", "200", "6", "221", "50", "1", "200", "1", "0"},   // alive past it: withdrawn
  };
  for (const int32_t months : {12, 6}) {
    TSession session = Session(statistic_codes::kObservedSurvival, cases);
    session.SetParameter(survival_parameters::kMonthsPerInterval, months);
    session.SetParameter(survival_parameters::kIntervalCount, months == 12 ? 10 : 20);
    SurvCalc calc(&session, nullptr);
    ASSERT_EQ(calc.BuildFoundationMatrix(), TCalc::kNoError);
    EXPECT_EQ(calc.GetFoundationRow(0, 1).nEntered, 5);
    EXPECT_EQ(calc.GetFoundationRow(0, 1).nDied, 1);
    EXPECT_EQ(calc.GetFoundationRow(0, months == 12 ? 3 : 6).nDied, 1) << months;
    int32_t died = 0;
    int32_t lost = 0;
    int32_t withdrawn = 0;
    for (int32_t row = 1; row < calc.GetRowsPerBlock(); ++row) {
      died += calc.GetFoundationRow(0, row).nDied;
      lost += calc.GetFoundationRow(0, row).nLost;
      withdrawn += calc.GetFoundationRow(0, row).nWithdrawn;
    }
    EXPECT_EQ(died, 2) << "the death past the last interval counts as alive";
    EXPECT_EQ(lost, 0) << "both alive cases are followed past the last interval";
    EXPECT_EQ(withdrawn, 0);
    EXPECT_EQ(calc.GetStmts().GetStmtLine(3).GetCount(), 1) << "Alive with no survival time";
  }
  TSession longer = Session(statistic_codes::kObservedSurvival, cases);
  longer.SetParameter(survival_parameters::kIntervalCount, 30);
  SurvCalc calc(&longer, nullptr);
  ASSERT_EQ(calc.BuildFoundationMatrix(), TCalc::kNoError);
  EXPECT_EQ(calc.GetFoundationRow(0, 16).nDied, 1);
  EXPECT_EQ(calc.GetFoundationRow(0, 21).nLost, 1);
  EXPECT_EQ(calc.GetFoundationRow(0, 22).nWithdrawn, 1);
}

// The age given at another date is carried to the begin date (and capped at the table's largest age); a negative
// age is counted into "Invalid age". The rates then start at the adjusted age and the begin year.
TEST_F(RecordPassTest, AgeGivenAtAnotherDate) {
  const Rows cases = {
      {"1", "6", "101", "6", "103", "1", "6", "99", "1", "0"},   // age 1 at June 99: 3 at June 101
      {"1", "6", "100", "6", "103", "0", "1", "102", "1", "0"},  // age 0 two years after the begin date: -2
  };
  TSession session = Session(statistic_codes::kRelativeSurvival, cases, true);
  session.SetParameter(survival_parameters::kIntervalCount, 2);
  SurvCalc calc(&session, nullptr);
  ASSERT_EQ(calc.BuildFoundationMatrix(), TCalc::kNoError);
  EXPECT_TRUE(calc.GetSeparateAgeDate());
  const SurvStmts& stmts = calc.GetStmts();
  EXPECT_STREQ(stmts.GetStmtLine(stmts.GetNumLines() - 1).GetLabel(), "Invalid age");
  EXPECT_EQ(stmts.GetStmtLine(stmts.GetNumLines() - 1).GetCount(), 1);
  const CohortIntervalRow& first = calc.GetFoundationRow(0, 1);
  const CohortIntervalRow& second = calc.GetFoundationRow(0, 2);
  const double m1 = RateOf(101, 3) * 0.000001;
  const double m2 = RateOf(102, 3) * 0.000001;
  EXPECT_DOUBLE_EQ(first.exp[0], m1);
  EXPECT_DOUBLE_EQ(second.exp[0], m2);
  EXPECT_DOUBLE_EQ(second.exp[1], m1 * m2);
}

// Annual Ederer II sums of cases that start their expected survival alike: ages at or above the table's largest (3)
// all take the rates of age 3, a younger case steps up to it. The cases of one start add their number times its terms,
// the starts in the order of their ages, whatever the order of the records.
TEST_F(RecordPassTest, AnnualRatesOfCasesThatStartAlike) {
  const Rows cases = {
      {"1", "6", "100", "6", "103", "5", "6", "100", "1", "0"},
      {"1", "6", "100", "6", "103", "3", "6", "100", "1", "0"},
      {"2", "6", "100", "6", "101", "1", "6", "100", "1", "0"},
      {"1", "6", "100", "6", "103", "9", "6", "100", "1", "0"},
  };
  TSession session = Session(statistic_codes::kRelativeSurvival, cases);
  session.SetParameter(survival_parameters::kIntervalCount, 5);
  SurvCalc calc(&session, nullptr);
  ASSERT_EQ(calc.BuildFoundationMatrix(), TCalc::kNoError);
  // Each start's age (capped at 3) and its cases' stop intervals: 3 years of follow-up end in interval 4, 1 year in 2.
  const std::pair<int32_t, std::vector<size_t>> starts[] = {{1, {2}}, {3, {4, 4, 4}}};
  std::vector<double> m(5, 0.0);
  std::vector<double> products(5, 0.0);
  for (const auto& [age, stops] : starts) {
    double product = 1.0;
    for (size_t k = 0; k < 5; ++k) {
      const double rate = RateOf(100 + static_cast<int32_t>(k), std::min(age + static_cast<int32_t>(k), 3)) * 0.000001;
      product *= rate;
      const auto followed = std::count_if(stops.begin(), stops.end(), [k](size_t stop) { return k < stop; });
      if (followed != 0) {
        m[k] += static_cast<double>(followed) * rate;
      }
      products[k] += static_cast<double>(stops.size()) * product;
    }
  }
  for (int32_t k = 1; k <= 5; ++k) {
    const CohortIntervalRow& row = calc.GetFoundationRow(0, k);
    EXPECT_EQ(row.exp[0], m[static_cast<size_t>(k - 1)]) << k;
    EXPECT_EQ(row.exp[1], products[static_cast<size_t>(k - 1)]) << k;
  }
}

// More cases of one start and stop interval than 16 bits count (70000: 65536 and 4464) give their whole number
// times the start's terms, on one worker and on several, whose counts meet when the pass ends: kept whole over 3 annual
// intervals, and sparse (8 bits a count) over 36 one-month intervals under a budget; and cases of one start that stop
// in 12 of 36 one-month intervals, 5833 or 5834 in each, whose start's counts turn dense (8 bits for every interval).
TEST_F(RecordPassTest, ManyCasesOfOneStartAndStop) {
  constexpr int32_t kCases = 70000;
  struct Setting {
    int32_t intervals;
    int32_t months;
    size_t mostBytes;
    // The cases' months of follow-up: 24, or 1 to this many in turn.
    int32_t spread;
  };
  for (const Setting& setting : {Setting{3, 12, 0, 0}, Setting{36, 1, SIZE_MAX, 0}, Setting{36, 1, SIZE_MAX, 12}}) {
    // Follow-up ends in the interval after its months; the age (2 at June 100) and the year step on with the months,
    // the rate taken at their whole years (a month's, the twelfth root of the year's).
    Rows cases;
    std::vector<int32_t> stops;
    for (int32_t i = 0; i < kCases; ++i) {
      const int32_t followUp = setting.spread == 0 ? 24 : 1 + i % setting.spread;
      const int32_t end = 5 + followUp;
      cases.push_back(
          {"1", "6", "100", std::to_string(end % 12 + 1), std::to_string(100 + end / 12), "2", "6", "100", "1", "0"});
      stops.push_back(followUp / setting.months + 1);
    }
    TSession session = Session(statistic_codes::kRelativeSurvival, cases);
    session.SetParameter(survival_parameters::kIntervalCount, setting.intervals);
    session.SetParameter(survival_parameters::kMonthsPerInterval, setting.months);
    for (const int32_t workers : {1, 4}) {
      const std::string where = std::to_string(setting.intervals) + " intervals, spread " +
                                std::to_string(setting.spread) + ", " + std::to_string(workers) + " workers";
      SurvCalc calc(&session, nullptr);
      calc.SetWorkerCount(workers);
      calc.SetMinimumRunRecords(16);
      calc.SetMostCountedBytes(setting.mostBytes);
      ASSERT_EQ(calc.BuildFoundationMatrix(), TCalc::kNoError) << where;
      EXPECT_EQ(calc.GetFoundationRow(0, 1).nEntered, kCases);
      double product = 1.0;
      for (int32_t k = 1; k <= setting.intervals; ++k) {
        const int32_t months = (k - 1) * setting.months;
        const double year = RateOf((100 * 12 + 5 + months) / 12, std::min((2 * 12 + months) / 12, 3)) * 0.000001;
        const double rate = setting.months == 12 ? year : std::pow(year, 1.0 / 12.0);
        product *= rate;
        const auto followed = std::count_if(stops.begin(), stops.end(), [k](int32_t stop) { return k <= stop; });
        const CohortIntervalRow& row = calc.GetFoundationRow(0, k);
        EXPECT_EQ(row.exp[0], static_cast<double>(followed) * rate) << where << ", interval " << k;
        EXPECT_EQ(row.exp[1], kCases * product) << where << ", interval " << k;
      }
    }
  }
}

// Over 600 one-month intervals, 960 starts (begin months of 1900 to 1979) whose cases stop in 66 intervals each turn
// their counts dense, a count of every interval, where their lists fill: so many that some tables of the counts by
// start hold more dense counts than one chunk of them. Their sums are those of the same counts kept whole, bit for
// bit, on one worker and on four.
TEST_F(RecordPassTest, DenseCountsOfManyStartsOverManyIntervals) {
  constexpr int32_t kStarts = 960;
  constexpr int32_t kFollowUps = 66;
  constexpr int32_t kIntervals = 600;
  Rows cases;
  for (int32_t i = 0; i < kStarts * kFollowUps; ++i) {
    const int32_t begin = 100 * 12 + i % kStarts;
    const int32_t end = begin + 1 + i / kStarts;
    cases.push_back({"1", std::to_string(begin % 12 + 1), std::to_string(begin / 12), std::to_string(end % 12 + 1),
                     std::to_string(end / 12), "2", "1", "100", "1", "0"});
  }
  TSession session = Session(statistic_codes::kRelativeSurvival, cases);
  session.SetParameter(survival_parameters::kIntervalCount, kIntervals);
  session.SetParameter(survival_parameters::kMonthsPerInterval, 1);
  const auto run = [&session](int32_t workers, bool whole) {
    auto calc = std::make_unique<SurvCalc>(&session, nullptr);
    calc->SetWorkerCount(workers);
    calc->SetMinimumRunRecords(16);
    calc->SetMostCountedBytes(SIZE_MAX);
    calc->SetWholeCounts(whole);
    EXPECT_EQ(calc->BuildFoundationMatrix(), TCalc::kNoError) << workers << " workers";
    EXPECT_FALSE(calc->GetStartTrace().outgrown);
    return calc;
  };
  const std::unique_ptr<SurvCalc> whole = run(1, true);
  for (const int32_t workers : {1, 4}) {
    const std::unique_ptr<SurvCalc> counted = run(workers, false);
    EXPECT_EQ(counted->GetFoundationRow(0, 1).nEntered, kStarts * kFollowUps);
    for (int32_t k = 1; k <= kIntervals; ++k) {
      const CohortIntervalRow& row = counted->GetFoundationRow(0, k);
      ASSERT_EQ(row.exp[0], whole->GetFoundationRow(0, k).exp[0]) << workers << " workers, interval " << k;
      ASSERT_EQ(row.exp[1], whole->GetFoundationRow(0, k).exp[1]) << workers << " workers, interval " << k;
    }
  }
}

// Cases of many starts, stops and outcomes in two cells (sex), whose sums the pass adds case by case in record order
// (special intervals, the Hakulinen methods, counts by start that outgrow their budget): on any number of workers, in
// runs of a few records, every sum of the foundation matrix and of the special intervals' cumulative expected survival
// is the one a single worker makes, bit for bit; also when each case is a unit of the order of its own and no start's
// terms are kept, or only a few, so that the shares form the terms of their own rows, each going on from the products
// the share before it passed on (60 monthly intervals cut into shares of rows). Under Ederer II over annual intervals
// each is the sum of the cases' terms taken in record order.
TEST_F(RecordPassTest, CaseSumsInRecordOrderOnAnyNumberOfWorkers) {
  constexpr int32_t kCases = 3000;
  struct Case {
    int32_t year;
    int32_t age;
    int32_t years;  // of follow-up, whole
    int32_t sex;
  };
  std::vector<Case> taken;
  Rows cases;
  for (int32_t i = 0; i < kCases; ++i) {
    const Case c{100 + i % 5, (i / 25) % 5, 1 + (i / 5) % 5, 1 + (i / 2) % 2};
    const std::string month = std::to_string(1 + i * 7 % 12);
    cases.push_back({i % 3 == 0 ? "2" : "1", month, std::to_string(c.year), month, std::to_string(c.year + c.years),
                     std::to_string(c.age), month, std::to_string(c.year), std::to_string(c.sex), "0"});
    taken.push_back(c);
  }
  struct Method {
    int32_t statistic;
    int32_t heterogeneity;
    int32_t months;
    int32_t intervals;
    const char* specials;
    int32_t cutoffYear;
  };
  const Method methods[] = {
      {statistic_codes::kRelativeSurvival, 0, 12, 5, "1-3,2-5", 2022},
      {statistic_codes::kCrudeProbSurvival, 0, 12, 5, "1-3,2-5", 2022},
      // The study cut-off in 1906 leaves partial intervals of the potential follow-up.
      {statistic_codes::kRelativeSurvival, 1, 12, 5, "1-3,2-5", 1906},
      {statistic_codes::kRelativeSurvival, 2, 6, 10, "2-6", 1906},
      {statistic_codes::kObservedSurvival, 1, 12, 5, "1-3", 2022},
      // Without a special interval the counts by start are given no budget, so that they outgrow it.
      {statistic_codes::kRelativeSurvival, 0, 1, 60, "", 2022},
      {statistic_codes::kCrudeProbSurvival, 0, 1, 60, "2-4,30-45", 2022},
      {statistic_codes::kRelativeSurvival, 1, 1, 60, "3-8,50-60", 1905},
  };
  for (const Method& method : methods) {
    TSession session = Session(method.statistic, cases);
    TSessionVar sex("SEX", TSessionVar::kRow, 2, TSessionVar::kNotSpecial);
    sex.AddFormat("Male", "1", nullptr);
    sex.AddFormat("Female", "2", nullptr);
    session.AddVariable(sex);
    session.SetParameter(survival_parameters::kHeterogeneity, method.heterogeneity);
    session.SetParameter(survival_parameters::kMonthsPerInterval, method.months);
    session.SetParameter(survival_parameters::kIntervalCount, method.intervals);
    session.SetParameter(survival_parameters::kCutoffYear, method.cutoffYear);
    session.SetParameter(survival_parameters::kLostYear, std::min(method.cutoffYear, 2020));
    session.SetInterval(method.specials);
    std::vector<std::unique_ptr<SurvCalc>> calcs;
    // Workers, and the bytes of a unit's terms and of the starts' terms kept (0: the usual).
    const std::array<size_t, 3> runs[] = {{1, 0, 0}, {3, 0, 0}, {8, 0, 0}, {1, 1, 1}, {8, 1, 1}, {4, 0, 4096}};
    for (const auto& [workers, unitBytes, startBytes] : runs) {
      SurvCalc& calc = *calcs.emplace_back(std::make_unique<SurvCalc>(&session, nullptr));
      calc.SetWorkerCount(static_cast<int32_t>(workers));
      calc.SetMinimumRunRecords(16);
      calc.SetOrderTermBytes(unitBytes, startBytes);
      calc.SetMostCountedBytes(1);
      ASSERT_EQ(calc.BuildFoundationMatrix(), TCalc::kNoError) << workers << " workers";
    }
    const SurvCalc& one = *calcs.front();
    const int32_t rows = one.GetRowsPerBlock();
    ASSERT_EQ(one.GetFoundationRow(0, 1).nEntered + one.GetFoundationRow(1, 1).nEntered, kCases);
    const auto bits = [](double value) { return std::bit_cast<uint64_t>(value); };
    for (size_t c = 1; c < calcs.size(); ++c) {
      const SurvCalc& many = *calcs[c];
      for (int32_t block = 0; block < one.GetNumBlocks(); ++block) {
        if (method.heterogeneity != 0) {
          EXPECT_EQ(many.GetCohortMaxFollowUp(block), one.GetCohortMaxFollowUp(block));
        }
        for (int32_t row = 1; row < rows; ++row) {
          const CohortIntervalRow& a = one.GetFoundationRow(block, row);
          const CohortIntervalRow& b = many.GetFoundationRow(block, row);
          EXPECT_EQ((std::array{a.nEntered, a.nDied, a.nDiedOther, a.nLost, a.nWithdrawn}),
                    (std::array{b.nEntered, b.nDied, b.nDiedOther, b.nLost, b.nWithdrawn}))
              << method.statistic << "/" << method.heterogeneity << ", block " << block << ", row " << row;
          for (size_t e = 0; e < std::size(a.exp); ++e) {
            EXPECT_EQ(bits(a.exp[e]), bits(b.exp[e])) << method.heterogeneity << ", row " << row << ", exp " << e;
          }
        }
      }
      for (int16_t k = 1; k <= one.GetSpInt().GetNumSpInts(); ++k) {
        for (int32_t entry = 0; entry < one.GetNumBlocks() * rows; ++entry) {
          EXPECT_EQ(bits(one.GetSpIntCumExpected(k, entry)), bits(many.GetSpIntCumExpected(k, entry)))
              << "special interval " << k << ", entry " << entry;
        }
      }
    }
    if (method.heterogeneity != 0 || method.statistic != statistic_codes::kRelativeSurvival || method.months != 12) {
      continue;
    }
    // Ederer II in record order: each interval's m and cumulative product, and the special intervals' products over
    // all intervals and cumulative expected survival inside them.
    const auto intervals = static_cast<size_t>(method.intervals);
    std::vector<double> m(intervals);
    std::vector<double> product(intervals);
    std::vector<CohortIntervalRow> sums(2 * static_cast<size_t>(rows));
    std::vector<double> cumulative(2 * 2 * static_cast<size_t>(rows), 0.0);
    const std::pair<int32_t, int32_t> specials[] = {{1, 3}, {2, 5}};
    for (const Case& c : taken) {
      double cumulated = 1.0;
      for (size_t k = 0; k < intervals; ++k) {
        m[k] = RateOf(c.year + static_cast<int32_t>(k), std::min(c.age + static_cast<int32_t>(k), 3)) * 0.000001;
        cumulated *= m[k];
        product[k] = cumulated;
      }
      const auto block = static_cast<size_t>(c.sex - 1) * static_cast<size_t>(rows);
      const auto stop = static_cast<size_t>(std::min(c.years + 1, method.intervals));
      for (size_t k = 0; k < intervals; ++k) {
        if (k < stop) {
          sums[block + k + 1].exp[0] += m[k];
        }
        sums[block + k + 1].exp[1] += product[k];
      }
      for (size_t i = 0; i < std::size(specials); ++i) {
        const auto [low, high] = specials[i];
        if (static_cast<size_t>(low) > stop) {
          continue;
        }
        CohortIntervalRow& special = sums[block + intervals + i + 1];
        special.exp[0] += product[intervals - 1];
        special.exp[1] += product[intervals - 1];
        double inside = 1.0;
        for (int32_t j = low; j <= high; ++j) {
          inside *= m[static_cast<size_t>(j - 1)];
          cumulative[i * 2 * static_cast<size_t>(rows) + block + static_cast<size_t>(j)] += inside;
        }
      }
    }
    for (int32_t block = 0; block < 2; ++block) {
      for (int32_t row = 1; row < rows; ++row) {
        const CohortIntervalRow& sum = sums[static_cast<size_t>(block * rows + row)];
        EXPECT_EQ(one.GetFoundationRow(block, row).exp[0], sum.exp[0]) << "block " << block << ", row " << row;
        EXPECT_EQ(one.GetFoundationRow(block, row).exp[1], sum.exp[1]) << "block " << block << ", row " << row;
      }
    }
    for (int16_t k = 1; k <= 2; ++k) {
      for (int32_t entry = 0; entry < 2 * rows; ++entry) {
        EXPECT_EQ(one.GetSpIntCumExpected(k, entry),
                  cumulative[static_cast<size_t>(k - 1) * 2 * static_cast<size_t>(rows) + static_cast<size_t>(entry)])
            << "special interval " << k << ", entry " << entry;
      }
    }
  }
}

// A missing rate met by the pass that adds the cases in record order fails at the first case in record order that
// meets one, on any number of workers: the rate of year 110 at age 3 (offset 43: 11 year groups) is missing and met
// by a case in the middle of the file, that of year 101 at age 0 (offset 1) by every case after it. Over 60 monthly
// intervals, cut into shares of rows, the case in the middle meets the rate of year 108 at age 3 (offset 41) in its
// 49th interval, which a later share forms, and the cases after it theirs in the first.
TEST_F(RecordPassTest, AMissingRateFailsAtTheFirstCaseInRecordOrder) {
  struct Setting {
    int32_t months;
    int32_t intervals;
    int32_t year;     // the case in the middle begins in January
    int32_t failing;  // the year whose rate of age 3 is missing
  };
  for (const Setting& setting : {Setting{12, 5, 106, 110}, Setting{1, 60, 104, 108}}) {
    const int32_t failing = setting.failing;
    const std::string year = std::to_string(setting.year);
    Rows cases(1500, {"1", "6", "100", "6", "102", "2", "6", "100", "1", "0"});
    cases.push_back({"1", "1", year, "6", std::to_string(setting.year + 2), "3", "1", year, "1", "0"});
    cases.insert(cases.end(), 1500, {"1", "6", "101", "6", "103", "0", "6", "101", "1", "0"});
    Rows rates;
    for (int32_t y = 100; y <= 110; ++y) {
      for (int32_t age = 0; age <= 3; ++age) {
        if ((y != 101 || age != 0) && (y != failing || age != 3)) {
          rates.push_back({std::to_string(y), std::to_string(age), std::to_string(RateOf(y, age))});
        }
      }
    }
    TSession session = Session(statistic_codes::kRelativeSurvival, cases);
    const std::string table = Table("gaps" + std::to_string(setting.months), kRateFields, rates);
    UseTable(session, TVellFile::kRate, TVellFile::kRateHeader, table);
    session.SetParameter(survival_parameters::kMonthsPerInterval, setting.months);
    session.SetParameter(survival_parameters::kIntervalCount, setting.intervals);
    session.SetInterval("1-3");
    ExpectFailure(session, {1, 2, 8},
                  "No expected rate value found in table for offset = " + std::to_string(33 + failing - 100) +
                      ". Please contact Technical Support. The expected rate table \"" + table +
                      "\" (42 records) has no record for YEAR " + std::to_string(failing) +
                      ", AGE 3: the file is cut short or lacks that combination.");
  }
}

// A negative age (from a number field) is refused as a negative offset is, also where the other rate variables'
// offset would carry it into another block of the table (sex 2's age -1 lies at sex 1's age 3).
TEST_F(RecordPassTest, ANegativeAgeIsRefusedWhateverTheOtherRateVariables) {
  TSession session = Session(statistic_codes::kRelativeSurvival, {});
  std::vector<cbf_test::FieldShape> caseFields = kCaseFields;
  caseFields[5] = {"AGE", 'N', 4};
  const std::string cases =
      Table("negative", caseFields, Rows(40, {"1", "6", "100", "6", "102", "-1", "6", "100", "2", "0"}));
  UseTable(session, TVellFile::kCase, TVellFile::kCaseHeader, cases);
  Rows rates;
  for (int32_t sex = 1; sex <= 2; ++sex) {
    for (int32_t year = 100; year <= 110; ++year) {
      for (int32_t age = 0; age <= 3; ++age) {
        rates.push_back(
            {std::to_string(year), std::to_string(age), std::to_string(sex), std::to_string(RateOf(year, age))});
      }
    }
  }
  const std::string file = Table("bysex", {{"YEAR", 'S'}, {"AGE", 'S'}, {"SEX", 'S'}, {"RATE", 'N', 4, 0, 1}}, rates);
  UseTable(session, TVellFile::kRate, TVellFile::kRateHeader, file);
  session.SetSpecialString(special_strings::kOtherRateVar1, "SEX~1-2");
  ExpectFailure(session, {1, 4},
                "Expected rate table array index out of bounds. Offset = -11. Please contact Technical Support.");
}

// The one-month Ederer II sums, formed on workers in parts of the starts, meet a missing rate where one worker does:
// the first start in key order whose rates reach an entry no record filled raises that entry's error, although
// starts of later parts, which reach another missing entry, fail as well. The starts: each age 0-3 from each month
// of years 100-109; the rates of year 101 at age 0 (offset 1: 11 year groups) and of year 110 at age 3 (offset 43)
// are missing. The age-0 start of January 100 reaches neither; that of February 100 is at age 0 in January 101.
TEST_F(RecordPassTest, AMissingRateFailsAtTheSameStartOnAnyNumberOfWorkers) {
  Rows cases;
  for (int32_t age = 0; age <= 3; ++age) {
    for (int32_t year = 100; year <= 109; ++year) {
      for (int32_t month = 1; month <= 12; ++month) {
        const std::string m = std::to_string(month);
        cases.push_back({"1", m, std::to_string(year), m, std::to_string(year + 1), std::to_string(age), m,
                         std::to_string(year), "1", "0"});
      }
    }
  }
  Rows rates;
  for (int32_t year = 100; year <= 110; ++year) {
    for (int32_t age = 0; age <= 3; ++age) {
      if ((year != 101 || age != 0) && (year != 110 || age != 3)) {
        rates.push_back({std::to_string(year), std::to_string(age), std::to_string(RateOf(year, age))});
      }
    }
  }
  TSession session = Session(5, cases);
  const std::string table = Table("gaps", kRateFields, rates);
  UseTable(session, TVellFile::kRate, TVellFile::kRateHeader, table);
  session.SetParameter(survival_parameters::kMonthsPerInterval, 1);
  session.SetParameter(survival_parameters::kIntervalCount, 120);
  ExpectFailure(session, {1, 2, 8},
                "No expected rate value found in table for offset = 1. Please contact Technical Support. The "
                "expected rate table \"" +
                    table +
                    "\" (42 records) has no record for YEAR 101, AGE 0: the file is cut short or lacks that "
                    "combination.");
}

// With the age given at the begin date, an unknown begin month completed as June starts the monthly rates in June
// of the begin year, not in January of the next year (a recorded month 13).
TEST_F(RecordPassTest, MonthlyRatesStartFromTheCompletedBeginMonth) {
  TSession session =
      Session(statistic_codes::kRelativeSurvival, {{"1", "13", "100", "6", "103", "2", "13", "100", "1", "0"}});
  session.SetParameter(survival_parameters::kMonthsPerInterval, 6);
  session.SetParameter(survival_parameters::kIntervalCount, 2);
  SurvCalc calc(&session, nullptr);
  ASSERT_EQ(calc.BuildFoundationMatrix(), TCalc::kNoError);
  EXPECT_FALSE(calc.GetSeparateAgeDate());
  const double june = std::pow(RateOf(100, 2) * 0.000001, 6.0 / 12.0);
  EXPECT_NEAR(calc.GetFoundationRow(0, 1).exp[0], june, 1e-15);
}

// Hakulinen with 3-month intervals: a case diagnosed in June 220 has 30 months of potential follow-up to December
// 222: 10 complete intervals and the partial eleventh, the cohort's largest follow-up 10.
TEST_F(RecordPassTest, HakulinenFollowUp) {
  TSession session =
      Session(statistic_codes::kRelativeSurvival, {{"2", "6", "220", "9", "220", "2", "6", "220", "1", "0"}});
  session.SetParameter(survival_parameters::kMonthsPerInterval, 3);
  session.SetParameter(survival_parameters::kIntervalCount, 20);
  session.SetParameter(survival_parameters::kHeterogeneity, 1);
  SurvCalc calc(&session, nullptr);
  ASSERT_EQ(calc.BuildFoundationMatrix(), TCalc::kNoError);
  EXPECT_EQ(calc.GetCohortMaxFollowUp(0), 10);
  for (int32_t row = 1; row <= 20; ++row) {
    const CohortIntervalRow& sums = calc.GetFoundationRow(0, row);
    EXPECT_EQ(sums.exp[2] > 0, row <= 11) << row;
    EXPECT_EQ(sums.exp[1] > 0, row <= 10) << row;
    EXPECT_EQ(sums.exp[3] > 0, row == 11) << row;
  }
  EXPECT_EQ(calc.GetFoundationRow(0, 2).exp[6], 1.0) << "followed into interval 2";
  EXPECT_EQ(calc.GetFoundationRow(0, 3).exp[6], 0.0);
}

// The statements of the dead under the cause-of-death options.
TEST_F(RecordPassTest, DeathStatements) {
  struct Case {
    int32_t parameter;  // an option of the unknown cause of death, or none (-1)
    const char* dead;
    const char* other;
    const char* unknown;
  };
  const Case cases[] = {
      {survival_parameters::kExcludeUnknownCause, "{COD}=1", " (( {VS}=2 ) AND NOT ( {COD}=1 ))", " ( {COD}=9 ) "},
      {survival_parameters::kCensorUnknownCause, "{COD}=1", " (( {VS}=2 ) AND NOT ( {COD}=1 ))", " ( {COD}=9 ) "},
      {survival_parameters::kIncludeOtherCause, "{COD}=1", "( {COD}=9 ) OR  (( {VS}=2 ) AND NOT ( {COD}=1 ))", nullptr},
      {-1, "( {COD}=1 ) OR ( {COD}=9 )", " (( {VS}=2 ) AND NOT ( ( {COD}=1 ) OR ( {COD}=9 ) ))", nullptr},
  };
  for (const Case& c : cases) {
    TSession session =
        Session(statistic_codes::kCauseSpecificSurvival, {{"2", "1", "200", "6", "201", "50", "1", "200", "1", "9"}});
    session.SetParameter(c.parameter, 1);
    TSessionVar cause("COD", TSessionVar::kNotApplicable, 9, TSessionVar::kCauseOfDeath);
    cause.SetName("Cancer");
    cause.AddFormat("Cancer", "1", "{COD}=1");
    session.AddVariable(cause);
    session.AddSubset("{COD}=9", "Unknown", TSubset::kUnknownCod);
    SurvCalc calc(&session, nullptr);
    ASSERT_EQ(calc.BuildFoundationMatrix(), TCalc::kNoError);
    EXPECT_STREQ(calc.GetDeadLine()->GetStatement(), c.dead) << c.parameter;
    EXPECT_STREQ(calc.GetDeadOtherLine()->GetStatement(), c.other) << c.parameter;
    EXPECT_EQ(calc.GetUnknownCODLine() == nullptr, c.unknown == nullptr) << c.parameter;
    if (c.unknown != nullptr) {
      EXPECT_STREQ(calc.GetUnknownCODLine()->GetStatement(), c.unknown);
    }
    QmString report;
    calc.WriteExclCounts(report);
    // Shown only when unknown causes are excluded (41 set, 42 not) and have a statement.
    EXPECT_EQ(std::string(report.GetCString()).find("Unknown/Missing Cause of Death") != std::string::npos,
              c.parameter == 41)
        << c.parameter;
    // The unknown cause: excluded (41), censored (42: alive, so withdrawn), a death of other causes (60) or of the
    // cause (neither).
    const CohortIntervalRow& stop = calc.GetFoundationRow(0, 2);
    EXPECT_EQ(calc.GetFoundationRow(0, 1).nEntered, c.parameter == 41 ? 0 : 1) << c.parameter;
    EXPECT_EQ(stop.nDied, c.parameter == -1 ? 1 : 0) << c.parameter;
    EXPECT_EQ(stop.nLost, c.parameter == 42 || c.parameter == 60 ? 1 : 0) << c.parameter;
  }
  TSession none =
      Session(statistic_codes::kCauseSpecificSurvival, {{"2", "1", "200", "6", "201", "50", "1", "200", "1", "9"}});
  EXPECT_EQ(MessageOf([&] { SurvCalc calc(&none, nullptr); }),
            "Invalid File - \"Statistic\" in section [Flags] is not a statistic that needs no cause of death, as no "
            "variable of the session has the type \"Cause Of Death\": \"9 (Cause-specific Survival)\"");
}

// The lines' counts are cumulative; a statement that leaves nothing stops the lines after it in that file; the
// primary selection gives the total read.
TEST_F(RecordPassTest, SelectionCountsStopAtTheFirstEmptyResult) {
  TSession session =
      Session(statistic_codes::kObservedSurvival, {{"2", "1", "200", "6", "201", "50", "1", "200", "1", "0"},
                                                   {"1", "1", "201", "6", "203", "50", "1", "201", "2", "0"},
                                                   {"3", "1", "201", "6", "203", "50", "1", "201", "2", "0"}});
  session.AddSubset("{SEX}=1-2", "Both sexes", TSubset::kSurvival);
  session.AddSubset("{AGE}=0-99", "Primary", TSubset::kStdPrimary);
  session.SetSpecialString(60, "SEX~3");
  session.SetSpecialString(59, "AGE~0-10");
  session.SetParameter(survival_parameters::kGeneralStandardSelections, 0x400 | 0x40);
  SurvCalc calc(&session, nullptr);
  ASSERT_EQ(calc.BuildFoundationMatrix(), TCalc::kNoError);
  const SurvStmts& stmts = calc.GetStmts();
  EXPECT_EQ(stmts.GetTotal(), 3);
  EXPECT_EQ(stmts.GetStmtLine(0).GetCount(), 3);
  EXPECT_EQ(stmts.GetStmtLine(1).GetCount(), 0);
  EXPECT_EQ(stmts.GetStmtLine(2).GetCount(), 0) << "not run after the empty result";
  EXPECT_EQ(stmts.GetStmtLine(3).GetCount(), 0) << "no vital-status step";
  EXPECT_EQ(calc.GetTotalSelected(), 0);
}

// A cancel while the case files are subset ends the listing with 55 and "ERROR:  User cancel".
TEST_F(RecordPassTest, CancelWhileSubsetting) {
  struct Log : TCalcProgressSink {
    void ShowProgress(const TJobProgress& progress) override { texts.push_back(progress.text); }
    std::vector<std::string> texts;
  } log;
  TSession session =
      Session(statistic_codes::kObservedSurvival, {{"2", "1", "200", "6", "201", "50", "1", "200", "1", "0"}});
  session.SetParameter(survival_parameters::kCaseListing, 1);
  session.AddSubset("CANCEL", "Cancel", TSubset::kSurvival);
  SurvCalc calc(&session, &log);
  calc_test::ScriptedSearch search;
  search.Define("CANCEL", [](QmFile&, const QmFileRecord&) { return true; });
  calc.SetSearch(search);
  struct Canceller : TCalcProgressSink {
    SurvCalc* calc;
    TCalcProgressSink* log;
    void ShowProgress(const TJobProgress& progress) override {
      log->ShowProgress(progress);
      if (std::string(progress.text).find("Main selection") != std::string::npos) {
        calc->Cancel();
      }
    }
  };
  Canceller canceller;
  canceller.calc = &calc;
  canceller.log = &log;
  calc.GetProgress().SetSink(&canceller);
  EXPECT_EQ(calc.Calculate(dir_.Path("out").c_str()), TCalc::kUserCancel);
  ASSERT_FALSE(log.texts.empty());
  EXPECT_EQ(log.texts.back(), "ERROR:  User cancel");
}

// The table's loading rules: 1000000 is 1.0 and more fails; monthly rates are twelfth roots; a later record of the
// same cell wins; a combination no record holds fails only when looked up; rates below 0 fail.
TEST_F(RecordPassTest, ExpectedRateLoading) {
  const auto load = [this](const Rows& rows, int32_t months) {
    TSession session = Session(statistic_codes::kRelativeSurvival, {});
    UseTable(session, TVellFile::kRate, TVellFile::kRateHeader,
             Table("table" + std::to_string(tables_++), kRateFields, rows));
    session.SetParameter(survival_parameters::kMonthsPerInterval, months);
    return session;
  };
  const TSession whole = load({{"100", "0", "1000000"}, {"100", "1", "900000"}, {"100", "1", "800000"}}, 12);
  const SurvExpRates annual(&whole);
  EXPECT_EQ(annual.GetRate(0), 1.0);
  EXPECT_DOUBLE_EQ(annual.GetRate(11), 0.8) << "the later record wins";
  EXPECT_EQ(MessageOf([&] { annual.GetRate(2 * 11); }),
            "No expected rate value found in table for offset = 22. Please contact Technical Support. The expected "
            "rate table \"" +
                std::string(whole.GetFileName(TVellFile::kRate, 0)) +
                "\" (3 records) has no record for YEAR 100, AGE 2: the file is cut short or lacks that combination.");
  const TSession monthly = load({{"100", "1", "900000"}, {"101", "0", "0"}}, 6);
  const SurvExpRates roots(&monthly);
  EXPECT_EQ(roots.GetRate(11), std::pow(0.9, 1.0 / 12.0));
  EXPECT_EQ(roots.GetRate(1), 0.0);
  EXPECT_EQ(MessageOf([&] {
              SurvExpRates refused(&static_cast<const TSession&>(load({{"100", "0", "1000001"}}, 12)));
            }),
            "Expected rate value obtained from expected rate file is greater than 1.");
  EXPECT_EQ(MessageOf([&] {
              SurvExpRates refused(&static_cast<const TSession&>(load({{"100", "0", "-1"}}, 12)));
            }),
            "Expected rate value obtained from expected rate file is less than zero.");
  EXPECT_EQ(MessageOf([&] {
              SurvExpRates refused(&static_cast<const TSession&>(load({{"100", "4", "1"}}, 12)));
            }),
            "Invalid File - \"Age Var~1\" in section [SpecialStrings] is not a field of the expected-rate table, "
            "\"~\" and rising ranges of its codes (the table holds the AGE 4, which they leave out): \"AGE~0-3\"");
}

// A listing by a merged variable: the group's index, 2140000000 outside every group, no record for a rejected case,
// the calculated values by name (a name the table lacks is skipped; putting it raises), and the report rewritten in
// place with the record pass's counts and without the line about cohort tables.
TEST_F(RecordPassTest, CaseListingOfAMergedVariable) {
  TSession session =
      Session(statistic_codes::kObservedSurvival, {{"2", "1", "200", "6", "201", "1", "1", "200", "1", "0"},
                                                   {"1", "1", "200", "1", "200", "1", "1", "200", "1", "0"},
                                                   {"1", "1", "200", "6", "203", "2", "1", "200", "1", "0"}});
  session.SetParameter(survival_parameters::kCaseListing, 1);
  session.AddTitleLine("Listing");
  session.AddVariable(calc_test::Merged("Young", TSessionVar::kRow, false, {{"Up to 1", "{AGE}=0-1"}}));
  TSessionVar age("AGE", TSessionVar::kCaseListing, 255, TSessionVar::kNotSpecial);
  age.SetName("AGE");
  session.AddVariable(age);
  TSessionVar stop("AGE", TSessionVar::kCaseListing, 255, TSessionVar::kNotSpecial);
  stop.SetName("Number of Intervals (Calculated)");
  stop.SetOrigin(TSessionVar::kCalculated);
  session.AddVariable(stop);
  const std::string output = dir_.Path("listing.tmp");
  SurvCalc calc(&session, nullptr);
  ASSERT_EQ(calc.Calculate(output.c_str()), TCalc::kNoError);
  CBFFile file;
  calc_test::OpenHeaderlessTable(output, file);
  ASSERT_EQ(file.GetNumFields(), 3);
  std::vector<std::vector<double>> records;
  for (int32_t r = file.GotoFirstRecord(); r != 0; r = file.NextRecord()) {
    const QmFileRecord& record = *file.GetCurrentRecord();
    records.push_back({record.GetNumber(0), static_cast<double>(record.GetUnsignedShort(1)),
                       static_cast<double>(record.GetUnsignedShort(2))});
  }
  EXPECT_EQ(records, (std::vector<std::vector<double>>{{0, 1, 2}, {TCaseListTable::kMissingCode, 2, 4}}));
  const std::string information = file.GetInformation().GetCString();
  EXPECT_EQ(information.find("Listing<|<|Total number of cases read:  3~"), 0u) << information;
  EXPECT_NE(information.find("         1    Alive with no survival time"), std::string::npos) << information;
  EXPECT_EQ(information.find("cohort table"), std::string::npos);
  file.Close();

  TCaseListTable table(dir_.Path("names.tmp").c_str());
  table.AddField("Present", 0, 1, false);
  ASSERT_TRUE(table.CreateTableFile("", 1, false, nullptr));
  table.OpenForWriting();
  EXPECT_TRUE(table.HasField("Present"));
  EXPECT_FALSE(table.HasField("Absent"));
  EXPECT_THROW(table.PutField("Absent", 1, false), QmException);
  table.CloseForWriting();
}

}  // namespace
