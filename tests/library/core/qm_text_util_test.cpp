/*
 * Checks the free text functions that work on plain char buffers, and the conversion of text to
 * numbers and bool. The buffer tests call a function on memory owned by the test and compare both
 * the result and the rules for that memory. The conversion tests are tables run through one
 * helper, which turns either outcome, a value or an exception, into a single string, so that
 * accepted and refused inputs can stand side by side. The last test raises the malformed-data
 * exception directly.
 */
#include "library/core/qm_text_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/core/qm_malformed_data_exception.h"
#include "library/core/qm_memory.h"
#include "tests/support/qm_test_support.h"

using qm_test::Raised;

namespace {

TEST(QmTextUtil, CopyString) {
  // Starts as null because QmCopyString replaces the text the pointer holds and stores the new one
  // there.
  char* held = nullptr;
  EXPECT_STREQ(QmCopyString(&held, "hello", 0), "hello");
  char* const same = held;
  EXPECT_EQ(QmCopyString(&held, held, 4), same);          // the text already held: nothing happens
  // The new copy has to be made before the old text is released, since the source lies inside it.
  EXPECT_STREQ(QmCopyString(&held, held + 2, 0), "llo");  // a source inside the old text
  // A null source gives an empty text, still with the 5 spare bytes asked for.
  EXPECT_STREQ(QmCopyString(&held, nullptr, 5), "");
  // Needs 6 bytes: one for the terminator of the empty text and the 5 spare ones.
  std::strcpy(held, "12345");  // the spare bytes are there
  // The caller owns the copy and releases it with QmFree.
  QmFree(held);

  const QmException e = Raised([] { QmCopyString(nullptr, "x", 0); });
  EXPECT_STREQ(e.GetErrorMessage(), "null pointer: pDest");
  EXPECT_STREQ(e.GetClassName(), "QmCopyString");
  EXPECT_STREQ(e.GetCallpath(), "QmCopyString of QmAlloc");
}

TEST(QmTextUtil, DeblankCompressAndPrepend) {
  struct Case {
    const char* text;
    bool leading;
    bool trailing;
    const char* result;
  };
  const std::vector<Case> cases = {
      {" \t a b \r\n", true, true, "a b"}, {"  a  ", true, false, "a  "},          {"  a  ", false, true, "  a"},
      {" \x01\x1f ", true, true, ""},      {"\x80x\x80", true, true, "\x80x\x80"},
  };
  for (const Case& c : cases) {
    // The blanks are removed in place, so each case needs a writable copy; the literals in the
    // table must not be changed.
    std::string buffer(c.text);
    EXPECT_STREQ(QmDeblank(buffer.data(), c.leading, c.trailing), c.result) << c.text;
  }
  EXPECT_STREQ(Raised([] { QmDeblank(nullptr, true, true); }).GetClassName(), "QmDeblank");

  // An array and not a pointer to a literal, because the characters are moved within it.
  char banana[] = "banana";
  EXPECT_STREQ(QmCompress(banana, 'a'), "bnn");
  const QmException e = Raised([] { QmCompress(nullptr, 'a'); });
  EXPECT_STREQ(e.GetErrorMessage(), "null pointer: sString");
  EXPECT_STREQ(e.GetCallpath(), "Static function in qmutil of QmCompress");

  // The functions that put text in front get no buffer size, so the array must have room: "hello
  // world" takes 12 of the 16 bytes.
  char greeting[16] = "world";
  EXPECT_STREQ(QmPrependString(greeting, "hello "), "hello world");
  char number[8] = "7";
  EXPECT_STREQ(QmPrependChars(number, '0', 2), "007");
}

TEST(QmTextUtil, IsDigit) {
  for (char ch = '0'; ch <= '9'; ++ch) {
    EXPECT_TRUE(QmIsDigit(ch)) << ch;
  }
  // '/' and ':' are the neighbours of '0' and '9' in ASCII. The last byte is above 0x7f and is
  // negative where char is signed.
  for (char ch : {'\0', '/', ':', 'a', ' ', '\xb2'}) {
    EXPECT_FALSE(QmIsDigit(ch)) << static_cast<int>(ch);
  }
}

// Runs one conversion; returns the value as text, or the letter and message of the exception.
template <class T>
std::string Convert(const char* text, bool allowLeadingBlanks) {
  T value{};
  try {
    QmConvertValue(value, text, allowLeadingBlanks);
  } catch (QmMalformedDataException& e) {
    // The exception carries the input as it was given, blanks included, and the conversion adds no
    // call path entry.
    EXPECT_STREQ(e.GetMalformedText().GetCString(), text);
    EXPECT_STREQ(e.GetCallpath(), "");
    // Builds "letter: message (class)", for example an entry starting with "U: " for an unsigned
    // short.
    return std::string(1, static_cast<char>(e.GetFieldTypeCode())) + ": " + e.GetErrorMessage() + " (" +
           e.GetClassName() + ")";
  }
  // bool and double need their own form: std::to_string would give 1 or 0 for a bool, and 1.500000
  // for 1.5 where %g gives 1.5.
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, double>) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
  } else {
    return std::to_string(value);
  }
}

struct ConvertCase {
  const char* text;
  bool allowLeadingBlanks;
  // Either the converted value as text or the exception in the form Convert builds.
  std::string result;
};

TEST(QmConvertValue, UnsignedShort) {
  // Too large and malformed are told apart: 65536 does not fit, while "-1" is not valid at all
  // because an unsigned type takes no minus sign. A plus sign is accepted, and an empty text
  // counts as 0.
  const std::vector<ConvertCase> cases = {
      {"65535", false, "65535"},
      {"65536", false, "U: \"65536\" does not fit in an unsigned short (QmConvertValue())"},
      {"-1", false, "U: \"-1\" is not a valid unsigned short (QmConvertValue())"},
      {"", false, "0"},
      {"+7", false, "7"},
      {" 7", true, "7"},
      {" 7", false, "U: \" 7\" is not a valid unsigned short (QmConvertValue())"},
  };
  for (const ConvertCase& c : cases) {
    EXPECT_EQ(Convert<uint16_t>(c.text, c.allowLeadingBlanks), c.result) << c.text;
  }
}

TEST(QmConvertValue, OtherIntegers) {
  // The limits of int16_t pass, and one below the lower limit does not fit. A decimal point is
  // refused even when the fraction is zero.
  const std::vector<ConvertCase> shorts = {
      {"-32768", false, "-32768"},
      {"32767", false, "32767"},
      {"-32769", false, "S: \"-32769\" does not fit in a short (QmConvertValue())"},
      {"1.0", false, "S: \"1.0\" is not a valid short (QmConvertValue())"},
      {"--1", false, "S: \"--1\" is not a valid short (QmConvertValue())"},
  };
  for (const ConvertCase& c : shorts) {
    EXPECT_EQ(Convert<int16_t>(c.text, c.allowLeadingBlanks), c.result) << c.text;
  }
  // Overflow is judged by value and not by the number of digits, so 23 characters of mostly zeros
  // still give 12. Permission for leading blanks does not extend to trailing ones. A lone minus
  // sign converts to 0.
  const std::vector<ConvertCase> longs = {
      {"-2147483648", false, "-2147483648"},
      {"2147483648", false, "I: \"2147483648\" does not fit in a long (QmConvertValue())"},
      {"\t\r\n 12", true, "12"},
      {"12 ", true, "I: \"12 \" is not a valid long (QmConvertValue())"},
      {"00000000000000000000012", false, "12"},
      {"99999999999999999999999", false, "I: \"99999999999999999999999\" does not fit in a long (QmConvertValue())"},
      {"-", false, "0"},
  };
  for (const ConvertCase& c : longs) {
    EXPECT_EQ(Convert<int32_t>(c.text, c.allowLeadingBlanks), c.result) << c.text;
  }
  // The minus sign is refused even in front of zero, where the value itself would fit.
  const std::vector<ConvertCase> unsignedLongs = {
      {"4294967295", false, "4294967295"},
      {"4294967296", false, "W: \"4294967296\" does not fit in an unsigned long (QmConvertValue())"},
      {"-0", false, "W: \"-0\" is not a valid unsigned long (QmConvertValue())"},
  };
  for (const ConvertCase& c : unsignedLongs) {
    EXPECT_EQ(Convert<uint32_t>(c.text, c.allowLeadingBlanks), c.result) << c.text;
  }
}

TEST(QmConvertValue, Double) {
  // Stricter than strtod, which takes "inf", "nan" and "0x10". A value too small for a double
  // becomes 0, but one too large is refused. A lone "-" is an error here, though the integer
  // conversion gives 0, and blanks alone are refused while an empty text is 0.
  const std::vector<ConvertCase> cases = {
      {"1.5", false, "1.5"},
      {" 1.5", false, "N: \" 1.5\" is not a valid double (QmConvertValue())"},
      {"\t1.5", false, "N: \"\t1.5\" is not a valid double (QmConvertValue())"},
      {" 1.5", true, "1.5"},
      {"1.5x", false, "N: \"1.5x\" is not a valid double (QmConvertValue())"},
      {"1.5 ", false, "N: \"1.5 \" is not a valid double (QmConvertValue())"},
      {"", false, "0"},
      {"-2e-3", false, "-0.002"},
      {"+.5", false, "0.5"},
      {"1e-400", false, "0"},
      {"inf", false, "N: \"inf\" is not a valid double (QmConvertValue())"},
      {"nan", false, "N: \"nan\" is not a valid double (QmConvertValue())"},
      {"0x10", false, "N: \"0x10\" is not a valid double (QmConvertValue())"},
      {"1e400", false, "N: \"1e400\" is not a valid double (QmConvertValue())"},
      {"  ", true, "N: \"  \" is not a valid double (QmConvertValue())"},
      {"-", false, "N: \"-\" is not a valid double (QmConvertValue())"},
      {"+-1", false, "N: \"+-1\" is not a valid double (QmConvertValue())"},
  };
  for (const ConvertCase& c : cases) {
    EXPECT_EQ(Convert<double>(c.text, c.allowLeadingBlanks), c.result) << c.text;
  }
}

TEST(QmConvertValue, Bool) {
  // Words that are not recognised give false without an exception, and a trailing blank is enough
  // for that: "yes " is false. The one error in this table is a leading blank that is not
  // permitted.
  const std::vector<ConvertCase> cases = {
      {"yes", false, "true"},
      {"t", false, "true"},
      {"TRUE", false, "true"},
      {"1", false, "true"},
      {"Y", false, "true"},
      {"\r\n yes", true, "true"},
      {"no", false, "false"},
      {"yes ", false, "false"},
      {"", false, "false"},
      {"2", false, "false"},
      {" yes", false, "L: No preceding whitespace permitted in \" yes\" (QmConvertValue)"},
  };
  for (const ConvertCase& c : cases) {
    EXPECT_EQ(Convert<bool>(c.text, c.allowLeadingBlanks), c.result) << c.text;
  }
}

TEST(QmMalformedDataException, CarriesLetterAndText) {
  try {
    // The text is passed twice: first as the malformed text the exception carries, then as the
    // argument for %s in the message. "Leaf" becomes the class name.
    QmMalformedDataException::ThrowFormatted("\"%s\" is not a valid date!", 'D', "20011301", "Leaf", "20011301");
    FAIL() << "no exception";
  } catch (const QmException& e) {
    // Caught through the base class to show that such handlers work too. The pointer cast gives
    // null for another type, and the assertion then ends the test before the pointer is used.
    const auto* malformed = dynamic_cast<const QmMalformedDataException*>(&e);
    ASSERT_NE(malformed, nullptr);
    EXPECT_STREQ(e.GetErrorMessage(), "\"20011301\" is not a valid date!");
    EXPECT_STREQ(e.GetClassName(), "Leaf");
    EXPECT_EQ(e.GetLevel(), 0);
    EXPECT_EQ(malformed->GetFieldTypeCode(), 'D');
    EXPECT_EQ(malformed->GetMalformedText(), "20011301");
  }
}

}  // namespace
