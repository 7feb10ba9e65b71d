/*
 * Checks that a stamp's date is written as English month name, day and four-digit year, and that
 * months 0 and 13 throw.
 */
#include "client/printing/print_stamp.h"

#include <gtest/gtest.h>

#include "library/core/qm_exception.h"

TEST(PrintStampTest, FullDateTextUsesEnglishMonthNames) {
  EXPECT_EQ(FullDateText({2009, 4, 14, ""}), "April 14, 2009");
  EXPECT_EQ(FullDateText({2026, 1, 1, ""}), "January 1, 2026");
  EXPECT_EQ(FullDateText({1999, 12, 31, ""}), "December 31, 1999");
  EXPECT_THROW(FullDateText({2009, 13, 1, ""}), QmException);
  EXPECT_THROW(FullDateText({2009, 0, 1, ""}), QmException);
}
