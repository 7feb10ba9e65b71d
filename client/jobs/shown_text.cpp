#include "client/jobs/shown_text.h"

#include <cstddef>
#include <cstdint>

namespace {

// The first code point of each UTF-8 length, and the largest code point.
constexpr char32_t kLowest[] = {0, 0, 0x80, 0x800, 0x10000};
constexpr char32_t kLargest = 0x10FFFF;

// The length of the well-formed UTF-8 sequence that the text begins with, its code point in point; 0 when the
// first byte begins none (a stray continuation byte, a cut, an overlong form, a surrogate).
size_t SequenceLength(std::string_view text, char32_t& point) {
  const auto lead = static_cast<unsigned char>(text.front());
  size_t length = 0;
  if (lead < 0x80) {
    point = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    point = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    point = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    point = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) {
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) {
      return 0;
    }
    point = point << 6 | (next & 0x3F);
  }
  const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
  return point >= kLowest[length] && point <= kLargest && !surrogate ? length : 0;
}

bool IsControl(char32_t point) {
  return point < 0x20 || (point >= 0x7F && point <= 0x9F);
}

// The value in lower-case hexadecimal digits, as many as asked.
void AppendHex(std::string& shown, uint32_t value, int digits) {
  constexpr char kDigits[] = "0123456789abcdef";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
    shown += kDigits[(value >> shift) & 0xF];
  }
}

}  // namespace

std::string ShownText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    char32_t point = 0;
    size_t length = SequenceLength(text, point);
    if (length == 0) {
      shown += "\\x";
      AppendHex(shown, static_cast<unsigned char>(text.front()), 2);
      text.remove_prefix(1);
      continue;
    }
    if (point == '\n' || !IsControl(point)) {
      shown += text.substr(0, length);
    } else if (point == '\r' && text.substr(1, 1) == "\n") {
      shown += '\n';
      ++length;
    } else if (point == '\r') {
      shown += "\\r";
    } else if (point == '\t') {
      shown += "\\t";
    } else if (point < 0x80) {
      shown += "\\x";
      AppendHex(shown, point, 2);
    } else {
      shown += "\\u";
      AppendHex(shown, point, 4);
    }
    text.remove_prefix(length);
  }
  return shown;
}
