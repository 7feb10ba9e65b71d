// Two small text helpers of the selection statements' lines: an ASCII upper-case copy and a copy without the
// blanks at both ends.
#pragma once

#include <string>

#include "library/core/qm_ascii_case.h"

inline std::string UpperCopy(std::string text) {
  for (char& ch : text) {
    ch = AsciiUpper(ch);
  }
  return text;
}

inline std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}
