#include "engine/calc/distribution_front_ends.h"

#include <cmath>

#include "engine/calc/cumulative_distributions.h"
#include "engine/calc/root_finder.h"
#include "engine/calc/special_functions.h"
#include "library/core/qm_exception.h"

namespace dcdf {

namespace {

constexpr const char* kClassName = "DistributionFunctions";

// Search settings shared by every front end: start 5 (the t quantile starts at dt1), first step
// max(0.5, 0.5 |start|), steps growing five-fold, and a final bracket of width max(1e-50, 1e-8 |x|).
constexpr double kStart = 5.0e0;
constexpr double kStep = 0.5e0;
constexpr double kStepMultiplier = 5.0e0;
constexpr double kAbsTol = 1.0e-50;
constexpr double kRelTol = 1.0e-8;
// Search intervals: [0 or kZero, kInf] for variables and parameters; the t quantile searches [-kInf, kInf] and the
// t degrees of freedom [kZero, kMaxDf].
constexpr double kZero = 1.0e-100;
constexpr double kInf = 1.0e100;
constexpr double kMaxDf = 1.0e10;

// Each check fails for a value that is not a number as well.
bool CheckWhich(int32_t which, int32_t highest, int32_t& status, double& bound) {
  if (which >= 1 && which <= highest) {
    return true;
  }
  bound = which < 1 ? 1.0e0 : highest;
  status = -1;
  return false;
}

bool CheckP(double p, bool zeroAllowed, int32_t& status, double& bound) {
  if ((zeroAllowed ? p >= 0.0e0 : p > 0.0e0) && p <= 1.0e0) {
    return true;
  }
  bound = p > 1.0e0 ? 1.0e0 : 0.0e0;
  status = -2;
  return false;
}

bool CheckQ(double q, int32_t& status, double& bound) {
  if (q > 0.0e0 && q <= 1.0e0) {
    return true;
  }
  bound = q <= 0.0e0 ? 0.0e0 : 1.0e0;
  status = -3;
  return false;
}

bool CheckAtLeastZero(double value, int32_t code, int32_t& status, double& bound) {
  if (value >= 0.0e0) {
    return true;
  }
  bound = 0.0e0;
  status = code;
  return false;
}

bool CheckAboveZero(double value, int32_t code, int32_t& status, double& bound) {
  if (value > 0.0e0) {
    return true;
  }
  bound = 0.0e0;
  status = code;
  return false;
}

// p + q must be 1 to within three machine epsilons.
bool CheckSum(double p, double q, int32_t& status, double& bound) {
  const double pq = p + q;
  if (std::fabs(pq - 0.5e0 - 0.5e0) <= 3.0e0 * spmpar(1)) {
    return true;
  }
  bound = pq < 0.0e0 ? 0.0e0 : 1.0e0;
  status = 3;
  return false;
}

// Solves cumulative(sought) = p (lower tail, when p <= q) or ccum(sought) = q (upper tail) for the sought
// value, which increases or decreases monotonically in [small, big]. The search works on the smaller tail so that
// small tail probabilities keep their relative accuracy. Status 1 or 2 with the interval's end in bound when the
// answer lies outside; status 10 when the incomplete gamma ratio reports its error value (gammaCheck).
template <class Cumulative>
void SearchParameter(double& sought, double start, double small, double big, double p, double q, bool gammaCheck,
                     const Cumulative& cumulative, int32_t& status, double& bound) {
  const bool lowerTail = p <= q;
  const double porq = fifdmin1(p, q);
  MonotoneRootFinder finder;
  finder.dstinv(small, big, kStep, kStep, kStepMultiplier, kAbsTol, kRelTol);
  sought = start;
  status = 0;
  double fx = 0.0e0;
  bool qleft = false;
  bool qhi = false;
  finder.dinvr(status, sought, fx, qleft, qhi);
  while (status == 1) {
    double cum = 0.0e0;
    double ccum = 0.0e0;
    cumulative(sought, cum, ccum);
    fx = lowerTail ? cum - p : ccum - q;
    if (gammaCheck && fx + porq > 1.5e0) {
      status = 10;
      return;
    }
    finder.dinvr(status, sought, fx, qleft, qhi);
  }
  if (status == -1) {
    if (qleft) {
      status = 1;
      bound = small;
    } else {
      status = 2;
      bound = big;
    }
  }
}

}  // namespace

// Chi-square: p = P(df/2, x/2) through cumchi; x or df by the monotone search.
void cdfchi(int32_t which, double& p, double& q, double& x, double& df, int32_t& status, double& bound) try {
  status = 0;
  bound = 0.0e0;
  if (!CheckWhich(which, 3, status, bound)) {
    return;
  }
  if (which != 1 && (!CheckP(p, true, status, bound) || !CheckQ(q, status, bound))) {
    return;
  }
  if (which != 2 && !CheckAtLeastZero(x, -4, status, bound)) {
    return;
  }
  if (which != 3 && !CheckAboveZero(df, -5, status, bound)) {
    return;
  }
  if (which != 1 && !CheckSum(p, q, status, bound)) {
    return;
  }
  if (which == 1) {
    cumchi(x, df, p, q);
    if (p > 1.5e0) {
      status = 10;
    }
  } else if (which == 2) {
    SearchParameter(
        x, kStart, 0.0e0, kInf, p, q, true,
        [&](double value, double& cum, double& ccum) { cumchi(value, df, cum, ccum); }, status, bound);
  } else {
    SearchParameter(
        df, kStart, kZero, kInf, p, q, true,
        [&](double value, double& cum, double& ccum) { cumchi(x, value, cum, ccum); }, status, bound);
  }
}
QM_TRAIL("cdfchi()", kClassName)

// F: p = 1 - I_xx(dfd/2, dfn/2), xx = dfd/(dfd + dfn f), through cumf; f, dfn or dfd by the monotone search.
void cdff(int32_t which, double& p, double& q, double& f, double& dfn, double& dfd, int32_t& status,
          double& bound) try {
  status = 0;
  bound = 0.0e0;
  if (!CheckWhich(which, 4, status, bound)) {
    return;
  }
  if (which != 1 && (!CheckP(p, true, status, bound) || !CheckQ(q, status, bound))) {
    return;
  }
  if (which != 2 && !CheckAtLeastZero(f, -4, status, bound)) {
    return;
  }
  if (which != 3 && !CheckAboveZero(dfn, -5, status, bound)) {
    return;
  }
  if (which != 4 && !CheckAboveZero(dfd, -6, status, bound)) {
    return;
  }
  if (which != 1 && !CheckSum(p, q, status, bound)) {
    return;
  }
  if (which == 1) {
    cumf(f, dfn, dfd, p, q);
  } else if (which == 2) {
    SearchParameter(
        f, kStart, 0.0e0, kInf, p, q, false,
        [&](double value, double& cum, double& ccum) { cumf(value, dfn, dfd, cum, ccum); }, status, bound);
  } else if (which == 3) {
    SearchParameter(
        dfn, kStart, kZero, kInf, p, q, false,
        [&](double value, double& cum, double& ccum) { cumf(f, value, dfd, cum, ccum); }, status, bound);
  } else {
    SearchParameter(
        dfd, kStart, kZero, kInf, p, q, false,
        [&](double value, double& cum, double& ccum) { cumf(f, dfn, value, cum, ccum); }, status, bound);
  }
}
QM_TRAIL("cdff()", kClassName)

// Normal: p = Phi((x - mean)/sd) through cumnor; x, mean or sd from z = dinvnr(p, q) without a search.
void cdfnor(int32_t which, double& p, double& q, double& x, double& mean, double& sd, int32_t& status, double& bound) {
  status = 0;
  bound = 0.0e0;
  if (!CheckWhich(which, 4, status, bound)) {
    return;
  }
  if (which != 1 && (!CheckP(p, false, status, bound) || !CheckQ(q, status, bound) || !CheckSum(p, q, status, bound))) {
    return;
  }
  if (which != 4 && !CheckAboveZero(sd, -6, status, bound)) {
    return;
  }
  if (which == 1) {
    cumnor((x - mean) / sd, p, q);
    return;
  }
  const double z = dinvnr(p, q);
  if (which == 2) {
    x = sd * z + mean;
  } else if (which == 3) {
    mean = x - sd * z;
  } else {
    sd = (x - mean) / z;
  }
}

// Student t: p through cumt; t by the monotone search from the Cornish-Fisher start dt1, df by the search in
// [1e-100, 1e10].
void cdft(int32_t which, double& p, double& q, double& t, double& df, int32_t& status, double& bound) try {
  status = 0;
  bound = 0.0e0;
  if (!CheckWhich(which, 3, status, bound)) {
    return;
  }
  if (which != 1 && (!CheckP(p, false, status, bound) || !CheckQ(q, status, bound))) {
    return;
  }
  if (which != 3 && !CheckAboveZero(df, -5, status, bound)) {
    return;
  }
  if (which != 1 && !CheckSum(p, q, status, bound)) {
    return;
  }
  if (which == 1) {
    cumt(t, df, p, q);
  } else if (which == 2) {
    SearchParameter(
        t, dt1(p, q, df), -kInf, kInf, p, q, false,
        [&](double value, double& cum, double& ccum) { cumt(value, df, cum, ccum); }, status, bound);
  } else {
    SearchParameter(
        df, kStart, kZero, kMaxDf, p, q, false,
        [&](double value, double& cum, double& ccum) { cumt(t, value, cum, ccum); }, status, bound);
  }
}
QM_TRAIL("cdft()", kClassName)

}  // namespace dcdf
