// The rate ratio of a compared rate R2 to a reference rate R1 with the F interval for ratios of directly
// standardized rates (Fay 1999) and its p-value. Each rate comes with the inputs its rate routine left
// (rate_statistics.h): x, V and x2, all unscaled.
#pragma once

#include "library/core/qm_missing_value.h"

struct TRatioRate {
  double rate = kMissingValue;
  double x = kMissingValue;
  double V = kMissingValue;
  double x2 = kMissingValue;
};

struct TRatioInterval {
  double lower = kMissingValue;
  double upper = kMissingValue;
  double pValue = kMissingValue;
  // The interval excludes 1 (a missing limit excludes nothing).
  bool significant = false;
};

// The interval and p-value of R2 / R1 at level 1 - alpha. R1 must not be 0.
TRatioInterval CalcRatioInterval(const TRatioRate& reference, const TRatioRate& compared, double alpha);
