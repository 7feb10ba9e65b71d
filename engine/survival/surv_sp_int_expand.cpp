// The special rows of a cohort life table and their copy into the page.
//
// For special interval k over intervals low..high, with n_k cases alive at the start of low:
//   observed   P_k = the product of the interval survivals over the range (the conditional cumulative survival, or
//              the cumulative survival from diagnosis when low = 1), SE_k = sqrt(sum of Greenwood terms) P_k
//   expected   Ederer I: E = (sum over the n_k cases of each one's cumulative expected survival from the start of low
//              to the end of high) / n_k; Hakulinen: the product over the range of the interval factors of the
//              range's own expanded foundation records (surv_expected.h)
//   relative   R = P / E at the end of the range, walked interval by interval so that the increasing-rates and
//              over-1.0 adjustments act as on the interval rows; its SE treats E as fixed.
// A range that ends after the cohort's last interval L, or at L where everybody left was censored, cannot be computed:
// its cells hold the missing value with "!" or "+", or 0 where everybody left at L died.
#include <array>
#include <initializer_list>

#include "engine/calc/math_helpers.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/surv_calc_parameters.h"
#include "engine/survival/surv_conf_intervals.h"
#include "engine/survival/surv_expected.h"
#include "engine/survival/surv_sp_int.h"
#include "engine/survival/surv_sp_int_walk.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_missing_value.h"

namespace {

using namespace sp_int_rows;

constexpr const char* kClassName = "SurvSpInt";

}  // namespace

void SurvSpInt::ExpandSpInts(ExpandRows& rows, const CohortIntervalRow* foundation,
                             const std::vector<std::vector<double>>& spIntCumExpected, int32_t spIntBase,
                             int16_t lastInterval, bool relative, int32_t maxPotential) try {
  if (IsHakulinen()) {
    ExpandHakulinen(rows, foundation, spIntBase, lastInterval, relative, maxPotential);
  } else {
    ExpandAxtel(rows, foundation, spIntCumExpected, spIntBase, lastInterval, relative);
  }
}
QM_TRAIL("ExpandSpInts()", kClassName)

// Ederer I expected survival of the ranges.
void SurvSpInt::ExpandAxtel(ExpandRows& rows, const CohortIntervalRow* foundation,
                            const std::vector<std::vector<double>>& spIntCumExpected, int32_t spIntBase,
                            int16_t lastInterval, bool relative) try {
  const SpecialRows shared(*session_, rows, lastInterval);
  const int32_t blockBase = spIntBase - nIntervals_;
  bool first = true;
  for (int16_t k = 1; k <= nSpInts_; ++k) {
    const int32_t row = nIntervals_ + k;
    const int32_t cases = foundation[spIntBase + k].nEntered;
    if (cases < 1) {
      rows.Set(row, kAlive, cases, 0);
      continue;
    }
    SpecialRows::Enter(rows, nIntervals_, row, cases, first);
    const double p = GetCondSurvival(k);
    const double seObserved = SafeSqrt(GetCondGreenwood(k)) * p;
    const int16_t low = GetSpIntLow(k);
    const int16_t high = GetSpIntHigh(k);
    const std::vector<double>& cumulative = spIntCumExpected[static_cast<size_t>(k - 1)];
    const double expectedHigh = cumulative[static_cast<size_t>(blockBase + high)] / cases;
    const bool computable = high < lastInterval || (high == lastInterval && !shared.allDied && !shared.allCensored);
    if (!computable) {
      double value = kMissingValue;
      uint16_t flag = 0;
      if (high == lastInterval && shared.allCensored) {
        flag = kNotCalculable;
      } else if (!shared.allDied) {
        flag = kNoCasesLeft;
      } else {
        value = 0;
      }
      shared.FillObserved(rows, row, value, flag);
      if (relative) {
        rows.Set(row, kCumExpected, shared.Scaled(expectedHigh), 0);
        Fill(rows, row, kRelativeColumns, value, flag);
      }
      if (IsCrude()) {
        rows.Set(row, kAllCausesDead, value, flag);
      }
      continue;
    }
    shared.WriteObserved(rows, row, p, seObserved, z_);
    if (!relative) {
      continue;
    }
    if (IsCrude()) {
      rows.Set(row, kAllCausesDead, shared.Scaled(1 - p), 0);
    }
    RangeWalk walk{session_->GetParameter(survival_parameters::kKaplanMeier) != 0,
                   session_->GetParameter(survival_parameters::kAdjustIncreasing) != 0,
                   session_->GetParameter(survival_parameters::kAdjustOverOne) != 0, z_, cases};
    double survival = 1;
    for (int16_t j = low; j <= high; ++j) {
      const CohortIntervalRow& interval = foundation[blockBase + j];
      const double intervalSurvival = walk.IntervalSurvival(interval);
      survival = j == low ? intervalSurvival : survival * intervalSurvival;
      const double expected = cumulative[static_cast<size_t>(blockBase + j)] / cases;
      walk.Step(interval, expected != 0 ? survival / expected : 0, j == low);
    }
    walk.Write(rows, row, expectedHigh, shared.percent, shared.factor);
  }
}
QM_TRAIL("ExpandAxtel()", kClassName)

// Hakulinen expected survival of the ranges, from their expanded foundation records.
void SurvSpInt::ExpandHakulinen(ExpandRows& rows, const CohortIntervalRow* foundation, int32_t spIntBase,
                                int16_t lastInterval, bool relative, int32_t maxPotential) try {
  const SpecialRows shared(*session_, rows, lastInterval);
  const int32_t method = static_cast<int32_t>(session_->GetParameter(survival_parameters::kHeterogeneity));
  const int32_t blockBase = spIntBase - nIntervals_;
  const double v0 = shared.allDied ? 0 : kMissingValue;
  const int32_t potential = maxPotential + 1;
  bool first = true;
  for (int16_t k = 1; k <= nSpInts_; ++k) {
    const int32_t row = nIntervals_ + k;
    const CohortIntervalRow* expanded = foundation + spIntBase + spIntStart_[static_cast<size_t>(k - 1)];
    const int32_t cases = expanded->nEntered;
    if (cases < 1) {
      continue;
    }
    SpecialRows::Enter(rows, nIntervals_, row, cases, first);
    const double p = GetCondSurvival(k);
    const double seObserved = SafeSqrt(GetCondGreenwood(k)) * p;
    const int16_t low = GetSpIntLow(k);
    const int16_t high = GetSpIntHigh(k);
    const int16_t length = GetSpIntLength(k);
    const bool neither = !shared.allDied && !shared.allCensored;
    const bool computable = high < lastInterval || (high == lastInterval && neither);
    const bool censoredAtEnd = high == lastInterval && shared.allCensored;
    if (!relative) {
      if (computable) {
        shared.WriteObserved(rows, row, p, seObserved, z_);
      } else {
        shared.FillObserved(rows, row, v0, censoredAtEnd ? kNotCalculable : kNoCasesLeft);
      }
      continue;
    }
    // Statistic 7 also shows the probability of death from all causes: allCauses, with "!" where it is missing
    // for want of cases.
    const auto fillAll = [&](double observed, uint16_t observedFlag, double expected, uint16_t expectedFlag,
                             double allCauses, uint16_t allCausesFlag = 0) {
      Fill(rows, row, kObservedColumns, observed, observedFlag);
      rows.Set(row, kCumExpected, expected, expectedFlag);
      Fill(rows, row, kRelativeColumns, observed, observedFlag);
      if (IsCrude()) {
        rows.Set(row, kAllCausesDead, allCauses, allCausesFlag);
      }
    };
    const double all = shared.factor;
    const double rest = shared.Scaled(1 - p);
    if (high > lastInterval && neither) {
      fillAll(kMissingValue, kNoCasesLeft, kMissingValue, kNoCasesLeft, kMissingValue, kNoCasesLeft);
      continue;
    }
    double expected = 1;
    if (!computable) {
      for (int16_t i = 0; i < length; ++i) {
        expected *= HakulinenSurvival(expanded[i].exp, method);
      }
      const double scaledExpected = expected != 0 ? shared.Scaled(expected) : kMissingValue;
      const uint16_t expectedFlag = expected != 0 ? 0 : kNoCasesLeft;
      if (censoredAtEnd) {
        fillAll(v0, kNotCalculable, scaledExpected, expectedFlag, v0);
      } else if (shared.allDied && high <= potential && low <= lastInterval) {
        fillAll(0, 0, scaledExpected, expectedFlag, all);
      } else if (potential < high) {
        if (shared.allDied) {
          fillAll(0, 0, kMissingValue, kNoCasesLeft, all);
        } else {
          fillAll(kMissingValue, kNoCasesLeft, kMissingValue, kNoCasesLeft, kMissingValue, kNoCasesLeft);
        }
      } else if (shared.allDied && high < potential) {
        fillAll(v0, 0, shared.Scaled(expected), 0, all);
      } else if (shared.allCensored && high <= potential) {
        fillAll(kMissingValue, kNoCasesLeft, kMissingValue, kNoCasesLeft, kMissingValue, kNoCasesLeft);
      } else if (expected != 0) {
        fillAll(v0, kNoCasesLeft, shared.Scaled(expected), 0, rest);
      } else {
        fillAll(kMissingValue, kNoCasesLeft, kMissingValue, kNoCasesLeft, rest);
      }
      continue;
    }
    shared.WriteObserved(rows, row, p, seObserved, z_);
    if (IsCrude()) {
      rows.Set(row, kAllCausesDead, rest, 0);
    }
    RangeWalk walk{session_->GetParameter(survival_parameters::kKaplanMeier) != 0,
                   session_->GetParameter(survival_parameters::kAdjustIncreasing) != 0,
                   session_->GetParameter(survival_parameters::kAdjustOverOne) != 0, z_, cases};
    double survival = 1;
    for (int16_t i = 0; i < length; ++i) {
      const int16_t j = static_cast<int16_t>(low + i);
      expected *= HakulinenSurvival(expanded[i].exp, method);
      survival *= rows.Value(j - 1, kIntervalObserved);
      walk.Step(foundation[blockBase + j], expected != 0 ? survival / expected : 0, i == 0);
    }
    walk.Write(rows, row, expected, shared.percent, shared.factor);
  }
}
QM_TRAIL("ExpandHakulinen()", kClassName)

void SurvSpInt::ComputeSpInts(VellMatrix2& page, const ExpandRows& rows, int16_t lastInterval, bool relative,
                              int16_t* colFlagBits) try {
  colFlagBits_ = colFlagBits;
  const int32_t separator = SeparatorRow();
  // Page column <- expansion column, in writing order.
  static constexpr std::pair<int16_t, int32_t> kRelative[] = {{6, 6},   {12, 12}, {8, 8},   {10, 10}, {18, 18},
                                                              {15, 15}, {16, 16}, {21, 21}, {22, 22}};
  static constexpr std::pair<int16_t, int32_t> kCrude[] = {{23, 23}, {26, 28}, {29, 38}, {32, 29}, {39, 39},
                                                           {35, 32}, {36, 33}, {42, 42}, {43, 43}};
  static constexpr std::pair<int16_t, int32_t> kObserved[] = {{6, 6}, {8, 12}, {11, 15}, {12, 16}};
  static constexpr std::pair<int16_t, int32_t> kCauses[] = {{7, 7},   {9, 9},   {14, 14}, {17, 23}, {20, 29},
                                                            {23, 24}, {30, 30}, {12, 12}, {13, 13}, {26, 27},
                                                            {27, 28}, {33, 33}, {34, 34}};
  bool any = false;
  for (int16_t k = 1; k <= nSpInts_; ++k) {
    const int32_t pageRow = separator + k;
    const int16_t low = GetSpIntLow(k);
    const int16_t high = GetSpIntHigh(k);
    const auto cases =
        IsPeriodMethod() && high - 11 > lastInterval ? 0 : static_cast<int32_t>(rows.Value(low - 1, kAlive));
    if (cases < 1) {
      SuppressRows(page, pageRow);
      continue;
    }
    if (!any) {
      SetElement(page, kMissingValue, 0, separator, 0);
      any = true;
    }
    const int32_t row = nIntervals_ + k;
    SetElement(page, kMissingValue, 0, pageRow, 0);
    SetElement(page, cases, rows.Flag(row, kAlive), pageRow, 0);
    const auto copy = [&](const auto& columns) {
      for (const auto& [pageColumn, column] : columns) {
        SetElement(page, rows.Value(row, column), rows.Flag(row, column), pageRow, pageColumn);
      }
    };
    if (relative) {
      copy(kRelative);
      if (IsCrude()) {
        copy(kCrude);
      }
    } else if (session_->GetParameter(session_parameters::kStatistic) == kCauseSpecificProbSurvival) {
      copy(kCauses);
    } else {
      copy(kObserved);
    }
  }
  if (!any) {
    SuppressRows(page, separator);
  }
}
QM_TRAIL("ComputeSpInts()", kClassName)
