// Wrapping message texts, reading field conversions and typed ranges, and the "* " format test.
#include <gtest/gtest.h>

#include <string>

#include "engine/values/text_wrap.h"
#include "engine/values/value_conversion.h"
#include "engine/values/value_range.h"
#include "library/core/qm_exception.h"
#include "library/formats/qm_format.h"

namespace {

std::string Wrapped(const std::string& text, int16_t width) {
  QmString value(text.c_str());
  return WrapText(value, width).GetCString();
}

TEST(WrapTextTest, BreaksAtTheLastBlankKeepsLineFeedsAndCutsLongWordsHard) {
  const std::string a80(80, 'a');
  struct Case {
    std::string text;
    int16_t width;
    std::string expected;
  };
  const Case cases[] = {
      {std::string(100, 'x'), 80, std::string(80, 'x') + "\n" + std::string(20, 'x') + "\n"},
      {std::string(120, 'x'), 80, std::string(80, 'x') + "\n" + std::string(40, 'x') + "\n"},
      {"Short text.", 80, "Short text.\n"},
      {"", 80, ""},
      // The blank after a full window counts; it is dropped.
      {a80 + " tail", 80, a80 + "\ntail\n"},
      {std::string(79, 'a') + " " + std::string(20, 'b'), 80,
       std::string(79, 'a') + "\n" + std::string(20, 'b') + "\n"},
      {"one two three four", 9, "one two\nthree\nfour\n"},
      // A line feed in the window ends the line there.
      {"ab\ncdefgh", 4, "ab\ncdef\ngh\n"},
      // A text that ends at a dropped blank gains nothing more.
      {"abc ", 3, "abc\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Wrapped(c.text, c.width), c.expected) << c.text << " at " << c.width;
  }
}

TEST(WrapTextTest, AWidthBelowOneIsRefusedAndTheTextKept) {
  for (const int16_t width : {0, -5}) {
    QmString text("some words");
    EXPECT_THROW(WrapText(text, width), QmException);
    EXPECT_STREQ(text.GetCString(), "some words");
  }
}

TEST(FieldConversionTest, TheUserDefinedTextNamesTheConversion) {
  struct Case {
    const char* text;
    int16_t type;
    int16_t min;
    int16_t max;
    int16_t offset;
  };
  const Case cases[] = {
      {"", kConversionNone, 0, 0, 0},
      {"Base11", kConversionBase11, 0, 0, 0},
      {"BASE11", kConversionBase11, 0, 0, 0},
      {"base26_11", kConversionBase26_11, 0, 0, 0},
      {"0,99,1900", kConversionOffset, 0, 99, 1900},
      {" 1 , -2 ,+3 ", kConversionOffset, 1, -2, 3},
      {"abc", kConversionOffset, 0, 0, 0},
      {"1,2", kConversionOffset, 0, 0, 0},
      {"1,2,3,4", kConversionOffset, 0, 0, 0},
      {"1,2,x", kConversionOffset, 0, 0, 0},
      {"0,99,40000", kConversionOffset, 0, 0, 0},
      {"Base11 ", kConversionOffset, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int16_t type = -1;
    int16_t min = -1;
    int16_t max = -1;
    const int16_t offset = ParseFieldConversion(c.text, type, min, max);
    EXPECT_EQ(type, c.type) << '"' << c.text << '"';
    EXPECT_EQ(min, c.min) << '"' << c.text << '"';
    EXPECT_EQ(max, c.max) << '"' << c.text << '"';
    EXPECT_EQ(offset, c.offset) << '"' << c.text << '"';
  }
}

TEST(ParseRangeTest, ReadsLowAndHighAroundTheFirstHyphen) {
  struct Case {
    const char* text;
    int32_t low;
    int32_t high;
  };
  const Case cases[] = {
      {"3-7", 3, 7},
      {"5", 5, 5},
      {"7-", 7, 0},
      {" 12 - 15", 12, 15},
      {"-2", 0, 2},
      {"", 0, 0},
      {"abc", 0, 0},
      {"5-6\n7", 5, 6},
      {"99999999999-1", 2147483647, 1},
      {"1--99999999999", 1, -2147483647 - 1},
  };
  for (const Case& c : cases) {
    int32_t low = -1;
    int32_t high = -1;
    ParseRange(c.text, low, high);
    EXPECT_EQ(low, c.low) << c.text;
    EXPECT_EQ(high, c.high) << c.text;
  }
}

TEST(FormatCoversRangeTest, OnlyAFirstLineMarkedWithAnAsteriskAndBlankCovers) {
  QmFormat marked;
  marked.AddLine("1-5,10-20", "* Any range");
  marked.AddLine("30-40", "Later line");
  QmFormat unmarked;
  unmarked.AddLine("1-5,10-20", "*x");
  QmFormat single;
  single.AddLine("7", "* Seven");
  struct Case {
    const QmFormat* format;
    int32_t a;
    int32_t b;
    bool covered;
  };
  const QmFormat empty;
  const Case cases[] = {
      {&marked, 3, -1, true},  {&marked, 4, 12, false},  {&marked, 10, 20, true},
      {&marked, 6, -1, false}, {&marked, 35, -1, false}, {&unmarked, 3, -1, false},
      {&single, 7, -1, true},  {&single, 7, 8, false},   {&empty, 1, -1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatCoversRange(*c.format, c.a, c.b), c.covered) << c.a << ", " << c.b;
  }
}

}  // namespace
