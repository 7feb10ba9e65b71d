// The standard population summed over the ages of a variable's groups.
#include <gtest/gtest.h>

#include <vector>

#include "engine/prevalence/prev_std_pop.h"
#include "engine/session/session_var.h"
#include "tests/engine/survival/survival_test_support.h"

namespace {

using survival_test::MessageOf;

TEST(PrevStdPopulationTest, SumsByGroups) {
  PrevStdPopulation population(0, 10);
  for (int32_t age = 0; age <= 10; ++age) {
    population.SetCount(age, 100 + age);
  }
  // Age 10 falls from 110 to 7; adding instead of replacing would give 117 and break both sums
  // below.
  population.SetCount(10, 7);  // a later record of an age replaces the earlier
  TSessionVar groups("Age", TSessionVar::kNotApplicable, 10, TSessionVar::kPopulation);
  groups.AddFormat("0-4", "0-4", nullptr);
  groups.AddFormat("5-9", "5-9", nullptr);
  groups.AddFormat("10, 3", "10,3", nullptr);
  // Groups may overlap and each adds its ages in full: 100 to 104 give 510, 105 to 109 give 535,
  // and 7 + 103 give 110, with age 3 counted in two groups.
  EXPECT_EQ(population.SumByGroups(&groups), (std::vector<int32_t>{510, 535, 110}));
  // Without a variable there is one total, in which each age counts once.
  EXPECT_EQ(population.SumByGroups(nullptr), (std::vector<int32_t>{510 + 535 + 7}));
}

TEST(PrevStdPopulationTest, AgesOutsideTheRangeRefused) {
  PrevStdPopulation population(20, 30);
  // Both ends belong to the range, so 19 and 31 are the nearest ages outside it.
  EXPECT_EQ(MessageOf([&] { population.SetCount(31, 5); }),
            "Standard population age 31 is outside the session's ages 20 to 30");
  EXPECT_EQ(MessageOf([&] { population.SetCount(19, 5); }),
            "Standard population age 19 is outside the session's ages 20 to 30");
  EXPECT_EQ(MessageOf([] { PrevStdPopulation(30, 20); }),
            "Invalid standard population ages 30 to 20 (Minimum and Maximum Age Value)");
}

}  // namespace
