/*
 * Turns a proportion and its standard error into flagged, asymmetric limits, and scales values
 * while passing missing ones through.
 */
#include "engine/survival/surv_conf_intervals.h"

#include <cmath>

#include "engine/calc/math_helpers.h"
#include "library/core/qm_missing_value.h"

void ComputeConfIntervals(double& lower, double& upper, uint16_t& lowerFlags, uint16_t& upperFlags, double p, double se,
                          double z, double widthLimit, bool strict) noexcept {
  lowerFlags = 0;
  upperFlags = 0;
  const double logScale = p * CheckedLog(p);
  if (p == 0 || p == 1 || (strict && p >= 1) || logScale == 0) {
    lower = kMissingValue;
    upper = kMissingValue;
    lowerFlags = surv_flags::kNotCalculable;
    upperFlags = surv_flags::kNotCalculable;
    return;
  }
  // With p 0.5, se 0.05 and z 1.96, t is about 0.144 and the limits about 0.399 and 0.593.
  const double t = std::fabs(se / logScale);
  lower = CheckedPow(p, CheckedExp(z * t));
  upper = CheckedPow(p, CheckedExp(-z * t));
  // A zero se puts both limits at p, and 0/0 is a NaN that compares false, so no flag is set.
  if ((upper - lower) / se > widthLimit) {
    lowerFlags = surv_flags::kTooWide;
    upperFlags = surv_flags::kTooWide;
  }
}

double ScaleUnlessMissing(double x, int32_t factor) noexcept {
  return QmIsMissingValue(x) ? x : x * factor;
}
