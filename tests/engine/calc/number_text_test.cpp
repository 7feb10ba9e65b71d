// Number texts: separators, padded counts, digit counts and the list parser.
#include "engine/calc/number_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(NumberTextTest, SeparatorsGoEveryThreeDigits) {
  const std::pair<const char*, const char*> inserted[] = {{"1234567", "1,234,567"}, {"1234.56", "1,234.56"},
                                                          {"1.5e+07", "1.5e+07"},   {"-123456", "-123,456"},
                                                          {"123", "123"},           {"", ""},
                                                          {"1000", "1,000"}};
  for (const auto& [text, expected] : inserted) {
    QmString value(text);
    EXPECT_STREQ(InsertThousandSep(value).GetCString(), expected) << text;
  }
  const std::pair<const char*, const char*> added[] = {
      {"123", "123"}, {"1234", "1,234"}, {"-123456", "-123,456"}, {"-123", "-123"}, {"1234567", "1,234,567"}};
  for (const auto& [text, expected] : added) {
    QmString value(text);
    AddThousandSep(value);
    EXPECT_STREQ(value.GetCString(), expected) << text;
  }
  QmString out;
  EXPECT_STREQ(FormatThousandSep(-2147483647 - 1, out), "-2,147,483,648");
}

TEST(NumberTextTest, CountsArePaddedToTheirWidth) {
  EXPECT_STREQ(FormatCount(1234, 8, ' ', true).GetCString(), "   1,234");
  EXPECT_STREQ(FormatCount(1234, 8, '0', false).GetCString(), "00001234");
  EXPECT_STREQ(FormatCount(1234, 2, ' ', false).GetCString(), "1234");
  EXPECT_STREQ(FormatCount(1234, 8, '\0', false).GetCString(), "1234");
  EXPECT_EQ(CountDigits(0), 1);
  EXPECT_EQ(CountDigits(1000), 4);
  EXPECT_EQ(CountDigits(-45), 2);
  EXPECT_EQ(CountDigits(-2147483647 - 1), 10);
}

TEST(NumberTextTest, TheParserSplitsAtRunsOfDelimiters) {
  TParser parser("3,,5");
  EXPECT_EQ(parser.GetNumTokens(), 2);
  std::vector<int32_t> numbers(4);
  EXPECT_EQ(parser.GetIntArray(numbers), 2);
  EXPECT_EQ(numbers, (std::vector<int32_t>{3, 5, -1, -1}));
  parser.SetText(" 7x; -2 ;abc");
  parser.SetDelimiters(";");
  EXPECT_EQ(parser.GetIntArray(numbers), 3);
  EXPECT_EQ(numbers, (std::vector<int32_t>{7, -2, 0, -1}));
  std::vector<std::string> words;
  EXPECT_EQ(parser.GetStringArray(words, 2), 2);
  EXPECT_EQ(words, (std::vector<std::string>{" 7x", " -2 "}));
  parser.SetDelimiters("");
  EXPECT_EQ(parser.GetNumTokens(), 0);
  EXPECT_EQ(TParser(",,", nullptr).GetNumTokens(), 0);
}

}  // namespace
