/*
 * Sums the monthly expected survival of cases per cohort and start year, then turns the sums into
 * the monthly factors from which a lost case's chance of being alive is estimated. AddCase or
 * AddCaseYears must have seen the cases before Normalize, which rewrites the same arrays in place
 * and so must run once; ProfileSurvival and GetExpSurv read the result. A cohort's values lie
 * together in expSurv_, one start-year block after another, with cohortExpected_ filled beside
 * them for the detailed means.
 */
#include "engine/prevalence/prev_expected.h"

#include <algorithm>

#include "engine/prevalence/prev_calc_parameters.h"
#include "library/core/qm_exception.h"

PrevExpectedSurvival::PrevExpectedSurvival(int32_t cohorts, int32_t intervals, int32_t durationYears, bool detailed) try
    : cohorts_(cohorts),
      intervals_(intervals),
      years_(durationYears),
      blocks_(prev_layout::MakeDurationBlocks(durationYears)) {
  // Counted in 64 bits and checked first, so that a product too large for 32 bits raises instead
  // of allocating a wrong size.
  const int64_t entries = static_cast<int64_t>(cohorts) * blocks_.expCells;
  prev_layout::CheckedArrayBytes(entries, static_cast<int64_t>(sizeof(double)));
  expSurv_.assign(static_cast<size_t>(entries), 0.0);
  if (detailed) {
    const int64_t cells = static_cast<int64_t>(cohorts) * intervals;
    prev_layout::CheckedArrayBytes(cells, static_cast<int64_t>(sizeof(PrevCohortExpected)));
    cohortExpected_.assign(static_cast<size_t>(cells), PrevCohortExpected{});
  }
  work_.assign(static_cast<size_t>(durationYears), 1.0);
}
QM_TRAIL("SetupCohortReference()", prev_calc::kClassName)

void PrevExpectedSurvival::AddCase(int32_t firstCell, int32_t followedMonths, const double* rates) {
  AddCaseYears(firstCell, followedMonths, rates, 0, years_, work_.data());
}

// Start year y's running product begins in month 12y: the months before the first start year's are passed over.
void PrevExpectedSurvival::AddCaseYears(int32_t firstCell, int32_t followedMonths, const double* rates,
                                        int32_t fromYear, int32_t toYear, double* work) {
  const int32_t cohort = firstCell / intervals_;
  double* block = &expSurv_[static_cast<size_t>(cohort) * static_cast<size_t>(blocks_.expCells)];
  std::fill(work + fromYear, work + toYear, 1.0);
  // A case followed 30 months reaches start years 0, 1 and 2 (30 / 12 = 2) and adds nothing to
  // later ones.
  const int32_t lastYear = std::min({toYear - 1, years_ - 1, followedMonths / 12});
  // Tied to year 0 so that, with the years shared out among workers, one range alone adds the
  // detailed sums.
  const bool detailed = fromYear == 0 && !cohortExpected_.empty();
  double cumulative = 1.0;
  for (int32_t i = 12 * fromYear; i < intervals_; ++i) {
    const double rate = rates[i - 12 * fromYear];
    if (detailed) {
      PrevCohortExpected& expected = cohortExpected_[static_cast<size_t>(firstCell + i)];
      cumulative *= rate;
      expected.cumulative += cumulative;
      // The interval sum stops with the follow-up since Normalize divides it by the month's
      // atRisk, while the cumulative sum runs on and is divided by the atRisk of month 0.
      if (i <= followedMonths) {
        expected.interval += rate;
      }
    }
    for (int32_t y = fromYear; y <= lastYear && 12 * y <= i; ++y) {
      work[y] *= rate;
      block[blocks_.expYearStart[static_cast<size_t>(y)] + i - 12 * y] += work[y];
    }
  }
}

// Start year y adds to the months 12y to the last interval. A range ends where the work done comes nearest to its
// share: after year y once the work up to y and half the next year's reach it.
std::vector<int32_t> PrevExpectedSurvival::SplitYears(int32_t parts) const {
  const auto work = [this](int32_t y) { return static_cast<int64_t>(std::max(intervals_ - 12 * y, 1)); };
  int64_t total = 0;
  for (int32_t y = 0; y < years_; ++y) {
    total += work(y);
  }
  std::vector<int32_t> limits = {0};
  int64_t done = 0;
  for (int32_t y = 0; y < years_; ++y) {
    done += work(y);
    const auto part = static_cast<int64_t>(limits.size());
    // limits.size() is the number of the range being filled. Doubling both sides avoids fractions:
    // with 36 intervals, 3 years and 2 parts the work is 36, 24, 12, and after year 0 (72 + 24) x
    // 2 = 192 reaches 144, so the limits become 0, 1, 3.
    if (y + 1 < years_ && (2 * done + work(y + 1)) * parts >= 2 * total * part) {
      limits.push_back(y + 1);
    }
  }
  limits.push_back(years_);
  return limits;
}

void PrevExpectedSurvival::Normalize(const PrevCohorts& cohorts) {
  // Needs no reset between cohorts, as month 12y of a cohort with cases stores its own mean before
  // a later month reads it.
  std::vector<double> previous(static_cast<size_t>(years_), 0.0);
  for (int32_t k = 0; k < cohorts_; ++k) {
    const int32_t first = k * intervals_;
    double* block = &expSurv_[static_cast<size_t>(k) * static_cast<size_t>(blocks_.expCells)];
    const int32_t atStart = cohorts.GetCell(first).atRisk;
    for (int32_t s = 0; s < intervals_; ++s) {
      const int32_t atRisk = cohorts.GetCell(first + s).atRisk;
      if (!cohortExpected_.empty()) {
        PrevCohortExpected& expected = cohortExpected_[static_cast<size_t>(first + s)];
        expected.interval = atStart >= 1 && atRisk >= 1 ? expected.interval / atRisk : kMissing;
        expected.cumulative = atStart >= 1 ? expected.cumulative / atStart : kMissing;
      }
      for (int32_t y = 0; y < years_ && 12 * y <= s; ++y) {
        double& entry = block[blocks_.expYearStart[static_cast<size_t>(y)] + s - 12 * y];
        const int32_t followed = cohorts.GetCell(first + 12 * y).atRisk;
        if (atStart < 1 || followed < 1) {
          entry = kMissing;
          continue;
        }
        const double mean = entry / followed;
        // A mean of 0 before this month leaves 0 (the factor of such a month is taken as 1).
        double& before = previous[static_cast<size_t>(y)];
        // Means of 0.98 and then 0.9604 give a second entry of 0.9604 / 0.98 = 0.98.
        entry = s == 12 * y ? mean : (before > 0.0 ? mean / before : 0.0);
        before = mean;
      }
    }
  }
}

double PrevExpectedSurvival::ProfileSurvival(PrevCohorts& cohorts, int32_t firstCell,
                                             const prev_dates::CaseMonths& months, bool first,
                                             const double* rates) const try {
  cohorts.CheckEstimateMonths(firstCell, months);
  if (first) {
    cohorts.CountLostCase(firstCell, months);
  }
  const int32_t from = cohorts.FirstEstimateMonth(months);
  const int32_t to = cohorts.LastEstimateMonth(months);
  if (from > to) {
    return 1.0;
  }
  // The months stay in the block of the year the estimate starts in, even past a year's end: from
  // = 30 begins at entry 6 of year 2.
  const int32_t year = from / 12;
  const double* expected =
      &expSurv_[static_cast<size_t>(firstCell / intervals_) * static_cast<size_t>(blocks_.expCells) +
                static_cast<size_t>(blocks_.expYearStart[static_cast<size_t>(year)]) +
                static_cast<size_t>(from - 12 * year)];
  double survival = 1.0;
  for (int32_t i = from; i <= to; ++i, ++expected) {
    // A NaN fails both comparisons, which is why the test asks for the valid range and not for the
    // invalid one.
    const double factor = cohorts.GetCell(firstCell + i).survival / *expected * rates[i - from];
    survival *= factor >= 0.0 && factor <= 1.0 ? factor : 1.0;
  }
  return survival;
}
QM_TRAIL("CalcIndividualSurvival()", prev_calc::kClassName)

double PrevExpectedSurvival::GetExpSurv(int32_t cohort, int32_t year, int32_t entry) const {
  return expSurv_.at(static_cast<size_t>(cohort) * static_cast<size_t>(blocks_.expCells) +
                     static_cast<size_t>(blocks_.expYearStart.at(static_cast<size_t>(year))) +
                     static_cast<size_t>(entry));
}
