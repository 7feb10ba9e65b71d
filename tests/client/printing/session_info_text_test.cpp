/*
 * Checks the plain-text form of the session information: a head with title, version and date, then
 * the encoded page lines turned into tabbed text with CRLF ends. The pages are read as one stream,
 * so page breaks leave no trace in the output. The last test feeds in pages built by
 * TSessionInfoPages, which ties the writer to the real line encoding.
 */
#include "client/printing/session_info_text.h"

#include <gtest/gtest.h>

#include <sstream>

#include "client/printing/session_info_pages.h"

namespace {

std::string Text(const std::vector<std::string>& pages) {
  std::ostringstream out;
  WriteSessionInfoText(out, "Crude Rates", {2009, 4, 14, "4.1.2"}, pages);
  return out.str();
}

constexpr const char* kHead = "Filename:\tCrude Rates\r\nOrbalux Version:\t4.1.2\r\nDate:\tApril 14, 2009\r\n \r\n";

TEST(SessionInfoTextTest, HeadThenLabelledAndValueLines) {
  EXPECT_EQ(Text({}), kHead);
  EXPECT_EQ(Text({"6Session Type:^2Rate Session\n2\n7Suggested Citation^2 \n6Software:^2Cite me"}),
            std::string(kHead) +
                "Session Type:  Rate Session\r\n"
                "\r\n"
                "SUGGESTED CITATION   Software:  Cite me\r\n");
}

TEST(SessionInfoTextTest, UserDefinitionsHeadingEndsItsLine) {
  // The line end comes before the heading's one-blank value, so that blank leads the Age line.
  EXPECT_EQ(Text({"7User Definitions^2 \n6Age:^20-4"}), std::string(kHead) + "USER DEFINITIONS  \r\n Age:  0-4\r\n");
}

TEST(SessionInfoTextTest, ContinuedLabelsDropAndIndentationFollowsTheCodes) {
  // A wrapped line is indented two blanks beyond the line it continues: two after code 2, four
  // after code 1.
  EXPECT_EQ(Text({"6Items:^2first\n5^0wrapped", "6Items: (cont'd)^1entry\n5^0entry more\n2back"}),
            std::string(kHead) +
                "Items:  first\r\n"
                "\t  wrapped\r\n"
                "\t  entry\r\n"
                "\t    entry more\r\n"
                "\tback\r\n");
}

TEST(SessionInfoTextTest, LinesLaidOutByThePagesReadBack) {
  TSessionInfoPages pages(
      {[](char, std::string_view text) { return static_cast<int>(text.size()) * 6; }, [](char) { return 15; }}, 30, 400,
      166, 10);
  pages.AddTextLine("Rate Session", kValueCode, "Session Type:", kLabelCode);
  pages.AddTextLine("", kValueCode);
  pages.AddWrappedText("'1','2'", kValueCode, "Values:", kLabelCode);
  EXPECT_EQ(Text(pages.GetPageTexts()),
            std::string(kHead) + "Session Type:  Rate Session\r\n\r\nValues:  '1',  '2'\r\n");
}

}  // namespace
