/*
 * Checks the footnote text of a page of observed/expected results. Two fixed lines, on the excess
 * risk and the confidence level, are followed by one line for each flag set, in the order of the
 * flags. A user's footnote goes in front with no line break added.
 */
#include "engine/sir/sir_oe_footnote.h"

#include <gtest/gtest.h>

namespace {

// The P limit follows from the confidence level: 95 gives (100 - 95) / 100 = 0.05 and 99.5 gives
// 0.005.
TEST(SIROEFootnoteTest, LinesFollowTheFlagsOfThePage) {
  const std::string fixed = "\tExcess risk is per 10,000.\r\n\tConfidence intervals are 95%.";
  struct Case {
    const char* name;
    double level;
    SIROEPageNotes notes;
    const char* user;
    std::string expected;
  } cases[] = {
      {"plain", 95, {}, "", fixed},
      {"level 0 still named", 0, {}, "", "\tExcess risk is per 10,000.\r\n\tConfidence intervals are 0%."},
      {"user footnote in front", 95, {}, "Note.", "Note." + fixed},
      {"every note",
       95,
       {true, true, true, true, true, true},
       "",
       fixed + "\r\n\tHistoric compatiblity option selected.\r\n\t[OTHER] is calculated at run time.\r\n  #\tP < 0.05"
               "\r\n  *\tAt least one Zero Count, Zero Pop Referent Rate Cell was used to calculate the rate."
               "\r\n  +\tThe required Age or Year was not found in the referent rate table, therefor the closest "
               "age/year was used to obtain the rate.\r\n  ~\tStatistic could not be calculated."},
      {"a level of 99.5",
       99.5,
       {false, false, true, false, false, false},
       "",
       "\tExcess risk is per 10,000.\r\n\tConfidence intervals are 99.5%.\r\n  #\tP < 0.005"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SIROEFootnote(c.level, c.notes, c.user), c.expected) << c.name;
}

}  // namespace
