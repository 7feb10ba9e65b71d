/*
 * Checks the front ends cdfchi, cdff, cdfnor and cdft, and the cumulative, inverse and start-value
 * functions of the same namespace. With which = 1 a front end computes the tails p and q from the
 * other arguments; with a higher value it finds one of those arguments from p and q. The result
 * comes back through references, with status telling how the call went and bound giving the limit
 * concerned. A negative status is the position of the refused argument, 1 and 2 mean an answer
 * below or above the search interval, and 3 means that p and q do not add up to 1.
 */
#include "engine/calc/distribution_front_ends.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/calc/cumulative_distributions.h"
#include "library/core/qm_exception.h"

namespace {

using namespace dcdf;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

struct Outcome {
  int32_t status;
  double bound;
};

// One call of a front end with the given mode and values; the outputs it writes are discarded.
Outcome Chi(int32_t which, double p, double q, double x, double df) {
  // Status and bound start at values no test expects, so a front end that left either unset would
  // fail the comparison. The other arguments are the helper's own copies, which the call may
  // overwrite.
  Outcome o{99, -9.0};
  cdfchi(which, p, q, x, df, o.status, o.bound);
  return o;
}
Outcome F(int32_t which, double p, double q, double f, double dfn, double dfd) {
  Outcome o{99, -9.0};
  cdff(which, p, q, f, dfn, dfd, o.status, o.bound);
  return o;
}
Outcome Normal(int32_t which, double p, double q, double x, double mean, double sd) {
  Outcome o{99, -9.0};
  cdfnor(which, p, q, x, mean, sd, o.status, o.bound);
  return o;
}
Outcome T(int32_t which, double p, double q, double t, double df) {
  Outcome o{99, -9.0};
  cdft(which, p, q, t, df, o.status, o.bound);
  return o;
}

// Bounds are compared exactly, since they are limits handed back and not computed results.
void ExpectOutcome(const Outcome& o, int32_t status, double bound, const char* what) {
  EXPECT_EQ(o.status, status) << what;
  EXPECT_EQ(o.bound, bound) << what;
}

TEST(DistributionFrontEnds, ArgumentChecksInOrder) {
  // The bound is the nearest valid mode: 1 for a value too low, the highest mode for one too high.
  // That is 3 for chi-square and t, and 4 for F and the normal has the same low end.
  ExpectOutcome(Chi(0, 0.5, 0.5, 1, 1), -1, 1, "chi which 0");
  ExpectOutcome(Chi(4, 0.5, 0.5, 1, 1), -1, 3, "chi which 4");
  ExpectOutcome(F(5, 0.5, 0.5, 1, 1, 1), -1, 4, "F which 5");
  ExpectOutcome(Normal(0, 0.5, 0.5, 1, 0, 1), -1, 1, "normal which 0");
  ExpectOutcome(T(9, 0.5, 0.5, 1, 1), -1, 3, "t which 9");

  ExpectOutcome(Chi(2, -0.1, 0.5, 1, 1), -2, 0, "chi p below");
  ExpectOutcome(Chi(2, 1.1, 0.5, 1, 1), -2, 1, "chi p above");
  // A chi-square variable starts at 0, so p = 0 has the finite quantile 0. For t and the normal it
  // would be minus infinity, and p = 0 is refused.
  ExpectOutcome(Chi(2, 0.0, 1.0, 1, 1), 0, 0, "chi p = 0 is allowed");
  ExpectOutcome(T(2, 0.0, 1.0, 1, 1), -2, 0, "t p = 0 is not");
  ExpectOutcome(Normal(2, 0.0, 1.0, 0, 0, 1), -2, 0, "normal p = 0 is not");
  // A value that is not a number is reported like one below the lower limit.
  ExpectOutcome(F(2, kNan, 0.5, 1, 1, 1), -2, 0, "F p not a number");

  ExpectOutcome(Chi(2, 1.0, 0.0, 1, 1), -3, 0, "chi q = 0");
  ExpectOutcome(F(3, 0.5, 1.5, 1, 1, 1), -3, 1, "F q above");
  ExpectOutcome(Normal(2, 1.0, 0.0, 0, 0, 1), -3, 0, "normal q = 0");

  // In mode 1 p and q are outputs, so the zeros passed here are not checked, although they do not
  // add up to 1.
  ExpectOutcome(Chi(1, 0, 0, -1, 1), -4, 0, "chi x < 0");
  ExpectOutcome(F(1, 0, 0, kNan, 1, 1), -4, 0, "F f not a number");
  ExpectOutcome(Chi(1, 0, 0, 1, 0), -5, 0, "chi df = 0");
  ExpectOutcome(F(1, 0, 0, 1, -2, 1), -5, 0, "F dfn < 0");
  ExpectOutcome(T(1, 0, 0, 1, kNan), -5, 0, "t df not a number");
  ExpectOutcome(F(1, 0, 0, 1, 1, 0), -6, 0, "F dfd = 0");
  ExpectOutcome(F(4, 0.5, 0.5, 1, 1, 0), 0, 0, "F dfd unchecked when it is sought");
  ExpectOutcome(Normal(1, 0, 0, 0, 0, 0), -6, 0, "normal sd = 0");

  // The bound is 1 whether the sum lies above 1, as here, or below it, as in the normal case with
  // 0.9.
  ExpectOutcome(Chi(2, 0.5, 0.6, 1, 1), 3, 1, "chi p + q = 1.1");
  ExpectOutcome(T(2, 0.6, 0.5, 1, 1), 3, 1, "t p + q = 1.1");
  ExpectOutcome(Normal(2, 0.5, 0.4, 0, 0, 1), 3, 1, "normal p + q = 0.9");
  ExpectOutcome(Normal(2, 0.5, 0.6, 0, 0, -1), 3, 1, "the sum is checked before sd");
}

TEST(DistributionFrontEnds, AnswersOutsideTheSearchIntervalGiveStatusOneOrTwo) {
  // The upper 5% point of F(1, 0.01) lies far beyond 1e100. P(X > 1) = 1e-120 needs chi-square degrees of freedom
  // below 1e-100. P(T <= -2) never falls below the normal's 0.02275, whatever the degrees of freedom.
  ExpectOutcome(F(2, 0.95, 0.05, 0, 1, 0.01), 2, 1e100, "F quantile above the interval");
  // In double arithmetic 1.0 + 1e-120 is exactly 1, so the pair passes the sum check and the
  // search itself is reached.
  ExpectOutcome(Chi(3, 1.0, 1e-120, 1, 0), 1, 1e-100, "chi df below the interval");
  ExpectOutcome(T(3, 0.0227, 1.0 - 0.0227, -2, 0), 2, 1e10, "t df above the interval");
}

TEST(DistributionFrontEnds, ComputesEveryParameterBackFromItsProbability) {
  int32_t status = 0;
  double bound = 0.0;
  double p = 0.0;
  double q = 0.0;
  double x = 3.7;
  double df = 4.5;
  cdfchi(1, p, q, x, df, status, bound);
  ASSERT_EQ(status, 0);
  EXPECT_DOUBLE_EQ(p + q, 1.0);
  // The sought argument is passed as 0, a value that would be refused if it were checked, so the
  // result owes nothing to the original df.
  double df2 = 0.0;
  cdfchi(3, p, q, x, df2, status, bound);
  EXPECT_EQ(status, 0);
  // The searched degrees of freedom are compared with a relative tolerance of 1e-7, much wider
  // than the ones used for the normal's parameters below.
  EXPECT_NEAR(df2, df, 1e-7 * df);

  // F is not monotone in its degrees of freedom everywhere; at f = 0.8 it is in both.
  double f = 0.8;
  double dfn = 3.0;
  double dfd = 17.5;
  cdff(1, p, q, f, dfn, dfd, status, bound);
  double dfn2 = 0.0;
  cdff(3, p, q, f, dfn2, dfd, status, bound);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(dfn2, dfn, 1e-7 * dfn);
  double dfd2 = 0.0;
  cdff(4, p, q, f, dfn, dfd2, status, bound);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(dfd2, dfd, 1e-7 * dfd);

  double t = -1.3;
  double tdf = 6.0;
  cdft(1, p, q, t, tdf, status, bound);
  double tdf2 = 0.0;
  cdft(3, p, q, t, tdf2, status, bound);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(tdf2, tdf, 1e-7 * tdf);

  // The standardized value is (1.7 - 10) / 2 = -4.15. Each mode undoes this: x = 10 - 8.3, mean =
  // 1.7 + 8.3 and sd = -8.3 / -4.15.
  double z = 1.7;
  double mean = 10.0;
  double sd = 2.0;
  cdfnor(1, p, q, z, mean, sd, status, bound);
  double x2 = 0.0;
  cdfnor(2, p, q, x2, mean, sd, status, bound);
  EXPECT_NEAR(x2, z, 1e-13 * 10);
  double mean2 = 0.0;
  cdfnor(3, p, q, z, mean2, sd, status, bound);
  EXPECT_NEAR(mean2, mean, 1e-12);
  double sd2 = 0.0;
  cdfnor(4, p, q, z, mean, sd2, status, bound);
  EXPECT_NEAR(sd2, sd, 1e-12);
}

TEST(DistributionFrontEnds, GammaRatioFailureIsStatusTen) {
  // For shape parameters beyond about 7e28 the incomplete gamma ratio cannot be formed at x = a; cumchi passes the
  // error value on through both tails, so a search matching either tail sees it.
  double cum = 0.0;
  double ccum = 0.0;
  cumchi(1e31, 1e31, cum, ccum);
  // No probability can be 2, so the value is recognizable as an error in either tail.
  EXPECT_EQ(cum, 2.0);
  EXPECT_EQ(ccum, 2.0);
  double p = 0.0;
  double q = 0.0;
  // Chi-square uses the gamma ratio at half of both values, so shape and argument are each 5e30:
  // equal, and beyond the limit named above.
  double x = 1e31;
  double df = 1e31;
  int32_t status = 0;
  double bound = 0.0;
  cdfchi(1, p, q, x, df, status, bound);
  EXPECT_EQ(status, 10);
}

TEST(DistributionFrontEnds, AStartValueOutsideTheSearchIntervalRaises) {
  // For df = 1e-30 the Cornish-Fisher start of the t search lies beyond 1e100.
  double p = 0.975;
  double q = 0.025;
  double t = 0.0;
  double df = 1e-30;
  int32_t status = 0;
  double bound = 0.0;
  try {
    cdft(2, p, q, t, df, status, bound);
    // Reached only if cdft returns normally; this failure must arrive as an exception and not as a
    // status.
    FAIL();
  } catch (const QmException& e) {
    EXPECT_STREQ(e.GetErrorMessage(), " SMALL, X, BIG not monotone in INVR");
  }
}

TEST(CumulativeDistributions, NormalAndItsInverse) {
  double cum = 0.0;
  double ccum = 0.0;
  for (double x : {-9.0, -5.7, -3.0, -0.66, -1e-20, 0.0, 0.5, 0.7, 2.0, 5.6, 6.0, 8.5}) {
    cumnor(x, cum, ccum);
    // Each tail gets its own erfc reference instead of 1 minus the other. At x = 8.5 the upper
    // tail is about 1e-17, which the subtraction would round to 0, and the relative tolerance
    // would mean nothing.
    const double lower = 0.5 * std::erfc(-x / std::sqrt(2.0));
    const double upper = 0.5 * std::erfc(x / std::sqrt(2.0));
    EXPECT_NEAR(cum, lower, 1e-14 * lower) << x;
    EXPECT_NEAR(ccum, upper, 1e-14 * upper) << x;
  }
  cumnor(-40.0, cum, ccum);
  EXPECT_EQ(cum, 0.0);  // below the smallest normalized double
  EXPECT_EQ(ccum, 1.0);
  // stvaln gives only a starting approximation, hence the tolerance of 1e-3, against 1e-13 for
  // dinvnr.
  EXPECT_NEAR(stvaln(0.025), -1.96, 1e-3);
  EXPECT_NEAR(dinvnr(0.975, 0.025), 1.959963984540054, 1e-13);
  EXPECT_NEAR(dinvnr(0.025, 0.975), -1.959963984540054, 1e-13);
  EXPECT_NEAR(dinvnr(1e-300, 1.0), -37.0470962993612, 1e-12);
  const double a[] = {1.0, -2.0, 3.0};
  // Coefficients run from the constant term upwards: 1 - 2 * 2 + 3 * 4 = 9.
  EXPECT_EQ(devlpl(a, 3, 2.0), 9.0);
}

TEST(CumulativeDistributions, StudentStartValueAndTails) {
  // With a million degrees of freedom t is almost normal, so the start value must lie near the
  // normal quantile.
  EXPECT_NEAR(dt1(0.975, 0.025, 1e6), 1.959963984540054, 1e-5);
  EXPECT_LT(dt1(0.025, 0.975, 20.0), 0.0);
  double cum = 0.0;
  double ccum = 0.0;
  cumt(1.0, 1.0, cum, ccum);
  // With one degree of freedom the lower tail is 1/2 + atan(t) / pi, which is 0.75 at t = 1.
  EXPECT_NEAR(ccum, 0.25, 1e-15);
  EXPECT_NEAR(cum, 0.75, 1e-15);
  cumt(-std::numeric_limits<double>::infinity(), 3.0, cum, ccum);
  EXPECT_EQ(cum, 0.0);
  EXPECT_EQ(ccum, 1.0);
  cumf(0.0, 2.0, 3.0, cum, ccum);
  EXPECT_EQ(cum, 0.0);
  cumf(3.0, 2.0, 2.0, cum, ccum);
  // For F with 2 and 2 degrees of freedom the lower tail is f / (1 + f), here 3 / 4.
  EXPECT_DOUBLE_EQ(cum, 0.75);
  cumchi(0.0, 3.0, cum, ccum);
  EXPECT_EQ(ccum, 1.0);
  cumchi(2.0, 2.0, cum, ccum);
  // With two degrees of freedom the upper chi-square tail is exp(-x / 2), here exp(-1).
  EXPECT_DOUBLE_EQ(ccum, std::exp(-1.0));
}

}  // namespace
