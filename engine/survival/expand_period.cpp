// The period life table (expand.h): the months of follow-up year k taken from the cohort diagnosed k - 1 years before
// the most recent one, each cohort expanded from its start into the cohort rows, and the statistics computed again
// over the joined months into the period rows.
#include <algorithm>

#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/expand.h"
#include "engine/survival/surv_calc_parameters.h"
#include "engine/survival/surv_conf_intervals.h"
#include "engine/survival/surv_expected.h"
#include "engine/survival/surv_sp_int.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_missing_value.h"

namespace {

using namespace surv_calc;
using namespace expand_column;
using namespace surv_flags;

constexpr const char* kClassName = "Expand";
constexpr int32_t kMonthsPerYear = 12;

}  // namespace

// The cohorts of a page: the page's cell, then the estimate year's most recent contributing year, then the older
// ones. Period analysis after Brenner and Gefeller (1996): follow-up year y comes from the cohort diagnosed y years
// before the estimate year.
int32_t Expand::PeriodCohort(uint32_t page, int32_t yearIndex, int32_t year) const {
  const int32_t offset = periodYearOffsets_ != nullptr ? periodYearOffsets_[yearIndex] : 0;
  if (offset + year >= numContributingYears_) {
    QmException::Throw("A period page reaches past its contributing life page years", kClassName);
  }
  const int32_t cell = static_cast<int32_t>(page / static_cast<uint32_t>(std::max(periodPagesPerCell_, 1)));
  return cell * numContributingYears_ + periodCohortBase_ + offset + year;
}

int16_t Expand::ExpandPeriodLifePage(uint32_t page, SurvSpInt& spInt, const CohortIntervalRow* foundation,
                                     const std::vector<std::vector<double>>& spIntCumExpected, bool extend,
                                     int32_t yearIndex) try {
  const bool relative = IsRelative();
  const bool crude = IsCrude();
  const int32_t factor = IntParameter(survival_parameters::kShowPercentages) != 0 ? 100 : 1;
  const int32_t method = IntParameter(survival_parameters::kHeterogeneity);
  const bool hakulinen = method == kHakulinenExact || method == kHakulinenSimplified;
  const int32_t minimum = IntParameter(survival_parameters::kSuppressUnderMinimum) != 0
                              ? IntParameter(survival_parameters::kMinimumCases)
                              : 0;

  periodLastInterval_ = 0;
  periodUnderMinCases_ = false;
  bool allCensored = false;
  bool allDied = false;
  bool allDiedReached = false;
  int16_t allCensoredInterval = 0;
  for (size_t r = 0; r < periodRows_.values.size(); ++r) {
    periodRows_.values[r].fill(0.0);
    periodRows_.flags[r].fill(0);
  }
  std::fill(yearCohortSizes_.begin(), yearCohortSizes_.end(), 0);
  std::fill(periodCrudeWork_.begin(), periodCrudeWork_.end(), CrudeProbInterval{});
  ResetPeriodSpecial(spInt);
  int32_t computed = 0;

  int32_t contributing = 0;
  const auto expandCohort = [&](int32_t rowLimit) {
    if (hakulinen) {
      std::fill(periodExpectedFactors_.begin(), periodExpectedFactors_.end(), 0.0);
    }
    return ExpandLifePage(PeriodCohort(page, yearIndex, contributing++), spInt, foundation, spIntCumExpected, extend,
                          static_cast<int16_t>(rowLimit), true);
  };
  int32_t count = expandCohort(kMonthsPerYear);
  const int32_t first = count != 0 ? static_cast<int32_t>(rows_.Value(0, kAlive)) : 0;
  firstCohortSize_ = cohortSize_;
  minCohortSize_ = cohortSize_;
  maxCohortSize_ = cohortSize_;
  if (!yearCohortSizes_.empty()) {
    yearCohortSizes_[0] = cohortSize_;
  }
  const bool usable = first >= minimum && first != 0;
  int32_t remaining = cohortSize_;
  int32_t blockEnd = kMonthsPerYear - 1;
  int32_t threshold = 1;
  size_t year = 0;

  double cumExpected = 1;
  LifeTableRun run;
  int32_t i = 0;
  for (;
       i < numIntervals_ && usable && count >= threshold && (remaining > 0 || (allDiedReached && extend && i < count));
       ++i) {
    const auto source = [this, i](int32_t col) { return rows_.Value(i, col); };
    const auto number = [&source](int32_t col) { return static_cast<int32_t>(source(col)); };
    const IntervalCounts counts =
        SetCountRow(periodRows_, i, number(kAlive), number(kDied), number(kLost), number(kWithdrawn));
    const int32_t d = counts.died;
    const int32_t l = counts.lost;
    const int32_t w = counts.withdrawn;
    const int32_t atStart = counts.alive;
    remaining -= d + l + w;

    // The cumulative expected survival through month i: the heterogeneity factors of the contributing cohorts, or
    // each cohort's own cumulative expected survival stepped on by its ratio over the month.
    const auto stepExpected = [&](bool noneAtRisk) {
      if (hakulinen) {
        cumExpected *= periodExpectedFactors_[static_cast<size_t>(i)];
      } else if (noneAtRisk) {
        cumExpected = 0;
      } else if (i == 0) {
        cumExpected = source(kCumExpected);
      } else {
        const double before = rows_.Value(i - 1, kCumExpected);
        cumExpected = before == 0 ? 0 : cumExpected * source(kCumExpected) / before;
      }
    };

    if (allDied && allDiedReached && extend) {
      // A row after everybody died.
      for (const int32_t col : {kAlive, kDied, kLost, kWithdrawn, kEffective}) {
        periodRows_.Set(i, col, 0, 0);
      }
      for (const int32_t col : kObservedStatistics) {
        periodRows_.Set(i, col, 0, 0);
      }
      if (crude) {
        periodRows_.Set(i, kAllCausesDead, 1.0, 0);
      }
      if (relative) {
        stepExpected(false);
        periodRows_.Set(i, kIntervalExpected, source(kIntervalExpected), 0);
        periodRows_.Set(i, kCumExpected, cumExpected, 0);
        for (const int32_t col : {kIntervalRelative, kCumRelative, kSeIntervalRelative, kSeCumRelative}) {
          periodRows_.Set(i, col, 0, 0);
        }
        for (int32_t col = kIntervalRelativeLower; col <= kCumRelativeUpper; ++col) {
          periodRows_.Set(i, col, kMissingValue, 0);
        }
      }
    } else if (d == 0 && atStart == l + w) {
      // Every case at risk censored without a death.
      allCensored = true;
      allCensoredInterval = static_cast<int16_t>(i + 1);
      periodRows_.Set(i, kIntervalObserved, kMissingValue, kNotCalculable);
      periodRows_.Set(i, kCumObserved, kMissingValue, kNotCalculable);
      const int32_t from = relative ? kIntervalExpected : kSeIntervalObserved;
      const int32_t to = crude ? kCount - 1 : relative ? kCumRelativeUpper : kCumObservedUpper;
      for (int32_t col = from; col <= to; ++col) {
        periodRows_.Set(i, col, kMissingValue, kNotCalculable);
      }
    } else {
      allCensored = false;
      ++computed;
      IntervalExpected expected;
      if (relative) {
        expected.interval = source(kIntervalExpected);
        stepExpected(atStart == 0);
        expected.cumulative = cumExpected;
        expected.forCrude = hakulinen ? periodExpectedFactors_[static_cast<size_t>(i)] : expected.interval;
      }
      StepLifeTable(periodRows_, i, counts, expected, run,
                    crude ? &periodCrudeWork_[static_cast<size_t>(i) + 1] : nullptr, nullptr, true);
    }

    allDied = allDied || atStart == d;
    allDiedReached = allDiedReached || (allDied && count > blockEnd - kMonthsPerYear);

    // The next year of follow-up comes from the cohort diagnosed a year earlier.
    if (i == blockEnd && blockEnd < numIntervals_ - 1 && remaining > 0) {
      blockEnd += kMonthsPerYear;
      count = expandCohort(blockEnd + 1);
      threshold += kMonthsPerYear;
      const int32_t size = count != 0 ? static_cast<int32_t>(rows_.Value(0, kAlive)) : 0;
      if (size < minCohortSize_) {
        minCohortSize_ = size;
      } else if (size > maxCohortSize_) {
        maxCohortSize_ = size;
      }
      if (++year < yearCohortSizes_.size()) {
        yearCohortSizes_[year] = size;
      }
      const int32_t yearStart = blockEnd - (kMonthsPerYear - 1);
      remaining = count >= yearStart ? static_cast<int32_t>(rows_.Value(yearStart, kAlive)) : 0;
    }
    if (remaining == 0 && periodLastInterval_ == 0) {
      periodLastInterval_ = static_cast<int16_t>(i + 1);
    }
  }
  seekPeriodObservedMedian_ = run.seekObserved;
  periodMedianObserved_ = run.medianObserved;
  seekPeriodRelativeMedian_ = run.seekRelative;
  periodMedianRelative_ = run.medianRelative;
  if (periodLastInterval_ == 0) {
    periodLastInterval_ = static_cast<int16_t>(i);
  }
  // Crude probabilities of death: per month as a table of its own, and over every computed month of the joined
  // table (also the last one before a month whose cases were all censored, which would otherwise show 0); after
  // everybody died the last computed month's values repeat.
  if (crude && usable) {
    for (int32_t row = 0; row < computed; ++row) {
      SetConditionalCrude(periodRows_, row, factor);
    }
    SetCumulativeCrude(periodRows_, periodCrudeWork_, computed);
    if (extend && periodLastInterval_ < i) {
      FillCrudeAfterLastCase(periodRows_, periodLastInterval_, i, allDied);
    }
  }
  if (spInt.GetNumSpInts() > 0 && usable) {
    ExpandPeriodSpecialRows(spInt, computed, allDied, allCensored, allCensoredInterval);
  }
  lastAllCensored_ = allCensored;
  firstAllCensored_ = allCensoredInterval;
  if (IntParameter(survival_parameters::kShowPercentages) != 0) {
    SetToPercentages(periodRows_, i, periodLastInterval_);
  }
  return static_cast<int16_t>(i);
}
QM_TRAIL("ExpandPeriodLifePage()", kClassName)

void Expand::ResetPeriodSpecial(SurvSpInt& spInt) {
  if (spInt.GetNumSpInts() == 0) {
    return;
  }
  spInt.ResetCondStats();
  spInt.ResetPeriodAlive();
  for (std::vector<double>& months : periodSpIntWork_) {
    std::fill(months.begin(), months.end(), 0.0);
  }
  std::fill(periodSpIntSums_.begin(), periodSpIntSums_.end(), CohortIntervalRow{});
}

// The special rows from the period rows; then the crude probabilities of the ranges: statistic 7 from the observed
// and expected survival of the months of each range, statistic 10 from the deaths of both causes.
void Expand::ExpandPeriodSpecialRows(SurvSpInt& spInt, int32_t computed, bool allDied, bool allCensored,
                                     int16_t allCensoredInterval) try {
  const int32_t method = IntParameter(survival_parameters::kHeterogeneity);
  const bool causes = IntParameter(session_parameters::kStatistic) == kCauseSpecificProbSurvival;
  const int32_t factor = IntParameter(survival_parameters::kShowPercentages) != 0 ? 100 : 1;
  if ((method == kHakulinenExact || method == kHakulinenSimplified) && !causes) {
    spInt.ExpandPeriodHakulinenCond(periodRows_, periodSpIntSums_, IsRelative(), allCensoredInterval);
  } else {
    spInt.ExpandPeriodConditional(periodRows_, periodSpIntWork_, IsRelative(), allCensoredInterval);
  }
  if (IsCrude()) {
    SetSpecialCrude(periodRows_, -1, spInt, nullptr, computed, allDied, allCensored, factor);
  } else if (causes) {
    SetSpecialCOD(periodRows_, spInt, 0, false, false, factor, true);
  }
}
QM_TRAIL("ExpandPeriodSpecialRows()", kClassName)
