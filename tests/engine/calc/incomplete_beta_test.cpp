#include "engine/calc/incomplete_beta.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using dcdf::bratio;

struct Beta {
  double w = -1.0;
  double w1 = -1.0;
  int32_t ierr = -1;
};

Beta Ratio(double a, double b, double x, double y) {
  Beta result;
  bratio(a, b, x, y, result.w, result.w1, result.ierr);
  return result;
}

TEST(IncompleteBeta, ErrorCodes) {
  const double nan = std::nan("");
  const struct {
    double a, b, x, y;
    int32_t ierr;
  } cases[] = {{-1, 2, 0.5, 0.5, 1}, {2, nan, 0.5, 0.5, 1}, {0, 0, 0.5, 0.5, 2},
               {2, 2, -0.1, 1.1, 3}, {2, 2, nan, 0.5, 3},   {2, 2, 0.5, 1.5, 4},
               {2, 2, 0.5, 0.6, 5},  {0, 2, 0, 1, 6},       {2, 0, 1, 0, 7}};
  for (const auto& c : cases) {
    const Beta r = Ratio(c.a, c.b, c.x, c.y);
    EXPECT_EQ(r.ierr, c.ierr) << c.a << " " << c.b << " " << c.x << " " << c.y;
    EXPECT_EQ(r.w, 0.0);
    EXPECT_EQ(r.w1, 0.0);
  }
}

TEST(IncompleteBeta, EndsAndDegenerateShapes) {
  Beta r = Ratio(2.0, 3.0, 0.0, 1.0);
  EXPECT_EQ(r.ierr, 0);
  EXPECT_EQ(r.w, 0.0);
  EXPECT_EQ(r.w1, 1.0);
  r = Ratio(2.0, 3.0, 1.0, 0.0);
  EXPECT_EQ(r.w, 1.0);
  EXPECT_EQ(r.w1, 0.0);
  r = Ratio(0.0, 3.0, 0.4, 0.6);
  EXPECT_EQ(r.w, 1.0);
  r = Ratio(3.0, 0.0, 0.4, 0.6);
  EXPECT_EQ(r.w, 0.0);
  r = Ratio(1e-20, 3e-20, 0.4, 0.6);
  EXPECT_DOUBLE_EQ(r.w, 0.75);
  EXPECT_DOUBLE_EQ(r.w1, 0.25);
}

TEST(IncompleteBeta, SymmetricAndUniformCases) {
  for (double x : {1e-300, 0.01, 0.3, 0.5, 0.77, 0.999}) {
    const Beta r = Ratio(1.0, 1.0, x, 1.0 - x);
    EXPECT_NEAR(r.w, x, 1e-13 * x);  // x^1 as exp(ln x) keeps |ln x| eps of relative error
    EXPECT_NEAR(r.w1, 1.0 - x, 1e-15);
  }
  EXPECT_NEAR(Ratio(0.5, 0.5, 0.5, 0.5).w, 0.5, 1e-15);
  EXPECT_NEAR(Ratio(50.0, 50.0, 0.5, 0.5).w, 0.5, 1e-14);    // continued fraction
  EXPECT_NEAR(Ratio(500.0, 500.0, 0.5, 0.5).w, 0.5, 1e-14);  // asymptotic expansion
}

// Closed forms that reach the single-purpose expansions: I_x(a, 1) = x^a and I_x(1, b) = 1 - (1 - x)^b, and for
// a tiny shape parameter the first-order terms b (-ln(1 - x)) and -a ln x.
TEST(IncompleteBeta, ClosedFormsThroughEachExpansion) {
  const struct {
    double a, b, x, w1;
  } cases[] = {
      {1.0, 20.0, 0.2, std::pow(0.8, 20.0)},      // bgrat
      {1.0, 10.0, 0.2, std::pow(0.8, 10.0)},      // bup then bgrat
      {1.0, 30.0, 0.4, std::pow(0.6, 30.0)},      // power series of the complement
      {3.0, 1.0, 0.9, 1.0 - std::pow(0.9, 3.0)},  // power series
      {25.0, 1.0, 0.99, -std::expm1(25.0 * std::log(0.99))},
      {0.25, 1.0, 0.6, 1.0 - std::pow(0.6, 0.25)},
  };
  for (const auto& c : cases) {
    const Beta r = Ratio(c.a, c.b, c.x, 1.0 - c.x);
    EXPECT_EQ(r.ierr, 0);
    EXPECT_NEAR(r.w1, c.w1, 1e-14 * c.w1) << c.a << " " << c.b << " " << c.x;
    EXPECT_NEAR(r.w, 1.0 - c.w1, 1e-14) << c.a << " " << c.b << " " << c.x;
  }
  const Beta tinyB = Ratio(1.0, 1e-20, 0.5, 0.5);  // fpser
  EXPECT_NEAR(tinyB.w, 1e-20 * std::log(2.0), 1e-15 * tinyB.w);
  const Beta tinyA = Ratio(1e-20, 1.0, 0.25, 0.75);  // apser
  EXPECT_NEAR(tinyA.w1, 1e-20 * std::log(4.0), 1e-15 * tinyA.w1);
}

// I_x(a, b) of whole a and b is a binomial tail, P(X >= a) for X ~ Binomial(a + b - 1, x), summed here in long double
// from log-gamma terms; I_x(1/2, 20) is P(|T| < t) of Student t with 40 degrees of freedom at t^2 = 40 x/(1 - x),
// sin(theta) times the finite sum of c_k cos(theta)^(2k), c_0 = 1, c_k = c_(k-1) (2k - 1)/(2k), with
// sin(theta)^2 = x. The smaller of the two ratios is compared, each case reaching another expansion.
TEST(IncompleteBeta, BinomialAndStudentSumsThroughEachExpansion) {
  // P(from <= X <= to) for X ~ Binomial(n, x).
  const auto binomialSum = [](int n, int from, int to, long double x, long double y) {
    long double sum = 0.0L;
    for (int j = from; j <= to; ++j) {
      sum += std::exp(std::lgamma(static_cast<long double>(n + 1)) - std::lgamma(static_cast<long double>(j + 1)) -
                      std::lgamma(static_cast<long double>(n - j + 1)) + j * std::log(x) + (n - j) * std::log(y));
    }
    return static_cast<double>(sum);
  };
  const struct {
    int a, b;
    double x;
  } cases[] = {
      {50, 60, 0.3},     // continued fraction
      {150, 200, 0.43},  // asymptotic expansion near the mean
      {10, 12, 0.4},     // bup, then the power series
      {14, 3, 0.75},     // bup twice, then bgrat
      {30, 5, 0.1},      // power series
  };
  for (const auto& c : cases) {
    const double y = 1.0 - c.x;
    const int n = c.a + c.b - 1;
    const double w = binomialSum(n, c.a, n, c.x, y);
    const double w1 = binomialSum(n, 0, c.a - 1, c.x, y);
    const Beta r = Ratio(c.a, c.b, c.x, y);
    if (w <= w1) {
      EXPECT_NEAR(r.w, w, 1e-12 * w) << c.a << " " << c.b;
    } else {
      EXPECT_NEAR(r.w1, w1, 1e-12 * w1) << c.a << " " << c.b;
    }
  }
  const long double x = 0.2;
  long double term = 1.0L;
  long double sum = 0.0L;
  for (int k = 0; k < 20; ++k) {
    sum += term;
    term *= (1.0L - x) * (2 * k + 1) / (2 * k + 2);
  }
  const double tail = static_cast<double>(1.0L - std::sqrt(x) * sum);
  EXPECT_NEAR(Ratio(0.5, 20.0, 0.2, 0.8).w1, tail, 1e-12 * tail);  // bgrat with b = 1/2
}

// Student t with 2 degrees of freedom has P(|T| > t) = I_{2/(2+t^2)}(1, 1/2) = 1 - t/s = 2/(s (s + t)),
// s = sqrt(2 + t^2), and with 1 degree of freedom I_{1/(1+t^2)}(1/2, 1/2) = 2 atan(1/t)/pi: far into the tails.
TEST(IncompleteBeta, StudentTailsInClosedForm) {
  for (double t : {1e-6, 0.3, 1.0, 4.0, 100.0, 1e6}) {
    const double x2 = 2.0 / (2.0 + t * t);
    const double s = std::sqrt(2.0 + t * t);
    const double expected2 = 2.0 / (s * (s + t));
    EXPECT_NEAR(Ratio(1.0, 0.5, x2, t * t / (2.0 + t * t)).w, expected2, 1e-14 * expected2) << t;
    const double x1 = 1.0 / (1.0 + t * t);
    const double expected1 = 2.0 * std::atan(1.0 / t) / M_PI;
    EXPECT_NEAR(Ratio(0.5, 0.5, x1, t * t / (1.0 + t * t)).w, expected1, 1e-14 * expected1) << t;
  }
}

}  // namespace
