// The distribution functions of the calculations: quantiles and tail probabilities of the chi-square, F, Student t
// and standard normal distributions. These six entry functions are the only way in. Each checks its arguments,
// takes the distribution lock, runs one front end (DCDFLIB's double-precision algorithms) and returns one double,
// or kMissingValue (-1e30) when an argument is out of range or the computation fails. Degrees of freedom need not
// be whole numbers but must be finite; an argument that is not a number gives kMissingValue. Any thread may call
// them; the calls are serialized. No floating-point exception raised inside reaches the caller.
#pragma once

#include <mutex>

#include "library/core/qm_missing_value.h"

// The distribution lock: one process-wide mutex held by every entry-function call from the preparation of its
// front end to its return, the whole root search included; the argument checks run outside it.
extern std::mutex DistributionLock;

// x with P(X <= x) = p for chi-square with df degrees of freedom; needs 0 < p < 1, df > 0.
double InverseChiSquare(double p, double df);
// f with P(F > f) = p for F with (dfn, dfd) degrees of freedom; needs 0 < p < 1, dfn > 0, dfd > 0.
double InverseFUpperTail(double p, double dfn, double dfd);
// P(F <= f) for F with (dfn, dfd) degrees of freedom; needs f >= 0, dfn > 0, dfd > 0.
double CumulativeF(double f, double dfn, double dfd);
// The two-sided critical value t with P(T > t) = alpha/2 for Student t with df degrees of freedom;
// needs 0 < alpha < 1, df > 0.
double InverseTTwoSided(double alpha, double df);
// P(T > t) for Student t with df degrees of freedom (t may be infinite).
double UpperTailT(double t, double df);
// z with P(Z <= z) = 1 - (1 - level)/2 for the standard normal: the two-sided critical value at confidence level
// `level` (a fraction, e.g. 0.95).
double InverseNormalTwoSided(double level);
