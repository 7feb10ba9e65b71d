// Cumulative distribution functions of the chi-square, gamma, beta, F, Student t and standard normal distributions,
// and the start approximations of the inverses, after DCDFLIB. Each cumulative function yields both tails,
// cum = P(X <= x) and ccum = P(X > x). Callers hold the distribution lock.
#pragma once

#include <cstdint>

namespace dcdf {

void cumchi(double x, double df, double& cum, double& ccum);
void cumgam(double x, double a, double& cum, double& ccum);
// y = 1 - x, given separately.
void cumbet(double x, double y, double a, double b, double& cum, double& ccum);
void cumf(double f, double dfn, double dfd, double& cum, double& ccum);
void cumt(double t, double df, double& cum, double& ccum);
void cumnor(double x, double& cum, double& ccum);

// Standard normal quantile for p + q = 1.
double dinvnr(double p, double q);
// Start value of dinvnr: the rational approximation of Odeh and Evans.
double stvaln(double p);
// Start value of the Student t quantile for df degrees of freedom.
double dt1(double p, double q, double df);
// a[0] + a[1] x + ... + a[n-1] x^(n-1).
double devlpl(const double a[], int32_t n, double x);

}  // namespace dcdf
