// Numerical base of the distribution functions: machine constants, small helpers, elementary functions accurate
// near their awkward points, the error functions and the gamma family. The routines and their coefficients are
// those of the double-precision DCDFLIB (Brown, Lovato and Russell), which takes them from ACM TOMS Algorithm 654
// (Didonato and Morris, incomplete gamma ratios) and ACM TOMS Algorithm 708 (Didonato and Morris, incomplete beta
// ratio). Every caller holds the distribution lock (distributions.h); the routines themselves keep no state.
#pragma once

#include <cstdint>

namespace dcdf {

// Integer machine constant i (1..10) of IEEE arithmetic: 2, 31, 2147483647; 2; 24, -125, 128; 53, -1021, 1024.
int32_t ipmpar(int32_t i);
// Double machine constants: i <= 1 the epsilon 2^-52, i = 2 the smallest normalized double, i >= 3 the largest.
double spmpar(int32_t i);
// l = 0: the largest w with exp(w) finite; l != 0: the most negative w with exp(w) non-zero (each times 0.99999).
double exparg(int32_t l);

double fifdint(double a);
int32_t fifidint(double a);
double fifdmax1(double a, double b);
double fifdmin1(double a, double b);
double fifdsign(double mag, double sign);
int32_t fifmod(int32_t a, int32_t b);

double alnrel(double a);            // ln(1 + a)
double rexp(double x);              // exp(x) - 1
double rlog(double x);              // x - 1 - ln x
double rlog1(double x);             // x - ln(1 + x)
double esum(int32_t mu, double x);  // exp(mu + x)

double erf1(double x);
double erfc1(int32_t ind, double x);  // erfc(x) for ind = 0, exp(x^2) erfc(x) otherwise

double gam1(double a);                // 1/Gamma(a + 1) - 1 for -0.5 <= a <= 1.5
double gamln1(double a);              // ln Gamma(1 + a) for -0.2 <= a <= 1.25
double gamln(double a);               // ln Gamma(a) for a > 0
double Xgamm(double a);               // Gamma(a), 0 where it cannot be computed
double gsumln(double a, double b);    // ln Gamma(a + b) for 1 <= a, b <= 2
double algdiv(double a, double b);    // ln(Gamma(b) / Gamma(a + b)) for b >= 8
double bcorr(double a0, double b0);   // del(a0) + del(b0) - del(a0 + b0) for a0, b0 >= 8
double betaln(double a0, double b0);  // ln B(a0, b0)
double psi(double x);                 // digamma, 0 where it cannot be computed

}  // namespace dcdf
