// The crude probabilities of death of Expand (expand.h): the arithmetic of statistic 10 (recorded causes of death)
// and statistic 7 (the relative-survival approach of Cronin and Feuer).
//
// Both estimate per interval k of the range an unconditional probability F(k) = q(k) S(k - 1), q the conditional
// probability of dying of the cause in the interval and S the survival from the start of the range, and the
// cumulative sum of F. Their variances are first-order delta-method ones with the intervals independent: with g(k)
// the Greenwood term d / ((n - d) n) and V(k) the sum of g over the intervals before k,
//   Var F(k)         = F(k)^2 (Var log q(k) + V(k))
//   Cov F(i), F(j)   = F(i) F(j) (V(i) + Cov(log q(i), log p(i)))       for i < j
// and the variance of a cumulative value is the sum of the variances plus twice the covariances. Since the
// covariance of F(i) with F(j) factors into a part of i and a part of j, the double sum is carried as a running sum
// of the parts of the earlier intervals, so a range of l intervals costs a time proportional to l.
#include <algorithm>
#include <array>
#include <cstddef>

#include "engine/calc/math_helpers.h"
#include "engine/session/session.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/expand.h"
#include "engine/survival/surv_calc_parameters.h"
#include "engine/survival/surv_conf_intervals.h"
#include "engine/survival/surv_expected.h"
#include "engine/survival/surv_sp_int.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_missing_value.h"

namespace {

using namespace expand_column;

constexpr const char* kClassName = "Expand";

// The Greenwood term of an interval: d / ((n - d) n), 0 when the denominator is 0.
double GreenwoodTerm(double deaths, double effective) noexcept {
  const double denominator = (effective - deaths) * effective;
  return denominator == 0 ? 0.0 : deaths / denominator;
}

void CheckRange(std::span<CrudeProbInterval> records, int16_t last, int16_t first) {
  if (first < 1 || last >= static_cast<int64_t>(records.size())) {
    QmException::Throw("Invalid crude probability interval range", kClassName);
  }
}

// The running sums of both computations: the cumulative probabilities, the sums of their variances and of their
// covariances, and the parts of the covariances that the earlier intervals contribute.
struct CrudeSums {
  double cumCause = 0;
  double cumOther = 0;
  double varCause = 0;
  double varOther = 0;
  double covCause = 0;
  double covOther = 0;
  double partsCause = 0;
  double partsOther = 0;

  // Stores interval r's unconditional probabilities and variances and the cumulative values so far.
  void Store(CrudeProbInterval& r, double cause, double varianceCause, double other, double varianceOther) {
    cumCause += cause;
    cumOther += other;
    varCause += varianceCause;
    varOther += varianceOther;
    r.cause = cause;
    r.seCause = varianceCause;
    r.other = other;
    r.seOther = varianceOther;
    r.cumCause = cumCause;
    r.cumOther = cumOther;
    r.seCumCause = varCause + 2 * covCause;
    r.seCumOther = varOther + 2 * covOther;
  }
};

void TakeSquareRoots(std::span<CrudeProbInterval> records, int16_t last, int16_t first) noexcept {
  for (int32_t k = first; k <= last; ++k) {
    CrudeProbInterval& r = records[static_cast<size_t>(k)];
    r.seCause = SafeSqrt(r.seCause);
    r.seOther = SafeSqrt(r.seOther);
    r.seCumCause = SafeSqrt(r.seCumCause);
    r.seCumOther = SafeSqrt(r.seCumOther);
  }
}

}  // namespace

// With c, o and d the deaths of the cause, of the other causes and of all causes, n the effective number:
// q = c / n, Var log q = (n - c) / (c n), Cov(log q, log p) = -1 / n. An interval with n = 0 contributes nothing
// and ends the survival of the range, so every later unconditional probability is 0.
void Expand::ComputeCrudeCOD_NEW(std::span<CrudeProbInterval> records, int16_t last, int16_t first) try {
  CheckRange(records, last, first);
  double survival = 1;
  double greenwood = 0;
  CrudeSums sums;
  for (int32_t j = first; j <= last; ++j) {
    CrudeProbInterval& r = records[static_cast<size_t>(j)];
    const double n = r.effective;
    const double c = r.causeDeaths;
    const double o = r.otherDeaths;
    const double d = r.deaths;
    const double fc = n == 0 ? 0.0 : (1 - (1 - c / n)) * survival;
    const double fo = n == 0 ? 0.0 : (1 - (1 - o / n)) * survival;
    const double varCause = c * n == 0 ? fc * fc * greenwood : fc * fc * ((n - c) / (c * n) + greenwood);
    const double varOther = o * n == 0 ? fo * fo * greenwood : fo * fo * ((n - o) / (o * n) + greenwood);
    sums.covCause += fc * sums.partsCause;
    sums.covOther += fo * sums.partsOther;
    if (n != 0) {
      sums.partsCause += fc * (greenwood - 1 / n);
      sums.partsOther += fo * (greenwood - 1 / n);
    }
    survival = n == 0 ? 0.0 : survival * (1 - d / n);
    greenwood += GreenwoodTerm(d, n);
    sums.Store(r, fc, varCause, fo, varOther);
  }
  TakeSquareRoots(records, last, first);
}
QM_TRAIL("ComputeCrudeCOD_NEW()", kClassName)

// After Cronin and Feuer (2000), with p the observed and E the expected survival of the interval (E of later
// intervals from the ratio of the cumulative expected survivals): q = (1 - (1 - E)/2)(1 - p/E) for the cancer and
// (1 - E)(1 - (1 - p/E)/2) for other causes; when E is 0 the factor of p/E is taken as 1 and 0.5. The observed
// survival carries Var p = p^2 g, so Var log q = (p/(E -/+ p))^2 g and Cov(log q, log p) = -/+ (1 - p) / ((E -/+ p) n).
void Expand::ComputeCSMR2(std::span<CrudeProbInterval> records, int16_t last, int16_t first) try {
  CheckRange(records, last, first);
  double before = 1;
  double greenwood = 0;
  CrudeSums sums;
  for (int32_t k = first; k <= last; ++k) {
    CrudeProbInterval& r = records[static_cast<size_t>(k)];
    const CrudeProbInterval& previous = records[static_cast<size_t>(k - 1)];
    double e = r.expected;
    if (k > first) {
      e = previous.cumExpected == 0 ? 0.0 : r.cumExpected / previous.cumExpected;
    }
    const double p = r.observed;
    const double n = r.effective;
    const double g = GreenwoodTerm(r.deaths, n);
    const double qc = (1 - (1 - e) / 2) * (e == 0 ? 1.0 : 1 - p / e);
    const double qo = (1 - e) * (e == 0 ? 0.5 : 1 - (1 - p / e) / 2);
    const double survival = k == first ? 1.0 : previous.cumObserved;
    const double fc = qc * survival;
    const double fo = qo * survival;
    const double ac = e - p == 0 ? 0.0 : p / (e - p);
    const double ao = e + p == 0 ? 0.0 : p / (e + p);
    const double covLogCause = (e - p) * n == 0 ? 0.0 : (1 - p) / ((e - p) * n);
    const double covLogOther = (e + p) * n == 0 ? 0.0 : (1 - p) / ((e + p) * n);
    const double varCause = fc * fc * (ac * ac * g + greenwood);
    const double varOther = fo * fo * (ao * ao * g + greenwood);
    sums.covCause += before * qc * sums.partsCause;
    sums.covOther += before * qo * sums.partsOther;
    sums.partsCause += (greenwood - covLogCause) * before * qc;
    sums.partsOther += (greenwood + covLogOther) * before * qo;
    before *= p;
    greenwood += g;
    sums.Store(r, fc, varCause, fo, varOther);
  }
  TakeSquareRoots(records, last, first);
}
QM_TRAIL("ComputeCSMR2()", kClassName)

// One interval as a table of its own: the conditional probabilities of dying of the cancer and of other causes. A
// negative probability for the cancer shows 0 with "&", and the other causes take the whole probability of death.
void Expand::SetConditionalCrude(ExpandRows& rows, int32_t i, int32_t factor) try {
  std::array<CrudeProbInterval, 2> block{};
  CrudeProbInterval& r = block[1];
  r.alive = static_cast<int32_t>(rows.Value(i, kAlive));
  r.deaths = static_cast<int32_t>(rows.Value(i, kDied));
  r.effective = rows.Value(i, kEffective);
  r.observed = rows.Value(i, kIntervalObserved);
  r.cumObserved = r.observed;
  r.expected = rows.Value(i, kIntervalExpected);
  r.cumExpected = r.expected;
  ComputeCSMR2(block, 1, 1);
  const uint16_t flag = r.cumCause < 0 ? surv_flags::kCrudeAdjusted : 0;
  const double cancer = r.cause < 0 ? 0.0 : r.cause;
  const double other = (1 - r.cumObserved) - cancer;
  rows.Set(i, kCancerInterval, ScaleUnlessMissing(cancer, factor), flag);
  rows.Set(i, kOtherInterval, ScaleUnlessMissing(other, factor), flag);
  rows.Set(i, kCancerInterval + kCrudeSeInterval, ScaleUnlessMissing(r.seCause, factor), 0);
  rows.Set(i, kOtherInterval + kCrudeSeInterval, ScaleUnlessMissing(r.seOther, factor), 0);
}
QM_TRAIL("SetConditionalCrude()", kClassName)

// Over the first count intervals of the table, all computed: a negative unconditional probability for the cancer shows
// 0 and a cumulative one that would fall keeps the earlier maximum, both with "&"; the other causes take the rest of
// the probability of death from all causes.
void Expand::SetCumulativeCrude(ExpandRows& rows, std::vector<CrudeProbInterval>& work, int32_t count) try {
  if (count < 1) {
    return;
  }
  ComputeCSMR2(work, static_cast<int16_t>(count), 1);
  double kept = 0;
  for (int32_t j = 1; j <= count; ++j) {
    const CrudeProbInterval& r = work[static_cast<size_t>(j)];
    const uint16_t negative = r.cause < 0 ? surv_flags::kCrudeAdjusted : 0;
    const uint16_t fell = r.cumCause < kept ? surv_flags::kCrudeAdjusted : 0;
    const double cancer = r.cause < 0 ? 0.0 : r.cause;
    kept = std::max(kept, r.cumCause);
    const double all = 1 - r.cumObserved;
    const double intervalAll = j == 1 ? all : all - (1 - work[static_cast<size_t>(j) - 1].cumObserved);
    const double otherInterval = intervalAll - cancer;
    const double otherCumulative = all - kept;
    const int32_t row = j - 1;
    const auto set = [&](int32_t base, double unconditional, double se, double cumulative, double seCumulative,
                         uint16_t unconditionalFlag, uint16_t cumulativeFlag) {
      rows.Set(row, base + kCrudeUnconditional, unconditional, unconditionalFlag);
      rows.Set(row, base + kCrudeSeUnconditional, se, 0);
      rows.Set(row, base + kCrudeCumulative, cumulative, cumulativeFlag);
      rows.Set(row, base + kCrudeSeCumulative, seCumulative, 0);
      SetLimits(rows, row, base + kCrudeUnconditionalLower, unconditional, se, false, 1);
      SetLimits(rows, row, base + kCrudeCumulativeLower, cumulative, seCumulative, false, 1);
    };
    set(kCancerInterval, cancer, r.seCause, kept, r.seCumCause, negative, fell);
    set(kOtherInterval, otherInterval, r.seOther, otherCumulative, r.seCumOther, negative, fell);
  }
}
QM_TRAIL("SetCumulativeCrude()", kClassName)

// Rows last to handled - 1, after the last case: the table's final values when its last cases all died, else
// missing with "!".
void Expand::FillCrudeAfterLastCase(ExpandRows& rows, int32_t last, int32_t handled, bool allDied) try {
  for (int32_t row = last; row < handled; ++row) {
    for (const int32_t base : {kCancerInterval, kOtherInterval}) {
      for (int32_t offset = kCrudeUnconditional; offset <= kCrudeCumulativeLower + 1; ++offset) {
        if (offset == kCrudeSeInterval) {
          continue;
        }
        const int32_t col = base + offset;
        if (allDied && last > 0) {
          rows.Set(row, col, rows.Value(last - 1, col), rows.Flag(last - 1, col));
        } else {
          rows.Set(row, col, kMissingValue, surv_flags::kNoCasesLeft);
        }
      }
    }
  }
}
QM_TRAIL("FillCrudeAfterLastCase()", kClassName)

// A range over intervals low..high, with C computed intervals: computed over low..high when high <= C, over
// low..C when the cases of interval C all died; otherwise "+" when it ends just after an interval whose cases were
// all censored, else "!". The survival is the product of the interval survivals from low, and the cumulative
// expected survival that of the range's own expected sums (Hakulinen) or the mean over the cases alive at low of
// their expected survival from low (Ederer).
void Expand::SetSpecialCrude(ExpandRows& rows, int32_t cohort, const SurvSpInt& spInt,
                             const CohortIntervalRow* foundation, int32_t computed, bool allDied, bool allCensored,
                             int32_t factor) try {
  static constexpr int32_t kColumns[] = {28, 38, 29, 39, 42, 43, 32, 33};
  const int32_t method = IntParameter(survival_parameters::kHeterogeneity);
  const bool hakulinen = method == kHakulinenExact || method == kHakulinenSimplified;
  const bool period = cohort < 0;
  const int32_t rowsPerBlock = numIntervals_ + spInt.GetNumExpanded() + 1;
  // A period page's expanded sums are those its contributing tables added.
  const CohortIntervalRow* spIntBase =
      period ? periodSpIntSums_.data()
             : foundation + static_cast<size_t>(cohort) * static_cast<size_t>(rowsPerBlock) + numIntervals_;
  std::vector<CrudeProbInterval> block(static_cast<size_t>(numIntervals_) + 1);
  for (int16_t k = 1; k <= spInt.GetNumSpInts(); ++k) {
    const int32_t row = numIntervals_ + k;
    const int16_t low = spInt.GetSpIntLow(k);
    const int16_t high = spInt.GetSpIntHigh(k);
    int32_t last = high;
    if (high > computed) {
      if (low <= computed && allDied) {
        last = computed;
      } else {
        const uint16_t flag =
            allCensored && high == computed + 1 ? surv_flags::kNotCalculable : surv_flags::kNoCasesLeft;
        for (const int32_t col : kColumns) {
          rows.Set(row, col, kMissingValue, flag);
        }
        continue;
      }
    }
    std::fill(block.begin(), block.end(), CrudeProbInterval{});
    const CohortIntervalRow* expanded =
        hakulinen ? spIntBase + spInt.GetSpIntStart(static_cast<int16_t>(k - 1)) : nullptr;
    const bool entered = hakulinen && expanded->nEntered != 0;
    const double atLow = rows.Value(low - 1, kAlive);
    double survival = 1;
    double expected = 1;
    const int32_t count = last - low + 1;
    for (int32_t r = 1; r <= count; ++r) {
      const int32_t interval = low + r - 1;
      CrudeProbInterval& record = block[static_cast<size_t>(r)];
      record.deaths = static_cast<int32_t>(rows.Value(interval - 1, kDied));
      record.effective = rows.Value(interval - 1, kEffective);
      record.observed = rows.Value(interval - 1, kIntervalObserved);
      record.expected = rows.Value(interval - 1, kIntervalExpected);
      survival *= record.observed;
      record.cumObserved = survival;
      if (hakulinen) {
        if (entered) {
          const double f = HakulinenSurvival(expanded[r - 1].exp, method);
          expected *= f;
          record.cumExpected = expected;
          if (period) {
            record.expected = f;
          }
        }
      } else if (period) {
        record.expected = periodSpIntWork_[static_cast<size_t>(k - 1)][static_cast<size_t>(interval)];
        expected *= record.expected;
        record.cumExpected = expected;
      } else if (atLow != 0) {
        record.cumExpected = spInt.GetCrudeExpCum(cohort - numPeriodBlocks_, k, r - 1) / atLow;
      }
    }
    ComputeCSMR2(block, static_cast<int16_t>(count), 1);
    double kept = 0;
    uint16_t fell = 0;
    for (int32_t r = 1; r <= count; ++r) {
      const double cumulative = block[static_cast<size_t>(r)].cumCause;
      fell = cumulative < kept ? surv_flags::kCrudeAdjusted : 0;
      kept = std::max(kept, cumulative);
    }
    const CrudeProbInterval& end = block[static_cast<size_t>(count)];
    const double other = (1 - end.cumObserved) - kept;
    const auto set = [&](int32_t col, int32_t seCol, int32_t lowerCol, double value, double se) {
      rows.Set(row, col, ScaleUnlessMissing(value, factor), fell);
      rows.Set(row, seCol, ScaleUnlessMissing(se, factor), 0);
      SetLimits(rows, row, lowerCol, value, se, false, factor);
    };
    set(kCancerInterval + kCrudeCumulative, kCancerInterval + kCrudeSeCumulative,
        kCancerInterval + kCrudeCumulativeLower, kept, end.seCumCause);
    set(kOtherInterval + kCrudeCumulative, kOtherInterval + kCrudeSeCumulative, kOtherInterval + kCrudeCumulativeLower,
        other, end.seCumOther);
  }
}
QM_TRAIL("SetSpecialCrude()", kClassName)

void Expand::SetLimits(ExpandRows& rows, int32_t row, int32_t col, double value, double se, bool strict,
                       int32_t factor) const {
  double lower = 0;
  double upper = 0;
  uint16_t lowerFlags = 0;
  uint16_t upperFlags = 0;
  ComputeConfIntervals(lower, upper, lowerFlags, upperFlags, value, se, zValue_, kConfidenceWidthLimit, strict);
  rows.Set(row, col, ScaleUnlessMissing(lower, factor), lowerFlags);
  rows.Set(row, col + 1, ScaleUnlessMissing(upper, factor), upperFlags);
}
