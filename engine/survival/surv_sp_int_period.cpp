// The special rows of a period life table. Ranges are years, read as months (surv_sp_int.h); the months of follow-up
// year y come from the y-th contributing one-year table, so the range's rows are those of the period page itself:
//   observed   v = the product over the range's months of 1 - d/N (Kaplan-Meier) or 1 - d/n', its Greenwood SE
//   expected   Ederer I: each month's factor from the table that supplies it, T_j / T_(j-1), where T_j sums the
//              cumulative expected survival to the end of month j of that table's cases alive at the range's start
//              (T_j / n at the range's first month); Hakulinen: the product of the factors of the expanded sums that
//              the contributing tables added month by month
//   relative   R = C / E walked month by month, the Greenwood sum and the numbers at risk from the period rows
#include <algorithm>
#include <cmath>

#include "engine/calc/math_helpers.h"
#include "engine/session/session_parameters.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/surv_expected.h"
#include "engine/survival/surv_sp_int.h"
#include "engine/survival/surv_sp_int_walk.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_missing_value.h"

namespace {

using namespace sp_int_rows;

constexpr const char* kClassName = "SurvSpInt";
constexpr int16_t kMonthsPerYear = 12;

// The counts of month j (from 1) of the period rows, as a foundation record for the relative walk.
CohortIntervalRow MonthCounts(const ExpandRows& rows, int32_t j) {
  CohortIntervalRow counts;
  counts.nDied = static_cast<int32_t>(rows.Value(j - 1, kDied));
  counts.nLost = static_cast<int32_t>(rows.Value(j - 1, kLost));
  counts.nWithdrawn = static_cast<int32_t>(rows.Value(j - 1, kWithdrawn));
  return counts;
}

// The conditional cumulative observed survival over months low..high of the period rows and its Greenwood SE.
// Statistic 10 counts the deaths of both causes. withEmptyRule: a month without deaths whose cases were all
// censored (or that has none) makes the survival 0.
std::pair<double, double> PeriodObserved(const ExpandRows& rows, int16_t low, int16_t high, bool causes,
                                         bool kaplanMeier, bool withEmptyRule) {
  double greenwood = 0;
  double survival = 1;
  for (int32_t j = low; j <= high; ++j) {
    const int32_t r = j - 1;
    const double alive = rows.Value(r, kAlive);
    const double d = causes ? std::trunc(rows.Value(r, cod_column::kCauseDied) + rows.Value(r, cod_column::kOtherDied))
                            : rows.Value(r, kDied);
    const double n = rows.Value(r, causes ? cod_column::kEffective : kEffective);
    const double product = (n - d) * n;
    if (product > 0) {
      greenwood += d / product;
    }
    if (withEmptyRule && !causes && d == 0 && alive - (rows.Value(r, kLost) + rows.Value(r, kWithdrawn)) == 0) {
      survival = 0;
      continue;
    }
    const double divisor = kaplanMeier ? alive : n;
    if (n != 0 && divisor != 0) {
      survival *= 1 - d / divisor;
    }
  }
  return {survival, SafeSqrt(greenwood) * survival};
}

// A range that ends at the month whose cases were all censored: its observed cells and, for relative survival, its
// expected and relative ones are not calculable; allCauses: statistic 10's probability of death from all causes too.
void NotCalculable(ExpandRows& rows, int32_t row, const SpecialRows& shared, bool relative, bool allCauses) {
  if (relative) {
    Fill(rows, row, kObservedColumns, kMissingValue, kNotCalculable);
    rows.Set(row, kCumExpected, kMissingValue, kNotCalculable);
    Fill(rows, row, kRelativeColumns, kMissingValue, kNotCalculable);
    return;
  }
  for (const int32_t col : shared.observed) {
    rows.Set(row, col, kMissingValue, kNotCalculable);
  }
  if (allCauses && shared.causes) {
    rows.Set(row, cod_column::kAllCausesDead, kMissingValue, kNotCalculable);
  }
}

}  // namespace

void SurvSpInt::GetPeriodOneTable(const CohortIntervalRow* foundation,
                                  const std::vector<std::vector<double>>& spIntCumExpected, int32_t spIntBase,
                                  int16_t lastComputed, int16_t firstAllCensored,
                                  std::vector<std::vector<double>>& spIntExpected, int16_t yearEnd,
                                  std::span<CohortIntervalRow> periodSums) try {
  const auto statistic = static_cast<int32_t>(session_->GetParameter(session_parameters::kStatistic));
  const bool withExpected = statistic == kRelativeSurvival || statistic == kCrudeProbSurvival;
  const bool hakulinen = IsHakulinen();
  const int32_t blockBase = spIntBase - nIntervals_;
  for (int16_t k = 1; k <= nSpInts_; ++k) {
    const int16_t low = GetSpIntLow(k);
    const int16_t high = GetSpIntHigh(k);
    if (yearEnd < low || yearEnd > high) {
      continue;
    }
    const int16_t start = hakulinen ? spIntStart_[static_cast<size_t>(k - 1)] : k;
    const int32_t cases = foundation[spIntBase + start].nEntered;
    if (static_cast<size_t>(k) <= periodAlive_.size()) {
      auto& [least, most] = periodAlive_[static_cast<size_t>(k - 1)];
      least = std::min(least, cases);
      most = std::max(most, cases);
    }
    std::vector<double>& expected = spIntExpected[static_cast<size_t>(k - 1)];
    if (!hakulinen && !withExpected) {
      expected[static_cast<size_t>(yearEnd)] = 0.0;
      continue;
    }
    if (cases < 1 || lastComputed < low || high == firstAllCensored) {
      continue;
    }
    const int16_t first = static_cast<int16_t>(std::max<int32_t>(yearEnd - (kMonthsPerYear - 1), low));
    if (hakulinen) {
      for (int16_t j = first; j <= yearEnd; ++j) {
        const auto v = static_cast<size_t>(start + j - low);
        const CohortIntervalRow& table = foundation[spIntBase + static_cast<int32_t>(v)];
        CohortIntervalRow& sums = periodSums[v];
        sums.nEntered += table.nEntered;
        for (int32_t e = 0; e < 4; ++e) {
          sums.exp[e] += table.exp[e];
        }
      }
      continue;
    }
    const std::vector<double>& cumulative = spIntCumExpected[static_cast<size_t>(k - 1)];
    for (int16_t j = first; j <= yearEnd; ++j) {
      const double t = cumulative[static_cast<size_t>(blockBase + j)];
      double factor = 0;
      if (j == low) {
        factor = t / cases;
      } else {
        const double before = cumulative[static_cast<size_t>(blockBase + j - 1)];
        factor = before > 0 ? t / before : 0.0;
      }
      expected[static_cast<size_t>(j)] = factor;
    }
  }
}
QM_TRAIL("GetPeriodOneTable()", kClassName)

void SurvSpInt::ExpandPeriodConditional(ExpandRows& rows, const std::vector<std::vector<double>>& spIntExpected,
                                        bool relative, int16_t allCensoredInterval) try {
  const SpecialRows shared(*session_, rows, 0);
  const bool kaplanMeier = session_->GetParameter(survival_parameters::kKaplanMeier) != 0;
  bool first = true;
  for (int16_t k = 1; k <= nSpInts_; ++k) {
    const int32_t row = nIntervals_ + k;
    const int16_t low = GetSpIntLow(k);
    const int16_t high = GetSpIntHigh(k);
    if (!(rows.Value(low - 1, kAlive) > 0)) {
      continue;
    }
    SpecialRows::Enter(rows, nIntervals_, row, 0, first);
    rows.Set(row, kAlive, kMissingValue, 0);
    const auto [p, seObserved] = PeriodObserved(rows, low, high, shared.causes, kaplanMeier, true);
    if (high == allCensoredInterval) {
      NotCalculable(rows, row, shared, relative, false);
    } else if (!relative) {
      shared.WriteObserved(rows, row, p, seObserved, z_);
      continue;
    } else {
      shared.WriteObserved(rows, row, p, seObserved, z_);
      const std::vector<double>& factors = spIntExpected[static_cast<size_t>(k - 1)];
      const auto startCount = static_cast<int32_t>(rows.Value(low - 1, kAlive));
      RangeWalk walk{kaplanMeier, session_->GetParameter(survival_parameters::kAdjustIncreasing) != 0,
                     session_->GetParameter(survival_parameters::kAdjustOverOne) != 0, z_, 0};
      double survival = 1;
      double expected = 1;
      bool allDied = false;
      for (int16_t j = low; j <= high; ++j) {
        const CohortIntervalRow counts = MonthCounts(rows, j);
        walk.atRisk = static_cast<int32_t>(rows.Value(j - 1, kAlive));
        allDied = allDied || walk.atRisk - counts.nDied == 0;
        const double month = walk.IntervalSurvival(counts);
        survival = j == low ? month : survival * month;
        const double factor = factors[static_cast<size_t>(j)];
        expected = startCount == 0 ? 0 : j == low ? factor : expected * factor;
        walk.Step(counts, expected != 0 ? survival / expected : 0, j == low);
      }
      if (allDied) {
        // Nobody left at some month of the range: the relative survival and its SE are 0 without flags.
        walk.relative = 0;
        walk.se = 0;
        walk.valueFlags = 0;
        walk.seFlags = 0;
      }
      walk.Write(rows, row, expected, shared.percent, shared.factor);
      if (IsCrude()) {
        rows.Set(row, kAllCausesDead, shared.Scaled(1 - survival), 0);
      }
    }
    if (IsCrude()) {
      rows.Set(row, kCancerInterval + kCrudeCumulative, 0.0, 0);
      rows.Set(row, kOtherInterval + kCrudeCumulative, 0.0, 0);
    }
  }
}
QM_TRAIL("ExpandPeriodConditional()", kClassName)

void SurvSpInt::ExpandPeriodHakulinenCond(ExpandRows& rows, std::span<const CohortIntervalRow> periodSums,
                                          bool relative, int16_t allCensoredInterval) try {
  const SpecialRows shared(*session_, rows, 0);
  const bool kaplanMeier = session_->GetParameter(survival_parameters::kKaplanMeier) != 0;
  const auto method = static_cast<int32_t>(session_->GetParameter(survival_parameters::kHeterogeneity));
  bool first = true;
  for (int16_t k = 1; k <= nSpInts_; ++k) {
    const int32_t row = nIntervals_ + k;
    const int16_t low = GetSpIntLow(k);
    const int16_t high = GetSpIntHigh(k);
    const CohortIntervalRow* expanded = periodSums.data() + spIntStart_[static_cast<size_t>(k - 1)];
    if (expanded->nEntered <= 0) {
      continue;
    }
    SpecialRows::Enter(rows, nIntervals_, row, 0, first);
    rows.Set(row, kAlive, kMissingValue, 0);
    const auto [p, seObserved] = PeriodObserved(rows, low, high, shared.causes, kaplanMeier, false);
    if (shared.causes) {
      double cause = 0;
      double other = 0;
      for (int32_t j = low; j <= high; ++j) {
        cause += rows.Value(j - 1, cod_column::kCauseUnconditional);
        other += rows.Value(j - 1, cod_column::kOtherUnconditional);
      }
      rows.Set(row, cod_column::kCauseCumulative, shared.Scaled(cause), 0);
      rows.Set(row, cod_column::kOtherCumulative, shared.Scaled(other), 0);
    }
    if (high == allCensoredInterval) {
      NotCalculable(rows, row, shared, relative, true);
      continue;
    }
    shared.WriteObserved(rows, row, p, seObserved, z_);
    if (!relative) {
      continue;
    }
    RangeWalk walk{kaplanMeier, session_->GetParameter(survival_parameters::kAdjustIncreasing) != 0,
                   session_->GetParameter(survival_parameters::kAdjustOverOne) != 0, z_, 0};
    double expected = 1;
    double survival = 1;
    for (int16_t i = 0; i < GetSpIntLength(k); ++i) {
      const int16_t j = static_cast<int16_t>(low + i);
      expected *= HakulinenSurvival(expanded[i].exp, method);
      // A month that was not calculable (all censored) observes nothing.
      const double month = rows.Value(j - 1, kIntervalObserved);
      survival *= QmIsMissingValue(month) ? 1.0 : month;
      walk.atRisk = static_cast<int32_t>(rows.Value(j - 1, kAlive));
      walk.Step(MonthCounts(rows, j), expected != 0 ? survival / expected : 0, i == 0);
    }
    walk.Write(rows, row, expected, shared.percent, shared.factor);
    if (IsCrude()) {
      rows.Set(row, kAllCausesDead, shared.Scaled(1 - p), 0);
    }
  }
}
QM_TRAIL("ExpandPeriodHakulinenCond()", kClassName)
