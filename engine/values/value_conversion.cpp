/*
 * Turns typed codes and numbers into their stored form and back. ParseFieldConversion yields the
 * type, bounds and offset that ConvertValueList takes; that method splits a list into items and
 * range ends and passes each end to a code conversion or to ConvertOffsetValue. The code
 * conversions refuse nothing themselves, so ConvertValueList runs IsValidCodeText on typed codes
 * first.
 */
#include "engine/values/value_conversion.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "library/core/qm_ascii_case.h"
#include "library/files/qm_field.h"

namespace {

bool IsDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The leading digits of a text as a number (0 when there are none); reading stops at the first other character.
int64_t LeadingNumber(const std::string& text) {
  int64_t number = 0;
  // The test against 1000000000 ends the reading after ten significant digits at the latest, so
  // the product stays far inside 64 bits.
  for (size_t i = 0; i < text.size() && IsDigit(text[i]) && number < 1000000000; ++i) {
    number = number * 10 + (text[i] - '0');
  }
  return number;
}

// The stored number of a code's digits: n of three digits and the fourth character.
int64_t StoredDigits(const std::string& text, int64_t n) {
  // A final "_" has already stopped LeadingNumber, so n holds the three digits: "012_" gives 12 x
  // 11 = 132. With a digit there, n holds all four: "0123" gives 12 x 11 + 3 + 1 = 136. The + 1
  // keeps remainder 0 free for "_".
  if (text.size() == 4 && text[3] == '_') {
    return n * 11;
  }
  return (n / 10) * 11 + (n % 10) + 1;
}

// Empty parts are kept: an empty text gives one empty part, and "5," gives "5" and "".
// ConvertValueList relies on this to refuse them.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t found; (found = text.find(separator, start)) != std::string::npos; start = found + 1) {
    parts.push_back(text.substr(start, found - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

// The digits of a code: the leading number padded with zeros to its width, then the last digit or "_".
std::string CodeDigits(int64_t number, int32_t width, int64_t code) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(number));
  // Undoes StoredDigits: 136 % 11 = 4 gives the digit 3, and 132 % 11 = 0 gives "_".
  return std::string(buffer) + (code % 11 > 0 ? std::to_string(code % 11 - 1) : "_");
}

// A whole number with optional blanks around it, fitting 16 bits.
bool ReadShort(const std::string& text, int16_t& value) {
  const size_t first = text.find_first_not_of(" \t");
  const size_t last = text.find_last_not_of(" \t");
  if (first == std::string::npos) {
    return false;
  }
  const char* begin = text.data() + first;
  const char* end = text.data() + last + 1;
  // std::from_chars takes no leading plus sign, so it is stepped over here.
  if (*begin == '+') {
    ++begin;
  }
  const auto [stop, error] = std::from_chars(begin, end, value);
  // Reading must reach the end, which refuses "12x" and "1 2"; a number beyond 16 bits comes back
  // as an error.
  return error == std::errc() && stop == end;
}

}  // namespace

int16_t ParseFieldConversion(const char* text, int16_t& type, int16_t& min, int16_t& max) {
  const std::string value = text != nullptr ? text : "";
  min = 0;
  max = 0;
  if (value.empty()) {
    type = kConversionNone;
    return 0;
  }
  if (EqualsNoCase(value, "Base11")) {
    type = kConversionBase11;
    return 0;
  }
  if (EqualsNoCase(value, "Base26_11")) {
    type = kConversionBase26_11;
    return 0;
  }
  type = kConversionOffset;
  const std::vector<std::string> numbers = Split(value, ',');
  int16_t read[3] = {};
  // The numbers go to read first, so a bad third one leaves min and max at 0. The type stays
  // kConversionOffset with offset 0, which ConvertOffsetValue treats as no conversion.
  if (numbers.size() != 3 || !ReadShort(numbers[0], read[0]) || !ReadShort(numbers[1], read[1]) ||
      !ReadShort(numbers[2], read[2])) {
    return 0;
  }
  min = read[0];
  max = read[1];
  return read[2];
}

int16_t ParseFieldConversion(const QmField& field, int16_t& type, int16_t& min, int16_t& max) {
  return ParseFieldConversion(field.GetUserDefined().GetCString(), type, min, max);
}

QmString& ConvertBase11(QmString& text, int16_t direction) {
  const std::string value = text.GetCString();
  if (direction == 0) {
    text = std::to_string(StoredDigits(value, LeadingNumber(value))).c_str();
  } else if (direction == 1) {
    const int64_t stored = LeadingNumber(value);
    text = CodeDigits(stored / 11, 3, stored).c_str();
  }
  return text;
}

QmString& ConvertBase26_11(QmString& text, int16_t direction) {
  std::string value = text.GetCString();
  if (direction == 0) {
    int64_t letter = 0;
    if (value.size() == 4 && static_cast<unsigned char>(value[0]) >= 'A') {
      letter = static_cast<unsigned char>(value[0]) - 'A';
      // A zero in the letter's place lets LeadingNumber reach the digits: "B12_" becomes "012_",
      // giving 132 + 1 x 1100 = 1232.
      value[0] = '0';
    }
    text = std::to_string(StoredDigits(value, LeadingNumber(value)) + letter * 1100).c_str();
  } else if (direction == 1) {
    const int64_t stored = LeadingNumber(value);
    // The characters after the letter give at most 99 x 11 + 10 = 1099, so they never run into the
    // next letter: 1232 splits into 1 ("B") and 132 ("12_").
    const int64_t code = stored % 1100;
    const auto letter = static_cast<char>('A' + stored / 1100);
    text = (std::string(1, letter) + CodeDigits(code / 11, 2, code)).c_str();
  }
  return text;
}

bool IsValidCodeText(const char* text, int16_t type) {
  const std::string value = text != nullptr ? text : "";
  if (value.size() != 4) {
    return false;
  }
  const bool first = type == kConversionBase11 ? IsDigit(value[0]) : (value[0] >= 'A' && value[0] <= 'Z');
  return first && IsDigit(value[1]) && IsDigit(value[2]) && (IsDigit(value[3]) || value[3] == '_');
}

int32_t ConvertOffsetValue(int32_t value, int16_t direction, int16_t type, int16_t offset, int16_t min, int16_t max) {
  if (type == kConversionNone || type == kConversionBase11 || type == kConversionBase26_11 || offset == 0) {
    return value;
  }
  if (direction == 1) {
    return value - offset;
  }
  // The bounds apply to the shown number, so direction 1 has returned before this test. With min
  // 1, max 99 and offset 1000, 5 becomes 1005 and 100 is refused.
  if (value < min || value > max) {
    throw xConvertInvalidValue();
  }
  return value + offset;
}

QmString& ConvertValueList(QmString& text, int16_t direction, int16_t type, int16_t offset, int16_t min, int16_t max) {
  std::string result;
  const std::vector<std::string> items = Split(text.GetCString(), ',');
  for (size_t i = 0; i < items.size(); ++i) {
    // A hyphen is a separator even at the front, so "-5" splits into an empty part and "5" and is
    // refused below.
    const std::vector<std::string> parts = Split(items[i], '-');
    if (parts.size() > 2) {
      throw xConvertInvalidValue();
    }
    result += i == 0 ? "" : ",";
    for (size_t j = 0; j < parts.size(); ++j) {
      const std::string& part = parts[j];
      if (part.empty()) {
        throw xConvertInvalidValue();
      }
      std::string converted;
      if (type == kConversionBase11 || type == kConversionBase26_11) {
        if (direction == 0 && !IsValidCodeText(part.c_str(), type)) {
          throw xConvertInvalidValue();
        }
        QmString code(part.c_str());
        converted = (type == kConversionBase11 ? ConvertBase11(code, direction) : ConvertBase26_11(code, direction))
                        .GetCString();
      } else {
        for (const char c : part) {
          if (!IsDigit(c)) {
            throw xConvertInvalidValue();
          }
        }
        if (type != kConversionNone && offset != 0) {
          // Nine digits fit a 32-bit int, so std::stoi cannot raise std::out_of_range.
          if (part.size() > 9) {
            throw xConvertInvalidValue();
          }
          converted = std::to_string(ConvertOffsetValue(std::stoi(part), direction, type, offset, min, max));
        } else {
          converted = part;
        }
      }
      result += (j == 0 ? "" : "-") + converted;
    }
  }
  // Assigned after the last item, so an exception above leaves the caller's text as it was.
  text = result.c_str();
  return text;
}
