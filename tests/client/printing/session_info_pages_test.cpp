/*
 * Checks how session information is laid out into pages of encoded text lines, and how such lines
 * are read back. Lines go in through AddTextLine or AddWrappedText with a value code and, if
 * wanted, a label with its own code; GetPageTexts returns one newline-joined string per page. The
 * measure is fixed, so page breaks and cuts follow from plain arithmetic. The last tests take
 * encoded lines or plain text directly and check the font of a code, the split into label and
 * value, and the cutting of drawn text.
 */
#include "client/printing/session_info_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every character 6 units wide; every line 15 high.
TInfoMeasure FixedMeasure() {
  return {[](char, std::string_view text) { return static_cast<int>(text.size()) * 6; }, [](char) { return 15; }};
}

// Keeps empty pieces, so an empty page gives one empty string and a trailing newline adds another.
// InfoPageLines, tested further down, drops empty lines instead.
std::vector<std::string> Lines(const std::string& page) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = page.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(page.substr(start, end - start));
  lines.push_back(page.substr(start));
  return lines;
}

TEST(SessionInfoPagesTest, FirstLineOpensAPageAndLinesAreEncoded) {
  TSessionInfoPages pages(FixedMeasure(), 684, 1008, 166, 10);
  EXPECT_EQ(pages.GetPageCount(), 0);
  EXPECT_EQ(pages.AddTextLine("Rate Session", kValueCode, "Session Type:", kLabelCode), 15);
  pages.AddTextLine(" ", kValueCode, "Suggested Citation", kHeadingLabelCode);
  pages.AddTextLine("", kValueCode);
  // The closing false marks a further line of the same item: on the same page the label is left
  // out and its code becomes 5. The label is passed all the same, because it is needed if the line
  // opens a page.
  pages.AddTextLine("second line", kValueCode, "Session Type:", kLabelCode, false);
  ASSERT_EQ(pages.GetPageCount(), 1);
  EXPECT_EQ(
      Lines(pages.GetPageTexts()[0]),
      (std::vector<std::string>{"6Session Type:^2Rate Session", "7Suggested Citation^2 ", "2", "5^2second line"}));
}

TEST(SessionInfoPagesTest, FortyFiveLinesOfFifteenFillAPage) {
  TSessionInfoPages pages(FixedMeasure(), 684, 1008, 166, 10);
  // 45 lines take 675 of the 684 units; the 46th would reach 690, so v45 goes to a second page.
  for (int i = 0; i < 46; ++i)
    pages.AddTextLine("v" + std::to_string(i), kValueCode);
  ASSERT_EQ(pages.GetPageCount(), 2);
  EXPECT_EQ(Lines(pages.GetPageTexts()[0]).size(), 45u);
  EXPECT_EQ(pages.GetPageTexts()[1], "2v45");
}

TEST(SessionInfoPagesTest, BlankLineNeverOpensAPageAndContinuedItemsRepeatTheLabel) {
  TSessionInfoPages pages(FixedMeasure(), 30, 1008, 166, 10);
  pages.AddTextLine("a", kValueCode);
  pages.AddTextLine("b", kValueCode);
  // Two lines fill the 30 units, so this blank falls at the top of the next page. There it takes
  // no height, returns 0 and leaves an empty line without a code, which is why c and d still fit
  // below it.
  EXPECT_EQ(pages.AddTextLine("", kValueCode), 0);
  pages.AddTextLine("c", kValueCode, "Label:", kLabelCode);
  pages.AddTextLine("d", kContinuedValueCode, "Label:", kLabelCode, false);
  // This line opens the third page, so the label comes back with (cont'd) and its own code 6 in
  // spite of the false.
  pages.AddTextLine("e", kContinuedValueCode, "Label:", kLabelCode, false);
  pages.AddTextLine("-----", kValueCode, "User Defs.", kEmptyLabelCode, false);
  ASSERT_EQ(pages.GetPageCount(), 3);
  EXPECT_EQ(pages.GetPageTexts()[0], "2a\n2b");
  EXPECT_EQ(pages.GetPageTexts()[1], "\n6Label:^2c\n5^0d");
  EXPECT_EQ(pages.GetPageTexts()[2], "6Label: (cont'd)^0e\n5^2-----");
  pages.AddTextLine("-----", kValueCode, "User Defs.", kEmptyLabelCode, false);
  ASSERT_EQ(pages.GetPageCount(), 4);
  EXPECT_EQ(pages.GetPageTexts()[3], "5User Defs. (cont'd)^2-----");
}

TEST(SessionInfoPagesTest, AlertLayoutLeavesOneEmptyPage) {
  TSessionInfoPages pages(FixedMeasure(), 684, 100, 166, 10);
  EXPECT_EQ(pages.AddTextLine("", kValueCode), 0);
  ASSERT_EQ(pages.GetPageCount(), 1);
  EXPECT_EQ(pages.GetPageTexts()[0], "");
}

struct WrapCase {
  std::string value;
  int textWidth;
  std::vector<std::string> lines;
};

TEST(SessionInfoPagesTest, WrappedValuesAreCutWhereTheyFit) {
  const std::string sixty(60, 'x');
  const std::string twenty(20, 'y');
  // Sixty characters measure 360 units against 200 and give 26, 26 and 8; pieces after the first
  // take code 0. The quoted lists are respaced as well: two blanks go after a comma that joins two
  // quotes directly, a blank after an opening quote goes away, and an existing blank after the
  // comma stays.
  const WrapCase cases[] = {
      {sixty, 200, {"2" + sixty.substr(0, 26), "0" + sixty.substr(0, 26), "0" + sixty.substr(0, 8)}},
      {twenty, 100, {"2" + twenty.substr(0, 10), "0" + twenty.substr(0, 10)}},
      {"short", 100, {"2short"}},
      {"'1','2'", 1008, {"2'1',  '2'"}},
      {"' 1'", 1008, {"2'1'"}},
      {"'1', '2'", 1008, {"2'1', '2'"}},
      // Breaks after 26 characters: the piece ends at the last break that still fits.
      {"alpha beta gamma delta epsilon zeta eta theta iota kappa",
       250,
       {"2alpha beta gamma delta epsilon zeta ", "0eta theta iota kappa"}},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaa,bbbbbbbbb;cccccccccc",
       220,
       {"2aaaaaaaaaaaaaaaaaaaaaaaaaaaaa,", "0bbbbbbbbb;cccccccccc"}},
  };
  for (const WrapCase& c : cases) {
    TSessionInfoPages pages(FixedMeasure(), 684, c.textWidth, 166, 10);
    pages.AddWrappedText(c.value, kValueCode);
    ASSERT_EQ(pages.GetPageCount(), 1) << c.value;
    EXPECT_EQ(Lines(pages.GetPageTexts()[0]), c.lines) << c.value;
  }
}

TEST(SessionInfoPagesTest, WrappedLabelledValueKeepsBoldAndIndentsLaterPieces) {
  // The label column takes 166 units and leaves 200 for the value, so the cuts match the first
  // wrap case. Bold pieces keep code 3 instead of changing to 0, and the empty value adds no line,
  // not even its label.
  TSessionInfoPages pages(FixedMeasure(), 684, 166 + 200, 166, 10);
  const std::string sixty(60, 'z');
  pages.AddWrappedText(sixty, kBoldValueCode, "Bold:", kLabelCode);
  pages.AddWrappedText("", kValueCode, "Empty:", kLabelCode);
  EXPECT_EQ(Lines(pages.GetPageTexts()[0]),
            (std::vector<std::string>{"6Bold:^3" + sixty.substr(0, 26), "5^3" + sixty.substr(0, 26),
                                      "5^3" + sixty.substr(0, 8)}));
}

TEST(SessionInfoPagesTest, FontsOfCodes) {
  const std::pair<char, TInfoFont> cases[] = {
      {kContinuedValueCode, TInfoFont::Normal},
      {kListValueCode, TInfoFont::Normal},
      {kValueCode, TInfoFont::Normal},
      {kBoldValueCode, TInfoFont::Bold},
      {kHeadingValueCode, TInfoFont::Heading},
      {kEmptyLabelCode, TInfoFont::Normal},
      {kLabelCode, TInfoFont::Bold},
      {kHeadingLabelCode, TInfoFont::Heading},
  };
  for (const auto& [code, font] : cases)
    EXPECT_EQ(InfoFontOf(code), font) << code;
}

TEST(SessionInfoPagesTest, EncodedLinesDecode) {
  struct Case {
    std::string line;
    bool labelled;
    char labelCode;
    std::string label;
    char valueCode;
    std::string value;
  };
  // The first caret makes a line labelled, whatever its leading digit, and later carets belong to
  // the value. With nothing after the caret the value code falls back to kValueCode.
  const Case cases[] = {
      {"2Rate", false, kNoLabelCode, "", kValueCode, "Rate"},
      {"2", false, kNoLabelCode, "", kValueCode, ""},
      {"0a^b", true, '0', "a", 'b', ""},
      {"6Session Type:^2Rate Session", true, kLabelCode, "Session Type:", kValueCode, "Rate Session"},
      {"5^0more", true, kEmptyLabelCode, "", kContinuedValueCode, "more"},
      {"7Data^", true, kHeadingLabelCode, "Data", kValueCode, ""},
      {"6A^3x^y", true, kLabelCode, "A", kBoldValueCode, "x^y"},
  };
  for (const Case& c : cases) {
    const TInfoLine decoded = DecodeInfoLine(c.line);
    EXPECT_EQ(decoded.labelled, c.labelled) << c.line;
    EXPECT_EQ(decoded.labelCode, c.labelCode) << c.line;
    EXPECT_EQ(decoded.label, c.label) << c.line;
    EXPECT_EQ(decoded.valueCode, c.valueCode) << c.line;
    EXPECT_EQ(decoded.value, c.value) << c.line;
  }
  EXPECT_EQ(InfoPageLines("\n2a\n\n5^0b\n"), (std::vector<std::string_view>{"2a", "5^0b"}));
  EXPECT_TRUE(InfoPageLines("").empty());
}

TEST(SessionInfoPagesTest, DrawnTextIsCutAfterTheLastFittingBreak) {
  const auto width = [](std::string_view text) { return static_cast<int>(text.size()) * 6; };
  struct Case {
    std::string text;
    int available;
    std::vector<std::string_view> parts;
  };
  const std::string forty(40, 'q');
  // At 6 units a character, 65 units hold 10 characters, so the first cut comes after "one two ".
  // Where no break fits, a part may be wider than the space: forty characters are cut after 30,
  // which is 180 units against 100, and the shorter run of e's stays whole.
  const Case cases[] = {
      {"fits", 100, {"fits"}},
      {"", 100, {}},
      {"one two three four", 65, {"one two ", "three four"}},
      {"a,b;c d,eeeeeeeeeeeeeeeeeeeee", 41, {"a,b;c ", "d,", "eeeeeeeeeeeeeeeeeeeee"}},
      {forty, 100, {std::string_view(forty).substr(0, 30), std::string_view(forty).substr(30)}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CutDrawnText(c.text, c.available, width), c.parts) << c.text;
}

}  // namespace
