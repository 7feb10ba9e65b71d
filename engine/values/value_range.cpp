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

int32_t ReadNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int64_t magnitude = 0;
  constexpr int64_t kLimit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
    magnitude = std::min(magnitude * 10 + (text[i] - '0'), kLimit);
  }
  const int64_t value = negative ? -magnitude : magnitude;
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

void ParseRange(const char* text, int32_t& low, int32_t& high) {
  const std::string value = text != nullptr ? text : "";
  const size_t hyphen = value.find('-');
  low = ReadNumber(value.substr(0, std::min(hyphen, kNumberLength)));
  if (hyphen == std::string::npos) {
    high = low;
    return;
  }
  const std::string rest = value.substr(hyphen + 1);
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
    if (low <= a && a <= high && low <= b && b <= high) {
      return true;
    }
  }
  return false;
}
