// The value ranges and groupings the variable editor works with.
#include <gtest/gtest.h>

#include <string>

#include "engine/subset/grouping.h"

namespace {

// GetText writes into the caller's buffer, so the result is copied into a string before the buffer
// goes out of scope. The longest unpadded text, "65535-65535", takes 11 characters.
std::string Text(const THighLow& range, int32_t width) {
  char buffer[32];
  return range.GetText(buffer, width);
}

TEST(HighLowTest, RangesTheirCountsAndTexts) {
  struct Case {
    THighLow range;
    int32_t width;
    const char* text;
    // Wider than the bounds, because the full range 0 to 65535 holds 65536 values, one more than
    // 16 bits can count.
    uint32_t count;
    uint16_t low;
  };
  // A range whose high is below its low is not turned round: 7 to 6 is invalid, has no text and no
  // values, and gives 0 as its low.
  const Case cases[] = {
      {THighLow(5, 5), 3, "005", 1, 5},
      {THighLow(0, 14), 3, "000-014", 15, 0},
      {THighLow(1, 9), 0, "1-9", 9, 1},
      {THighLow(), 3, "", 0, 0},
      {THighLow(7, 6), 2, "", 0, 0},
      {THighLow(0, 65535), 0, "0-65535", 65536, 0},
      {THighLow(65535, 65535), 6, "065535", 1, 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Text(c.range, c.width), c.text);
    EXPECT_EQ(c.range.GetNumValues(), c.count);
    EXPECT_EQ(c.range.GetLow(), c.low);
    EXPECT_EQ(c.range.IsValid(), c.count > 0);
  }
  THighLow range(3, 4);
  EXPECT_EQ(Text(range, 0), "3-4");
  range.Clear();
  EXPECT_FALSE(range.IsValid());
}

TEST(GroupingTest, WalksDefinitionAndDeepCopies) {
  TGrouping named("Lung and bronchus");
  EXPECT_EQ(named.GetNumRanges(), 0);
  // An index outside the list gives an invalid range instead of failing, so a caller can walk the
  // ranges until IsValid is false.
  EXPECT_FALSE(named.GetRange(0).IsValid());
  EXPECT_TRUE(named.IsDefined());

  TGrouping unnamed;
  EXPECT_FALSE(unnamed.IsDefined());
  // A grouping counts as defined through a name or a valid range; adding 2 to 1 supplies neither.
  unnamed.AddRange(THighLow(2, 1));
  EXPECT_FALSE(unnamed.IsDefined());
  EXPECT_TRUE(TGrouping(THighLow(4, 4)).IsDefined());

  // The name is plain text even when it looks like ranges: the count of 3 below comes from the
  // AddRange calls alone.
  TGrouping grouping("000-014,020");
  grouping.AddRange(THighLow(0, 14));
  grouping.AddRange(THighLow(20, 20));
  grouping.AddRange(THighLow(10, 12));  // overlapping ranges stay as added
  EXPECT_EQ(grouping.GetNumRanges(), 3);
  EXPECT_EQ(grouping.GetRange(2).GetLow(), 10);
  EXPECT_FALSE(grouping.GetRange(3).IsValid());  // the walk's end
  EXPECT_FALSE(grouping.GetRange(-1).IsValid());

  TGrouping copy(grouping);
  copy.SetName("changed");
  copy.ClearRanges();
  copy.AddRange(THighLow(30, 34));
  EXPECT_STREQ(grouping.GetName(), "000-014,020");
  EXPECT_EQ(grouping.GetNumRanges(), 3);
  EXPECT_EQ(copy.GetNumRanges(), 1);
  EXPECT_EQ(copy.GetRange(0).GetLow(), 30);
  EXPECT_STREQ(copy.GetName(), "changed");

  TGrouping assigned;
  assigned = grouping;
  // Clearing the source shows that the assigned grouping has its own ranges; the source's name is
  // not touched by ClearRanges.
  grouping.ClearRanges();
  EXPECT_EQ(assigned.GetNumRanges(), 3);
  EXPECT_STREQ(grouping.GetName(), "000-014,020");
}

}  // namespace
