// The incomplete gamma ratios P(a, x) = gamma(a, x)/Gamma(a) and Q(a, x) = 1 - P(a, x) after DiDonato and Morris,
// ACM TOMS Algorithm 654, in the double-precision form of DCDFLIB. Callers hold the distribution lock.
#pragma once

#include <cstdint>

namespace dcdf {

// ans = P(a, x), qans = Q(a, x) for a, x >= 0 not both 0. ind 0 asks for 14 significant digits, 1 for 6, any other
// value for 3. On an invalid argument ans is the error value 2 and qans is left unchanged.
void gratio(double a, double x, double& ans, double& qans, int32_t ind);

// P(a, x) and Q(a, x) for a <= 1 given r = exp(-x) x^a / Gamma(a), to the tolerance eps.
void grat1(double a, double x, double r, double& p, double& q, double eps);

}  // namespace dcdf
