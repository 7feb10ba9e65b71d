/*
 * Turns four sums into one interval's expected survival, by a squared quadratic root for method 1
 * and by one minus a ratio for any other method value, each guarding its own zero denominator.
 */
#include "engine/survival/surv_expected.h"

#include "engine/calc/math_helpers.h"

double HakulinenSurvival(const double* sums, int32_t method) noexcept {
  const double a = sums[0];
  const double b = sums[1];
  const double c = sums[2];
  const double d = sums[3];
  if (method == kHakulinenExact) {
    const double s = d + a;
    const double r = c - d - b - a;
    const double den = c - s * 0.5;
    if (den == 0) {
      return 0;
    }
    const double t = SafeSqrt((0.5 * d + r) * den * 4 + a * a * 0.25);
    const double u = (-0.5 * a + t) / (2 * den);
    return u * u;
  }
  const double den = c - 0.5 * d;
  return den == 0 ? 0 : 1 - (b + a) / den;
}
