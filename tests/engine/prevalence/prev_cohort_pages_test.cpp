// The survival cohort pages of a prevalence result on hand-worked cohorts: life page values and flags, the summary
// row's averages and the row labels.
#include <gtest/gtest.h>

#include "engine/prevalence/prev_cohort_pages.h"
#include "library/core/qm_missing_value.h"

namespace {

constexpr int32_t kPrevalence = 12 * 221 + 7;
constexpr int32_t kIntervals = 6;
constexpr int32_t kDiagnosis = kPrevalence - 6;

prev_dates::CaseMonths Months(int32_t diagnosis, int32_t last) {
  prev_dates::CaseMonths months;
  months.diagnosis = diagnosis;
  months.lastContact = last;
  return months;
}

// Cohort 0: deaths in months 2 and 3, a case lost in month 1, one followed past the prevalence date. Cohort 1: a
// withdrawal empties it, later months averaged. Cohort 2 is empty.
class PrevCohortPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cohorts_.AddCase(0, Months(kDiagnosis, kDiagnosis + 2), false);
    cohorts_.AddCase(0, Months(kDiagnosis, kDiagnosis + 1), true);
    cohorts_.AddCase(0, Months(kDiagnosis, kPrevalence + 5), false);
    cohorts_.AddCase(0, Months(kDiagnosis, kDiagnosis + 3), false);
    cohorts_.AddCase(1, Months(kDiagnosis, kDiagnosis + 1), true);
    cohorts_.AddCase(1, Months(kDiagnosis, kDiagnosis), false);
    cohorts_.ComputeSurvival(false);
    cohorts_.ObservedSurvival(0, Months(kDiagnosis, kDiagnosis + 1), true);
  }

  PrevCohorts cohorts_{3, kIntervals, kPrevalence, true};
};

TEST_F(PrevCohortPagesTest, LifePages) {
  const PrevLifePage page = ComputePrevLifePage(cohorts_, nullptr, 0);
  ASSERT_EQ(page.rows.size(), 6U);
  EXPECT_FALSE(page.averaged);
  EXPECT_EQ(page.rows[2].dead.value, 1);
  EXPECT_DOUBLE_EQ(page.rows[2].intervalObserved.value, 2.0 / 3);
  EXPECT_DOUBLE_EQ(page.rows[5].cumulativeObserved.value, 1.0 / 3);
  EXPECT_EQ(page.rows[1].lost.value, 1);
  EXPECT_EQ(page.rows[1].usedInterval.value, 1);
  EXPECT_EQ(page.rows[5].usedLast.value, 1);

  const PrevLifePage averaged = ComputePrevLifePage(cohorts_, nullptr, 1);
  EXPECT_TRUE(averaged.averaged);
  EXPECT_EQ(averaged.rows[1].intervalObserved.flags, 0U);
  EXPECT_EQ(averaged.rows[2].intervalObserved.flags, 0x200U);
  EXPECT_EQ(averaged.rows[5].cumulativeObserved.flags, 0x200U);
  EXPECT_DOUBLE_EQ(averaged.rows[2].intervalObserved.value, 0.75);

  const PrevLifePage empty = ComputePrevLifePage(cohorts_, nullptr, 2);
  EXPECT_EQ(empty.rows[0].alive.value, 0);
  EXPECT_EQ(empty.rows[0].intervalObserved.value, kMissingValue);
  EXPECT_EQ(empty.rows[0].intervalObserved.flags, 0x40U);
  EXPECT_EQ(empty.rows[1].alive.value, -1);
  EXPECT_EQ(empty.rows[1].intervalObserved.value, 0.0);
}

TEST_F(PrevCohortPagesTest, SummaryRowsAndLabels) {
  const PrevSummaryRow row = ComputePrevSummaryRow(cohorts_, 0);
  EXPECT_EQ(row.cases.value, 4);
  EXPECT_EQ(row.alive.value, 1);
  EXPECT_EQ(row.lost.value, 1);
  EXPECT_EQ(row.dead.value, 2);
  EXPECT_EQ(row.lastUsedMonth.value, 6);
  EXPECT_EQ(row.aliveLastUsed.value, 1);
  // The lost case's estimate used months 1 to 5 (at risk 4, 3, 2, 1, 1) and ended in month 5.
  EXPECT_DOUBLE_EQ(row.averageUsed.value, (4 + 3 + 2 + 1 + 1) / 5.0);
  EXPECT_DOUBLE_EQ(row.averageLast.value, 1.0);
  const PrevSummaryRow none = ComputePrevSummaryRow(cohorts_, 2);
  EXPECT_EQ(none.averageUsed.value, kMissingValue);
  EXPECT_EQ(none.averageLast.flags, 0x40U);
  EXPECT_EQ(PrevLifeRowLabel(0), "1:  < 1 month");
  EXPECT_EQ(PrevLifeRowLabel(11), "12:  11 -< 12 months");
}

}  // namespace
