/*
 * Checks how MP-SIR rates are worked out from a count and a population, gathered in a flat array
 * by offset and read back. RowRate is static and needs no array, while AddRate and GetRate are
 * used after SetupRateArray has fixed the number of rates. An array set up for n rates takes the
 * offsets 0 to n, one more than n cells. Refusals are compared by their whole message, so
 * rewording one in the engine means changing it here too.
 */
#include "engine/sir/mpsir_rate_array.h"

#include <gtest/gtest.h>

#include <string>

#include "library/core/qm_exception.h"
#include "tests/engine/sir/sir_test_support.h"

namespace {

using sir_test::Failure;

// With historic set, the quotient is rounded to 9 decimals: 2/3 gives 0.666666667. Without it the
// full double is kept.
TEST(MPSIRRateArrayTest, RowRates) {
  struct Case {
    int32_t count, population;
    bool historic;
    double rate;
  } cases[] = {
      {5, 0, false, 0.0},  // a count over no population rates 0
      {0, 0, false, 0.0},
      {3, 1000, false, 0.003},
      {123456789, 2147483647, false, 123456789.0 / 2147483647.0},
      {1, 81000, false, 1.0 / 81000},
      {1, 81000, true, 0.000012346},  // 0.0000123456789 to 9 decimals
      {2, 3, true, 0.666666667},
  };
  for (const Case& c : cases) {
    // EXPECT_DOUBLE_EQ allows a difference of 4 units in the last place, far less than the ninth
    // decimal, so a rounded and an unrounded 1/81000 cannot pass for each other.
    EXPECT_DOUBLE_EQ(MPSIRRateArray::RowRate(c.count, c.population, c.historic), c.rate)
        << c.count << "/" << c.population;
  }
}

TEST(MPSIRRateArrayTest, RowsReachingOneCellAdd) {
  MPSIRRateArray rates;
  rates.SetupRateArray(4);
  double rate = 0;
  // Starts at a value GetRate is not expected to return, so the check for 0 also shows that the
  // flag was written.
  uint8_t flag = 9;
  for (int64_t offset = 0; offset <= 4; ++offset) {
    rates.GetRate(offset, rate, flag);
    EXPECT_EQ(rate, MPSIRRateArray::kNoRate);
    EXPECT_EQ(flag, 0);
  }
  // The sum is exactly 0.75, without kNoRate mixed in, and one row with true is enough to set the
  // cell's flag. These fractions are exact in binary, so EXPECT_EQ can compare them.
  rates.AddRate(2, 0.5, false);
  rates.AddRate(2, 0.25, true);
  rates.AddRate(3, 0.0, false);
  rates.AddRate(4, 0.125, false);  // the spare cell, at the number of rates, is inside the array
  rates.GetRate(2, rate, flag);
  EXPECT_EQ(rate, 0.75);
  EXPECT_EQ(flag, 1);
  rates.GetRate(3, rate, flag);
  EXPECT_EQ(rate, 0.0);
  EXPECT_EQ(flag, 0);
  rates.GetRate(4, rate, flag);
  EXPECT_EQ(rate, 0.125);
}

TEST(MPSIRRateArrayTest, Refusals) {
  MPSIRRateArray rates;
  EXPECT_EQ(Failure([&] { rates.SetupRateArray(0); }),
            "MPSIRRates::SetupRateArray(): Rate variable problem:  one or more variables has a max value of zero.");
  // 268435455 + 1 cells of 8 bytes are 2^31 bytes: a 32-bit product would wrap to a negative number.
  EXPECT_EQ(Failure([&] { rates.SetupRateArray(268435455); }),
            "MPSIRRates::SetupRateArray(): Calculation would require over 2 gigabytes of contiguous memory!");
  // Here adding the spare cell already passes the 32-bit range, before any multiplication by the
  // cell size.
  EXPECT_EQ(Failure([&] { rates.SetupRateArray(2147483647); }),
            "MPSIRRates::SetupRateArray(): Calculation would require over 2 gigabytes of contiguous memory!");
  // Offsets 0 to 10 are now valid, so 11 and -1 are the nearest ones outside.
  rates.SetupRateArray(10);
  double rate = 0;
  uint8_t flag = 0;
  EXPECT_EQ(Failure([&] { rates.GetRate(11, rate, flag); }),
            "MPSIRRates: MP-SIR rate table array index out of bounds. Offset = 11. Please contact Technical Support.");
  EXPECT_EQ(Failure([&] { rates.GetRate(-1, rate, flag); }),
            "MPSIRRates: MP-SIR rate table array index out of bounds. Offset = -1. Please contact Technical Support.");
  // AddRate tells an offset that is too high from one below zero by separate messages, where
  // GetRate uses one message that quotes the offset.
  EXPECT_EQ(Failure([&] { rates.AddRate(11, 1.0, false); }),
            "MPSIRRates::SetupRateArray(): MPSir rate table offset (on loading of table) greater than calculated "
            "number of rates.");
  EXPECT_EQ(Failure([&] { rates.AddRate(-5, 1.0, false); }),
            "MPSIRRates::SetupRateArray(): MPSir rate table offset (on loading of table) below the first rate: the "
            "table is damaged.");
}

}  // namespace
