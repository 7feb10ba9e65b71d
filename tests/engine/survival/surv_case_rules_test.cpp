// The survival rules' loop over a batch's columns against the same rules case by case, over rows of every kind:
// valid dates, unknown months, dates out of order, and fields holding any 32-bit value (the loop must read them
// without overflow and exclude them as the case rules do).
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

#include "engine/session/statistic_codes.h"
#include "engine/survival/surv_calc.h"
#include "engine/survival/surv_case_rules.h"

namespace {

// Holds SurvCalc::DecideRows, which decides a batch held in columns, to the answers of
// CaseRules::Decide, which takes one case. Random rule settings and rows are drawn, the batch is
// decided in one call, and then the rows are decided singly and compared. ValidYearCode guards the
// test's own arithmetic: dates are derived from a start year only if it is 1 to 999, since
// subtracting from INT_MIN would overflow.
bool ValidYearCode(int32_t year) {
  return year > 0 && year < 1000;
}

TEST(CaseRulesTest, TheColumnLoopDecidesEveryRowAsTheCaseRules) {
  // The fixed seed makes every run draw the same rows, so a setting and row named in a failure can
  // be found again.
  std::mt19937 random(20261214);
  const auto any = [&random](std::initializer_list<int32_t> values) {
    return *(values.begin() + random() % values.size());
  };
  const auto odd = [&] { return any({0, -1, 14, 251, 9999, INT_MAX, INT_MIN, static_cast<int32_t>(random())}); };
  // Seven draws in eight are real months; in the rest, 13 is listed twice to come up about twice
  // as often as an odd value.
  const auto month = [&] { return random() % 8 != 0 ? static_cast<int32_t>(1 + random() % 12) : any({13, 13, odd()}); };
  const auto year = [&] { return random() % 10 != 0 ? static_cast<int32_t>(150 + random() % 80) : odd(); };
  using namespace statistic_codes;
  for (int32_t setting = 0; setting < 64; ++setting) {
    SurvCalc::CaseRules rules{};
    rules.statistic = any({kObservedSurvival, kRelativeSurvival, kCauseSpecificSurvival, kCrudeProbSurvival});
    // The cutoff falls in 200 to 229 and the lost year in 195 to 229, so either may come first.
    rules.cutoffYear = static_cast<int32_t>(200 + random() % 30);
    rules.cutoffMonth = static_cast<int32_t>(1 + random() % 12);
    rules.lostYear = static_cast<int32_t>(195 + random() % 35);
    rules.lostMonth = static_cast<int32_t>(1 + random() % 12);
    rules.monthsPerInterval = any({1, 3, 6, 12, 60});
    rules.numIntervals = static_cast<int32_t>(1 + random() % 300);
    rules.maxAge = static_cast<int32_t>(80 + random() % 40);
    rules.deadOther = (random() & 1) != 0;
    rules.censorUnknownCause = (random() & 1) != 0;
    rules.excludeUnknownCause = (random() & 1) != 0;
    rules.separateAgeDate = (random() & 1) != 0;
    rules.expected = (random() & 1) != 0;
    // An odd count, so that a vectorised loop also runs its remainder.
    const int32_t count = 1001;
    std::vector<uint8_t> sets(count);
    std::vector<int32_t> beginMonth(count), beginYear(count), endMonth(count), endYear(count);
    std::vector<int32_t> age(count), ageMonth(count), ageYear(count);
    for (int32_t r = 0; r < count; ++r) {
      sets[r] = static_cast<uint8_t>(random() % 8);
      beginMonth[r] = month();
      beginYear[r] = year();
      endMonth[r] = month();
      // Gives an end 2 years before to 22 years after the start. Independent years would put far
      // more rows out of order and leave fewer to take.
      endYear[r] = random() % 8 != 0 && ValidYearCode(beginYear[r])
                       ? beginYear[r] + static_cast<int32_t>(random() % 25) - 2
                       : year();
      age[r] = random() % 8 != 0 ? static_cast<int32_t>(random() % 120) : odd();
      ageMonth[r] = month();
      ageYear[r] =
          random() % 4 != 0 && ValidYearCode(beginYear[r]) ? beginYear[r] - static_cast<int32_t>(random() % 3) : year();
    }
    std::vector<int32_t> verdict(count), ageOut(count), ageMonthOut(count), ageYearOut(count), potential(count);
    SurvCalc::DecideRows(rules, count,
                         {sets.data(), beginMonth.data(), beginYear.data(), endMonth.data(), endYear.data(), age.data(),
                          ageMonth.data(), ageYear.data()},
                         {verdict.data(), ageOut.data(), ageMonthOut.data(), ageYearOut.data(), potential.data()});
    int32_t taken = 0;
    for (int32_t r = 0; r < count; ++r) {
      // Built afresh from the input columns, so nothing one Decide call changes reaches the next
      // row.
      SurvCalc::CaseFields f{
          0, beginMonth[r], beginYear[r], endMonth[r], endYear[r], age[r], ageMonth[r], ageYear[r], 0, 0, 0, false};
      int32_t stop = 0;
      const int32_t excluded = rules.Decide(f, static_cast<uint32_t>(sets[r]), stop);
      if (excluded != SurvCalc::kTaken) {
        // An excluded row carries its reason negated; its other output columns are not compared.
        ASSERT_EQ(verdict[r], -excluded) << "setting " << setting << " row " << r;
        continue;
      }
      ++taken;
      ASSERT_GE(stop, 1);
      ASSERT_LE(stop, rules.numIntervals);
      // The shift binds before the |, so the stop interval sits above the low kOutcomeBits bits,
      // which hold the outcome code.
      ASSERT_EQ(verdict[r], stop << SurvCalc::kOutcomeBits | f.code) << "setting " << setting << " row " << r;
      ASSERT_EQ(ageOut[r], f.age);
      ASSERT_EQ(ageMonthOut[r], f.ageMonth);
      ASSERT_EQ(ageYearOut[r], f.ageYear);
      ASSERT_EQ(potential[r], rules.PotentialFollowUp(f.beginYear, f.beginMonth));
    }
    // More than 250 of the 1001 rows must be taken, or the comparisons above would hardly be
    // exercised.
    EXPECT_GT(taken, count / 4) << "setting " << setting;
  }
}

}  // namespace
