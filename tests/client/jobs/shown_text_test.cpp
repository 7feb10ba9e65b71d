// A job's step and status texts as the job window and the terminal show them: control characters and bytes that are
// no part of UTF-8 written out as text, line breaks and printable text kept.
#include "client/jobs/shown_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ShownTextTest, ControlCharactersAndStrayBytesAreWrittenOutAndTheRestIsKept) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"Counting cases", "Counting cases"},
      {"Z\xC3\xBCrich \xE2\x82\xAC 5 \xF0\x9F\x93\x88", "Z\xC3\xBCrich \xE2\x82\xAC 5 \xF0\x9F\x93\x88"},
      {"two\nlines", "two\nlines"},
      {"Subsetting case file 1 of 2\r\nMain selection", "Subsetting case file 1 of 2\nMain selection"},
      {"back\rover\r", "back\\rover\\r"},
      {"a\tb", "a\\tb"},
      {"\x1B[2J\x1B]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"del\x7F", "del\\x7f"},
      // A C1 control in UTF-8 (the control sequence introducer) and alone (as a Latin-1 terminal reads it).
      {std::string("csi\xC2\x9B") + "31m", "csi\\u009b31m"},
      {std::string("csi\x9B") + "31m", "csi\\x9b31m"},
      // A sequence cut at the text's end, an overlong form, a surrogate, a code point past U+10FFFF.
      {"cut\xC3", "cut\\xc3"},
      {"\xC0\xAF", "\\xc0\\xaf"},
      {"\xED\xA0\x80", "\\xed\\xa0\\x80"},
      {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"\xFF", "\\xff"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownText(c.text), c.shown) << c.shown;
  }
}

}  // namespace
