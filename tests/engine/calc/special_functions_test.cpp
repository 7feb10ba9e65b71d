/*
 * Checks the dcdf special functions against independent values: the C library, closed forms,
 * finite sums and high-precision constants. Arguments are spread over small, large, negative and
 * boundary values so that different computing methods are reached. Bounds mostly scale with the
 * expected value, and an absolute part or bound is used where that value can approach zero.
 * Failures are signalled in different ways: the constant and conversion helpers throw, Xgamm and
 * psi return 0, and gratio sets p to 2.
 */
#include "engine/calc/special_functions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/calc/incomplete_gamma.h"
#include "library/core/qm_exception.h"

namespace {

using namespace dcdf;

TEST(MachineConstants, IeeeValues) {
  EXPECT_EQ(ipmpar(3), 2147483647);
  EXPECT_EQ(ipmpar(10), 1024);
  EXPECT_EQ(spmpar(1), 2.220446049250313e-16);
  EXPECT_EQ(spmpar(2), 2.2250738585072014e-308);
  EXPECT_EQ(spmpar(3), 1.7976931348623157e308);
  // These limits are 0.99999 times the logarithms of the largest double (709.7827) and of the
  // smallest normalized one (-708.3964), a small margin inside the range of exp.
  EXPECT_NEAR(exparg(0), 709.77561506626, 1e-11);
  EXPECT_NEAR(exparg(1), -708.389334568084, 1e-11);
  EXPECT_THROW(ipmpar(0), QmException);
  EXPECT_THROW(ipmpar(11), QmException);
}

TEST(MachineConstants, Helpers) {
  // Conversion cuts towards zero, where floor would give -3.
  EXPECT_EQ(fifidint(-2.5), -2);
  EXPECT_EQ(fifidint(0.7), 0);
  EXPECT_EQ(fifdint(-2.5), -2.0);
  EXPECT_EQ(fifdsign(3.0, -0.5), -3.0);
  // A zero second argument counts as positive, so the magnitude 3 comes back without its sign.
  EXPECT_EQ(fifdsign(-3.0, 0.0), 3.0);
  // The remainder takes the dividend's sign: -7 = 2 * -3 - 1.
  EXPECT_EQ(fifmod(-7, 2), -1);
  // 3e9 exceeds 2147483647, and C++ leaves such a conversion to a 32-bit integer undefined, hence
  // the exception.
  EXPECT_THROW(fifidint(3e9), QmException);
  EXPECT_THROW(fifidint(std::nan("")), QmException);
}

TEST(ElementaryFunctions, FullRelativeAccuracyNearTheirAwkwardPoints) {
  // The expected value is a - a * a / 2. Forming 1 + a first would round away about ten of the
  // argument's digits, which is why alnrel takes a itself.
  EXPECT_DOUBLE_EQ(alnrel(1e-10), 1e-10 - 5e-21);
  EXPECT_DOUBLE_EQ(rexp(1e-10), 1e-10 + 5e-21);
  for (double a : {-0.7, -0.3, -0.11, -1e-5, 1e-8, 0.15, 0.2, 0.37, 3.0}) {
    EXPECT_NEAR(alnrel(a), std::log1p(a), 2e-16 * std::fabs(std::log1p(a))) << a;
    EXPECT_NEAR(rexp(a), std::expm1(a), 4e-16 * std::fabs(std::expm1(a))) << a;
  }
  // u - ln(1 + u) by its series near 0, directly elsewhere.
  const auto uMinusLog = [](double u) {
    if (std::fabs(u) > 0.2) {
      return u - std::log1p(u);
    }
    double sum = 0.0;
    double power = u;
    for (int k = 2; k < 60; ++k) {
      power *= -u;
      sum -= power / k;
    }
    return sum;
  };
  for (double x : {0.3, 0.65, 0.8, 0.99, 1.0001, 1.1, 1.3, 1.6, 5.0}) {
    const double expected = uMinusLog(x - 1.0);
    EXPECT_NEAR(rlog(x), expected, 1e-14 * expected) << x;
    EXPECT_NEAR(rlog1(x - 1.0), expected, 1e-14 * expected) << x;
  }
  EXPECT_DOUBLE_EQ(esum(700, 20.0), std::exp(700.0) * std::exp(20.0));
  EXPECT_DOUBLE_EQ(esum(-5, 2.0), std::exp(-3.0));
}

TEST(ErrorFunctions, AgreeWithTheCLibrary) {
  for (double x : {-6.0, -5.0, -2.0, -0.5, -0.1, 0.0, 1e-9, 0.3, 0.5, 0.51, 1.5, 3.9, 4.5, 5.7, 6.0, 26.0}) {
    EXPECT_NEAR(erf1(x), std::erf(x), 1e-15 * std::fabs(std::erf(x)) + 1e-300) << x;
    EXPECT_NEAR(erfc1(0, x), std::erfc(x), 2e-15 * std::erfc(x)) << x;
    // The bound for the scaled form is wider because exp magnifies rounding in x * x: at 5.7 a
    // relative error of 1.1e-16 in 32.49 becomes about 3.6e-15.
    const double scaled = std::exp(x * x) * std::erfc(x);
    if (std::isfinite(scaled)) {
      EXPECT_NEAR(erfc1(1, x), scaled, 2e-14 * scaled) << x;
    }
  }
  EXPECT_EQ(erfc1(0, 27.0), 0.0);  // below the smallest normalized double
  // The true value is about 2 - 2e-17, closer to 2 than to the next double below.
  EXPECT_EQ(erfc1(0, -6.0), 2.0);
}

TEST(GammaFamily, ValuesAndReductions) {
  EXPECT_DOUBLE_EQ(gamln(0.5), 0.5723649429247001);
  EXPECT_EQ(Xgamm(5.0), 24.0);
  // Poles and overflow give 0, which the gamma function itself does not take at any argument.
  EXPECT_EQ(Xgamm(-1.0), 0.0);
  EXPECT_EQ(Xgamm(0.0), 0.0);
  EXPECT_EQ(Xgamm(2000.0), 0.0);
  for (double a : {-20.5, -2.5, -0.5, 1e-40, 0.3, 1.0, 1.5, 7.25, 14.9, 15.5, 40.0, 170.0}) {
    EXPECT_NEAR(Xgamm(a), std::tgamma(a), 1e-13 * std::fabs(std::tgamma(a))) << a;
  }
  for (double a : {1e-8, 0.2, 0.8, 1.3, 2.25, 3.7, 9.99, 10.0, 55.5, 1e6}) {
    // ln gamma is zero at 1 and 2, so the added 1e-15 keeps the bound usable near them.
    EXPECT_NEAR(gamln(a), std::lgamma(a), 1e-14 * std::fabs(std::lgamma(a)) + 1e-15) << a;
  }
  for (double a : {-0.2, 0.0, 0.3, 0.6, 1.25}) {
    EXPECT_NEAR(gamln1(a), std::lgamma(1.0 + a), 1e-15) << a;
  }
  for (double a : {-0.5, -0.1, 0.4, 0.7, 1.5}) {
    EXPECT_NEAR(gam1(a), 1.0 / std::tgamma(a + 1.0) - 1.0, 1e-15) << a;
  }
}

TEST(GammaFamily, BetaLogarithmByRegions) {
  // ln B(a, b) from mpmath at 30 digits, one pair per region of min(a, b) and max(a, b).
  const double cases[][3] = {{0.5, 0.7, 0.91860627945968249},  {0.5, 12.0, -0.65967472313785978},
                             {1.5, 1.9, -1.2520945733610701},  {1.5, 5.5, -2.7422194820266299},
                             {1.2, 30.0, -4.1707800156111186}, {3.5, 6.25, -5.821627350713459},
                             {4.5, 20.0, -11.396873768127329}, {7.5, 2000.0, -49.484577515761231},
                             {9.0, 9.5, -12.649379453334299},  {40.0, 100000.0, -353.89305731136843}};
  for (const auto& c : cases) {
    EXPECT_NEAR(betaln(c[0], c[1]), c[2], 1e-14 * std::fabs(c[2])) << c[0] << " " << c[1];
    // The logarithm is symmetric, so swapping the arguments must lead to the same region and
    // value.
    EXPECT_NEAR(betaln(c[1], c[0]), c[2], 1e-14 * std::fabs(c[2]));
  }
  // This is ln(gamma(10) / gamma(13)) = -ln(12 * 11 * 10) = -ln 1320.
  EXPECT_NEAR(algdiv(3.0, 10.0), -7.1853870155804165, 1e-14);
  EXPECT_NEAR(gsumln(1.5, 1.7), std::lgamma(3.2), 1e-15);
}

TEST(GammaFamily, Digamma) {
  constexpr double kEuler = 0.5772156649015329;
  EXPECT_DOUBLE_EQ(psi(1.0), -kEuler);
  // Poles return 0. As psi also has a true zero near 1.4616, the result alone does not mark a
  // pole.
  EXPECT_EQ(psi(0.0), 0.0);
  EXPECT_EQ(psi(-3.0), 0.0);
  const double half = -kEuler - 2.0 * std::log(2.0);
  EXPECT_NEAR(psi(0.5), half, 1e-14);
  // From psi(x) = psi(x + 1) - 1/x: at -0.5 this adds 2, and at -1.5 a further 2/3.
  EXPECT_NEAR(psi(-0.5), half + 2.0, 1e-14);
  EXPECT_NEAR(psi(-1.5), half + 2.0 + 2.0 / 3.0, 1e-14);
  // The reflection at an angle other than a multiple of pi/4: psi(1/4) and psi(-1/4) = psi(3/4) + 4.
  EXPECT_NEAR(psi(0.25), -kEuler - M_PI / 2.0 - 3.0 * std::log(2.0), 1e-14);
  EXPECT_NEAR(psi(-0.25), -kEuler + M_PI / 2.0 - 3.0 * std::log(2.0) + 4.0, 1e-14);
  EXPECT_NEAR(psi(11.0),
              -kEuler + 1.0 + 1.0 / 2 + 1.0 / 3 + 1.0 / 4 + 1.0 / 5 + 1.0 / 6 + 1.0 / 7 + 1.0 / 8 + 1.0 / 9 + 1.0 / 10,
              1e-14);
  // Near 0 psi is about -1/x - kEuler; at a size of 1e10 the bound of 1e-3 is a relative 1e-13.
  EXPECT_NEAR(psi(1e-10), -1e10 - kEuler, 1e-3);
  EXPECT_NEAR(psi(1e6), std::log(1e6) - 0.5e-6 - 1.0 / 12e12, 1e-14);
  EXPECT_NEAR(psi(1e12), std::log(1e12), 1e-13);  // beyond 2^31 - 1 only ln x
}

TEST(IncompleteGamma, ClosedForms) {
  double p = 0.0;
  double q = 0.0;
  for (double x : {1e-3, 0.2, 1.0, 3.0, 25.0, 40.0}) {
    gratio(1.0, x, p, q, 0);
    // expm1 keeps the reference accurate for small x, where 1 - exp(-x) would cancel.
    EXPECT_NEAR(p, -std::expm1(-x), 1e-15 * -std::expm1(-x)) << x;
    EXPECT_NEAR(q, std::exp(-x), 1e-14 * std::exp(-x)) << x;
    gratio(0.5, x, p, q, 0);
    EXPECT_NEAR(p, std::erf(std::sqrt(x)), 1e-15) << x;
    EXPECT_NEAR(q, std::erfc(std::sqrt(x)), 1e-14 * std::erfc(std::sqrt(x))) << x;
  }
  gratio(2.0, 3.0, p, q, 0);
  // Q(2, 3) = exp(-3) * (1 + 3).
  EXPECT_NEAR(q, 0.199148273471456, 1e-15);
  EXPECT_EQ(p + q, 1.0);
  // Poisson sums: Q(n, x) = exp(-x) sum_{k<n} x^k/k!, in the Taylor, continued-fraction, asymptotic and Temme regions;
  // Temme's expansion also close to x = n, where |1 - x/n| selects its small-s form (below 0.00025/sqrt(n)) or its
  // shortened coefficient rows (below 0.001), and at the far end of its range (|1 - x/n| near 0.4) for the smallest n
  // it serves, where its higher coefficients count most and its truncation leaves relative errors of a few 1e-14.
  const double cases[][3] = {{5.0, 2.0, 2e-14},      {5.0, 9.0, 2e-14},       {12.0, 40.0, 2e-14},
                             {19.0, 19.5, 2e-14},    {60.0, 55.0, 2e-14},     {300.0, 310.0, 2e-14},
                             {100.0, 99.999, 2e-14}, {100.0, 100.002, 2e-14}, {20.0, 20.0, 2e-14},
                             {100.0, 99.92, 2e-14},  {100.0, 100.05, 2e-14},  {20.0, 27.5, 1e-13}};
  for (const auto& c : cases) {
    const double n = c[0];
    const double x = c[1];
    double term = std::exp(-x);
    double sum = 0.0;
    for (int k = 0; k < n; ++k) {
      sum += term;
      // Turns x^k/k! into the next term without factorials. For n = 5 and x = 2 the terms add to
      // exp(-2) * 7 = 0.947; all are positive, so nothing cancels.
      term *= x / (k + 1);
    }
    gratio(n, x, p, q, 0);
    EXPECT_NEAR(q, sum, c[2] * sum) << n << " " << x;
  }
}

TEST(IncompleteGamma, EdgesAndAccuracyModes) {
  double p = -1.0;
  double q = -1.0;
  gratio(3.0, 0.0, p, q, 0);
  EXPECT_EQ(p, 0.0);
  EXPECT_EQ(q, 1.0);
  gratio(0.0, 3.0, p, q, 0);
  EXPECT_EQ(p, 1.0);
  EXPECT_EQ(q, 0.0);
  for (double a : {-1.0, 0.0, std::nan("")}) {
    q = 7.0;
    // a = 0 is invalid just together with x = 0, since (0, 3) above gives p = 1. The preset 7
    // shows that q is left untouched on an error.
    gratio(a, a == 0.0 ? 0.0 : 1.0, p, q, 0);
    EXPECT_EQ(p, 2.0) << a;
    EXPECT_EQ(q, 7.0) << a;
  }
  gratio(2.0, -1.0, p, q, 0);
  EXPECT_EQ(p, 2.0);
  const double cases[][2] = {{0.3, 0.5},   {0.3, 3.0},    {4.0, 2.5},  {4.5, 30.0},
                             {16.0, 15.0}, {30.0, 29.99}, {30.0, 40.0}};
  for (const auto& c : cases) {
    double exact = 0.0;
    double exactQ = 0.0;
    gratio(c[0], c[1], exact, exactQ, 0);
    // Mode 0 supplies the reference; modes 1 and 2 trade accuracy for less work and are held to
    // relative errors of 5e-6 and 5e-3.
    gratio(c[0], c[1], p, q, 1);
    EXPECT_NEAR(p, exact, 5e-6 * exact) << c[0] << " " << c[1];
    gratio(c[0], c[1], p, q, 2);
    EXPECT_NEAR(p, exact, 5e-3 * exact) << c[0] << " " << c[1];
  }
}

TEST(IncompleteGamma, Grat1MatchesGratio) {
  for (double a : {0.2, 0.5, 0.9}) {
    for (double x : {0.1, 0.7, 2.0, 8.0}) {
      double p = 0.0;
      double q = 0.0;
      gratio(a, x, p, q, 0);
      // grat1 expects the factor exp(-x) * x^a / gamma(a) ready-made from its caller; for a = 0.5
      // and x = 2 it is about 0.108.
      const double r = std::exp(-x + a * std::log(x)) / std::tgamma(a);
      double p1 = 0.0;
      double q1 = 0.0;
      grat1(a, x, r, p1, q1, 1e-15);
      EXPECT_NEAR(p1, p, 1e-14) << a << " " << x;
      // q shrinks quickly as x grows, so its bound is relative while the one for p is absolute.
      EXPECT_NEAR(q1, q, 1e-14 * q) << a << " " << x;
    }
  }
}

}  // namespace
