#include "engine/calc/trend_statistics.h"

#include <cmath>

#include "engine/calc/distributions.h"

namespace {

bool InSeries(std::span<const double> y, int32_t start, int32_t end) noexcept {
  return start >= 0 && start <= end && static_cast<size_t>(end) < y.size();
}

bool IsPositiveValue(double v) noexcept {
  return !QmIsMissingValue(v) && v > 0;
}

// An APC limit (e^x - 1) x 100. A limit beyond the largest double (a tiny alpha over few years makes the t quantile
// huge) has no value to show: it is left missing.
double PercentLimit(double x) noexcept {
  const double limit = (std::exp(x) - 1) * 100;
  return std::isfinite(limit) ? limit : kMissingValue;
}

}  // namespace

double AddEndPoints(double a, double b) noexcept {
  return QmIsMissingValue(a) || QmIsMissingValue(b) ? kMissingValue : a + b;
}

// PC = (E2 - E1) / E1 x 100 with the end points E1 = y[start], E2 = y[end], or with two-year end points
// E1 = y[start] + y[start + 1], E2 = y[end - 1] + y[end] (which needs at least four years).
double CalcPercentChange(std::span<const double> y, int32_t start, int32_t end, bool oneYearEndPoints) {
  if (!InSeries(y, start, end)) {
    return kMissingValue;
  }
  const auto at = [&y](int32_t i) { return y[static_cast<size_t>(i)]; };
  double first = at(start);
  double last = at(end);
  if (!oneYearEndPoints) {
    if (!(start + 1 < end - 1)) {
      return kMissingValue;
    }
    first = AddEndPoints(at(start), at(start + 1));
    last = AddEndPoints(at(end - 1), at(end));
  }
  if (QmIsMissingValue(first) || QmIsMissingValue(last) || first == 0) {
    return kMissingValue;
  }
  return (last - first) / first * 100;
}

// The APC of a range of n = end - start + 1 years: the weighted least-squares line ln y_i = a + b x_i
// (x_i = i - start) with weights w_i = y_i^2 / e_i^2 when standard errors are given (the inverse variance of ln y_i),
// else 1 (non-weighted) or y_i (counts), gives APC = (e^b - 1) x 100. With s2 = SSE / (n - 2) the standard error of
// b is seb = sqrt(s2 W / (W Sxx - Sx^2)); b differs from 0 when |b| >= t(alpha0; n - 2) seb, with p-value
// 2 P(T > |b| / seb), and the limits are (e^(b -/+ t(alpha; n - 2) seb) - 1) x 100, t two-sided Student
// quantiles. Values that are not positive leave the APC missing; a perfect fit (s2 = 0) leaves it untested; a limit
// that overflows a double is missing.
TApcResult CalcAPC(std::span<const double> y, std::span<const double> e, int32_t start, int32_t end,
                   const TTrendOptions& options) {
  TApcResult result;
  TrendFit& fit = result.fit;
  const int32_t n = end - start + 1;
  if (!InSeries(y, start, end) || n <= 2 || (!e.empty() && !InSeries(e, start, end))) {
    return result;
  }
  fit.df = static_cast<uint16_t>(n - 2);
  const auto weight = [&](int32_t i) -> long double {
    const long double value = y[static_cast<size_t>(i)];
    if (e.empty()) {
      return options.nonWeighted ? 1.0L : value;
    }
    const long double error = e[static_cast<size_t>(i)];
    return value * value / (error * error);
  };
  // Sums pass.
  long double W = 0, Sx = 0, Sy = 0, Sxx = 0, Syy = 0, Sxy = 0;
  for (int32_t i = start; i <= end; ++i) {
    const double value = y[static_cast<size_t>(i)];
    if (!IsPositiveValue(value) || (!e.empty() && !IsPositiveValue(e[static_cast<size_t>(i)]))) {
      return result;
    }
    const long double w = weight(i);
    const long double Y = std::log(static_cast<long double>(value));
    const long double x = i - start;
    W += w;
    Sx += w * x;
    Sy += w * Y;
    Sxx += w * x * x;
    Syy += w * Y * Y;
    Sxy += w * x * Y;
  }
  fit.W = static_cast<double>(W);
  fit.Sx = static_cast<double>(Sx);
  fit.Sy = static_cast<double>(Sy);
  fit.Sxx = static_cast<double>(Sxx);
  fit.Syy = static_cast<double>(Syy);
  fit.Sxy = static_cast<double>(Sxy);
  const long double covariance = Sxy / W - (Sx / W) * (Sy / W);
  const long double variance = Sxx / W - (Sx / W) * (Sx / W);
  if (variance <= 0) {
    return result;
  }
  const long double b = covariance / variance;
  const long double a = (Sy - b * Sx) / W;
  fit.b = static_cast<double>(b);
  fit.a = static_cast<double>(a);
  result.apc = static_cast<double>((std::exp(b) - 1) * 100);
  // Residual pass.
  long double sse = 0;
  for (int32_t i = start; i <= end; ++i) {
    const long double residual = a + b * (i - start) - std::log(static_cast<long double>(y[static_cast<size_t>(i)]));
    sse += weight(i) * residual * residual;
  }
  const long double s2 = sse / fit.df;
  if (s2 == 0) {
    return result;
  }
  const auto seb = static_cast<double>(std::sqrt(std::fabs(s2 * W / (W * Sxx - Sx * Sx))));
  const double tz = InverseTTwoSided(options.alphaZero, fit.df);
  if (!QmIsMissingValue(tz)) {
    result.significant = std::fabs(fit.b) >= tz * seb;
    const double tail = UpperTailT(std::fabs(fit.b) / seb, fit.df);
    result.pValue = QmIsMissingValue(tail) ? kMissingValue : 2 * tail;
  }
  if (options.limits) {
    const double tc = InverseTTwoSided(options.alphaInterval, fit.df);
    if (!QmIsMissingValue(tc)) {
      result.lower = PercentLimit(fit.b - tc * seb);
      result.upper = PercentLimit(fit.b + tc * seb);
    }
  }
  return result;
}

// Two ranges' slopes bA and bB compared by the t statistic of the interaction of a pooled weighted regression:
//   T^2 = (bB - bA)^2 (dfA + dfB) / ((WA / (WA SxxA - SxA^2) + WB / (WB SxxB - SxB^2)) (SSEA + SSEB)),
// SSE = Syy - (a Sy + b Sxy); they differ when |T| > t(alpha; dfA + dfB), with p-value 2 P(T > |T|). Two perfect
// fits (SSEA + SSEB not positive) cannot be compared.
bool CompareAPCs(const TrendFit& a, const TrendFit& b, double alpha, double& pValue) {
  const int32_t df = a.df + b.df;
  const double tc = InverseTTwoSided(alpha, df);
  if (QmIsMissingValue(tc) || QmIsMissingValue(a.b) || QmIsMissingValue(b.b)) {
    return false;
  }
  const auto sse = [](const TrendFit& fit) {
    return static_cast<long double>(fit.Syy) -
           (static_cast<long double>(fit.a) * fit.Sy + static_cast<long double>(fit.b) * fit.Sxy);
  };
  const auto spread = [](const TrendFit& fit) {
    return fit.W / (static_cast<long double>(fit.W) * fit.Sxx - static_cast<long double>(fit.Sx) * fit.Sx);
  };
  const long double residuals = sse(a) + sse(b);
  if (!(residuals > 0)) {
    return false;
  }
  const long double slopes = static_cast<long double>(b.b) - a.b;
  const auto t = static_cast<double>(std::sqrt(slopes * slopes * df / ((spread(a) + spread(b)) * residuals)));
  const double tail = UpperTailT(t, df);
  if (QmIsMissingValue(tail)) {
    return false;
  }
  pValue = 2 * tail;
  return tc < t;
}

bool RangesOverlap(int32_t start1, int32_t end1, int32_t start2, int32_t end2) noexcept {
  return !(end2 < start1 || end1 < start2);
}

// For each range: its PC and APC (positions outside the series leave both missing); with more than one range, each
// later range is compared with the first unless the two overlap or both p-values are exactly 0; a comparison that
// cannot be made marks the APC as not compared.
std::vector<TRangeTrend> CalcRangeTrends(std::span<const double> y, std::span<const double> e,
                                         std::span<const int16_t> starts, std::span<const int16_t> ends,
                                         const TTrendOptions& options) {
  std::vector<TRangeTrend> ranges(starts.size());
  TApcResult first;
  for (size_t k = 0; k < ranges.size(); ++k) {
    TRangeTrend& range = ranges[k];
    const double pc = CalcPercentChange(y, starts[k], ends[k], options.oneYearEndPoints);
    range.pc = {pc, static_cast<uint16_t>(QmIsMissingValue(pc) ? kCellMissing : 0)};
    const TApcResult apc = CalcAPC(y, e, starts[k], ends[k], options);
    bool overlaps = false;
    bool notCompared = false;
    bool differs = false;
    if (k == 0) {
      first = apc;
    } else if (RangesOverlap(starts[0], ends[0], starts[k], ends[k])) {
      overlaps = true;
    } else if (first.pValue == 0 && apc.pValue == 0) {
      notCompared = true;
    } else {
      differs = CompareAPCs(apc.fit, first.fit, options.alphaCompare, range.comparisonP);
      notCompared = QmIsMissingValue(range.comparisonP);
    }
    range.apc.value = apc.apc;
    if (QmIsMissingValue(apc.apc)) {
      range.apc.flags = kCellMissing;
      continue;
    }
    range.apc.flags = QmIsMissingValue(apc.pValue) ? kCellApcNotTested : apc.significant ? kCellApcSignificant : 0;
    if (notCompared || overlaps) {
      range.apc.flags |= kCellNotCompared;
    } else if (differs) {
      range.apc.flags |= kCellSignificantlyDifferent;
    }
    range.apcP = apc.pValue;
    range.lower = apc.lower;
    range.upper = apc.upper;
  }
  return ranges;
}
