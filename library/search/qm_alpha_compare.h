// QmAlphaCompareNoCase: how the alpha and memo leaves compare texts, always without regard to letter case (ASCII
// only, never the process locale). Letters fold to upper case, the caseless key order of alpha indexes, so that a
// condition answered through an index and the same condition tested record by record select the same records.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "library/core/qm_ascii_case.h"

struct QmAlphaCompareNoCase {
  // The full comparison: negative, zero or positive.
  static int Compare(std::string_view a, std::string_view b) noexcept { return CompareNoCaseUpper(a, b); }
  // Whether text begins with prefix.
  static bool BeginsWith(std::string_view text, std::string_view prefix) noexcept {
    return StartsWithNoCase(text, prefix);
  }
  static void ToUpper(char* text, size_t length) noexcept {
    for (size_t i = 0; i < length; ++i) {
      text[i] = AsciiUpper(text[i]);
    }
  }
  static void ToUpper(std::string& text) noexcept { ToUpper(text.data(), text.size()); }
  // Whether value occurs in text, both already upper-cased.
  static bool Contains(std::string_view upperText, std::string_view upperValue) noexcept {
    return upperText.find(upperValue) != std::string_view::npos;
  }
  // Whether value occurs in text, letters of either case.
  static bool ContainsNoCase(std::string_view text, std::string_view value) noexcept {
    return std::search(text.begin(), text.end(), value.begin(), value.end(),
                       [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); }) != text.end() ||
           value.empty();
  }
};
