// Small text helpers of the selection statements' lines and the dictionary's names: an ASCII upper-case copy, a
// copy without the blanks at both ends, and a name without the blanks and control characters at both ends.
#pragma once

#include <algorithm>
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

inline std::string TrimName(const std::string& text) {
  const auto kept = [](char c) { return static_cast<unsigned char>(c) > ' '; };
  const auto first = std::find_if(text.begin(), text.end(), kept);
  const auto last = std::find_if(text.rbegin(), text.rend(), kept).base();
  return first < last ? std::string(first, last) : std::string();
}
