// The prevalence calculation's set-up arithmetic: the duration window's expected-survival blocks, the interval check,
// the 2-gigabyte limit, the age-value map and the page filters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/prevalence/prev_age_values.h"
#include "engine/prevalence/prev_filters.h"
#include "engine/prevalence/prev_layout.h"
#include "tests/engine/survival/survival_test_support.h"

namespace {

using survival_test::MessageOf;

// Compared as a whole string, so the layout functions have to raise this exact text.
constexpr const char* kTooLarge = "Calculation would require over 2 gigabytes of contiguous memory!";

TEST(PrevLayoutTest, DurationBlocks) {
  struct Case {
    int32_t years;
    int32_t triangle;
    int32_t expCells;
    std::vector<int32_t> starts;
  };
  // Year y of the duration holds 12 x (years - y) cells. For 3 years the blocks are 36, 24 and 12
  // cells, starting at 0, 36 and 60; the triangle is 3 + 2 + 1 = 6 and the total 12 x 6 = 72.
  const Case cases[] = {
      {1, 1, 12, {0}},
      {3, 6, 72, {0, 36, 60}},
      {5, 15, 180, {0, 60, 108, 144, 168}},
  };
  for (const Case& c : cases) {
    const prev_layout::DurationBlocks blocks = prev_layout::MakeDurationBlocks(c.years);
    EXPECT_EQ(blocks.triangle, c.triangle) << c.years;
    EXPECT_EQ(blocks.expCells, c.expCells) << c.years;
    EXPECT_EQ(blocks.expYearStart, c.starts) << c.years;
  }
  // The last year's block ends the array for every duration.
  const prev_layout::DurationBlocks blocks = prev_layout::MakeDurationBlocks(35);
  // For 35 years the triangle is 630 and the total 7560, so the last block must start at 7548.
  EXPECT_EQ(blocks.expYearStart.back() + 12, blocks.expCells);
  EXPECT_EQ(MessageOf([] { prev_layout::MakeDurationBlocks(0); }), "Invalid Duration Years (value=0)");
  // 20000 years would need 2,400,120,000 cells, more than an int32_t holds, so the limit has to be
  // tested before the total is stored in that type.
  EXPECT_EQ(MessageOf([] { prev_layout::MakeDurationBlocks(20000); }), kTooLarge);
}

TEST(PrevLayoutTest, IntervalsMustCoverTheDuration) {
  // The result is the number of months in the duration, one less than the stored maximum: 121
  // gives 12 x 10 = 120.
  EXPECT_EQ(prev_layout::CheckIntervals(121, 10), 120);
  EXPECT_EQ(prev_layout::CheckIntervals(13, 1), 12);
  // The match is exact: one interval too few, one too many and zero are all refused.
  for (const int32_t stored : {120, 122, 0}) {
    EXPECT_EQ(MessageOf([stored] { prev_layout::CheckIntervals(stored, 10); }),
              "Max Value for Intervals is " + std::to_string(stored) +
                  ": a duration of 10 years needs 121 (12 x Duration Years + 1)");
  }
}

// Every array is sized with its own element size: 268435456 cells of 8 bytes reach the limit, a 40-byte record
// reaches it with fewer cells.
TEST(PrevLayoutTest, TwoGigabyteLimit) {
  // 268435455 x 8 = 2147483640 is the last multiple of 8 below 2^31; one more cell gives 2^31
  // itself, which is already refused.
  EXPECT_EQ(prev_layout::CheckedArrayBytes(268435455, 8), 2147483640);
  EXPECT_EQ(MessageOf([] { prev_layout::CheckedArrayBytes(268435456, 8); }), kTooLarge);
  EXPECT_EQ(prev_layout::CheckedArrayBytes(53687091, 40), 2147483640);
  EXPECT_EQ(MessageOf([] { prev_layout::CheckedArrayBytes(53687092, 40); }), kTooLarge);
  // 2^40 cells of 8 bytes make 2^43, whose low 32 bits are zero; arithmetic in 32 bits would take
  // that for an empty array.
  EXPECT_EQ(MessageOf([] { prev_layout::CheckedArrayBytes(int64_t{1} << 40, 8); }), kTooLarge);
  // A negative count is reported as too large, while zero cells are a valid empty array.
  EXPECT_EQ(MessageOf([] { prev_layout::CheckedArrayBytes(-1, 8); }), kTooLarge);
  EXPECT_EQ(prev_layout::CheckedArrayBytes(0, 8), 0);
}

// The highest age is the largest any entry lists, a single age included; unlisted ages are in no group.
TEST(PrevAgeValuesTest, Map) {
  struct Case {
    const char* text;
    int16_t maxAge;
    std::vector<int16_t> values;  // ages 0 to maxAge, or empty: not checked
  };
  // Unlisted ages give -1, as ages 2 to 9 do in the third case. The fourth shows that spaces and a
  // closing ";" are accepted and that a single age can set the maximum.
  const Case cases[] = {
      {"0~0-4;1~5-9;2~10-14", 14, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2}},
      {"0~0-4;1~5-9;2~10", 10, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2}},
      {"2~10-12;0~0-1", 12, {0, 0, -1, -1, -1, -1, -1, -1, -1, -1, 2, 2, 2}},
      {" 3 ~ 4 ; 5~2-3;", 4, {-1, -1, 5, 5, 3}},
  };
  for (const Case& c : cases) {
    const PrevAgeValues map(c.text);
    // A wrong maximum stops the test here, because the loop below uses it to index the expected
    // values, which hold maxAge + 1 entries.
    ASSERT_EQ(map.GetMaxAge(), c.maxAge) << c.text;
    for (int16_t age = 0; age <= c.maxAge; ++age) {
      EXPECT_EQ(map.GetValue(age), c.values[static_cast<size_t>(age)]) << c.text << " age " << age;
    }
  }
  std::string single;
  // Builds "0~0;1~1;" and so on up to "84~84;", then "85~85-110", so the last value covers 26 ages
  // and the highest age is not the highest value.
  for (int32_t age = 0; age <= 85; ++age) {
    single += std::to_string(age) + "~" + (age < 85 ? std::to_string(age) + ";" : "85-110");
  }
  const PrevAgeValues generated(single);
  EXPECT_EQ(generated.GetMaxAge(), 110);
  EXPECT_EQ(generated.GetValue(84), 84);
  EXPECT_EQ(generated.GetValue(110), 85);
}

TEST(PrevAgeValuesTest, BadTextsRefused) {
  // In turn: no "~", a value that is no number, a falling range, a negative age, an age too large
  // for int16_t, an upper end that is no number, and a negative value, which could be confused
  // with the -1 of unlisted ages.
  for (const char* text : {"0-4", "a~0-4", "0~4-2", "0~-3", "0~0-99999", "1~2-x", "-1~3"}) {
    EXPECT_EQ(MessageOf([text] { PrevAgeValues{text}; }),
              std::string("Invalid File - \"Age Var Values~48\" in section [SpecialStrings] is not entries of a value, "
                          "\"~\" and an age or the lowest and highest age of a range such as \"0~0-4\", separated by "
                          "\";\" (\"") +
                  text + "\" is none): \"" + text + "\"")
        << text;
  }
  // Empty entries are skipped rather than refused, so a text of separators alone fails for a
  // different reason: it lists no ages.
  EXPECT_EQ(MessageOf([] { PrevAgeValues{" ; "}; }),
            "Invalid File - \"Age Var Values~48\" in section [SpecialStrings] is not entries of a value, \"~\" and an "
            "age or the lowest and highest age of a range such as \"0~0-4\", separated by \";\" (it lists no ages): "
            "\" ; \"");
}

TEST(PrevFiltersTest, ProportionFilterFollowsTheDecimalPlaces) {
  PrevNumberFilters filters;
  SetupPrevFilters(filters, 2);
  EXPECT_EQ(filters[2].GetDecimalPlaces(), 2);
  // The rounding place is the negated number of decimals, so 2 decimals round at -2.
  EXPECT_EQ(filters[2].GetRoundingPlace(), -2);
  EXPECT_STREQ(filters[2].GetSuffix(), "%");
  EXPECT_FALSE(filters[2].GetThousandSeparator());
  EXPECT_EQ(filters[4].GetRoundingPlace(), -4);
  EXPECT_FALSE(filters[4].GetThousandSeparator());
  EXPECT_EQ(filters[7].GetDecimalPlaces(), 1);
  EXPECT_TRUE(filters[7].GetThousandSeparator());
  EXPECT_FALSE(filters[0].GetLeadingZero());
  EXPECT_FALSE(filters[6].GetLeadingZero());
  EXPECT_TRUE(filters[5].GetLeadingZero());
  EXPECT_EQ(filters[3].GetRoundingPlace(), 1);
  // 0 and 10 lie outside the accepted decimals. The message shows the negated value, "0" and
  // "-10", and each try gets its own filters.
  for (const int16_t places : {int16_t{0}, int16_t{10}}) {
    PrevNumberFilters refused;
    EXPECT_EQ(MessageOf([&] { SetupPrevFilters(refused, places); }),
              "Invalid rounding place (value=" + std::to_string(-places) + ")");
  }
}

}  // namespace
