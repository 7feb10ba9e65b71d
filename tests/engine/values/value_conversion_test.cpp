// Conversions between typed codes and stored numbers, with the published examples of each conversion kind.
#include "engine/values/value_conversion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The list converted, or "refused" when the conversion raises; the text is unchanged then.
std::string Converted(const char* text, int16_t direction, int16_t type, int16_t offset = 0, int16_t min = 0,
                      int16_t max = 0) {
  QmString value(text);
  try {
    return ConvertValueList(value, direction, type, offset, min, max).GetCString();
  } catch (const xConvertInvalidValue&) {
    EXPECT_STREQ(value.GetCString(), text);
    return "refused";
  }
}

TEST(ValueConversionTest, ListsConvertItemByItemInBothDirections) {
  struct Case {
    const char* text;
    int16_t direction;
    int16_t type;
    int16_t offset;
    int16_t min;
    int16_t max;
    const char* expected;
  };
  const Case cases[] = {
      {"0123,012_", 0, kConversionBase11, 0, 0, 0, "136,132"},
      {"136,132", 1, kConversionBase11, 0, 0, 0, "0123,012_"},
      {"C509-C50_", 0, kConversionBase26_11, 0, 0, 0, "2760-2750"},
      {"2760", 1, kConversionBase26_11, 0, 0, 0, "C509"},
      {"5-10", 0, kConversionOffset, 1900, 0, 99, "1905-1910"},
      {"150", 0, kConversionOffset, 1900, 0, 99, "refused"},
      {"1999", 1, kConversionOffset, 1900, 0, 99, "99"},
      {"123", 0, kConversionBase11, 0, 0, 0, "refused"},
      {"A123", 0, kConversionBase11, 0, 0, 0, "refused"},
      {"abc", 1, kConversionBase11, 0, 0, 0, "000_"},
      {"1-2-3", 0, kConversionNone, 0, 0, 0, "refused"},
      {"5a", 0, kConversionOffset, 1900, 0, 99, "refused"},
      {"5a", 0, kConversionNone, 0, 0, 0, "refused"},
      {"1,,2", 0, kConversionNone, 0, 0, 0, "refused"},
      {"7,8-9", 1, kConversionNone, 0, 0, 0, "7,8-9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Converted(c.text, c.direction, c.type, c.offset, c.min, c.max), c.expected) << c.text;
  }
}

TEST(ValueConversionTest, CodeTextsHaveFourCharactersOfTheirKind) {
  EXPECT_TRUE(IsValidCodeText("0123", kConversionBase11));
  EXPECT_TRUE(IsValidCodeText("012_", kConversionBase11));
  EXPECT_FALSE(IsValidCodeText("A123", kConversionBase11));
  EXPECT_TRUE(IsValidCodeText("Z99_", kConversionBase26_11));
  EXPECT_FALSE(IsValidCodeText("a123", kConversionBase26_11));
  EXPECT_FALSE(IsValidCodeText("C5_9", kConversionBase26_11));
  EXPECT_FALSE(IsValidCodeText(nullptr, kConversionBase11));
  EXPECT_EQ(ConvertOffsetValue(5, 0, kConversionBase11, 1900, 0, 99), 5);
  EXPECT_EQ(ConvertOffsetValue(5, 0, kConversionOffset, 0, 0, 99), 5);
}

}  // namespace
