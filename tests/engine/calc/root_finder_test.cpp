/*
 * Drives MonotoneRootFinder by reverse communication: the finder does not call the function, but
 * returns status 1 with a point in x, and the caller passes the value there into the next call.
 * The exchange ends with status 0 for a zero found or -1 for none in the interval. Interval
 * searches set their limits with dstinv and loop on dinvr; bracket refinements set two ends with
 * dstzr and loop on dzror. The finder keeps its progress between calls, so set-up comes first and
 * one object serves one running search.
 */
#include "engine/calc/root_finder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "library/core/qm_exception.h"

namespace {

using dcdf::MonotoneRootFinder;

// The initial status 0 is what tells dinvr to begin a search. evaluatedAt keeps the requested
// points in order, so tests can check the path as well as the result.
struct SearchResult {
  int32_t status = 0;
  double x = 0.0;
  bool qleft = false;
  bool qhi = false;
  std::vector<double> evaluatedAt;
};

// Runs one interval search with the distribution front ends' settings on [small, big] from start.
SearchResult Search(const std::function<double(double)>& f, double start, double small = 0.0, double big = 1e100) {
  MonotoneRootFinder finder;
  finder.dstinv(small, big, 0.5, 0.5, 5.0, 1e-50, 1e-8);
  SearchResult result;
  result.x = start;
  double fx = 0.0;
  // The first call starts the search, so fx carries no function value yet; in the loop it belongs
  // to the point requested just before.
  finder.dinvr(result.status, result.x, fx, result.qleft, result.qhi);
  while (result.status == 1) {
    result.evaluatedAt.push_back(result.x);
    fx = f(result.x);
    finder.dinvr(result.status, result.x, fx, result.qleft, result.qhi);
  }
  return result;
}

TEST(IntervalSearch, FindsTheZeroToTheRelativeTolerance) {
  // Negative at 0 and positive at 5, so the search steps down: 5, 2.5, then 0 after clipping,
  // which brackets the zero between 0 and 2.5.
  const SearchResult cube = Search([](double x) { return x * x * x - 2.0; }, 5.0);
  EXPECT_EQ(cube.status, 0);
  EXPECT_NEAR(cube.x, 1.25992104989487, 1e-8 * 1.25992104989487);
  for (double x : cube.evaluatedAt) {
    EXPECT_GE(x, 0.0);
    EXPECT_LE(x, 1e100);
  }
  // A decreasing function whose zero lies far above the start: stepping up by growing steps.
  const SearchResult far = Search([](double x) { return 1e6 - x; }, 5.0);
  EXPECT_EQ(far.status, 0);
  EXPECT_NEAR(far.x, 1e6, 1e-8 * 1e6);
  // Negative interval, as for the t quantile.
  const SearchResult negative = Search([](double x) { return std::atan(x + 40.0); }, 3.0, -1e100, 1e100);
  EXPECT_EQ(negative.status, 0);
  EXPECT_NEAR(negative.x, -40.0, 1e-8 * 40.0);
}

// The values at the two ends settle these cases, so the start is not evaluated. qleft tells that
// the zero would lie below small, and qhi that the function is positive at the end nearer to it.
TEST(IntervalSearch, ReportsWhereAZeroOutsideTheIntervalLies) {
  const SearchResult above = Search([](double x) { return x + 1.0; }, 5.0);  // increasing, positive at small
  EXPECT_EQ(above.status, -1);
  EXPECT_TRUE(above.qleft);
  EXPECT_TRUE(above.qhi);
  EXPECT_EQ(above.evaluatedAt.size(), 2u);

  const SearchResult below = Search([](double x) { return std::atan(x) - 2.0; }, 5.0);  // increasing, < 0 at big
  EXPECT_EQ(below.status, -1);
  EXPECT_FALSE(below.qleft);
  EXPECT_FALSE(below.qhi);
  EXPECT_EQ(below.evaluatedAt.size(), 2u);

  const SearchResult decreasingLow = Search([](double x) { return -1.0 - x; }, 5.0);
  EXPECT_EQ(decreasingLow.status, -1);
  EXPECT_TRUE(decreasingLow.qleft);
  EXPECT_FALSE(decreasingLow.qhi);

  const SearchResult decreasingHigh = Search([](double x) { return 2.0 - std::atan(x); }, 5.0);
  EXPECT_EQ(decreasingHigh.status, -1);
  EXPECT_FALSE(decreasingHigh.qleft);
  EXPECT_TRUE(decreasingHigh.qhi);
}

TEST(IntervalSearch, ZeroAtTheStartValueEndsAfterThreeEvaluations) {
  const SearchResult result = Search([](double x) { return x - 5.0; }, 5.0);
  EXPECT_EQ(result.status, 0);
  // Exact equality holds because a zero at the start is returned as it is, without refinement.
  EXPECT_EQ(result.x, 5.0);
  EXPECT_EQ(result.evaluatedAt, (std::vector<double>{0.0, 1e100, 5.0}));
}

TEST(IntervalSearch, StepsOutFiveFoldAndClipsToTheInterval) {
  // Non-decreasing, zero only beyond 1000 while the interval ends at 1000: the search runs into its end.
  const SearchResult result = Search([](double x) { return x < 1000.0 ? -1.0 : 0.0; }, 5.0, 0.0, 1000.0);
  EXPECT_EQ(result.status, 0);
  // Both ends come first, then the start. The first step is the larger of 0.5 and 0.5 * 5, so 2.5,
  // and grows to 12.5, 62.5 and 312.5; the next, 1562.5, would reach 1957.5 and is cut to 1000.
  const std::vector<double> expectedSteps = {0.0, 1000.0, 5.0, 7.5, 20.0, 82.5, 395.0, 1000.0};
  // Refinement inside the last bracket may add points, so just the leading ones are compared.
  ASSERT_GE(result.evaluatedAt.size(), expectedSteps.size());
  for (size_t i = 0; i < expectedSteps.size(); ++i) {
    EXPECT_DOUBLE_EQ(result.evaluatedAt[i], expectedSteps[i]) << i;
  }
}

TEST(IntervalSearch, AStartOutsideTheIntervalRaisesInsteadOfEndingTheProcess) {
  MonotoneRootFinder finder;
  finder.dstinv(0.0, 1e100, 0.5, 0.5, 5.0, 1e-50, 1e-8);
  // Comparisons with NaN are false, so a check for x < small or x > big alone would let it
  // through.
  for (double start : {-1.0, 2e100, std::numeric_limits<double>::quiet_NaN()}) {
    int32_t status = 0;
    double x = start;
    bool qleft = false;
    bool qhi = false;
    try {
      finder.dinvr(status, x, 0.0, qleft, qhi);
      FAIL() << start;
    } catch (const QmException& e) {
      EXPECT_STREQ(e.GetErrorMessage(), " SMALL, X, BIG not monotone in INVR");
      EXPECT_EQ(std::string(e.GetCallpath()), "ftnstop() of MonotoneRootFinder\r\ndinvr() of MonotoneRootFinder");
    }
  }
}

TEST(IntervalSearch, AFunctionValueThatIsNotANumberRaises) {
  MonotoneRootFinder finder;
  finder.dstinv(0.0, 1e100, 0.5, 0.5, 5.0, 1e-50, 1e-8);
  int32_t status = 0;
  double x = 5.0;
  bool qleft = false;
  bool qhi = false;
  finder.dinvr(status, x, 0.0, qleft, qhi);
  // The finder now waits for a function value, so the NaN below arrives as that value and not as a
  // start.
  ASSERT_EQ(status, 1);
  EXPECT_THROW(finder.dinvr(status, x, std::numeric_limits<double>::quiet_NaN(), qleft, qhi), QmException);
  // A finder asked to continue a search it never started refuses as well.
  MonotoneRootFinder idle;
  status = 1;
  EXPECT_THROW(idle.dinvr(status, x, 0.0, qleft, qhi), QmException);
}

TEST(ZeroFinder, SameSignAtBothEndsFailsAfterTwoEvaluations) {
  MonotoneRootFinder finder;
  finder.dstzr(1.0, 3.0, 1e-50, 1e-8);
  int32_t status = 0;
  double x = 0.0;
  double xlo = 0.0;
  double xhi = 0.0;
  bool qleft = false;
  bool qhi = false;
  int evaluations = 0;
  finder.dzror(status, x, 0.0, xlo, xhi, qleft, qhi);
  while (status == 1) {
    ++evaluations;
    // x + 10.0 is computed before dzror overwrites x, so it is the value at the point last
    // requested: 11 at 1, then 13 at 3.
    finder.dzror(status, x, x + 10.0, xlo, xhi, qleft, qhi);
  }
  EXPECT_EQ(status, -1);
  EXPECT_EQ(evaluations, 2);
  EXPECT_TRUE(qleft);  // the smaller value lies at the lower end
  EXPECT_TRUE(qhi);
}

TEST(ZeroFinder, NarrowsABracketToItsTolerance) {
  MonotoneRootFinder finder;
  // cos(x) - x is 1 at 0 and about -4.65 at 4, the opposite signs that dzror needs.
  finder.dstzr(0.0, 4.0, 1e-50, 1e-10);
  int32_t status = 0;
  double x = 0.0;
  double xlo = 0.0;
  double xhi = 0.0;
  bool qleft = false;
  bool qhi = false;
  finder.dzror(status, x, 0.0, xlo, xhi, qleft, qhi);
  while (status == 1) {
    finder.dzror(status, x, std::cos(x) - x, xlo, xhi, qleft, qhi);
  }
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(xlo, 0.7390851332151607, 1e-10);
  // The relative tolerance allows about 1e-10 * 0.739 = 7.4e-11 here, within this limit.
  EXPECT_LE(std::fabs(xhi - xlo), 1e-10);
}

}  // namespace
