// The expected survival of the prevalence calculation's survival cohorts (the Profile method): per cohort, for each
// start year y of the duration window, the mean expected survival of its cases month by month as if all were followed
// to the end (summed per case in the survival-cohort pass, then turned into interval expected survival among the
// cases followed into year y), and with the detailed survival pages the mean interval and cumulative expected
// survival of each cohort month.
//
// A lost case's probability of being alive at the prevalence date is then the product over its months of its own
// expected survival (by its age and calendar month) times its cohort's relative survival.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/prevalence/prev_cohorts.h"
#include "engine/prevalence/prev_dates.h"
#include "engine/prevalence/prev_layout.h"

struct PrevCohortExpected {
  double interval = 0.0;
  double cumulative = 0.0;
};

class PrevExpectedSurvival {
 public:
  // The missing value of an entry no case reached.
  static constexpr double kMissing = -1e30;

  // Sizes are checked against the 2-gigabyte limit; detailed: keep the per-month means of the detailed pages.
  PrevExpectedSurvival(int32_t cohorts, int32_t intervals, int32_t durationYears, bool detailed);

  // Survival-cohort pass: a case of the cohort whose first cell is firstCell, followed months + 1 months
  // (months: from diagnosis to its last contact, cut to the prevalence date); rates[i] is its monthly expected
  // survival in month i after diagnosis, for every interval.
  void AddCase(int32_t firstCell, int32_t followedMonths, const double* rates);
  // AddCase's sums of the start years fromYear to toYear - 1 only (and the detailed pages' means with fromYear 0),
  // rates[i] the expected survival in month 12 x fromYear + i, with work (durationYears entries) for the running
  // products: each sum adds the same terms as AddCase does, so that workers who each own some start years and add
  // every case in order make AddCase's sums.
  void AddCaseYears(int32_t firstCell, int32_t followedMonths, const double* rates, int32_t fromYear, int32_t toYear,
                    double* work);
  // The start years cut into at most parts ranges of about equal work: the limits, from 0 to the duration's years.
  std::vector<int32_t> SplitYears(int32_t parts) const;
  // After the pass and the cohorts' survival: the sums become means over the cases at risk.
  void Normalize(const PrevCohorts& cohorts);

  // Prevalence pass, Profile method: the probability that a lost case is alive at the prevalence date; rates[j] is
  // its own expected survival in month FirstEstimateMonth + j. A monthly factor above 1, below 0 or not a number (an
  // expected survival of 0 among them) is taken as 1. With first the months are counted as in
  // PrevCohorts::ObservedSurvival.
  double ProfileSurvival(PrevCohorts& cohorts, int32_t firstCell, const prev_dates::CaseMonths& months, bool first,
                         const double* rates) const;

  // Entry j of start year y of cohort k: the interval expected survival of month 12y + j.
  double GetExpSurv(int32_t cohort, int32_t year, int32_t entry) const;
  // Empty without the detailed pages.
  const std::vector<PrevCohortExpected>& GetCohortExpected() const noexcept { return cohortExpected_; }
  const prev_layout::DurationBlocks& GetBlocks() const noexcept { return blocks_; }

 private:
  int32_t cohorts_;
  int32_t intervals_;
  int32_t years_;
  prev_layout::DurationBlocks blocks_;
  std::vector<double> expSurv_;
  std::vector<PrevCohortExpected> cohortExpected_;
  // Per start year, the running product of the current case.
  std::vector<double> work_;
};
