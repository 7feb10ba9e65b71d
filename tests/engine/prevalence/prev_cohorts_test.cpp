// The dates of prevalence cases and the monthly Kaplan-Meier survival cohorts with the survival of lost cases, on
// hand-worked cohorts.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/prevalence/prev_cohorts.h"
#include "engine/prevalence/prev_dates.h"
#include "tests/engine/survival/survival_test_support.h"

namespace {

using prev_dates::CaseMonths;
using survival_test::MessageOf;

TEST(PrevDatesTest, CaseMonths) {
  const CaseMonths known = prev_dates::MakeCaseMonths(2010, 3, 2012, 7);
  EXPECT_EQ(known.diagnosis, 12 * 210 + 3);
  EXPECT_EQ(known.lastContact, 12 * 212 + 7);
  EXPECT_FALSE(known.lastContactFromDiagnosis);
  // Years of 1800 or less are already reduced.
  EXPECT_EQ(prev_dates::MakeCaseMonths(210, 3, 212, 7).lastContact, known.lastContact);
  // Unknown last contact, and a last contact before an unknown diagnosis month's January after: the diagnosis.
  for (const CaseMonths& months :
       {prev_dates::MakeCaseMonths(2010, 3, 9999, 99), prev_dates::MakeCaseMonths(1990, 13, 1990, 5)}) {
    EXPECT_EQ(months.lastContact, months.diagnosis);
    EXPECT_TRUE(months.lastContactFromDiagnosis);
  }
  EXPECT_TRUE(prev_dates::IsKnownAlive(221, 1, 221, 1));
  EXPECT_TRUE(prev_dates::IsKnownAlive(221, 13, 221, 7));
  EXPECT_FALSE(prev_dates::IsKnownAlive(220, 13, 221, 1));
  EXPECT_FALSE(prev_dates::IsKnownAlive(221, 6, 221, 7));
}

TEST(PrevDatesTest, AgeAtPrevalence) {
  struct Case {
    int32_t birthYear, birthMonth, diagnosisYear, diagnosisMonth, age, prevMonth, expected;
  };
  const Case cases[] = {
      {1950, 0, 2010, 3, 60, 1, 70},  // unknown birth month: June
      {2010, 13, 2010, 9, 0, 1, 10},  // born in the year of diagnosis: month (9 + 1) / 2
      {1900, 6, 2010, 3, 60, 1, 70},  // birth date a lifetime off the age at diagnosis
      {2011, 1, 2010, 3, 0, 1, 10},   // born after diagnosis
      {1950, 6, 2010, 3, 60, 7, 71},  // July: no January year off
      {2015, 6, 2020, 12, -9, 1, 0},  // a negative age from diagnosis becomes 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prev_dates::AgeAtPrevalence(c.birthYear, c.birthMonth, c.diagnosisYear, c.diagnosisMonth, c.age, 221,
                                          c.prevMonth),
              c.expected)
        << c.birthYear << "/" << c.birthMonth;
  }
}

class PrevCohortsTest : public ::testing::Test {
 protected:
  static constexpr int32_t kPrevalence = 12 * 221 + 7;
  static constexpr int32_t kIntervals = 6;
  static CaseMonths Months(int32_t diagnosis, int32_t last) {
    CaseMonths months;
    months.diagnosis = diagnosis;
    months.lastContact = last;
    return months;
  }
  static std::vector<int32_t> AtRisk(const PrevCohorts& cohorts, int32_t k) {
    std::vector<int32_t> values;
    for (int32_t s = 0; s < kIntervals; ++s) {
      values.push_back(cohorts.GetCell(k * kIntervals + s).atRisk);
    }
    return values;
  }
  static std::vector<double> Survival(const PrevCohorts& cohorts, int32_t k) {
    std::vector<double> values;
    for (int32_t s = 0; s < kIntervals; ++s) {
      values.push_back(cohorts.GetCell(k * kIntervals + s).survival);
    }
    return values;
  }
};

// Cohort 0: deaths in months 2 and 3, a case lost in month 1, one followed past the prevalence date. Cohort 1: a
// withdrawal empties the cohort, later months take the mean of the months before. Cohort 2 is empty. Cohort 3 needs
// only 2 months.
TEST_F(PrevCohortsTest, KaplanMeierMonths) {
  PrevCohorts cohorts(4, kIntervals, kPrevalence, true);
  const int32_t d = kPrevalence - 6;
  cohorts.AddCase(0, Months(d, d + 2), false);
  cohorts.AddCase(0, Months(d, d + 1), true);
  cohorts.AddCase(0, Months(d, kPrevalence + 5), false);
  cohorts.AddCase(0, Months(d, d + 3), false);
  cohorts.AddCase(1, Months(d, d + 1), true);
  cohorts.AddCase(1, Months(d, d), false);
  cohorts.AddCase(3, Months(kPrevalence - 2, kPrevalence - 2), false);
  cohorts.ComputeSurvival(false);

  EXPECT_EQ(AtRisk(cohorts, 0), (std::vector<int32_t>{4, 4, 3, 2, 1, 1}));
  EXPECT_EQ(Survival(cohorts, 0), (std::vector<double>{1, 1, 2.0 / 3, 0.5, 1, 1}));
  EXPECT_EQ(AtRisk(cohorts, 1), (std::vector<int32_t>{2, 1, 0, 0, 0, 0}));
  EXPECT_EQ(Survival(cohorts, 1), (std::vector<double>{0.5, 1, 0.75, 0.75, 0.75, 0.75}));
  EXPECT_EQ(AtRisk(cohorts, 2), (std::vector<int32_t>{0, -1, -1, -1, -1, -1}));
  EXPECT_EQ(Survival(cohorts, 2), (std::vector<double>{1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(AtRisk(cohorts, 3), (std::vector<int32_t>{1, 0, 0, -1, -1, -1}));
  EXPECT_EQ(Survival(cohorts, 3), (std::vector<double>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(cohorts.GetMaxMonths(0), 6);
  EXPECT_EQ(cohorts.GetMaxMonths(3), 2);

  const PrevCohortSummary& summary = cohorts.GetSummaries()[0];
  EXPECT_EQ(summary.cases, 4);
  EXPECT_EQ(summary.alive, 1);
  EXPECT_EQ(summary.dead, 2);
  EXPECT_EQ(summary.lost, 1);

  EXPECT_DOUBLE_EQ(cohorts.ObservedSurvival(0, Months(d, d + 1), true), 1.0 / 3);
  EXPECT_DOUBLE_EQ(cohorts.ObservedSurvival(0, Months(d, d + 1), false), 1.0 / 3);
  EXPECT_DOUBLE_EQ(cohorts.ObservedSurvival(6, Months(d, d + 1), true), std::pow(0.75, 4));
  // An unknown last contact is lost from the month of diagnosis.
  EXPECT_DOUBLE_EQ(cohorts.ObservedSurvival(0, Months(d, d), false), 1.0 / 3);
  for (int32_t s = 0; s < kIntervals; ++s) {
    EXPECT_EQ(cohorts.GetCell(s).lostPassing, s >= 1 ? 1 : 0) << s;
    EXPECT_EQ(cohorts.GetCell(s).lostEnding, s == 5 ? 1 : 0) << s;
  }
  EXPECT_EQ(cohorts.GetSummaries()[0].longestMonths, 6);
  EXPECT_EQ(cohorts.GetSummaries()[0].atRiskLastMonth, 1);
  // Last seen in month 13 of the year before the prevalence year (the prevalence month by month count): no month
  // to estimate over, survival 1, the estimate ends in the month before the prevalence date.
  EXPECT_DOUBLE_EQ(cohorts.ObservedSurvival(0, Months(d, kPrevalence), true), 1.0);
  EXPECT_EQ(cohorts.GetCell(5).lostEnding, 2);
  // Diagnosed in month 13 of that year (the prevalence month by month count): no month at all, nothing counted
  // outside the cohort.
  EXPECT_DOUBLE_EQ(cohorts.ObservedSurvival(6, Months(kPrevalence, kPrevalence), true), 1.0);
  EXPECT_EQ(cohorts.GetCell(5).lostEnding, 2);
  EXPECT_EQ(cohorts.GetCell(6).lostEnding, 0);
}

TEST_F(PrevCohortsTest, SurvivalSelectionAveragesEveryEmptyMonth) {
  PrevCohorts cohorts(1, kIntervals, kPrevalence, false);
  cohorts.ComputeSurvival(true);
  EXPECT_EQ(AtRisk(cohorts, 0), (std::vector<int32_t>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Survival(cohorts, 0), (std::vector<double>{1, 1, 1, 1, 1, 1}));
  EXPECT_TRUE(cohorts.GetSummaries().empty());
}

// A lost case's survival is the product of its months' survival taken month after month from its first, to the bit,
// whether the cohorts are few (their products kept) or many (each case multiplying its months).
TEST_F(PrevCohortsTest, LostSurvivalIsTheProductMonthByMonth) {
  constexpr int32_t kMonths = 121;
  for (const int32_t count : {3, 80}) {
    PrevCohorts cohorts(count, kMonths, kPrevalence, false);
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t range) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int32_t>((seed >> 8) % range);
    };
    for (int32_t c = 0; c < 60 * count; ++c) {
      const int32_t diagnosis = kPrevalence - kMonths + next(kMonths);
      cohorts.AddCase(next(static_cast<uint32_t>(count)),
                      Months(diagnosis, diagnosis + next(static_cast<uint32_t>(kPrevalence - diagnosis + 6))),
                      next(3) != 0);
    }
    cohorts.ComputeSurvival(false);
    for (int32_t k = 0; k < count; k += count / 3) {
      for (int32_t diagnosis = kPrevalence - kMonths; diagnosis < kPrevalence; diagnosis += 7) {
        for (int32_t last = diagnosis; last <= kPrevalence; last += 5) {
          double product = 1.0;
          for (int32_t m = last - diagnosis; m < kPrevalence - diagnosis; ++m) {
            product *= cohorts.GetCell(k * kMonths + m).survival;
          }
          EXPECT_EQ(cohorts.ObservedSurvival(k * kMonths, Months(diagnosis, last), false), product)
              << count << " cohorts, cohort " << k << ", months " << diagnosis << " to " << last;
        }
      }
    }
  }
}

// A lost case's months must lie in its cohort: not before diagnosis, not past the last interval, from a cohort's
// first cell.
TEST_F(PrevCohortsTest, EstimateOutsideTheCohortRefused) {
  PrevCohorts cohorts(2, kIntervals, kPrevalence, false);
  cohorts.ComputeSurvival(false);
  const int32_t d = kPrevalence - 6;
  const struct {
    int32_t firstCell;
    CaseMonths months;
  } cases[] = {{0, Months(d - 1, d)},
               {0, Months(d, d - 1)},
               {3, Months(d, d)},
               {12, Months(d, d)},
               {0, Months(d, kPrevalence + 1)}};
  for (const auto& c : cases) {
    EXPECT_NE(MessageOf([&] { cohorts.ObservedSurvival(c.firstCell, c.months, true); }).find("lies outside"),
              std::string::npos);
  }
  EXPECT_EQ(MessageOf([] { PrevCohorts(0, kIntervals, kPrevalence, false); }),
            "Survival cohorts need at least one cohort and one interval");
}

}  // namespace
