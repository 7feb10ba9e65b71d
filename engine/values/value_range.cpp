/*
 * Reads numbers and low-high ranges from typed text, holding oversized numbers at a bound, and
 * tests a range against a format's first line. ParseRange cuts the text at its first hyphen and
 * reads both sides through ReadLeadingNumber.
 */
#include "engine/values/value_range.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <string>

#include "library/formats/qm_format.h"

namespace {

// The most characters of a number that are read.
constexpr size_t kNumberLength = 49;

// A leading number held to 32 bits.
int32_t ReadNumber(const std::string& text) {
  return static_cast<int32_t>(std::clamp<int64_t>(ReadLeadingNumber(text), std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

int64_t ReadLeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  constexpr int64_t kLimit = 999999999999999999;
  int64_t number = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
    // The size is tested before multiplying, so the product cannot overflow; once number is
    // kLimit, further digits leave it there.
    number = number < kLimit / 10 ? number * 10 + (text[i] - '0') : kLimit;
  }
  return negative ? -number : number;
}

void ParseRange(const char* text, int32_t& low, int32_t& high) {
  const std::string value = text != nullptr ? text : "";
  const size_t hyphen = value.find('-');
  low = ReadNumber(value.substr(0, std::min(hyphen, kNumberLength)));
  if (hyphen == std::string::npos) {
    high = low;
    return;
  }
  const std::string rest = value.substr(hyphen + 1);
  // The cut at the line end is needed because ReadLeadingNumber skips line breaks as blanks:
  // without it, "7-" followed by a line "9" would give 9 instead of 0.
  high = ReadNumber(rest.substr(0, std::min(rest.find_first_of("\r\n"), kNumberLength)));
}

bool FormatCoversRange(const QmFormat& format, int32_t a, int32_t b) {
  if (b < 0) {
    b = a;
  }
  if (format.GetNumLines() == 0) {
    return false;
  }
  const QmFormatLine& line = format.GetLine(0);
  if (std::strncmp(line.GetLabel(), "* ", 2) != 0) {
    return false;
  }
  for (int32_t i = 0; i < line.GetNumRanges(); ++i) {
    int32_t low = 0;
    int32_t high = 0;
    line.GetRange(i).GetLow(&low, 'I');
    line.GetRange(i).GetHigh(&high, 'I');
    // Both ends must lie in the same range: 1-5 and 6-9 together do not cover 3 to 7.
    if (low <= a && a <= high && low <= b && b <= high) {
      return true;
    }
  }
  return false;
}
