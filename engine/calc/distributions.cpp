#include "engine/calc/distributions.h"

#include <cfenv>
#include <cmath>
#include <cstdint>

#include "engine/calc/distribution_front_ends.h"

std::mutex DistributionLock;

namespace {

// Holds the caller's floating-point environment for the length of a computation: traps are off inside, and the
// caller gets its own flags and modes back, so no floating-point fault raised inside reaches it.
class FloatingPointEnvironmentGuard {
 public:
  FloatingPointEnvironmentGuard() noexcept { feholdexcept(&saved_); }
  ~FloatingPointEnvironmentGuard() { fesetenv(&saved_); }
  FloatingPointEnvironmentGuard(const FloatingPointEnvironmentGuard&) = delete;
  FloatingPointEnvironmentGuard& operator=(const FloatingPointEnvironmentGuard&) = delete;

 private:
  fenv_t saved_;
};

// Runs one front-end call under the distribution lock. Whatever fails inside (a non-zero status returned as
// kMissingValue by `compute`, an exception, an infinite or not-a-number result) comes back as kMissingValue.
template <class Compute>
double CallLocked(const Compute& compute) noexcept {
  try {
    const std::lock_guard<std::mutex> lock(DistributionLock);
    const FloatingPointEnvironmentGuard environment;
    const double result = compute();
    return std::isfinite(result) ? result : kMissingValue;
  } catch (...) {
    return kMissingValue;
  }
}

// The argument checks compare quietly: a value that is not a number fails them without raising a floating-point
// exception in the caller's environment. Infinite degrees of freedom fail as well (the beta and gamma ratios give
// no meaningful value there).
bool IsOpenProbability(double p) {
  return std::isgreater(p, 0.0) && std::isless(p, 1.0);
}
bool IsDegreesOfFreedom(double df) {
  return std::isgreater(df, 0.0) && std::isfinite(df);
}

}  // namespace

// Chi-square quantile: cdfchi mode 2, searching x in [0, 1e100] with P(X <= x) = p (DCDFLIB).
double InverseChiSquare(double p, double df) {
  if (!(IsOpenProbability(p) && IsDegreesOfFreedom(df))) {
    return kMissingValue;
  }
  return CallLocked([&]() {
    double lower = p;
    double upper = 1.0 - p;
    double x = 0.0;
    double degrees = df;
    int32_t status = 0;
    double bound = 0.0;
    dcdf::cdfchi(2, lower, upper, x, degrees, status, bound);
    return status == 0 ? x : kMissingValue;
  });
}

// Upper F quantile: cdff mode 2 with p and q = 1 - p exchanged, searching f in [0, 1e100] (DCDFLIB).
double InverseFUpperTail(double p, double dfn, double dfd) {
  if (!(IsOpenProbability(p) && IsDegreesOfFreedom(dfn) && IsDegreesOfFreedom(dfd))) {
    return kMissingValue;
  }
  return CallLocked([&]() {
    double lower = 1.0 - p;
    double upper = p;
    double f = 0.0;
    double numerator = dfn;
    double denominator = dfd;
    int32_t status = 0;
    double bound = 0.0;
    dcdf::cdff(2, lower, upper, f, numerator, denominator, status, bound);
    return status == 0 ? f : kMissingValue;
  });
}

// P(F <= f): cdff mode 1, 1 - I_x(dfd/2, dfn/2) with x = dfd/(dfd + dfn f) (TOMS 708 through DCDFLIB).
double CumulativeF(double f, double dfn, double dfd) {
  if (!(std::isgreaterequal(f, 0.0) && IsDegreesOfFreedom(dfn) && IsDegreesOfFreedom(dfd))) {
    return kMissingValue;
  }
  return CallLocked([&]() {
    double lower = 0.0;
    double upper = 0.0;
    double value = f;
    double numerator = dfn;
    double denominator = dfd;
    int32_t status = 0;
    double bound = 0.0;
    dcdf::cdff(1, lower, upper, value, numerator, denominator, status, bound);
    return status == 0 ? lower : kMissingValue;
  });
}

// Two-sided t critical value: cdft mode 2 for the upper alpha/2 point, searched from the Cornish-Fisher start
// value in [-1e100, 1e100] (DCDFLIB).
double InverseTTwoSided(double alpha, double df) {
  if (!(IsOpenProbability(alpha) && IsDegreesOfFreedom(df))) {
    return kMissingValue;
  }
  return CallLocked([&]() {
    double lower = 1.0 - alpha / 2.0;
    double upper = alpha / 2.0;
    double t = 0.0;
    double degrees = df;
    int32_t status = 0;
    double bound = 0.0;
    dcdf::cdft(2, lower, upper, t, degrees, status, bound);
    return status == 0 ? t : kMissingValue;
  });
}

// P(T > t): cdft mode 1, I_x(df/2, 1/2)/2 with x = df/(df + t^2) for t > 0 (TOMS 708 through DCDFLIB).
double UpperTailT(double t, double df) {
  if (std::isnan(t) || std::isinf(df)) {
    return kMissingValue;
  }
  return CallLocked([&]() {
    double lower = 0.0;
    double upper = 0.0;
    double value = t;
    double degrees = df;
    int32_t status = 0;
    double bound = 0.0;
    dcdf::cdft(1, lower, upper, value, degrees, status, bound);
    return status == 0 ? upper : kMissingValue;
  });
}

// Two-sided normal critical value: cdfnor mode 2, Newton's method on Cody's ANORM (TOMS 715) from the start value
// of Odeh and Evans, for p = 1 - (1 - level)/2.
double InverseNormalTwoSided(double level) {
  return CallLocked([&]() {
    double lower = 1.0 - (1.0 - level) * 0.5;
    double upper = 1.0 - lower;
    double z = 0.0;
    double mean = 0.0;
    double sd = 1.0;
    int32_t status = 0;
    double bound = 0.0;
    dcdf::cdfnor(2, lower, upper, z, mean, sd, status, bound);
    return status == 0 ? z : kMissingValue;
  });
}
