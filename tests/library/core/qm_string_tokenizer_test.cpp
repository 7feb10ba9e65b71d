/*
 * Checks how QmStringTokenizer cuts a text at a delimiter, keeps groups together and hands out the
 * pieces. The tokenizer splits up front and then moves a cursor through the tokens, so the order
 * of calls matters: taking a token lowers the remaining count, and a new delimiter applies to the
 * text not yet returned. Reading by index leaves the cursor alone. The static calls work on a text
 * directly, without a tokenizer kept by the caller, and they treat a token number past the end
 * differently from the object's own methods.
 */
#include "library/core/qm_string_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/qm_test_support.h"

using qm_test::Raised;

namespace {

// Takes the tokens from the cursor to the end, so the caller's tokenizer is used up afterwards.
// Tokens already returned are not in the result.
std::vector<std::string> AllTokens(QmStringTokenizer& tokenizer) {
  std::vector<std::string> tokens;
  while (tokenizer.HasMoreTokens()) {
    tokens.emplace_back(tokenizer.GetNextToken().GetCString());
  }
  return tokens;
}

struct TokenCase {
  const char* text;
  const char* delimiter;
  // Text between group marks is not searched for delimiters. Null or an empty text turns grouping
  // off.
  const char* groupBegin;
  bool keepGroupDelimiters;
  // Null means the begin mark also closes the group, as with "|".
  const char* groupEnd;
  // When false, spaces in front of a token are dropped but those behind it stay: " b " becomes "b
  // ".
  bool keepSpaces;
  std::vector<std::string> tokens;
};

TEST(QmStringTokenizer, SplitsTexts) {
  // There is one more token than there are separating delimiters, so an empty text still gives one
  // empty token. A delimiter of several characters must match whole: "a::b:c" splits once.
  // Characters between a group's end and the next delimiter are lost, like the "z" in "x,
  // |a,b|z,y".
  const std::vector<TokenCase> cases = {
      {"a,,b", ",", nullptr, false, nullptr, false, {"a", "", "b"}},
      {"a,", ",", nullptr, false, nullptr, false, {"a", ""}},
      {"", ",", nullptr, false, nullptr, false, {""}},
      {",", ",", nullptr, false, nullptr, false, {"", ""}},
      {" a, b ", ",", nullptr, false, nullptr, false, {"a", "b "}},
      {" a, b ", ",", nullptr, false, nullptr, true, {" a", " b "}},
      {"a, ", ",", nullptr, false, nullptr, false, {"a", ""}},
      {"a::b:c", "::", nullptr, false, nullptr, false, {"a", "b:c"}},
      {"x,|a,b|,y", ",", "|", false, nullptr, false, {"x", "a,b", "y"}},
      {"x,|a,b|,y", ",", "|", true, nullptr, false, {"x", "|a,b|", "y"}},
      {"x, |a,b|z,y", ",", "|", false, nullptr, false, {"x", "a,b", "y"}},
      {"[a::b]::c", "::", "[", false, "]", false, {"a::b", "c"}},
      {"[a::b]::c", "::", "[", true, "]", false, {"[a::b]", "c"}},
      {"|a|", ",", "|", false, nullptr, false, {"a"}},
      {"a,|b", ",", "", false, nullptr, false, {"a", "|b"}},  // an empty group begin means no groups
  };
  for (const TokenCase& c : cases) {
    QmStringTokenizer tokenizer(c.text, c.delimiter, c.groupBegin, c.keepGroupDelimiters, c.groupEnd, c.keepSpaces);
    // Must come before the tokens are taken, because the count falls as the cursor moves.
    EXPECT_EQ(tokenizer.GetNumRemainingTokens(), static_cast<int32_t>(c.tokens.size())) << c.text;
    EXPECT_EQ(AllTokens(tokenizer), c.tokens) << c.text;
  }
}

TEST(QmStringTokenizer, RejectsWhatCannotBeSplit) {
  QmException e = Raised([] { QmStringTokenizer("x,|a,b", ",", "|"); });
  // e is held as a plain QmException, so the derived type needs a check of its own.
  EXPECT_THROW(QmStringTokenizer("x,|a,b", ",", "|"), QmStringTokenizerException);
  EXPECT_STREQ(e.GetErrorMessage(),
               "A group token has no end delimeter.\nCannot retrieve token as specified.\nPlease correct.\n\n");
  EXPECT_STREQ(e.GetCallpath(), "ParseStringIntoTokens of QmStringTokenizer\r\nConstructor of QmStringTokenizer");

  // An end mark is refused when no begin mark is given, since no group could ever open.
  e = Raised([] { QmStringTokenizer("a", ",", nullptr, false, "|"); });
  EXPECT_STREQ(e.GetErrorMessage(), "Group end delimeter specified without a group begin delimeter.");
  EXPECT_STREQ(e.GetClassName(), "QmStringTokenizer");

  // An empty delimiter would match at the same position for ever.
  EXPECT_STREQ(Raised([] { QmStringTokenizer("a,b", ""); }).GetErrorMessage(),
               "Cannot tokenize with an empty delimiter.");
  EXPECT_STREQ(Raised([] { QmStringTokenizer("a,b", nullptr); }).GetErrorMessage(),
               "Cannot tokenize with an empty delimiter.");
  // The static call builds a tokenizer internally, so the constructor's entry comes first in the
  // path.
  EXPECT_STREQ(Raised([] { QmStringTokenizer::GetToken("a,b", 0, ""); }).GetCallpath(),
               "Constructor of QmStringTokenizer\r\nstatic GetToken() of QmStringTokenizer");
}

TEST(QmStringTokenizer, NextAndIndexedTokens) {
  QmStringTokenizer tokenizer("a,b,c", ",");
  EXPECT_EQ(tokenizer.GetNextToken(), "a");
  EXPECT_EQ(tokenizer.GetNumRemainingTokens(), 2);
  // Indexes count from the start of the text, not from the cursor; the next token after this call
  // is still "b".
  EXPECT_EQ(tokenizer.GetToken(2), "c");
  EXPECT_EQ(tokenizer.GetNextToken(), "b");
  EXPECT_EQ(tokenizer.GetNextToken(), "c");
  EXPECT_FALSE(tokenizer.HasMoreTokens());

  // Past the last token the error comes from the vector that holds the tokens, so HasMoreTokens
  // has to be asked first. The index shown, 3, is the cursor.
  QmException e = Raised([&] { tokenizer.GetNextToken(); });
  EXPECT_STREQ(e.GetErrorMessage(), "Index 3 out of range; array is from 0 to 2");
  EXPECT_STREQ(e.GetClassName(), "QmVector");
  EXPECT_STREQ(e.GetCallpath(), "GetNextToken() of QmStringTokenizer");

  // GetToken checks the index itself, and its message quotes the text and the delimiter.
  e = Raised([&] { tokenizer.GetToken(3); });
  EXPECT_STREQ(e.GetErrorMessage(), "No token 3 in \"a,b,c\" with delimiter \",\"");
  EXPECT_STREQ(e.GetCallpath(), "GetToken() of QmStringTokenizer");
  EXPECT_STREQ(Raised([&] { tokenizer.GetToken(-1); }).GetErrorMessage(),
               "No token -1 in \"a,b,c\" with delimiter \",\"");
}

TEST(QmStringTokenizer, NewTextsAndDelimiters) {
  QmStringTokenizer tokenizer("a;b,c;d", ";");
  EXPECT_EQ(tokenizer.GetNextToken(), "a");
  // The unread rest "b,c;d" is split afresh, so the ";" in it is now ordinary text.
  tokenizer.SetStringDelimiter(",");  // restarts where "b,c" began
  EXPECT_EQ(AllTokens(tokenizer), (std::vector<std::string>{"b", "c;d"}));
  tokenizer.SetStringDelimiter(";");  // every token returned: one empty token at the end
  EXPECT_EQ(AllTokens(tokenizer), (std::vector<std::string>{""}));

  EXPECT_STREQ(Raised([&] { tokenizer.SetStringDelimiter(nullptr); }).GetErrorMessage(),
               "Change of delimeter to nothing.");
  EXPECT_STREQ(Raised([&] { tokenizer.SetStringDelimiter(""); }).GetCallpath(),
               "SetStringDelimiter() of QmStringTokenizer");

  // A new text starts over with the delimiter in force. That is still ";", as the two refused
  // changes above left it in place.
  tokenizer.SetString("1;2");
  EXPECT_EQ(AllTokens(tokenizer), (std::vector<std::string>{"1", "2"}));
  EXPECT_STREQ(Raised([&] { tokenizer.SetString(nullptr); }).GetErrorMessage(), "Cannot tokenize null string.");
}

TEST(QmStringTokenizer, StaticGetAndPutToken) {
  // Past the end the static form returns an empty text where the object's GetToken raises. A
  // negative number raises in both.
  EXPECT_EQ(QmStringTokenizer::GetToken("a,b", 5, ","), "");
  EXPECT_EQ(QmStringTokenizer::GetToken(" a, b", 1, ","), "b");
  EXPECT_STREQ(Raised([] { QmStringTokenizer::GetToken("a,b", -1, ","); }).GetCallpath(),
               "GetToken() of QmStringTokenizer\r\nstatic GetToken() of QmStringTokenizer");

  struct PutCase {
    const char* text;
    int32_t n;
    const char* value;
    const char* result;
  };
  // The text is put together again from its tokens. Missing ones are added empty: token 3 of "a,b"
  // gives "a,b,,x". Spaces in front of untouched tokens are lost on the way, so "a, b,c" with
  // token 2 set becomes "a,b,z".
  const std::vector<PutCase> cases = {
      {"a,b", 3, "x", "a,b,,x"},   {" a,b", 0, "x", "x,b"}, {"a,b,c", 1, "X", "a,X,c"},
      {"a, b,c", 2, "z", "a,b,z"}, {"", 0, "x", "x"},       {"", 2, "x", ",,x"},
  };
  for (const PutCase& c : cases) {
    // PutToken changes its argument in place and also returns the new text, so both are compared.
    QmString text(c.text);
    EXPECT_STREQ(QmStringTokenizer::PutToken(text, c.n, ",", c.value), c.result) << c.text << " @" << c.n;
    EXPECT_EQ(text, c.result);
  }

  QmString text("a");
  EXPECT_STREQ(Raised([&] { QmStringTokenizer::PutToken(text, -1, ",", "x"); }).GetErrorMessage(),
               "No token -1 in \"a\" with delimiter \",\"");
  // A token number far past the end raises at once instead of padding up to 2 GB.
  EXPECT_STREQ(Raised([&] { QmStringTokenizer::PutToken(text, 2147483647, ",", "x"); }).GetCallpath(),
               "static PutToken() of QmStringTokenizer");
  // Neither refused call may have touched the text.
  EXPECT_EQ(text, "a");
}

}  // namespace
