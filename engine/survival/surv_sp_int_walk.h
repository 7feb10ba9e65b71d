// What the special-row expansions of cohort pages (surv_sp_int_expand.cpp) and of period pages
// (surv_sp_int_period.cpp) share: the walk of the relative survival through a range and the observed cells of a
// range.
#pragma once

#include <array>
#include <initializer_list>

#include "engine/calc/math_helpers.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/surv_calc_parameters.h"
#include "engine/survival/surv_conf_intervals.h"
#include "engine/survival/surv_sp_int.h"
#include "library/core/qm_missing_value.h"

namespace sp_int_rows {

using namespace surv_calc;
using namespace expand_column;
using namespace surv_flags;

constexpr std::initializer_list<int32_t> kObservedColumns = {kCumObserved, kSeCumObserved, kCumObservedLower,
                                                             kCumObservedUpper};
constexpr std::initializer_list<int32_t> kRelativeColumns = {kCumRelative, kSeCumRelative, kCumRelativeLower,
                                                             kCumRelativeUpper};

inline void Fill(ExpandRows& rows, int32_t row, std::initializer_list<int32_t> columns, double value, uint16_t flag) {
  for (const int32_t col : columns) {
    rows.Set(row, col, value, flag);
  }
}

// What the expansions share: the percentage factor, the SE limit, whether everybody left at the last interval
// (lastInterval, from 1; none when 0) died (allDied) or was censored (allCensored), and the observed cells of a
// computable range.
// Statistic 10 keeps its rows in the layout of cod_column: two columns of deaths, and the observed survival from
// column 7 on.
struct SpecialRows {
  SpecialRows(const TSession& session, const ExpandRows& rows, int16_t lastInterval)
      : factor(session.GetParameter(survival_parameters::kShowPercentages) != 0 ? 100 : 1),
        percent(session.GetParameter(survival_parameters::kSePercentageOn) != 0
                    ? static_cast<int16_t>(session.GetParameter(survival_parameters::kSePercentage))
                    : int16_t{0}),
        causes(static_cast<int32_t>(session.GetParameter(session_parameters::kStatistic)) ==
               kCauseSpecificProbSurvival) {
    observed = causes ? std::array<int32_t, 4>{cod_column::kCumObserved, cod_column::kSeCumObserved,
                                               cod_column::kCumObservedLower, cod_column::kCumObservedLower + 1}
                      : std::array<int32_t, 4>{kCumObserved, kSeCumObserved, kCumObservedLower, kCumObservedUpper};
    if (lastInterval < 1) {
      return;
    }
    const int32_t last = lastInterval - 1;
    const double alive = rows.Value(last, kAlive);
    const double died = causes ? rows.Value(last, cod_column::kCauseDied) + rows.Value(last, cod_column::kOtherDied)
                               : rows.Value(last, kDied);
    const double left = causes ? rows.Value(last, cod_column::kLost) + rows.Value(last, cod_column::kWithdrawn)
                               : rows.Value(last, kLost) + rows.Value(last, kWithdrawn);
    allDied = alive - died == 0;
    allCensored = alive - left == 0;
  }

  // The observed cells of a range that cannot be computed; for statistic 10 also its crude probabilities.
  void FillObserved(ExpandRows& rows, int32_t row, double value, uint16_t flag) const {
    for (const int32_t col : observed) {
      rows.Set(row, col, value, flag);
    }
    if (causes) {
      for (const int32_t col :
           {cod_column::kAllCausesDead, cod_column::kCauseCumulative, cod_column::kSeCauseCumulative,
            cod_column::kOtherCumulative, cod_column::kSeOtherCumulative}) {
        rows.Set(row, col, value, flag);
      }
    }
  }

  double Scaled(double x) const { return ScaleUnlessMissing(x, factor); }

  // A range with cases: its count, and the separator row's count blank for the first such range.
  static void Enter(ExpandRows& rows, int32_t separator, int32_t row, int32_t cases, bool& first) {
    if (first) {
      rows.Set(separator, kAlive, kMissingValue, 0);
      first = false;
    }
    rows.Set(row, kAlive, cases, 0);
  }

  void WriteObserved(ExpandRows& rows, int32_t row, double p, double se, double z) const {
    rows.Set(row, observed[0], Scaled(p), 0);
    rows.Set(row, observed[1], Scaled(se), 0);
    double lower = 0;
    double upper = 0;
    uint16_t lowerFlags = 0;
    uint16_t upperFlags = 0;
    ComputeConfIntervals(lower, upper, lowerFlags, upperFlags, p, se, z, kConfidenceWidthLimit, false);
    rows.Set(row, observed[2], Scaled(lower), lowerFlags);
    rows.Set(row, observed[3], Scaled(upper), upperFlags);
    if (causes) {
      rows.Set(row, cod_column::kAllCausesDead, Scaled(1 - p), 0);
    }
  }

  int32_t factor;
  int16_t percent;
  bool causes;
  bool allDied = false;
  bool allCensored = false;
  std::array<int32_t, 4> observed{};
};

}  // namespace sp_int_rows

// The walk of the relative survival through a range: the cases at risk, the Greenwood sum, the relative survival of
// the interval last walked with its SE, limits and flags, and the value an increasing survival is held at.
struct SurvSpInt::RangeWalk {
  bool kaplanMeier;
  bool adjustIncreasing;
  bool adjustOverOne;
  double z;
  int32_t atRisk;
  double greenwood = 0;
  double relative = 0;
  double se = 0;
  double lower = 0;
  double upper = 0;
  uint16_t valueFlags = 0;
  uint16_t seFlags = 0;
  uint16_t lowerFlags = 0;
  uint16_t upperFlags = 0;
  double keptRelative = 0;
  double keptSe = 0;
  double keptLower = 0;
  double keptUpper = 0;
  uint16_t keptLowerFlags = 0;
  uint16_t keptUpperFlags = 0;

  double Effective(const CohortIntervalRow& row) const {
    return kaplanMeier ? atRisk : atRisk - (row.nLost + row.nWithdrawn) * 0.5;
  }
  double IntervalSurvival(const CohortIntervalRow& row) const {
    const double n = Effective(row);
    return n == 0 ? 1.0 : 1 - row.nDied / (kaplanMeier ? static_cast<double>(atRisk) : n);
  }
  // One interval with the cumulative relative survival r at its end.
  void Step(const CohortIntervalRow& row, double r, bool first) {
    const double n = Effective(row);
    const double product = (n - row.nDied) * n;
    if (product != 0) {
      greenwood += row.nDied / product;
    }
    relative = r;
    se = SafeSqrt(greenwood) * r;
    ComputeConfIntervals(lower, upper, lowerFlags, upperFlags, r, se, z, kConfidenceWidthLimit, true);
    if (adjustIncreasing) {
      valueFlags = 0;
      seFlags = 0;
      if (first || relative <= keptRelative) {
        keptRelative = relative;
        keptSe = se;
        keptLower = lower;
        keptUpper = upper;
        keptLowerFlags = lowerFlags;
        keptUpperFlags = upperFlags;
      } else {
        valueFlags = relative > 1 && adjustOverOne ? surv_flags::kOverOne : 0;
        relative = keptRelative;
        se = keptSe;
        lower = keptLower;
        upper = keptUpper;
        lowerFlags = keptLowerFlags | surv_flags::kHeld;
        upperFlags = keptUpperFlags | surv_flags::kHeld;
        valueFlags |= surv_flags::kHeld;
        seFlags = surv_flags::kHeld;
      }
    }
    if (adjustOverOne && relative > 1) {
      relative = 1.0;
      valueFlags |= surv_flags::kOverOne;
    }
    atRisk -= row.nDied + row.nLost + row.nWithdrawn;
  }
  // The range's expected survival and the relative survival of the last interval walked, scaled by factor; the SE
  // flagged above percent.
  void Write(ExpandRows& rows, int32_t row, double expected, int16_t percent, int32_t factor) {
    if (percent > 0 && se > percent * 0.01) {
      seFlags |= surv_flags::kSeOverLimit;
    }
    rows.Set(row, expand_column::kCumExpected, ScaleUnlessMissing(expected, factor), 0);
    rows.Set(row, expand_column::kCumRelative, ScaleUnlessMissing(relative, factor), valueFlags);
    rows.Set(row, expand_column::kSeCumRelative, ScaleUnlessMissing(se, factor), seFlags);
    rows.Set(row, expand_column::kCumRelativeLower, ScaleUnlessMissing(lower, factor), lowerFlags);
    rows.Set(row, expand_column::kCumRelativeUpper, ScaleUnlessMissing(upper, factor), upperFlags);
  }
};
