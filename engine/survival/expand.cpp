#include "engine/survival/expand.h"

#include <algorithm>

#include "engine/calc/distributions.h"
#include "engine/calc/math_helpers.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/survival_parameters.h"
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
// The value a held cumulative relative survival is first compared with.
constexpr double kNoKeptRelative = 999.99;

}  // namespace

Expand::Expand(const TSession* session, SurvSpInt* spInt) try : session_(session), spInt_(spInt) { Setup(); }
QM_TRAIL("Expand(TSession *pSession, SurvSpInt *pSpInt)", kClassName)

int32_t Expand::IntParameter(int32_t index) const {
  return static_cast<int32_t>(session_->GetParameter(index));
}

bool Expand::IsCrude() const noexcept {
  return static_cast<int32_t>(session_->GetParameter(session_parameters::kStatistic)) == kCrudeProbSurvival;
}

bool Expand::IsRelative() const noexcept {
  const int32_t statistic = static_cast<int32_t>(session_->GetParameter(session_parameters::kStatistic));
  return statistic == kRelativeSurvival || statistic == kCrudeProbSurvival;
}

void Expand::Setup() try {
  SetupCIs();
  const bool period = IntParameter(survival_parameters::kPeriodMethod) != 0;
  numIntervals_ = period ? 12 * IntParameter(survival_parameters::kPeriodMaxYears)
                         : IntParameter(survival_parameters::kIntervalCount);
  const int32_t rows = (spInt_ != nullptr ? spInt_->GetNumSpInts() : 0) + numIntervals_ + 1;
  rows_.values.assign(static_cast<size_t>(std::max(rows, 1)), {});
  rows_.flags.assign(static_cast<size_t>(std::max(rows, 1)), {});
  if (period) {
    periodRows_ = rows_;
    periodExpectedFactors_.assign(static_cast<size_t>(numIntervals_) + 1, 0.0);
    if (IsCrude() || IntParameter(session_parameters::kStatistic) == kCauseSpecificProb) {
      periodCrudeWork_.assign(static_cast<size_t>(numIntervals_) + 1, CrudeProbInterval{});
    }
    if (spInt_ != nullptr && spInt_->GetNumSpInts() > 0) {
      periodSpIntWork_.assign(static_cast<size_t>(spInt_->GetNumSpInts()),
                              std::vector<double>(static_cast<size_t>(numIntervals_) + 1, 0.0));
      periodSpIntSums_.assign(static_cast<size_t>(spInt_->GetNumExpanded()) + 1, CohortIntervalRow{});
    }
    yearCohortSizes_.assign(static_cast<size_t>(std::max(IntParameter(survival_parameters::kPeriodMaxYears), 0)), 0);
    const TSessionVar* contributing = session_->GetVariable(kContributingYears);
    numContributingYears_ = contributing != nullptr ? contributing->GetNumFormats() : 0;
  }
  if (IsCrude() || IntParameter(session_parameters::kStatistic) == kCauseSpecificProb) {
    crudeWork_.assign(static_cast<size_t>(numIntervals_) + 1, CrudeProbInterval{});
  }
}
QM_TRAIL("Setup()", kClassName)

void Expand::SetupCIs() {
  zValue_ = InverseNormalTwoSided(session_->GetParameter(survival_parameters::kConfidenceLevel) * 0.01);
}

int16_t Expand::ExpandLifePage(int32_t cohort, SurvSpInt& spInt, const CohortIntervalRow* foundation,
                               const std::vector<std::vector<double>>& spIntCumExpected, bool extend,
                               int16_t rowLimit, bool forPeriod) try {
  const bool relative = IsRelative();
  const int32_t method = IntParameter(survival_parameters::kHeterogeneity);
  const bool hakulinen = method == kHakulinenExact || method == kHakulinenSimplified;
  const int32_t maxPotential = hakulinen && !forPeriod && cohortMaxFollowUp_ != nullptr
                                   ? cohortMaxFollowUp_[static_cast<size_t>(cohort)]
                                   : -1;
  const bool kaplanMeier = IntParameter(survival_parameters::kKaplanMeier) != 0;
  const double seLimit = IntParameter(survival_parameters::kSePercentageOn) != 0
                             ? session_->GetParameter(survival_parameters::kSePercentage)
                             : 0;
  const int32_t minimum = IntParameter(survival_parameters::kSuppressUnderMinimum) != 0
                              ? IntParameter(survival_parameters::kMinimumCases)
                              : 0;
  const bool crude = IsCrude();
  const int32_t factor = IntParameter(survival_parameters::kShowPercentages) != 0 ? 100 : 1;

  lastAllCensored_ = false;
  seekObservedMedian_ = true;
  seekRelativeMedian_ = true;
  medianObserved_ = 0;
  medianRelative_ = 0;
  firstAllCensored_ = 0;
  underMinCases_ = false;
  lastInterval_ = 0;
  const int16_t spInts = spInt.GetNumSpInts();
  if (spInts > 0) {
    spInt.ResetCondStats();
  }
  for (size_t r = 0; r < rows_.values.size(); ++r) {
    rows_.values[r].fill(0.0);
    rows_.flags[r].fill(0);
  }
  std::fill(crudeWork_.begin(), crudeWork_.end(), CrudeProbInterval{});

  const int32_t rowsPerBlock = numIntervals_ + spInt.GetNumExpanded() + 1;
  const CohortIntervalRow* block = foundation + static_cast<size_t>(cohort) * static_cast<size_t>(rowsPerBlock);
  const CohortIntervalRow* intervals = block + 1;
  const int32_t entered = intervals[0].nEntered;
  cohortSize_ = entered;
  const bool usable = entered >= minimum && entered != 0;
  if (IntParameter(survival_parameters::kSuppressUnderMinimum) != 0 && entered < minimum) {
    (forPeriod ? periodUnderMinCases_ : underMinCases_) = true;
  }
  const int32_t limit = rowLimit != 0 ? rowLimit : numIntervals_;
  const int32_t summaryLimit = forPeriod ? rowLimit : numIntervals_;

  int32_t remaining = entered;
  int32_t alive = entered;
  bool allDied = false;
  double greenwood = 0;
  double cumObserved = 1;
  double previousObserved = 1;
  double cumExpected = 1;
  double previousRelative = 0;
  bool observedLastDied = false;
  RelativeMedian relativeMedian;
  KeptRelative kept{kNoKeptRelative};
  int32_t computed = 0;
  int32_t i = 0;
  for (; i < limit && (remaining > 0 || (extend && i < summaryLimit)) && usable; ++i) {
    const CohortIntervalRow& row = intervals[i];
    const int32_t d = row.nDied;
    const int32_t l = row.nLost;
    const int32_t w = row.nWithdrawn;
    rows_.Set(i, kDied, d, 0);
    rows_.Set(i, kLost, l, 0);
    rows_.Set(i, kWithdrawn, w, 0);
    const int32_t atStart = alive;
    const double n = kaplanMeier ? atStart : atStart - (l + w) * 0.5;
    rows_.Set(i, kAlive, atStart, 0);
    rows_.Set(i, kEffective, n, 0);

    // Interval and cumulative expected survival of the interval (statistic 5), and the cumulative factor.
    const auto expected = [&](double& e, double& cumulative) {
      if (!hakulinen) {
        e = atStart != 0 ? row.exp[0] / atStart : 0;
        cumulative = entered != 0 ? row.exp[1] / entered : 0;
        return;
      }
      e = HakulinenSurvival(row.exp + 4, method);
      const double f = HakulinenSurvival(row.exp, method);
      cumExpected *= f;
      cumulative = cumExpected;
      if (forPeriod) {
        periodExpectedFactors_[static_cast<size_t>(i)] = f;
      }
    };

    if (remaining == 0) {
      // A row after the last case (extend).
      const uint16_t flag = allDied ? 0 : kNoCasesLeft;
      const double value = allDied ? 0 : kMissingValue;
      for (const int32_t col : {kIntervalObserved, kCumObserved, 11, 12, 13, 14, 15, 16}) {
        rows_.Set(i, col, value, flag);
      }
      if (crude) {
        rows_.Set(i, kAllCausesDead, 1.0, flag);
      }
      if (spInts > 0) {
        spInt.AddCondInterval(static_cast<int16_t>(i), 0, 1);
      }
      if (relative) {
        double e = 0;
        double cumulative = 0;
        expected(e, cumulative);
        const bool pastFollowUp = hakulinen && !forPeriod && i > maxPotential;
        for (const int32_t col : {kIntervalRelative, kCumRelative, kSeIntervalRelative, kSeCumRelative}) {
          rows_.Set(i, col, value, flag);
        }
        for (int32_t col = kIntervalRelativeLower; col <= kCumRelativeUpper; ++col) {
          rows_.Set(i, col, pastFollowUp && allDied ? 0 : kMissingValue, flag);
        }
        rows_.Set(i, kIntervalExpected, pastFollowUp ? kMissingValue : e, pastFollowUp ? kNoCasesLeft : 0);
        rows_.Set(i, kCumExpected, pastFollowUp ? kMissingValue : cumulative, pastFollowUp ? kNoCasesLeft : 0);
        if (crude && pastFollowUp) {
          rows_.Set(i, kAllCausesDead, kMissingValue, kNoCasesLeft);
        }
      }
      continue;
    }

    if (d == 0 && atStart == l + w) {
      // Every case at risk censored without a death.
      lastAllCensored_ = true;
      if (firstAllCensored_ == 0) {
        firstAllCensored_ = static_cast<int16_t>(i + 1);
      }
      // Statistic 9 (observed survival with deaths of other causes censored) as statistic 6.
      const int32_t last = crude ? kCount - 1 : relative ? kCumRelativeUpper : kCumObservedUpper;
      for (int32_t col = kIntervalObserved; col <= last; ++col) {
        if (relative || col <= kCumObserved || col >= kSeIntervalObserved) {
          rows_.Set(i, col, kMissingValue, kNotCalculable);
        }
      }
      if (relative) {
        double e = 0;
        double cumulative = 0;
        expected(e, cumulative);
        rows_.Set(i, kIntervalExpected, e, 0);
        rows_.Set(i, kCumExpected, cumulative, 0);
      }
    } else {
      lastAllCensored_ = false;
      ++computed;
      const double p = n == 0 ? 1 : 1 - d / (kaplanMeier ? static_cast<double>(atStart) : n);
      cumObserved = i == 0 ? p : p * cumObserved;
      rows_.Set(i, kIntervalObserved, p, 0);
      rows_.Set(i, kCumObserved, cumObserved, 0);
      if (crude) {
        rows_.Set(i, kAllCausesDead, 1 - cumObserved, 0);
      }
      const double product = (n - d) * n;
      const double g = product == 0 ? 0 : d / product;  // Greenwood's (1926) variance term of the interval
      if (spInts > 0) {
        spInt.AddCondInterval(static_cast<int16_t>(i), g, p);
      }
      greenwood += g;
      const double seInterval = SafeSqrt(g) * p;
      const double seCumulative = SafeSqrt(greenwood) * cumObserved;
      rows_.Set(i, kSeIntervalObserved, seInterval, 0);
      rows_.Set(i, kSeCumObserved, seCumulative, 0);
      const auto limits = [&](int32_t col, double value, double se, bool strict) {
        SetLimits(i, col, value, se, strict, 1);
      };
      limits(kIntervalObservedLower, p, seInterval, false);
      limits(kCumObservedLower, cumObserved, seCumulative, false);

      if (relative) {
        double e = 0;
        double cumulative = 0;
        expected(e, cumulative);
        rows_.Set(i, kIntervalExpected, e, 0);
        rows_.Set(i, kCumExpected, cumulative, 0);
        const double r = e != 0 ? p / e : 0;
        const double cumRelative = cumulative != 0 ? cumObserved / cumulative : 0;
        if (i == 0) {
          previousRelative = cumRelative;
        }
        const double seR = SafeSqrt(g) * r;
        const double seCumR = SafeSqrt(greenwood) * cumRelative;
        rows_.Set(i, kIntervalRelative, r, 0);
        rows_.Set(i, kCumRelative, cumRelative, 0);
        rows_.Set(i, kSeIntervalRelative, seR, 0);
        rows_.Set(i, kSeCumRelative, seCumR, seLimit > 0 && seCumR > seLimit * 0.01 ? kSeOverLimit : 0);
        limits(kIntervalRelativeLower, r, seR, true);
        limits(kCumRelativeLower, cumRelative, seCumR, true);
        SetConditionalCrude(rows_, i, factor);
        if (crude) {
          CrudeProbInterval& record = crudeWork_[static_cast<size_t>(i) + 1];
          record.alive = atStart;
          record.deaths = d;
          record.effective = n;
          record.observed = p;
          record.cumObserved = cumObserved;
          record.expected = e;
          record.cumExpected = cumulative;
        }

        if (seekRelativeMedian_) {
          SeekRelative(seekRelativeMedian_, medianRelative_, relativeMedian, atStart - d - l - w, d, i, cumRelative,
                       previousRelative);
        }
        previousRelative = cumRelative;
        if (!forPeriod) {
          AdjustRelative(rows_, i, r, cumRelative, seCumR, seLimit, kept);
        }
      }
      if (seekObservedMedian_) {
        seekObservedMedian_ = UpdateMedian(atStart - d - l - w, d, i, cumObserved, previousObserved, medianObserved_,
                                           observedLastDied);
      }
      previousObserved = cumObserved;
    }

    allDied = remaining == d;
    remaining -= d + l + w;
    alive = remaining;
    if (remaining == 0 && lastInterval_ == 0 && !forPeriod) {
      lastInterval_ = static_cast<int16_t>(i + 1);
    }
  }
  if (lastInterval_ == 0) {
    lastInterval_ = static_cast<int16_t>(i);
  }
  if (crude && usable && !forPeriod) {
    SetCumulativeCrude(rows_, crudeWork_, computed);
    if (extend && lastInterval_ < i) {
      FillCrudeAfterLastCase(rows_, lastInterval_, i, allDied);
    }
  }
  const int32_t spIntBase =
      static_cast<int32_t>(static_cast<size_t>(cohort) * static_cast<size_t>(rowsPerBlock)) + numIntervals_;
  if (spInts > 0 && usable && forPeriod) {
    spInt.GetPeriodOneTable(foundation, spIntCumExpected, spIntBase, static_cast<int16_t>(i), firstAllCensored_,
                            periodSpIntWork_, rowLimit, periodSpIntSums_);
  } else if (spInts > 0 && usable) {
    spInt.ExpandSpInts(rows_, foundation, spIntCumExpected, spIntBase, lastInterval_, relative, maxPotential);
    if (crude) {
      SetSpecialCrude(rows_, cohort, spInt, foundation, computed, allDied, lastAllCensored_, factor);
    }
  }
  if (IntParameter(survival_parameters::kShowPercentages) != 0 && !forPeriod) {
    SetToPercentages(i, lastInterval_);
  }
  return static_cast<int16_t>(i);
}
QM_TRAIL("ExpandLifePage()", kClassName)

void Expand::AdjustRelative(ExpandRows& rows, int32_t i, double r, double cumRelative, double seCumRelative,
                            double seLimit, KeptRelative& kept) const {
  const bool adjustOverOne = IntParameter(survival_parameters::kAdjustOverOne) != 0;
  uint16_t cumFlag = 0;
  if (IntParameter(survival_parameters::kAdjustIncreasing) != 0) {
    if (i == 0 || cumRelative <= kept.value) {
      kept = {cumRelative,
              seCumRelative,
              rows.Value(i, kCumRelativeLower),
              rows.Value(i, kCumRelativeUpper),
              rows.Flag(i, kCumRelativeLower),
              rows.Flag(i, kCumRelativeUpper)};
    } else {
      cumFlag = (cumRelative > 1 && adjustOverOne ? kOverOne : 0) | kHeld;
      cumRelative = kept.value;
      rows.Set(i, kCumRelative, kept.value, cumFlag);
      rows.Set(i, kSeCumRelative, kept.se, seLimit > 0 && kept.se > seLimit * 0.01 ? kHeld | kSeOverLimit : kHeld);
      rows.Set(i, kCumRelativeLower, kept.lower, kept.lowerFlags | kHeld);
      rows.Set(i, kCumRelativeUpper, kept.upper, kept.upperFlags | kHeld);
    }
  }
  if (adjustOverOne) {
    if (r > 1) {
      rows.Set(i, kIntervalRelative, 1.0, kOverOne);
    }
    if (cumRelative > 1) {
      rows.Set(i, kCumRelative, 1.0, cumFlag | kOverOne);
    }
  }
}

void Expand::SeekRelative(bool& seek, double& median, RelativeMedian& state, int32_t remaining, int32_t deaths,
                          int32_t interval, double cumulative, double previous) const {
  state.rose = state.rose || (state.fell && cumulative > 0.5);
  state.fell = state.fell || cumulative <= 0.5;
  if (state.fell && state.rose) {
    median = -10000;
    seek = false;
  } else {
    seek = UpdateMedian(remaining, deaths, interval, cumulative, previous, median, state.lastDied);
  }
}

int32_t Expand::GetYearCohortSize(int16_t k) const noexcept {
  return k < 0 || k >= numContributingYears_ || static_cast<size_t>(k) >= yearCohortSizes_.size()
             ? -1
             : yearCohortSizes_[static_cast<size_t>(k)];
}

void Expand::SetToPercentages(ExpandRows& rows, int32_t count, int32_t last) {
  const bool relative = IsRelative();
  const auto scale = [&rows](int32_t row, std::initializer_list<int32_t> cols) {
    for (const int32_t col : cols) {
      double& value = rows.values[static_cast<size_t>(row)][static_cast<size_t>(col)];
      value = ScaleUnlessMissing(value, 100);
    }
  };
  for (int32_t i = 0; i < count; ++i) {
    if ((last < count && relative && i >= last) || i + 1 == firstAllCensored_) {
      if (relative && !QmIsMissingValue(rows.Value(i, kCumExpected))) {
        scale(i, {kIntervalExpected, kCumExpected});
      }
      if (IsCrude()) {
        scale(i, {28, 29, 38, 39});
      }
    } else if (i < last && (firstAllCensored_ == 0 || i + 1 < firstAllCensored_)) {
      scale(i, {kIntervalObserved, kCumObserved, 11, 12, 13, 14, 15, 16});
      if (relative) {
        scale(i, {7, 8, 9, 10, 17, 18, 19, 20, 21, 22});
      }
      if (IsCrude()) {
        scale(i, {23, 25, 27, 28, 29, 30, 31, 32, 33, 35, 37, 38, 39, 40, 41, 42, 43});
      }
    }
  }
}

bool Expand::UpdateMedian(int32_t remaining, int32_t deaths, int32_t interval, double cumulative, double previous,
                          double& median, bool& lastDied) const {
  bool goOn = true;
  if (remaining == 0) {
    if (deaths > 0) {
      lastDied = true;
    } else {
      goOn = false;
      if (median == 0) {
        median = interval + 1000;
      }
    }
  }
  if (median != 0 || !goOn || cumulative > 0.5) {
    return goOn;
  }
  if (IntParameter(survival_parameters::kKaplanMeier) != 0 || cumulative == 0.5) {
    median = interval + 1;
  } else if (interval == 0) {
    median = 0.5 / (1 - cumulative);
  } else if (previous != cumulative) {
    median = interval + (previous - 0.5) / (previous - cumulative);
  }
  return !lastDied;
}
