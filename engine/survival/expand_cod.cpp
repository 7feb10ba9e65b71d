// The cohort life table of statistic 10 (Expand, expand.h): the observed (all-cause) life table and, per interval,
// the probabilities of dying of the specified cause of death and of other causes, conditional on being alive at the
// start of the interval, unconditional (from the start of follow-up) and cumulative (Expand::ComputeCrudeCOD_NEW).
// An interval in which nobody died and everybody left cannot be calculated ("+") and is left out of the cumulative
// values. With fill, the rows after the last interval hold the table's final cumulative probabilities when its last
// cases all died, else missing values with "!".
#include <algorithm>
#include <array>
#include <initializer_list>

#include "engine/session/session.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/expand.h"
#include "engine/survival/surv_calc_parameters.h"
#include "engine/survival/surv_conf_intervals.h"
#include "engine/survival/surv_sp_int.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_missing_value.h"

namespace {

using namespace surv_calc;
using namespace cod_column;
using namespace surv_flags;

constexpr const char* kClassName = "Expand";
// Columns of the rows after the last interval that show 0 after everybody died.
constexpr std::initializer_list<int32_t> kFillColumns = {0, 1, 2, 3, 4, 5, 7, 9, 12, 13, 27, 28, 33, 34};
constexpr std::initializer_list<int32_t> kFinalColumns = {kCauseCumulative, kSeCauseCumulative, kOtherCumulative,
                                                          kSeOtherCumulative};

}  // namespace

// Row u of rows from its counts (alive at the start, deaths of the cause and of other causes, lost, withdrawn): the
// observed life table, the median search and the conditional crude probabilities; record receives the counts for
// the crude probabilities of the whole table. Returns false for an interval in which nobody died and everybody left.
bool Expand::SetCODRow(ExpandRows& rows, CrudeProbInterval& record, int32_t u, const CODCounts& counts, CODTable& table,
                       SurvSpInt* spInt) try {
  const bool kaplanMeier = IntParameter(survival_parameters::kKaplanMeier) != 0;
  const int32_t alive = counts.alive;
  const int32_t deaths = counts.cause + counts.other;
  rows.Set(u, kAlive, alive, 0);
  rows.Set(u, kCauseDied, counts.cause, 0);
  rows.Set(u, kOtherDied, counts.other, 0);
  rows.Set(u, kLost, counts.lost, 0);
  rows.Set(u, kWithdrawn, counts.withdrawn, 0);
  const double n = kaplanMeier ? alive : alive - (counts.lost + counts.withdrawn) * 0.5;
  rows.Set(u, kEffective, n, 0);
  if (deaths == 0 && alive == counts.lost + counts.withdrawn) {
    for (int32_t col = kIntervalObserved; col < kCount; ++col) {
      rows.Set(u, col, kMissingValue, kNotCalculable);
    }
    return false;
  }
  // The table's cumulative survival starts at 1, so the first interval's is its interval survival.
  const double before = table.cumulative;
  const ObservedColumns columns = {kIntervalObserved,      kCumObserved,      kSeIntervalObserved, kSeCumObserved,
                                   kIntervalObservedLower, kCumObservedLower, kAllCausesDead};
  const double p = StepObserved(rows, u, alive, deaths, n, table.cumulative, table.greenwood, spInt, columns).survival;
  const double previous = u == 0 ? p : before;
  if (table.seekMedian) {
    table.seekMedian = UpdateMedian(alive - deaths - counts.lost - counts.withdrawn, deaths, u, table.cumulative,
                                    previous, table.median, table.lastDied);
  }
  record.alive = alive;
  record.deaths = deaths;
  record.causeDeaths = counts.cause;
  record.otherDeaths = counts.other;
  record.effective = n;
  std::array<CrudeProbInterval, 2> single{};
  single[1] = record;
  ComputeCrudeCOD_NEW(single, 1, 1);
  rows.Set(u, kCauseInterval, single[1].cause, 0);
  rows.Set(u, kSeCauseInterval, single[1].seCause, 0);
  rows.Set(u, kOtherInterval, single[1].other, 0);
  rows.Set(u, kSeOtherInterval, single[1].seOther, 0);
  return true;
}
QM_TRAIL("SetCODRow()", kClassName)

// The crude probabilities of the whole table over its first computed intervals, then the percentages of the rows
// passed through (but the one that could not be calculated), then with fill the rows from passed to fillEnd - 1.
void Expand::FinishCODTable(ExpandRows& rows, std::vector<CrudeProbInterval>& work, int32_t passed, int32_t computed,
                            int16_t allCensoredRow, bool percentages, int32_t fillEnd, bool died) try {
  if (computed > 0) {
    ComputeCrudeCOD_NEW(work, static_cast<int16_t>(computed), 1);
  }
  for (int32_t r = 1; r <= computed; ++r) {
    const CrudeProbInterval& record = work[static_cast<size_t>(r)];
    const int32_t row = r - 1;
    rows.Set(row, kCauseUnconditional, record.cause, 0);
    rows.Set(row, kSeCauseUnconditional, record.seCause, 0);
    rows.Set(row, kOtherUnconditional, record.other, 0);
    rows.Set(row, kSeOtherUnconditional, record.seOther, 0);
    rows.Set(row, kCauseCumulative, record.cumCause, 0);
    rows.Set(row, kSeCauseCumulative, record.seCumCause, 0);
    rows.Set(row, kOtherCumulative, record.cumOther, 0);
    rows.Set(row, kSeOtherCumulative, record.seCumOther, 0);
    SetLimits(rows, row, kCauseUnconditionalLower, record.cause, record.seCause, false, 1);
    SetLimits(rows, row, kCauseCumulativeLower, record.cumCause, record.seCumCause, false, 1);
    SetLimits(rows, row, kOtherUnconditionalLower, record.other, record.seOther, false, 1);
    SetLimits(rows, row, kOtherCumulativeLower, record.cumOther, record.seCumOther, false, 1);
  }
  if (percentages) {
    for (int32_t row = 0; row < passed; ++row) {
      if (row + 1 == allCensoredRow) {
        continue;
      }
      for (int32_t col = kIntervalObserved; col < kCount; ++col) {
        double& value = rows.values[static_cast<size_t>(row)][static_cast<size_t>(col)];
        value = ScaleUnlessMissing(value, 100);
      }
    }
  }
  for (int32_t row = passed; row < fillEnd; ++row) {
    for (const int32_t col : kFillColumns) {
      rows.Set(row, col, died ? 0.0 : kMissingValue, died ? 0 : kNoCasesLeft);
    }
    for (const int32_t col : kFinalColumns) {
      if (died && passed > 0) {
        rows.Set(row, col, rows.Value(passed - 1, col), 0);
      } else {
        rows.Set(row, col, kMissingValue, kNoCasesLeft);
      }
    }
  }
}
QM_TRAIL("FinishCODTable()", kClassName)

int16_t Expand::ExpandLifePageCOD(int32_t cohort, SurvSpInt& spInt, const CohortIntervalRow* foundation,
                                  const std::vector<std::vector<double>>& spIntCumExpected, bool fill,
                                  int16_t intervals, bool forPeriod) try {
  const bool percentages = IntParameter(survival_parameters::kShowPercentages) != 0;
  const int32_t minimum = IntParameter(survival_parameters::kSuppressUnderMinimum) != 0
                              ? IntParameter(survival_parameters::kMinimumCases)
                              : 0;
  const int32_t limit = intervals != 0 ? intervals : numIntervals_;
  const int32_t fillLimit = !fill ? 0 : forPeriod ? limit : numIntervals_;
  lastAllCensored_ = false;
  CODTable table;
  firstAllCensored_ = 0;
  underMinCases_ = false;
  lastInterval_ = 0;
  std::fill(crudeWork_.begin(), crudeWork_.end(), CrudeProbInterval{});
  const int16_t spInts = spInt.GetNumSpInts();
  if (spInts > 0) {
    spInt.ResetCondStats();
  }
  for (size_t r = 0; r < rows_.values.size(); ++r) {
    rows_.values[r].fill(0.0);
    rows_.flags[r].fill(0);
  }

  const int32_t rowsPerBlock = numIntervals_ + spInt.GetNumExpanded() + 1;
  const CohortIntervalRow* rows = foundation + static_cast<size_t>(cohort) * static_cast<size_t>(rowsPerBlock) + 1;
  const int32_t entered = rows[0].nEntered;
  cohortSize_ = entered;
  const bool enough = entered >= minimum && entered != 0;
  if (IntParameter(survival_parameters::kSuppressUnderMinimum) != 0 && entered < minimum) {
    (forPeriod ? periodUnderMinCases_ : underMinCases_) = true;
  }

  int32_t alive = entered;
  bool allDied = false;
  bool allLeft = false;
  int32_t u = 0;
  for (; u < limit && alive > 0 && enough; ++u) {
    const CohortIntervalRow& row = rows[u];
    const CODCounts counts{alive, row.nDied, row.nDiedOther, row.nLost, row.nWithdrawn};
    lastAllCensored_ =
        !SetCODRow(rows_, crudeWork_[static_cast<size_t>(u) + 1], u, counts, table, spInts > 0 ? &spInt : nullptr);
    if (lastAllCensored_) {
      firstAllCensored_ = static_cast<int16_t>(u + 1);
    }
    const int32_t deaths = counts.cause + counts.other;
    allDied = alive == deaths;
    allLeft = alive - counts.lost == counts.withdrawn;
    alive -= deaths + counts.lost + counts.withdrawn;
  }
  seekObservedMedian_ = table.seekMedian;
  medianObserved_ = table.median;

  const int32_t passed = u;
  lastInterval_ = static_cast<int16_t>(passed);
  const bool filled = enough && fill && passed < fillLimit;
  FinishCODTable(rows_, crudeWork_, passed, lastAllCensored_ ? passed - 1 : passed, firstAllCensored_,
                 enough && percentages && !forPeriod, filled ? fillLimit + 1 : 0, allDied && !allLeft);
  const int32_t count = filled ? fillLimit : passed;
  const int32_t spIntBase =
      static_cast<int32_t>(static_cast<size_t>(cohort) * static_cast<size_t>(rowsPerBlock)) + numIntervals_;
  if (spInts > 0 && enough && forPeriod) {
    spInt.GetPeriodOneTable(foundation, spIntCumExpected, spIntBase, static_cast<int16_t>(passed), firstAllCensored_,
                            periodSpIntWork_, intervals, periodSpIntSums_);
  } else if (spInts > 0 && enough) {
    spInt.ExpandSpInts(rows_, foundation, spIntCumExpected, spIntBase, lastInterval_, false, -1);
    SetSpecialCOD(rows_, spInt, lastInterval_, allDied, allLeft, percentages ? 100 : 1);
  }
  return static_cast<int16_t>(count);
}
QM_TRAIL("ExpandLifePageCOD()", kClassName)

// Month t of follow-up year y (from 1) is row t of the y-th contributing cohort's expansion (its rows up to the end
// of year y); the table goes on while that cohort has somebody alive at the start of its year.
int16_t Expand::ExpandPeriodLifePageCOD(uint32_t page, SurvSpInt& spInt, const CohortIntervalRow* foundation,
                                        const std::vector<std::vector<double>>& spIntCumExpected, bool fill,
                                        int32_t yearIndex) try {
  constexpr int32_t kMonths = 12;
  const int32_t minimum = IntParameter(survival_parameters::kSuppressUnderMinimum) != 0
                              ? IntParameter(survival_parameters::kMinimumCases)
                              : 0;
  CODTable table;
  periodLastInterval_ = 0;
  periodUnderMinCases_ = false;
  std::fill(periodCrudeWork_.begin(), periodCrudeWork_.end(), CrudeProbInterval{});
  std::fill(yearCohortSizes_.begin(), yearCohortSizes_.end(), 0);
  for (size_t r = 0; r < periodRows_.values.size(); ++r) {
    periodRows_.values[r].fill(0.0);
    periodRows_.flags[r].fill(0);
  }
  ResetPeriodSpecial(spInt);
  int32_t year = 1;
  const auto expandCohort = [&](int32_t contributing, int32_t intervals) {
    return ExpandLifePageCOD(PeriodCohort(page, yearIndex, contributing), spInt, foundation, spIntCumExpected, fill,
                             static_cast<int16_t>(intervals), true);
  };
  int32_t w = expandCohort(0, kMonths);
  const int32_t first = w != 0 ? static_cast<int32_t>(rows_.Value(0, kAlive)) : 0;
  const bool enough = first >= minimum && first != 0;
  firstCohortSize_ = cohortSize_;
  minCohortSize_ = cohortSize_;
  maxCohortSize_ = cohortSize_;
  if (!yearCohortSizes_.empty()) {
    yearCohortSizes_[0] = cohortSize_;
  }
  int32_t alive = cohortSize_;
  bool allDied = false;
  bool allCensored = false;
  int16_t allCensoredRow = 0;
  int32_t t = 0;
  for (; t < numIntervals_ && t < w && enough && w >= kMonths * (year - 1) + 1 && alive > 0; ++t) {
    const auto at = [this, t](int32_t col) { return static_cast<int32_t>(rows_.Value(t, col)); };
    const CODCounts counts{at(kAlive), at(kCauseDied), at(kOtherDied), at(kLost), at(kWithdrawn)};
    allCensored = !SetCODRow(periodRows_, periodCrudeWork_[static_cast<size_t>(t) + 1], t, counts, table, nullptr);
    if (allCensored) {
      allCensoredRow = static_cast<int16_t>(t + 1);
    }
    const int32_t deaths = counts.cause + counts.other;
    allDied = deaths == alive;
    alive -= deaths + counts.lost + counts.withdrawn;
    if (t == kMonths * year - 1 && t < numIntervals_ - 1 && alive > 0) {
      w = expandCohort(year, kMonths * year + kMonths);
      const int32_t size = w != 0 ? static_cast<int32_t>(rows_.Value(0, kAlive)) : 0;
      minCohortSize_ = std::min(minCohortSize_, size);
      maxCohortSize_ = std::max(maxCohortSize_, size);
      if (static_cast<size_t>(year) < yearCohortSizes_.size()) {
        yearCohortSizes_[static_cast<size_t>(year)] = size;
      }
      const double next = rows_.Value(kMonths * year, kAlive);
      alive = w < kMonths * year || QmIsMissingValue(next) ? 0 : static_cast<int32_t>(next);
      ++year;
    }
    if (alive == 0 && periodLastInterval_ == 0) {
      periodLastInterval_ = static_cast<int16_t>(t + 1);
    }
  }
  const int32_t passed = t;
  if (periodLastInterval_ == 0) {
    periodLastInterval_ = static_cast<int16_t>(passed);
  }
  seekPeriodObservedMedian_ = table.seekMedian;
  periodMedianObserved_ = table.median;
  // After everybody died, the rows up to the last cohort's rows repeat the final cumulative probabilities.
  const bool filled = enough && fill && allDied && periodLastInterval_ < w;
  FinishCODTable(periodRows_, periodCrudeWork_, passed, allCensored ? passed - 1 : passed, allCensoredRow,
                 IntParameter(survival_parameters::kShowPercentages) != 0, filled ? w : 0, true);
  if (spInt.GetNumSpInts() > 0 && enough) {
    ExpandPeriodSpecialRows(spInt, passed, allDied, allCensored, allCensoredRow);
  }
  lastAllCensored_ = allCensored;
  firstAllCensored_ = allCensoredRow;
  return static_cast<int16_t>(filled ? w : passed);
}
QM_TRAIL("ExpandPeriodLifePageCOD()", kClassName)

// A range that ends at the last interval L, where everybody left was censored, shows "+"; one that ends after L
// shows "!" unless everybody left at L died and the range starts by L. The others are computed over their
// intervals up to L, the later intervals adding nothing.
void Expand::SetSpecialCOD(ExpandRows& rows, const SurvSpInt& spInt, int32_t last, bool allDied, bool allLeft,
                           int32_t factor, bool period) try {
  static constexpr int32_t kColumns[] = {kAllCausesDead,        kCauseCumulative,          kSeCauseCumulative,
                                         kCauseCumulativeLower, kCauseCumulativeLower + 1, kOtherCumulative,
                                         kSeOtherCumulative,    kOtherCumulativeLower,     kOtherCumulativeLower + 1};
  const bool kaplanMeier = IntParameter(survival_parameters::kKaplanMeier) != 0;
  std::vector<CrudeProbInterval> block(static_cast<size_t>(numIntervals_) + 1);
  for (int16_t k = 1; k <= spInt.GetNumSpInts(); ++k) {
    const int32_t row = numIntervals_ + k;
    const int16_t low = spInt.GetSpIntLow(k);
    const int16_t high = spInt.GetSpIntHigh(k);
    if (!period && ((high == last && allLeft) || (last < high && (last < low || !allDied)))) {
      const uint16_t flag = high == last && allLeft ? kNotCalculable : kNoCasesLeft;
      for (const int32_t col : kColumns) {
        rows.Set(row, col, kMissingValue, flag);
      }
      continue;
    }
    std::fill(block.begin(), block.end(), CrudeProbInterval{});
    const int32_t end = period ? high : std::min<int32_t>(high, last);
    for (int32_t interval = low; interval <= end; ++interval) {
      CrudeProbInterval& record = block[static_cast<size_t>(interval - low + 1)];
      const int32_t source = interval - 1;
      record.alive = static_cast<int32_t>(rows.Value(source, kAlive));
      record.causeDeaths = static_cast<int32_t>(rows.Value(source, kCauseDied));
      record.otherDeaths = static_cast<int32_t>(rows.Value(source, kOtherDied));
      record.deaths = record.causeDeaths + record.otherDeaths;
      record.effective =
          kaplanMeier ? rows.Value(source, kAlive)
                      : rows.Value(source, kAlive) - (rows.Value(source, kLost) + rows.Value(source, kWithdrawn)) * 0.5;
    }
    const auto count = static_cast<int16_t>(high - low + 1);
    ComputeCrudeCOD_NEW(block, count, 1);
    const CrudeProbInterval& r = block[static_cast<size_t>(count)];
    if (!period) {
      rows.Set(row, kAllCausesDead, ScaleUnlessMissing(r.cumCause + r.cumOther, factor), 0);
    }
    rows.Set(row, kCauseCumulative, ScaleUnlessMissing(r.cumCause, factor), 0);
    rows.Set(row, kSeCauseCumulative, ScaleUnlessMissing(r.seCumCause, factor), 0);
    rows.Set(row, kOtherCumulative, ScaleUnlessMissing(r.cumOther, factor), 0);
    rows.Set(row, kSeOtherCumulative, ScaleUnlessMissing(r.seCumOther, factor), 0);
    SetLimits(rows, row, kCauseCumulativeLower, r.cumCause, r.seCumCause, false, factor);
    SetLimits(rows, row, kOtherCumulativeLower, r.cumOther, r.seCumOther, false, factor);
  }
}
QM_TRAIL("SetSpecialCOD()", kClassName)
