// The cohort life table of statistic 10 (Expand, expand.h): the observed (all-cause) life table and, per interval,
// the probabilities of dying of the specified cause of death and of other causes, conditional on being alive at the
// start of the interval, unconditional (from the start of follow-up) and cumulative (Expand::ComputeCrudeCOD_NEW).
// An interval in which nobody died and everybody left cannot be calculated ("+") and is left out of the cumulative
// values. With fill, the rows after the last interval hold the table's final cumulative probabilities when its last
// cases all died, else missing values with "!".
#include <algorithm>
#include <array>
#include <initializer_list>

#include "engine/calc/math_helpers.h"
#include "engine/session/session.h"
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

int16_t Expand::ExpandLifePageCOD(int32_t cohort, SurvSpInt& spInt, const CohortIntervalRow* foundation,
                                  const std::vector<std::vector<double>>& spIntCumExpected, bool fill,
                                  int16_t intervals) try {
  const bool kaplanMeier = IntParameter(kKaplanMeier) != 0;
  const bool percentages = IntParameter(kShowPercentages) != 0;
  const int32_t minimum = IntParameter(kSuppressUnderMinimum) != 0 ? IntParameter(kMinimumCases) : 0;
  const int32_t limit = intervals != 0 ? intervals : numIntervals_;
  const int32_t fillLimit = fill ? numIntervals_ : 0;
  lastAllCensored_ = false;
  seekObservedMedian_ = true;
  medianObserved_ = 0;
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
  if (IntParameter(kSuppressUnderMinimum) != 0 && entered < minimum) {
    underMinCases_ = true;
  }

  int32_t alive = entered;
  bool allDied = false;
  bool allLeft = false;
  bool lastDied = false;
  double greenwood = 0;
  double cumulative = 1;
  std::array<CrudeProbInterval, 2> single{};
  int32_t u = 0;
  for (; u < limit && alive > 0 && enough; ++u) {
    const CohortIntervalRow& row = rows[u];
    const int32_t cause = row.nDied;
    const int32_t other = row.nDiedOther;
    const int32_t lost = row.nLost;
    const int32_t withdrawn = row.nWithdrawn;
    const int32_t deaths = cause + other;
    rows_.Set(u, kAlive, alive, 0);
    rows_.Set(u, kCauseDied, cause, 0);
    rows_.Set(u, kOtherDied, other, 0);
    rows_.Set(u, kLost, lost, 0);
    rows_.Set(u, kWithdrawn, withdrawn, 0);
    const double n = kaplanMeier ? alive : alive - (lost + withdrawn) * 0.5;
    rows_.Set(u, kEffective, n, 0);
    if (deaths == 0 && alive == lost + withdrawn) {
      lastAllCensored_ = true;
      firstAllCensored_ = static_cast<int16_t>(u + 1);
      for (int32_t col = kIntervalObserved; col < kCount; ++col) {
        rows_.Set(u, col, kMissingValue, kNotCalculable);
      }
    } else {
      lastAllCensored_ = false;
      const double p = n == 0 ? 1 : 1 - deaths / (kaplanMeier ? static_cast<double>(alive) : n);
      const double previous = u == 0 ? p : cumulative;
      cumulative = u == 0 ? p : cumulative * p;
      rows_.Set(u, kIntervalObserved, p, 0);
      rows_.Set(u, kCumObserved, cumulative, 0);
      rows_.Set(u, kAllCausesDead, 1 - cumulative, 0);
      const double product = (n - deaths) * n;
      const double g = product == 0 ? 0 : deaths / product;
      if (spInts > 0) {
        spInt.AddCondInterval(static_cast<int16_t>(u), g, p);
      }
      greenwood += g;
      const double seInterval = SafeSqrt(g) * p;
      const double seCumulative = SafeSqrt(greenwood) * cumulative;
      rows_.Set(u, kSeIntervalObserved, seInterval, 0);
      rows_.Set(u, kSeCumObserved, seCumulative, 0);
      SetLimits(u, kIntervalObservedLower, p, seInterval, false, 1);
      SetLimits(u, kCumObservedLower, cumulative, seCumulative, false, 1);
      if (seekObservedMedian_) {
        seekObservedMedian_ = UpdateMedian(alive - deaths - lost - withdrawn, deaths, u, cumulative, previous,
                                           medianObserved_, lastDied);
      }
      CrudeProbInterval& record = crudeWork_[static_cast<size_t>(u) + 1];
      record.alive = alive;
      record.deaths = deaths;
      record.causeDeaths = cause;
      record.otherDeaths = other;
      record.effective = n;
      single[1] = record;
      ComputeCrudeCOD_NEW(single, 1, 1);
      rows_.Set(u, kCauseInterval, single[1].cause, 0);
      rows_.Set(u, kSeCauseInterval, single[1].seCause, 0);
      rows_.Set(u, kOtherInterval, single[1].other, 0);
      rows_.Set(u, kSeOtherInterval, single[1].seOther, 0);
    }
    allDied = alive == deaths;
    allLeft = alive - lost == withdrawn;
    alive -= deaths + lost + withdrawn;
  }

  const int32_t passed = u;
  lastInterval_ = static_cast<int16_t>(passed);
  const int32_t computed = lastAllCensored_ ? passed - 1 : passed;
  if (computed > 0) {
    ComputeCrudeCOD_NEW(crudeWork_, static_cast<int16_t>(computed), 1);
  }
  for (int32_t r = 1; r <= computed; ++r) {
    const CrudeProbInterval& record = crudeWork_[static_cast<size_t>(r)];
    const int32_t row = r - 1;
    rows_.Set(row, kCauseUnconditional, record.cause, 0);
    rows_.Set(row, kSeCauseUnconditional, record.seCause, 0);
    rows_.Set(row, kOtherUnconditional, record.other, 0);
    rows_.Set(row, kSeOtherUnconditional, record.seOther, 0);
    rows_.Set(row, kCauseCumulative, record.cumCause, 0);
    rows_.Set(row, kSeCauseCumulative, record.seCumCause, 0);
    rows_.Set(row, kOtherCumulative, record.cumOther, 0);
    rows_.Set(row, kSeOtherCumulative, record.seCumOther, 0);
    SetLimits(row, kCauseUnconditionalLower, record.cause, record.seCause, false, 1);
    SetLimits(row, kCauseCumulativeLower, record.cumCause, record.seCumCause, false, 1);
    SetLimits(row, kOtherUnconditionalLower, record.other, record.seOther, false, 1);
    SetLimits(row, kOtherCumulativeLower, record.cumOther, record.seCumOther, false, 1);
  }

  if (enough && percentages) {
    for (int32_t row = 0; row < passed; ++row) {
      if (row + 1 == firstAllCensored_) {
        continue;
      }
      for (int32_t col = kIntervalObserved; col < kCount; ++col) {
        double& value = rows_.values[static_cast<size_t>(row)][static_cast<size_t>(col)];
        value = ScaleUnlessMissing(value, 100);
      }
    }
  }

  int32_t count = passed;
  if (enough && fill && passed < fillLimit) {
    const bool died = allDied && !allLeft;
    for (int32_t row = passed; row <= fillLimit; ++row) {
      for (const int32_t col : kFillColumns) {
        rows_.Set(row, col, died ? 0.0 : kMissingValue, died ? 0 : kNoCasesLeft);
      }
      for (const int32_t col : kFinalColumns) {
        if (died) {
          rows_.Set(row, col, rows_.Value(passed - 1, col), 0);
        } else {
          rows_.Set(row, col, kMissingValue, kNoCasesLeft);
        }
      }
    }
    count = fillLimit;
  }
  if (spInts > 0 && enough) {
    spInt.ExpandSpInts(rows_, foundation, spIntCumExpected,
                       static_cast<int32_t>(static_cast<size_t>(cohort) * static_cast<size_t>(rowsPerBlock)) +
                           numIntervals_,
                       lastInterval_, false, -1);
    SetSpecialCOD(spInt, allDied, allLeft, percentages ? 100 : 1);
  }
  return static_cast<int16_t>(count);
}
QM_TRAIL("ExpandLifePageCOD()", kClassName)

// A range that ends at the last interval L, where everybody left was censored, shows "+"; one that ends after L
// shows "!" unless everybody left at L died and the range starts by L. The others are computed over their
// intervals up to L, the later intervals adding nothing.
void Expand::SetSpecialCOD(const SurvSpInt& spInt, bool allDied, bool allLeft, int32_t factor) try {
  static constexpr int32_t kColumns[] = {kAllCausesDead,   kCauseCumulative,      kSeCauseCumulative,
                                         kCauseCumulativeLower, kCauseCumulativeLower + 1, kOtherCumulative,
                                         kSeOtherCumulative,    kOtherCumulativeLower, kOtherCumulativeLower + 1};
  const bool kaplanMeier = IntParameter(kKaplanMeier) != 0;
  const int32_t last = lastInterval_;
  std::vector<CrudeProbInterval> block(static_cast<size_t>(numIntervals_) + 1);
  for (int16_t k = 1; k <= spInt.GetNumSpInts(); ++k) {
    const int32_t row = numIntervals_ + k;
    const int16_t low = spInt.GetSpIntLow(k);
    const int16_t high = spInt.GetSpIntHigh(k);
    if ((high == last && allLeft) || (last < high && (last < low || !allDied))) {
      const uint16_t flag = high == last && allLeft ? kNotCalculable : kNoCasesLeft;
      for (const int32_t col : kColumns) {
        rows_.Set(row, col, kMissingValue, flag);
      }
      continue;
    }
    std::fill(block.begin(), block.end(), CrudeProbInterval{});
    const int32_t end = std::min<int32_t>(high, last);
    for (int32_t interval = low; interval <= end; ++interval) {
      CrudeProbInterval& record = block[static_cast<size_t>(interval - low + 1)];
      const int32_t source = interval - 1;
      record.alive = static_cast<int32_t>(rows_.Value(source, kAlive));
      record.causeDeaths = static_cast<int32_t>(rows_.Value(source, kCauseDied));
      record.otherDeaths = static_cast<int32_t>(rows_.Value(source, kOtherDied));
      record.deaths = record.causeDeaths + record.otherDeaths;
      record.effective = kaplanMeier ? rows_.Value(source, kAlive)
                                     : rows_.Value(source, kAlive) -
                                           (rows_.Value(source, kLost) + rows_.Value(source, kWithdrawn)) * 0.5;
    }
    const auto count = static_cast<int16_t>(high - low + 1);
    ComputeCrudeCOD_NEW(block, count, 1);
    const CrudeProbInterval& r = block[static_cast<size_t>(count)];
    rows_.Set(row, kAllCausesDead, ScaleUnlessMissing(r.cumCause + r.cumOther, factor), 0);
    rows_.Set(row, kCauseCumulative, ScaleUnlessMissing(r.cumCause, factor), 0);
    rows_.Set(row, kSeCauseCumulative, ScaleUnlessMissing(r.seCumCause, factor), 0);
    rows_.Set(row, kOtherCumulative, ScaleUnlessMissing(r.cumOther, factor), 0);
    rows_.Set(row, kSeOtherCumulative, ScaleUnlessMissing(r.seCumOther, factor), 0);
    SetLimits(row, kCauseCumulativeLower, r.cumCause, r.seCumCause, false, factor);
    SetLimits(row, kOtherCumulativeLower, r.cumOther, r.seCumOther, false, factor);
  }
}
QM_TRAIL("SetSpecialCOD()", kClassName)
