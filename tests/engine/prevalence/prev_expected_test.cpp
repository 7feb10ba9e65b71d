// The Profile method's expected survival of prevalence survival cohorts and the survival of a lost case by it, on a
// hand-worked cohort of constant monthly rates.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/prevalence/prev_cohort_pages.h"
#include "engine/prevalence/prev_cohorts.h"
#include "engine/prevalence/prev_expected.h"

namespace {

constexpr int32_t kPrevalence = 12 * 221 + 1;
constexpr int32_t kIntervals = 24;
constexpr int32_t kDiagnosis = kPrevalence - 24;

prev_dates::CaseMonths Months(int32_t diagnosis, int32_t last) {
  prev_dates::CaseMonths months;
  months.diagnosis = diagnosis;
  months.lastContact = last;
  return months;
}

// Case A followed to the prevalence date with rate 0.99 a month, case B dead in month 5 with rate 0.98.
class PrevExpectedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<double> a(kIntervals, 0.99);
    const std::vector<double> b(kIntervals, 0.98);
    cohorts_.AddCase(0, Months(kDiagnosis, kPrevalence), true);
    expected_.AddCase(0, 24, a.data());
    cohorts_.AddCase(0, Months(kDiagnosis, kDiagnosis + 5), false);
    expected_.AddCase(0, 5, b.data());
    cohorts_.ComputeSurvival(false);
    expected_.Normalize(cohorts_);
  }

  PrevCohorts cohorts_{1, kIntervals, kPrevalence, false};
  PrevExpectedSurvival expected_{1, kIntervals, 2, true};
};

TEST_F(PrevExpectedTest, MeansAmongTheCasesFollowedIntoEachYear) {
  const auto mean = [](int32_t s) { return (std::pow(0.99, s + 1) + std::pow(0.98, s + 1)) / 2; };
  EXPECT_DOUBLE_EQ(expected_.GetExpSurv(0, 0, 0), 0.985);
  for (int32_t s = 1; s < kIntervals; ++s) {
    EXPECT_NEAR(expected_.GetExpSurv(0, 0, s), mean(s) / mean(s - 1), 1e-15) << s;
  }
  // Only case A was followed into the second year.
  for (int32_t j = 0; j < 12; ++j) {
    EXPECT_NEAR(expected_.GetExpSurv(0, 1, j), 0.99, 1e-15) << j;
  }
  const std::vector<PrevCohortExpected>& detailed = expected_.GetCohortExpected();
  ASSERT_EQ(detailed.size(), static_cast<size_t>(kIntervals));
  EXPECT_DOUBLE_EQ(detailed[5].interval, 0.985);
  EXPECT_DOUBLE_EQ(detailed[6].interval, 0.99);
  EXPECT_NEAR(detailed[23].cumulative, mean(23), 1e-15);
}

TEST_F(PrevExpectedTest, LostCaseByItsOwnRatesAndTheCohortsRelativeSurvival) {
  const std::vector<double> own(10, 0.97);
  EXPECT_NEAR(expected_.ProfileSurvival(cohorts_, 0, Months(kDiagnosis, kDiagnosis + 14), true, own.data()),
              std::pow(0.97 / 0.99, 10), 1e-14);
  EXPECT_EQ(cohorts_.GetCell(23).lostEnding, 1);
  EXPECT_EQ(cohorts_.GetCell(14).lostPassing, 1);
  EXPECT_EQ(cohorts_.GetCell(13).lostPassing, 0);
  // Factors above 1 are taken as 1.
  const std::vector<double> one(24, 1.0);
  EXPECT_EQ(expected_.ProfileSurvival(cohorts_, 0, Months(kDiagnosis, kDiagnosis + 14), false, one.data()), 1.0);
  // From month 0: the cohort's death in month 5 enters through its relative survival.
  const double fromStart = expected_.ProfileSurvival(cohorts_, 0, Months(kDiagnosis, kDiagnosis), false, one.data());
  const auto mean = [](int32_t s) { return (std::pow(0.99, s + 1) + std::pow(0.98, s + 1)) / 2; };
  EXPECT_NEAR(fromStart, 0.5 * mean(4) / mean(5), 1e-15);
}

// The life page's expected and relative survival columns.
TEST_F(PrevExpectedTest, LifePageRelativeSurvival) {
  const PrevLifePage page = ComputePrevLifePage(cohorts_, &expected_, 0);
  EXPECT_FALSE(page.notCalculated);
  EXPECT_DOUBLE_EQ(page.rows[5].intervalExpected.value, 0.985);
  EXPECT_DOUBLE_EQ(page.rows[5].intervalRelative.value, 0.5 / 0.985);
  EXPECT_DOUBLE_EQ(page.rows[6].intervalRelative.value, 1 / 0.99);
  const double cumulative = expected_.GetCohortExpected()[23].cumulative;
  EXPECT_DOUBLE_EQ(page.rows[23].cumulativeRelative.value, 0.5 / cumulative);
  EXPECT_EQ(page.rows[23].intervalExpected.flags, 0U);
}

// A cohort whose expected survival falls to 0: those months' factors are 1.
TEST(PrevExpectedZeroTest, ExpectedSurvivalOfZeroGivesFactorOne) {
  PrevCohorts cohorts(1, kIntervals, kPrevalence, false);
  PrevExpectedSurvival expected(1, kIntervals, 2, false);
  std::vector<double> rates(kIntervals, 0.9);
  std::fill(rates.begin() + 3, rates.end(), 0.0);
  cohorts.AddCase(0, Months(kDiagnosis, kPrevalence), true);
  expected.AddCase(0, 24, rates.data());
  cohorts.ComputeSurvival(false);
  expected.Normalize(cohorts);
  EXPECT_EQ(expected.GetExpSurv(0, 0, 3), 0.0);
  EXPECT_EQ(expected.GetExpSurv(0, 0, 4), 0.0);
  const std::vector<double> own(20, 0.5);
  EXPECT_EQ(expected.ProfileSurvival(cohorts, 0, Months(kDiagnosis, kDiagnosis + 4), false, own.data()), 1.0);
  EXPECT_TRUE(expected.GetCohortExpected().empty());
}

}  // namespace

// The start years cut into ranges of about equal work (start year y adds to the months 12y on): as many ranges as
// asked while there are years enough, each a run of whole years from 0 to the last.
TEST(PrevExpectedSplitTest, StartYearsCutIntoRangesOfAboutEqualWork) {
  struct Case {
    int32_t years;
    int32_t parts;
    std::vector<int32_t> limits;
  };
  // D = 10 (120 months): the years' work 120, 108, ..., 12, 660 in all.
  for (const Case& c : {Case{10, 1, {0, 10}}, Case{10, 2, {0, 3, 10}}, Case{10, 4, {0, 1, 3, 5, 10}},
                        Case{2, 8, {0, 1, 2}}, Case{1, 4, {0, 1}}}) {
    const PrevExpectedSurvival expected(1, 12 * c.years, c.years, false);
    EXPECT_EQ(expected.SplitYears(c.parts), c.limits) << c.years << " years, " << c.parts << " parts";
  }
}

// Cases added by ranges of start years, each range taking every case in turn, give the sums of AddCase to the last
// bit, the detailed means with the range from year 0.
TEST(PrevExpectedSplitTest, AddingByStartYearsGivesTheSumsOfAddCase) {
  constexpr int32_t kYears = 5;
  constexpr int32_t kMonths = 12 * kYears;
  std::vector<std::vector<double>> rates;
  for (int32_t c = 0; c < 7; ++c) {
    std::vector<double> monthly;
    for (int32_t i = 0; i < kMonths; ++i) {
      monthly.push_back(0.9991 - 0.00037 * c - 0.0000113 * i * (c % 3 + 1));
    }
    rates.push_back(monthly);
  }
  const std::vector<int32_t> followed = {59, 3, 40, 12, 0, 25, 71};
  const std::vector<int32_t> cells = {0, kMonths, 0, 0, kMonths, 0, kMonths};
  PrevExpectedSurvival whole(2, kMonths, kYears, true);
  for (size_t c = 0; c < rates.size(); ++c) {
    whole.AddCase(cells[c], followed[c], rates[c].data());
  }
  PrevExpectedSurvival split(2, kMonths, kYears, true);
  const std::vector<int32_t> limits = split.SplitYears(3);
  ASSERT_EQ(limits.size(), 4U);
  for (size_t part = 0; part + 1 < limits.size(); ++part) {
    std::vector<double> work(kYears, 0.0);
    for (size_t c = 0; c < rates.size(); ++c) {
      split.AddCaseYears(cells[c], followed[c], rates[c].data() + 12 * limits[part], limits[part], limits[part + 1],
                         work.data());
    }
  }
  for (int32_t k = 0; k < 2; ++k) {
    for (int32_t y = 0; y < kYears; ++y) {
      for (int32_t entry = 0; entry < 12 * (kYears - y); ++entry) {
        EXPECT_EQ(split.GetExpSurv(k, y, entry), whole.GetExpSurv(k, y, entry)) << k << " " << y << " " << entry;
      }
    }
  }
  for (size_t x = 0; x < whole.GetCohortExpected().size(); ++x) {
    EXPECT_EQ(split.GetCohortExpected()[x].interval, whole.GetCohortExpected()[x].interval) << x;
    EXPECT_EQ(split.GetCohortExpected()[x].cumulative, whole.GetCohortExpected()[x].cumulative) << x;
  }
}
