/*
 * Checks the distribution functions that the statistics rest on: chi-square, F, t and normal
 * quantiles, and the F and t probabilities. Fixed values and a reference table settle the
 * accuracy, and failing calls must give the missing value instead of stopping the process. The
 * remaining tests look at what the calls share. Searches run one at a time under DistributionLock,
 * which bad arguments must not wait for, and threads calling together must get the serial results.
 * The caller's floating-point flags and traps must come back as they were.
 */
#include "engine/calc/distributions.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/calc/cumulative_distributions.h"

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The tolerance scales with the expected value, so an expected 0 would allow no difference. Exact
// zeros are therefore compared with EXPECT_EQ below.
void ExpectRelative(double actual, double expected, double tolerance) {
  EXPECT_NEAR(actual, expected, tolerance * std::fabs(expected)) << "expected " << expected;
}

TEST(DistributionFunctions, PublishedValues) {
  // The first argument is the lower-tail probability. With 2 degrees of freedom the quantile has a
  // closed form, -2 ln(1 - p): p = 0.025 gives 0.0506 and p = 0.975 gives 7.3778.
  ExpectRelative(InverseChiSquare(0.025, 2), 0.0506356159685798, 1e-8);
  ExpectRelative(InverseChiSquare(0.975, 2), 7.37775890822787, 1e-8);
  // The probability is shared by both tails, so 0.05 asks for the 0.975 quantile, 12.706 with 1
  // degree of freedom.
  ExpectRelative(InverseTTwoSided(0.05, 1), 12.7062047361747, 1e-8);
  ExpectRelative(InverseTTwoSided(0.05, 2), 4.30265272974946, 1e-8);
  // With 1 degree of freedom P(T > t) is 1/2 - atan(t)/pi, which is 1/4 at t = 1.
  ExpectRelative(UpperTailT(1, 1), 0.25, 1e-15);
  // The t distribution is symmetric about 0, so the upper tail there is one half for each df, and
  // it must be exact.
  for (double df : {0.02, 1.0, 7.5, 1e5}) {
    EXPECT_EQ(UpperTailT(0, df), 0.5) << df;
  }
  // With 2 and 2 degrees of freedom the distribution function is x / (1 + x), so 3 gives 0.75. The
  // quantile with 0.25 above it must lead back to 3.
  ExpectRelative(CumulativeF(3, 2, 2), 0.75, 1e-15);
  EXPECT_EQ(CumulativeF(0, 3, 4), 0.0);
  ExpectRelative(InverseFUpperTail(0.25, 2, 2), 3.0, 1e-8);
  // With equal degrees of freedom F and 1/F have the same distribution, so the median is 1
  // whatever d is.
  for (double d : {0.01, 0.7, 3.0, 250.0, 1e5}) {
    ExpectRelative(InverseFUpperTail(0.5, d, d), 1.0, 1e-8);
  }
  // The argument is the probability between -z and z: 0.95 leaves 0.025 in each tail and gives
  // 1.96. These tolerances are absolute, not relative.
  EXPECT_NEAR(InverseNormalTwoSided(0.95), 1.959963984540054, 1e-13);
  EXPECT_NEAR(InverseNormalTwoSided(0.90), 1.644853626951472, 1e-13);
  EXPECT_NEAR(InverseNormalTwoSided(0.99), 2.5758293035489, 1e-13);
}

TEST(DistributionFunctions, FailuresGiveTheMissingValue) {
  EXPECT_TRUE(QmIsMissingValue(UpperTailT(1, 0)));                  // front-end status -5
  EXPECT_TRUE(QmIsMissingValue(InverseNormalTwoSided(1.0)));        // q = 0, status -3
  EXPECT_TRUE(QmIsMissingValue(InverseNormalTwoSided(1.1)));        // p > 1, status -2
  EXPECT_TRUE(QmIsMissingValue(InverseNormalTwoSided(kNan)));       // status -2
  EXPECT_TRUE(QmIsMissingValue(InverseFUpperTail(0.05, 1, 0.01)));  // beyond the search interval, status 2
  EXPECT_TRUE(QmIsMissingValue(InverseTTwoSided(0.05, 1e-30)));     // the search cannot start; the process goes on
  EXPECT_TRUE(QmIsMissingValue(UpperTailT(kNan, 3)));
  // Infinite degrees of freedom have no meaningful value here (they would give P(T > 1) = 0.5).
  EXPECT_TRUE(QmIsMissingValue(UpperTailT(1, kInf)));
  EXPECT_TRUE(QmIsMissingValue(CumulativeF(1, kInf, 3)));
  EXPECT_TRUE(QmIsMissingValue(InverseChiSquare(0.5, kInf)));
  // An infinite variable is a value, not a failure.
  EXPECT_EQ(UpperTailT(kInf, 3), 0.0);
  // The whole distribution lies above minus infinity, so the upper tail is 1.
  EXPECT_EQ(UpperTailT(-kInf, 3), 1.0);
  EXPECT_EQ(CumulativeF(kInf, 2, 3), 1.0);
}

// Every call that its own argument checks reject, each returning kMissingValue.
std::vector<double> CallsWithBadArguments() {
  // The test below runs this list while it holds DistributionLock. A call that fails later, in the
  // search itself, does not belong here, because it could wait for that lock.
  return {InverseChiSquare(0, 2),        InverseChiSquare(1, 2),
          InverseChiSquare(0.5, 0),      InverseChiSquare(kNan, 2),
          InverseChiSquare(0.5, kNan),   InverseChiSquare(0.5, kInf),
          InverseFUpperTail(0, 1, 1),    InverseFUpperTail(1.5, 1, 1),
          InverseFUpperTail(0.5, 0, 1),  InverseFUpperTail(0.5, 1, kNan),
          InverseFUpperTail(kNan, 1, 1), InverseFUpperTail(0.5, kInf, 1),
          CumulativeF(-1, 1, 1),         CumulativeF(kNan, 1, 1),
          CumulativeF(1, -1, 1),         CumulativeF(1, 1, 0),
          CumulativeF(1, 1, kInf),       InverseTTwoSided(0, 5),
          InverseTTwoSided(1, 5),        InverseTTwoSided(kNan, 5),
          InverseTTwoSided(0.05, -1),    InverseTTwoSided(0.05, kInf),
          UpperTailT(kNan, 5),           UpperTailT(1, kInf)};
}

TEST(DistributionFunctions, ArgumentChecksFailWithoutTakingTheLock) {
  // The calls run on threads of their own, since this thread owns the lock for the whole
  // measurement.
  std::unique_lock<std::mutex> held(DistributionLock);
  auto rejected = std::async(std::launch::async, CallsWithBadArguments);
  // The long limit is there for slow machines. If a rejected call did wait for the lock, this
  // would end as a timeout and a failed expectation instead of a hang.
  const bool returnedWhileLocked = rejected.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  auto accepted = std::async(std::launch::async, [] { return InverseChiSquare(0.025, 2); });
  // A valid call must still be waiting after 20 ms, which shows that it does need the lock.
  const bool acceptedWaited = accepted.wait_for(std::chrono::milliseconds(20)) == std::future_status::timeout;
  // The lock must be released before accepted.get(), which would otherwise wait forever. So would
  // the future's destructor, as it runs before that of the earlier declared lock.
  held.unlock();
  EXPECT_TRUE(returnedWhileLocked);
  for (double value : rejected.get()) {
    EXPECT_TRUE(QmIsMissingValue(value)) << value;
  }
  EXPECT_TRUE(acceptedWaited);
  ExpectRelative(accepted.get(), 0.0506356159685798, 1e-8);
}

// One line of the reference table. An entry with fewer than three arguments leaves the later ones
// unused, and line keeps the full text for failure messages.
struct ReferenceRow {
  std::string entry;
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
  bool missing = false;
  double expected = 0.0;
  std::string line;
};

double ParseNumber(const std::string& text) {
  double value = 0.0;
  // from_chars does not depend on the locale and takes neither leading blanks nor a plus sign. The
  // whole text must be used up: "1.5x" records a failure, yet returns 1.5 so that the test can go
  // on.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << "not a number: " << text;
  return value;
}

// The independent reference values (scipy.special, checked and where needed replaced by mpmath at 50 digits), made by
// make_distribution_reference.py beside this test.
std::vector<ReferenceRow> ReadReferenceTable() {
  // A table that cannot be opened gives no rows, which the caller's check for an empty list turns
  // into a failure.
  std::ifstream in(std::string(ORBALUX_SOURCE_DIR) + "/tests/engine/calc/distribution_reference.csv");
  std::vector<ReferenceRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("entry,", 0) == 0) {
      continue;
    }
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    // getline yields no field after a trailing comma, so a line whose sixth field is empty splits
    // into five and is reported as malformed.
    while (std::getline(stream, field, ',')) {
      fields.push_back(field);
    }
    if (fields.size() != 6) {
      ADD_FAILURE() << "malformed line: " << line;
      continue;
    }
    ReferenceRow row;
    row.entry = fields[0];
    row.a = ParseNumber(fields[1]);
    row.b = ParseNumber(fields[2]);
    row.c = ParseNumber(fields[3]);
    row.missing = fields[4] == "missing";
    // The word "missing" is not a number and must not reach ParseNumber. The 0 put in its place is
    // not compared.
    row.expected = row.missing ? 0.0 : ParseNumber(fields[4]);
    row.line = line;
    rows.push_back(row);
  }
  return rows;
}

// Searched quantiles: the search's own final bracket, max(1e-50, 1e-8 |x|), doubled. Tail probabilities: 1e-9
// relative. The normal quantile (Newton's method to 1e-13): 1e-12.
TEST(DistributionFunctions, AgreeWithTheReferenceTable) {
  const std::vector<ReferenceRow> rows = ReadReferenceTable();
  ASSERT_FALSE(rows.empty());
  for (const ReferenceRow& row : rows) {
    double actual = 0.0;
    double tolerance = 0.0;
    if (row.entry == "InverseChiSquare") {
      actual = InverseChiSquare(row.a, row.b);
      // The small absolute part leaves room when the expected quantile is 0 or close to it. For
      // 12.7 the relative part allows about 2.5e-7.
      tolerance = 2e-8 * std::fabs(row.expected) + 2e-50;
    } else if (row.entry == "InverseFUpperTail") {
      actual = InverseFUpperTail(row.a, row.b, row.c);
      tolerance = 2e-8 * std::fabs(row.expected) + 2e-50;
    } else if (row.entry == "InverseTTwoSided") {
      actual = InverseTTwoSided(row.a, row.b);
      tolerance = 2e-8 * std::fabs(row.expected) + 2e-50;
    } else if (row.entry == "CumulativeF") {
      actual = CumulativeF(row.a, row.b, row.c);
      tolerance = 1e-9 * std::fabs(row.expected);
    } else if (row.entry == "UpperTailT") {
      actual = UpperTailT(row.a, row.b);
      tolerance = 1e-9 * std::fabs(row.expected);
    } else if (row.entry == "InverseNormalTwoSided") {
      actual = InverseNormalTwoSided(row.a);
      tolerance = 1e-12;
    } else {
      // An entry name without a branch counts as a failure, so a new or misspelt name in the table
      // cannot pass unnoticed.
      ADD_FAILURE() << "unknown entry: " << row.line;
      continue;
    }
    if (row.missing) {
      EXPECT_TRUE(QmIsMissingValue(actual)) << row.line << " gave " << actual;
    } else {
      EXPECT_NEAR(actual, row.expected, tolerance) << row.line;
    }
  }
}

// A mixed batch of calls, failing ones included, for the concurrency test.
std::vector<std::function<double()>> MixedCalls() {
  // Four df values with 4 * 3 + 3 calls each and two failing searches make 62 calls. The lambdas
  // copy p and df, because they run after the loops have ended.
  std::vector<std::function<double()>> calls;
  for (double df : {0.37, 2.0, 11.5, 480.0}) {
    for (double p : {0.001, 0.025, 0.5, 0.975}) {
      calls.push_back([=] { return InverseChiSquare(p, df); });
      calls.push_back([=] { return InverseFUpperTail(p, df, 3.5); });
      calls.push_back([=] { return InverseTTwoSided(p, df); });
    }
    calls.push_back([=] { return CumulativeF(1.7, df, 9.0); });
    calls.push_back([=] { return UpperTailT(-2.2, df); });
    // For df = 0.37 the argument is 2.7, above 1, so this call fails. The other three arguments
    // lie between 0 and 1.
    calls.push_back([=] { return InverseNormalTwoSided(1.0 / df); });
  }
  calls.push_back([] { return InverseFUpperTail(0.05, 1, 0.01); });
  calls.push_back([] { return InverseTTwoSided(0.05, 1e-30); });
  return calls;
}

TEST(DistributionFunctions, ConcurrentCallsGiveTheSerialResults) {
  const std::vector<std::function<double()>> calls = MixedCalls();
  std::vector<double> serial;
  for (const auto& call : calls) {
    serial.push_back(call());
  }
  constexpr int kThreads = 8;
  constexpr int kRounds = 3;
  // The full size is set before the threads start. Each thread writes to its own inner vector and
  // nothing is reallocated, so the results need no lock.
  std::vector<std::vector<double>> results(kThreads, std::vector<double>(calls.size() * kRounds));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while the threads run.
    threads.emplace_back([&, t] {
      // Each thread starts at a different call, so that different searches overlap.
      for (size_t k = 0; k < calls.size() * kRounds; ++k) {
        // The step of 7 starts the eight threads at calls 0, 7 and so on to 49, and the remainder
        // wraps around the 62 calls. The comparison below must use the same formula.
        const size_t i = (k + static_cast<size_t>(t) * 7) % calls.size();
        results[t][k] = calls[i]();
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (int t = 0; t < kThreads; ++t) {
    for (size_t k = 0; k < calls.size() * kRounds; ++k) {
      const size_t i = (k + static_cast<size_t>(t) * 7) % calls.size();
      // The comparison is exact: a search disturbed by another thread could still end within a
      // tolerance.
      EXPECT_EQ(results[t][k], serial[i]) << "thread " << t << " call " << i;
    }
  }
}

TEST(DistributionFunctions, FloatingPointFaultsDoNotReachTheCaller) {
  // The computations below raise floating-point exceptions inside: the start value of the t quantile for 1e-100
  // degrees of freedom divides by a power of them that underflows to 0, as the direct call shows (its result is used,
  // so no optimiser drops the division), and P(T > inf) forms inf/inf.
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_FALSE(std::isfinite(dcdf::dt1(0.975, 0.025, 1e-100)));
  EXPECT_TRUE(std::fetestexcept(FE_DIVBYZERO));

  std::feclearexcept(FE_ALL_EXCEPT);
  // FE_INEXACT stands for a flag the caller already had. The calls must neither clear it nor add
  // others, so the test below expects exactly this one.
  std::feraiseexcept(FE_INEXACT);
  const double upper = UpperTailT(kInf, 3);
  const double critical = InverseTTwoSided(0.05, 1e-100);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), FE_INEXACT);
  EXPECT_EQ(upper, 0.0);
  EXPECT_TRUE(QmIsMissingValue(critical));

  // With traps enabled by the caller the same calls (and not-a-number arguments) still return normally.
  std::feclearexcept(FE_ALL_EXCEPT);
  // With these traps enabled a fault that reached the caller's environment would raise SIGFPE and
  // end the test process.
  feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  const double trappedUpper = UpperTailT(kInf, 3);
  const double trappedCritical = InverseTTwoSided(0.05, 1e-100);
  const double trappedNan = InverseChiSquare(kNan, 2);
  const double trappedNormal = InverseNormalTwoSided(kNan);
  // The mask is read before the traps are switched off, to show that the calls left the caller's
  // traps enabled.
  const int enabled = fegetexcept();
  // The traps go off before the expectations, so that neither those nor later tests run with them.
  fedisableexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(enabled, FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  EXPECT_EQ(trappedUpper, 0.0);
  EXPECT_TRUE(QmIsMissingValue(trappedCritical));
  EXPECT_TRUE(QmIsMissingValue(trappedNan));
  EXPECT_TRUE(QmIsMissingValue(trappedNormal));
}

}  // namespace
