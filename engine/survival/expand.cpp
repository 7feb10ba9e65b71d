/*
 * Expands one cohort's interval counts into life-table rows and holds the arithmetic that joined
 * period tables share. ExpandLifePage clears the previous cohort's results, then walks the
 * intervals in order: SetCountRow writes the counts, StepLifeTable adds survival, errors, limits
 * and median searches, and what is left at risk enters the next interval. The running products and
 * sums live in a LifeTableRun local to the call, while medians, flags and the last interval end up
 * in members that describe the latest expansion only. Crude probabilities and special intervals
 * follow the walk, and scaling to percentages comes last because the steps before it compare
 * proportions with 0.5 and 1.
 */
#include "engine/survival/expand.h"

#include <algorithm>
#include <array>

#include "engine/calc/distributions.h"
#include "engine/calc/math_helpers.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/survival_intervals.h"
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

}  // namespace

// Both pointers are kept, and session_ is read again during every expansion, so the session must
// outlive this object. A null spInt only means that Setup reserves no special rows.
Expand::Expand(const TSession* session, SurvSpInt* spInt) try : session_(session), spInt_(spInt) { Setup(); }
QM_TRAIL("Expand(TSession *pSession, SurvSpInt *pSpInt)", kClassName)

int32_t Expand::IntParameter(int32_t index) const {
  // The cast drops any fraction, which suits switches, counts and codes; the confidence level and
  // the standard-error percentage are read through GetParameter directly.
  return static_cast<int32_t>(session_->GetParameter(index));
}

bool Expand::IsCrude() const noexcept {
  return static_cast<int32_t>(session_->GetParameter(session_parameters::kStatistic)) == kCrudeProbSurvival;
}

bool Expand::IsRelative() const noexcept {
  // Crude probability counts as relative too, since it needs the expected survival; wherever
  // IsCrude holds, IsRelative holds as well.
  const int32_t statistic = static_cast<int32_t>(session_->GetParameter(session_parameters::kStatistic));
  return statistic == kRelativeSurvival || statistic == kCrudeProbSurvival;
}

void Expand::Setup() try {
  SetupCIs();
  const bool period = IntParameter(survival_parameters::kPeriodMethod) != 0;
  numIntervals_ = LifeTableIntervalCount(*session_);
  // With 10 intervals and 2 special intervals this makes 13 rows. The lower bound of 1 below keeps
  // a negative count from turning into a huge size_t.
  const int32_t rows = (spInt_ != nullptr ? spInt_->GetNumSpInts() : 0) + numIntervals_ + 1;
  rows_.values.assign(static_cast<size_t>(std::max(rows, 1)), {});
  rows_.flags.assign(static_cast<size_t>(std::max(rows, 1)), {});
  if (period) {
    // Copied after rows_ has been sized, so both tables have the same shape.
    periodRows_ = rows_;
    periodExpectedFactors_.assign(static_cast<size_t>(numIntervals_) + 1, 0.0);
    if (IsCrude() || IntParameter(session_parameters::kStatistic) == kCauseSpecificProbSurvival) {
      periodCrudeWork_.assign(static_cast<size_t>(numIntervals_) + 1, CrudeProbInterval{});
    }
    if (spInt_ != nullptr && spInt_->GetNumSpInts() > 0) {
      periodSpIntWork_.assign(static_cast<size_t>(spInt_->GetNumSpInts()),
                              std::vector<double>(static_cast<size_t>(numIntervals_) + 1, 0.0));
      // Indexed by expanded position, unlike periodSpIntWork_, which has one entry per special
      // interval.
      periodSpIntSums_.assign(static_cast<size_t>(spInt_->GetNumExpanded()) + 1, CohortIntervalRow{});
    }
    yearCohortSizes_.assign(static_cast<size_t>(std::max(IntParameter(survival_parameters::kPeriodMaxYears), 0)), 0);
    // Without this variable the number of contributing years is 0, and GetYearCohortSize then
    // answers -1 for every k.
    const TSessionVar* contributing = session_->GetVariable(kContributingYears);
    numContributingYears_ = contributing != nullptr ? contributing->GetNumFormats() : 0;
  }
  if (IsCrude() || IntParameter(session_parameters::kStatistic) == kCauseSpecificProbSurvival) {
    crudeWork_.assign(static_cast<size_t>(numIntervals_) + 1, CrudeProbInterval{});
  }
}
QM_TRAIL("Setup()", kClassName)

void Expand::SetupCIs() {
  // The level is a percentage: 95 becomes 0.95, for a quantile of about 1.96.
  zValue_ = InverseNormalTwoSided(session_->GetParameter(survival_parameters::kConfidenceLevel) * 0.01);
}

// foundation must point to the start of the whole matrix, not to the cohort's block. The result
// counts the rows walked, filled ones included, and is 0 for an empty or suppressed cohort, whose
// rows stay zero. periodUnderMinCases_ is set here but not cleared here, so it keeps its value
// from one cohort of a period page to the next.
int16_t Expand::ExpandLifePage(int32_t cohort, SurvSpInt& spInt, const CohortIntervalRow* foundation,
                               const std::vector<std::vector<double>>& spIntCumExpected, bool extend, int16_t rowLimit,
                               bool forPeriod) try {
  const bool relative = IsRelative();
  const int32_t method = IntParameter(survival_parameters::kHeterogeneity);
  const bool hakulinen = method == kHakulinenExact || method == kHakulinenSimplified;
  const int32_t maxPotential =
      hakulinen && !forPeriod && cohortMaxFollowUp_ != nullptr ? cohortMaxFollowUp_[static_cast<size_t>(cohort)] : -1;
  const int32_t minimum = IntParameter(survival_parameters::kSuppressUnderMinimum) != 0
                              ? IntParameter(survival_parameters::kMinimumCases)
                              : 0;
  const bool crude = IsCrude();
  // Passed to the crude helpers, which scale what they write themselves; the other columns wait
  // for SetToPercentages.
  const int32_t factor = IntParameter(survival_parameters::kShowPercentages) != 0 ? 100 : 1;

  lastAllCensored_ = false;
  firstAllCensored_ = 0;
  underMinCases_ = false;
  lastInterval_ = 0;
  const int16_t spInts = spInt.GetNumSpInts();
  if (spInts > 0) {
    spInt.ResetCondStats();
  }
  // The rows are reused from cohort to cohort, so without this a short table would show the
  // previous cohort's values after its own end.
  for (size_t r = 0; r < rows_.values.size(); ++r) {
    rows_.values[r].fill(0.0);
    rows_.flags[r].fill(0);
  }
  std::fill(crudeWork_.begin(), crudeWork_.end(), CrudeProbInterval{});

  // One unused row, the intervals and the expanded special positions: with 10 intervals and 3
  // positions a block has 14 rows, and cohort 2 starts at row 28. The product below is taken in
  // size_t so that a large matrix does not overflow 32 bits.
  const int32_t rowsPerBlock = numIntervals_ + spInt.GetNumExpanded() + 1;
  const CohortIntervalRow* block = foundation + static_cast<size_t>(cohort) * static_cast<size_t>(rowsPerBlock);
  // Skips the unused row, so intervals[i] is interval i + 1.
  const CohortIntervalRow* intervals = block + 1;
  const int32_t entered = intervals[0].nEntered;
  cohortSize_ = entered;
  // The test for 0 is needed on its own: without suppression the minimum is 0, and an empty cohort
  // would pass the first test.
  const bool usable = entered >= minimum && entered != 0;
  if (IntParameter(survival_parameters::kSuppressUnderMinimum) != 0 && entered < minimum) {
    (forPeriod ? periodUnderMinCases_ : underMinCases_) = true;
  }
  const int32_t limit = rowLimit != 0 ? rowLimit : numIntervals_;
  // Bounds the rows filled after the last case. On a period page a rowLimit of 0 therefore allows
  // none, although limit then covers all intervals.
  const int32_t summaryLimit = forPeriod ? rowLimit : numIntervals_;

  int32_t remaining = entered;
  int32_t alive = entered;
  bool allDied = false;
  double cumExpected = 1;
  LifeTableRun run;
  int32_t computed = 0;
  int32_t i = 0;
  // Runs while cases remain, and with extend on through the empty intervals up to summaryLimit.
  for (; i < limit && (remaining > 0 || (extend && i < summaryLimit)) && usable; ++i) {
    const CohortIntervalRow& row = intervals[i];
    const IntervalCounts counts = SetCountRow(rows_, i, alive, row.nDied, row.nLost, row.nWithdrawn);
    const int32_t d = counts.died;
    const int32_t l = counts.lost;
    const int32_t w = counts.withdrawn;
    const int32_t atStart = counts.alive;

    // Interval and cumulative expected survival of the interval (statistic 5), and the cumulative factor. Ederer II
    // (Ederer and Heise 1959): the interval's mean over the cases at risk at its start, and cumulative the Ederer I
    // mean over all the cohort's cases (Ederer, Axtell and Cutler 1961). Hakulinen (1982): from the sums of the
    // cases' potential follow-up (surv_expected.h).
    const auto expected = [&]() {
      // Call this exactly once for each relative row: under Hakulinen it multiplies cumExpected,
      // so a second call would count the interval's factor twice and a skipped one would lose it.
      // Factors of 0.9 and 0.8 give cumulative values of 0.9 and 0.72.
      IntervalExpected e;
      if (!hakulinen) {
        e.interval = atStart != 0 ? row.exp[0] / atStart : 0;
        e.cumulative = entered != 0 ? row.exp[1] / entered : 0;
      } else {
        e.interval = HakulinenSurvival(row.exp + 4, method);
        const double f = HakulinenSurvival(row.exp, method);
        cumExpected *= f;
        e.cumulative = cumExpected;
        if (forPeriod) {
          // Kept per row because the cohort's own product is of no use to a page that joins months
          // of several cohorts.
          periodExpectedFactors_[static_cast<size_t>(i)] = f;
        }
      }
      e.forCrude = e.interval;
      return e;
    };

    if (remaining == 0) {
      // A row after the last case (extend).
      const uint16_t flag = allDied ? 0 : kNoCasesLeft;
      // If everybody died, survival is known to be 0 from here on; if the last cases were
      // censored, it is unknown and marked missing.
      const double value = allDied ? 0 : kMissingValue;
      for (const int32_t col : kObservedStatistics) {
        rows_.Set(i, col, value, flag);
      }
      if (crude) {
        rows_.Set(i, kAllCausesDead, 1.0, flag);
      }
      if (spInts > 0) {
        // A variance term of 0 and a survival of 1 leave a sum and a product over the range
        // unchanged.
        spInt.AddCondInterval(static_cast<int16_t>(i), 0, 1);
      }
      if (relative) {
        const IntervalExpected e = expected();
        // With a longest potential follow-up of 5 whole intervals, rows 0 to 5 still have expected
        // survival, row 5 being the partial interval, and row 6 is the first one past it.
        const bool pastFollowUp = hakulinen && !forPeriod && i > maxPotential;
        for (const int32_t col : {kIntervalRelative, kCumRelative, kSeIntervalRelative, kSeCumRelative}) {
          rows_.Set(i, col, value, flag);
        }
        for (int32_t col = kIntervalRelativeLower; col <= kCumRelativeUpper; ++col) {
          rows_.Set(i, col, pastFollowUp && allDied ? 0 : kMissingValue, flag);
        }
        rows_.Set(i, kIntervalExpected, pastFollowUp ? kMissingValue : e.interval, pastFollowUp ? kNoCasesLeft : 0);
        rows_.Set(i, kCumExpected, pastFollowUp ? kMissingValue : e.cumulative, pastFollowUp ? kNoCasesLeft : 0);
        if (crude && pastFollowUp) {
          rows_.Set(i, kAllCausesDead, kMissingValue, kNoCasesLeft);
        }
      }
      // Skipping the updates below also protects allDied: with nobody left and no deaths,
      // remaining == d would hold, and a table that ended in censoring would go on as if everybody
      // had died.
      continue;
    }

    if (d == 0 && atStart == l + w) {
      // Every case at risk censored without a death.
      lastAllCensored_ = true;
      // Stored counting from 1, so that 0 can mean that no such interval occurred.
      if (firstAllCensored_ == 0) {
        firstAllCensored_ = static_cast<int16_t>(i + 1);
      }
      // Statistic 9 (observed survival with deaths of other causes censored) as statistic 6.
      const int32_t last = crude ? kCount - 1 : relative ? kCumRelativeUpper : kCumObservedUpper;
      // Without relative survival the columns between kCumObserved and kSeIntervalObserved are
      // passed over and keep their 0.
      for (int32_t col = kIntervalObserved; col <= last; ++col) {
        if (relative || col <= kCumObserved || col >= kSeIntervalObserved) {
          rows_.Set(i, col, kMissingValue, kNotCalculable);
        }
      }
      if (relative) {
        const IntervalExpected e = expected();
        // Expected survival does not depend on a death being seen, so it is written after the loop
        // and stands whatever the loop marked.
        rows_.Set(i, kIntervalExpected, e.interval, 0);
        rows_.Set(i, kCumExpected, e.cumulative, 0);
      }
    } else {
      lastAllCensored_ = false;
      // An interval whose cases were all censored is not counted, which keeps it out of the crude
      // probabilities computed from the first computed records.
      ++computed;
      StepLifeTable(rows_, i, counts, relative ? expected() : IntervalExpected{}, run,
                    crude ? &crudeWork_[static_cast<size_t>(i) + 1] : nullptr, spInts > 0 ? &spInt : nullptr,
                    !forPeriod);
      if (relative) {
        SetConditionalCrude(rows_, i, factor);
      }
    }

    // Must come before the subtraction. With 3 at risk, 3 deaths give true, while 2 deaths and 1
    // lost give false, although both leave nobody.
    allDied = remaining == d;
    remaining -= d + l + w;
    alive = remaining;
    if (remaining == 0 && lastInterval_ == 0 && !forPeriod) {
      lastInterval_ = static_cast<int16_t>(i + 1);
    }
  }
  seekObservedMedian_ = run.seekObserved;
  medianObserved_ = run.medianObserved;
  seekRelativeMedian_ = run.seekRelative;
  medianRelative_ = run.medianRelative;
  if (lastInterval_ == 0) {
    // Cases were still at risk when the walk stopped, or this is a period page, where the interval
    // in which they ran out is not recorded: the number of rows walked stands in.
    lastInterval_ = static_cast<int16_t>(i);
  }
  if (crude && usable && !forPeriod) {
    SetCumulativeCrude(rows_, crudeWork_, computed);
    if (extend && lastInterval_ < i) {
      FillCrudeAfterLastCase(rows_, lastInterval_, i, allDied);
    }
  }
  // Matrix index of the cohort's last interval row; its special rows come right after. In the
  // example of 14-row blocks, cohort 2 has 28 + 10 = 38, and its special rows are 39 to 41.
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

Expand::IntervalCounts Expand::SetCountRow(ExpandRows& rows, int32_t i, int32_t alive, int32_t died, int32_t lost,
                                           int32_t withdrawn) const {
  // Actuarially (Cutler and Ederer 1958) the cases censored in the interval count as at risk for half of it.
  const double effective =
      IntParameter(survival_parameters::kKaplanMeier) != 0 ? alive : alive - (lost + withdrawn) * 0.5;
  // With 100 alive, 6 lost and 4 withdrawn the effective number is 95, or 100 under Kaplan-Meier.
  rows.Set(i, kAlive, alive, 0);
  rows.Set(i, kDied, died, 0);
  rows.Set(i, kLost, lost, 0);
  rows.Set(i, kWithdrawn, withdrawn, 0);
  rows.Set(i, kEffective, effective, 0);
  return {alive, died, lost, withdrawn, effective};
}

// cumulative and greenwood are read and updated, so calls must follow the order of the intervals,
// starting from 1 and 0. With 100 at risk and 20 deaths, p is 0.8, g is 20 / (80 x 100) = 0.0025,
// and the interval's standard error is 0.05 x 0.8 = 0.04.
Expand::ObservedStep Expand::StepObserved(ExpandRows& rows, int32_t i, int32_t alive, int32_t deaths, double effective,
                                          double& cumulative, double& greenwood, SurvSpInt* spInt,
                                          const ObservedColumns& columns) const {
  const double n = effective;
  // Kaplan and Meier (1958) divide by the number alive at the start, the actuarial table by the effective number.
  const double p =
      n == 0 ? 1 : 1 - deaths / (IntParameter(survival_parameters::kKaplanMeier) != 0 ? static_cast<double>(alive) : n);
  cumulative *= p;
  rows.Set(i, columns.interval, p, 0);
  rows.Set(i, columns.cumulative, cumulative, 0);
  if (columns.allCausesDead != kNoColumn) {
    rows.Set(i, columns.allCausesDead, 1 - cumulative, 0);
  }
  // The product is 0 when nobody is at risk or all of them died; the term is then taken as 0
  // instead of dividing by 0.
  const double product = (n - deaths) * n;
  const double g = product == 0 ? 0 : deaths / product;  // Greenwood's (1926) variance term of the interval
  if (spInt != nullptr) {
    spInt->AddCondInterval(static_cast<int16_t>(i), g, p);
  }
  greenwood += g;
  const double seInterval = SafeSqrt(g) * p;
  const double seCumulative = SafeSqrt(greenwood) * cumulative;
  rows.Set(i, columns.seInterval, seInterval, 0);
  rows.Set(i, columns.seCumulative, seCumulative, 0);
  SetLimits(rows, i, columns.intervalLower, p, seInterval, false, 1);
  SetLimits(rows, i, columns.cumulativeLower, cumulative, seCumulative, false, 1);
  return {p, g};
}

// StepObserved runs first because it brings run.cumObserved and run.greenwood up to this interval,
// and the relative values below are built on them.
void Expand::StepLifeTable(ExpandRows& rows, int32_t i, const IntervalCounts& counts, const IntervalExpected& expected,
                           LifeTableRun& run, CrudeProbInterval* record, SurvSpInt* spInt, bool adjust) const {
  const double seLimit = IntParameter(survival_parameters::kSePercentageOn) != 0
                             ? session_->GetParameter(survival_parameters::kSePercentage)
                             : 0;
  const int32_t d = counts.died;
  const double n = counts.effective;
  const ObservedColumns columns = {kIntervalObserved,
                                   kCumObserved,
                                   kSeIntervalObserved,
                                   kSeCumObserved,
                                   kIntervalObservedLower,
                                   kCumObservedLower,
                                   IsCrude() ? kAllCausesDead : kNoColumn};
  const auto [p, g] = StepObserved(rows, i, counts.alive, d, n, run.cumObserved, run.greenwood, spInt, columns);
  // Cases that go on to the next interval; 0 tells the median searches that the table ends here.
  const int32_t stayed = counts.alive - d - counts.lost - counts.withdrawn;

  if (IsRelative()) {
    const double e = expected.interval;
    const double cumulative = expected.cumulative;
    // The interval relative survival divides by the shown interval expected survival, so it is tested for 0 itself
    // (on a period page the heterogeneity factor of the month may be positive while the shown value is 0).
    const double r = e == 0 ? 0 : p / e;
    const double cumRelative = cumulative == 0 ? 0 : run.cumObserved / cumulative;
    // Expected survival is treated as free of error, so only the observed variance enters: the
    // observed standard error divided by e.
    const double seR = SafeSqrt(g) * r;
    const double seCumR = SafeSqrt(run.greenwood) * cumRelative;
    rows.Set(i, kIntervalExpected, e, 0);
    rows.Set(i, kCumExpected, cumulative, 0);
    rows.Set(i, kIntervalRelative, r, 0);
    rows.Set(i, kCumRelative, cumRelative, 0);
    rows.Set(i, kSeIntervalRelative, seR, 0);
    // The limit is a percentage while the error is a proportion: a limit of 10 flags errors above
    // 0.10, and a limit of 0 flags none.
    rows.Set(i, kSeCumRelative, seCumR, seLimit > 0 && seCumR > seLimit * 0.01 ? kSeOverLimit : 0);
    SetLimits(rows, i, kIntervalRelativeLower, r, seR, true, 1);
    SetLimits(rows, i, kCumRelativeLower, cumRelative, seCumR, true, 1);
    if (record != nullptr) {
      record->alive = counts.alive;
      record->deaths = d;
      record->effective = n;
      record->observed = p;
      record->cumObserved = run.cumObserved;
      record->expected = expected.forCrude;
      record->cumExpected = cumulative;
    }
    // Nothing precedes the first interval; UpdateMedian interpolates from a survival of 1 there
    // and does not read the previous value.
    if (i == 0) {
      run.previousRelative = cumRelative;
    }
    if (run.seekRelative) {
      // Uses the cumulative value as computed, before AdjustRelative: a held value cannot rise, so
      // a search on adjusted values would miss an ambiguous median.
      SeekRelative(run.seekRelative, run.medianRelative, run.relativeMedian, stayed, d, i, cumRelative,
                   run.previousRelative);
    }
    run.previousRelative = cumRelative;
    if (adjust) {
      AdjustRelative(rows, i, r, cumRelative, seCumR, seLimit, run.kept);
    }
  }
  if (run.seekObserved) {
    run.seekObserved =
        UpdateMedian(stayed, d, i, run.cumObserved, run.previousObserved, run.medianObserved, run.observedLastDied);
  }
  run.previousObserved = run.cumObserved;
}

void Expand::AdjustRelative(ExpandRows& rows, int32_t i, double r, double cumRelative, double seCumRelative,
                            double seLimit, KeptRelative& kept) const {
  const bool adjustOverOne = IntParameter(survival_parameters::kAdjustOverOne) != 0;
  uint16_t cumFlag = 0;
  if (IntParameter(survival_parameters::kAdjustIncreasing) != 0) {
    // Equal values are kept anew rather than held. After 0.80, a value of 0.82 is replaced by 0.80
    // together with its error and limits.
    if (i == 0 || cumRelative <= kept.value) {
      kept = {cumRelative,
              seCumRelative,
              rows.Value(i, kCumRelativeLower),
              rows.Value(i, kCumRelativeUpper),
              rows.Flag(i, kCumRelativeLower),
              rows.Flag(i, kCumRelativeUpper)};
    } else {
      cumFlag = (cumRelative > 1 && adjustOverOne ? kOverOne : 0) | kHeld;
      // The cap at 1 below must judge the value that is shown, not the one it replaced.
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
    // Only the shown value is capped; kept.value stays as computed. After 1.03, a value of 1.02 is
    // thus still a decrease and is not marked as held, though both are shown as 1.
    if (cumRelative > 1) {
      rows.Set(i, kCumRelative, 1.0, cumFlag | kOverOne);
    }
  }
}

void Expand::SeekRelative(bool& seek, double& median, RelativeMedian& state, int32_t remaining, int32_t deaths,
                          int32_t interval, double cumulative, double previous) const {
  // The search goes on after a median is found so that a later rise can be seen: 0.6, 0.48, 0.52
  // first gives a median and then replaces it with kMedianAmbiguous.
  state.rose = state.rose || (state.fell && cumulative > 0.5);
  state.fell = state.fell || cumulative <= 0.5;
  if (state.fell && state.rose) {
    median = kMedianAmbiguous;
    seek = false;
  } else {
    seek = UpdateMedian(remaining, deaths, interval, cumulative, previous, median, state.lastDied);
  }
}

int32_t Expand::GetYearCohortSize(int16_t k) const noexcept {
  // Both bounds are tested because the number of years comes from a variable's formats and the
  // array's size from a parameter, and the two may differ.
  return k < 0 || k >= numContributingYears_ || static_cast<size_t>(k) >= yearCohortSizes_.size()
             ? -1
             : yearCohortSizes_[static_cast<size_t>(k)];
}

// Scales in place, so it may run only once per expansion. It reads the member firstAllCensored_,
// which must describe the table passed in rows.
void Expand::SetToPercentages(ExpandRows& rows, int32_t count, int32_t last) {
  const bool relative = IsRelative();
  const auto scale = [&rows](int32_t row, const auto& cols) {
    for (const int32_t col : cols) {
      double& value = rows.values[static_cast<size_t>(row)][static_cast<size_t>(col)];
      value = ScaleUnlessMissing(value, 100);
    }
  };
  for (int32_t i = 0; i < count; ++i) {
    // With count 5, last 3 and relative survival, rows 0 to 2 are scaled in full and rows 3 and 4
    // only in their expected columns; if interval 3 was all censored, row 2 joins the latter.
    if ((last < count && relative && i >= last) || i + 1 == firstAllCensored_) {
      if (relative && !QmIsMissingValue(rows.Value(i, kCumExpected))) {
        scale(i, std::array{kIntervalExpected, kCumExpected});
      }
      if (IsCrude()) {
        scale(i, std::array{28, 29, 38, 39});
      }
    } else if (i < last && (firstAllCensored_ == 0 || i + 1 < firstAllCensored_)) {
      scale(i, kObservedStatistics);
      if (relative) {
        scale(i, kRelativeStatistics);
      }
      if (IsCrude()) {
        scale(i, std::array{23, 25, 27, 28, 29, 30, 31, 32, 33, 35, 37, 38, 39, 40, 41, 42, 43});
      }
    }
  }
}

// A median of 0 means not found yet, and once set it is not overwritten here. If survival stays
// above 0.5 to the end and the last case died, the median stays 0 and the result stays true.
bool Expand::UpdateMedian(int32_t remaining, int32_t deaths, int32_t interval, double cumulative, double previous,
                          double& median, bool& lastDied) const {
  bool goOn = true;
  if (remaining == 0) {
    if (deaths > 0) {
      lastDied = true;
    } else {
      goOn = false;
      if (median == 0) {
        // Running out in row 3 without a death gives 1003.
        median = interval + kMedianCasesRanOut;
      }
    }
  }
  if (median != 0 || !goOn || cumulative > 0.5) {
    return goOn;
  }
  if (IntParameter(survival_parameters::kKaplanMeier) != 0 || cumulative == 0.5) {
    // Counted at the end of the interval: under Kaplan-Meier survival drops in steps, and a value
    // of exactly 0.5 is reached there.
    median = interval + 1;
  } else if (interval == 0) {
    // A straight line from 1 at the start of follow-up: a survival of 0.4 after the first interval
    // gives 0.5 / 0.6, about 0.83.
    median = 0.5 / (1 - cumulative);
  } else if (previous != cumulative) {
    // In row 3, a fall from 0.6 to 0.4 gives 3 + 0.1 / 0.2 = 3.5. The test above avoids dividing
    // by 0 when the survival did not change.
    median = interval + (previous - 0.5) / (previous - cumulative);
  }
  return !lastDied;
}
