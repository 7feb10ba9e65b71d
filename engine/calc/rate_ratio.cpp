#include "engine/calc/rate_ratio.h"

#include <algorithm>

#include "engine/calc/distributions.h"

namespace {

// The degrees of freedom 2 m^2 / s of a gamma variable with mean m and variance s, or missing when s is not positive.
double GammaDegrees(long double mean, long double variance) noexcept {
  return variance > 0 ? static_cast<double>(2 * mean * mean / variance) : kMissingValue;
}

// F(p; m, n), the F quantile at cumulative probability p.
double FQuantile(double p, double m, double n) {
  return QmIsMissingValue(m) || QmIsMissingValue(n) ? kMissingValue : InverseFUpperTail(1 - p, m, n);
}

// C(f; m, n), the cumulative F probability.
double FProbability(long double f, double m, double n) {
  return QmIsMissingValue(m) || QmIsMissingValue(n) ? kMissingValue : CumulativeF(static_cast<double>(f), m, n);
}

}  // namespace

// With h = alpha / 2 and the reference (R1, x1, V1, x2_1) and compared (R2, x_2, V2, x2_2) rates:
//   v = 2 (R2 + x_2)^2 / (V2 + x2_2),  u = 2 (R1 + x1)^2 / (V1 + x2_1),  w = 2 R2^2 / V2 (0 when V2 = 0),
//   A = 2 R1^2 / V1,
//   lower = F(h; w, u) R2 / (R1 + x1) (0 when w = 0),  upper = F(1 - h; v, A) (R2 + x_2) / R1,
//   p = 2 C((R1 + x1) / R2; w, u) when R2 / R1 > 1, else 2 (1 - C(R1 / (R2 + x_2); v, A)), at most 1,
// F(p; m, n) the F quantile and C the F distribution function (Fay 1999). A degree of freedom whose variance is
// not positive, or a quotient whose divisor is not positive, leaves what depends on it missing.
TRatioInterval CalcRatioInterval(const TRatioRate& reference, const TRatioRate& compared, double alpha) {
  TRatioInterval interval;
  const long double r1 = reference.rate;
  const long double r2 = compared.rate;
  const long double x1 = reference.x;
  const long double x2 = compared.x;
  const double h = alpha / 2;
  const double v = GammaDegrees(r2 + x2, static_cast<long double>(compared.V) + compared.x2);
  const double u = GammaDegrees(r1 + x1, static_cast<long double>(reference.V) + reference.x2);
  const double w = compared.V > 0 ? GammaDegrees(r2, compared.V) : 0;
  const double a = GammaDegrees(r1, reference.V);
  const double b = w != 0 ? FQuantile(h, w, u) : 0;
  const double t = FQuantile(1 - h, v, a);
  if (b == 0) {
    interval.lower = 0;
  } else if (!QmIsMissingValue(b) && r1 + x1 > 0) {
    interval.lower = static_cast<double>(b * r2 / (r1 + x1));
  }
  if (!QmIsMissingValue(t)) {
    interval.upper = static_cast<double>((r2 + x2) * t / r1);
  }
  double probability = kMissingValue;
  if (r2 / r1 > 1) {
    probability = FProbability((r1 + x1) / r2, w, u);
    probability = QmIsMissingValue(probability) ? kMissingValue : 2 * probability;
  } else if (r2 + x2 > 0) {
    probability = FProbability(r1 / (r2 + x2), v, a);
    probability = QmIsMissingValue(probability) ? kMissingValue : 2 * (1 - probability);
  }
  interval.pValue = QmIsMissingValue(probability) ? kMissingValue : std::min(probability, 1.0);
  interval.significant = interval.lower > 1 || (!QmIsMissingValue(interval.upper) && interval.upper < 1);
  return interval;
}
