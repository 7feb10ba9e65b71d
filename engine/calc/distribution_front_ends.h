// The front ends of the distribution functions (DCDFLIB cdfchi, cdff, cdfnor, cdft): each computes any one of
// p = P(X <= x), q = 1 - p, the variable and the parameters from the others. `which` selects the value computed;
// status reports the outcome:
//   0 done; -k argument k out of range (bound: 0 below, 1 or the highest mode above); 1 or 2 the answer lies below
//   or above the search interval (bound: its end); 3 p + q != 1 (bound: 0 if p + q < 0, else 1);
//   10 the incomplete gamma ratio failed (chi-square only).
// Callers hold the distribution lock.
#pragma once

#include <cstdint>

namespace dcdf {

// which 1: p, q from x, df; 2: x; 3: df.
void cdfchi(int32_t which, double& p, double& q, double& x, double& df, int32_t& status, double& bound);
// which 1: p, q from f, dfn, dfd; 2: f; 3: dfn; 4: dfd.
void cdff(int32_t which, double& p, double& q, double& f, double& dfn, double& dfd, int32_t& status, double& bound);
// which 1: p, q from x, mean, sd; 2: x; 3: mean; 4: sd.
void cdfnor(int32_t which, double& p, double& q, double& x, double& mean, double& sd, int32_t& status, double& bound);
// which 1: p, q from t, df; 2: t; 3: df.
void cdft(int32_t which, double& p, double& q, double& t, double& df, int32_t& status, double& bound);

}  // namespace dcdf
