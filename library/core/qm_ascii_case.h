// ASCII-only case folding and comparison for names, keys and list texts (never the process locale).
#pragma once

#include <string_view>

inline char AsciiLower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline char AsciiUpper(char c) noexcept {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool EqualsNoCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) {
      return false;
    }
  }
  return true;
}

inline bool StartsWithNoCase(std::string_view text, std::string_view prefix) noexcept {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Negative, zero or positive as a sorts before, with or after b once fold has been applied to every character.
template <class Fold>
inline int CompareFolded(std::string_view a, std::string_view b, Fold fold) noexcept {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    const unsigned char x = static_cast<unsigned char>(fold(a[i]));
    const unsigned char y = static_cast<unsigned char>(fold(b[i]));
    if (x != y) {
      return x < y ? -1 : 1;
    }
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Negative, zero or positive as a sorts before, with or after b, ignoring ASCII case.
inline int CompareNoCase(std::string_view a, std::string_view b) noexcept {
  return CompareFolded(a, b, AsciiLower);
}

// As CompareNoCase, with letters folded to upper case instead: the caseless order of alpha index keys. The two orders
// differ only for the six signs from '[' to '`', which sort after the letters here and before them there.
inline int CompareNoCaseUpper(std::string_view a, std::string_view b) noexcept {
  return CompareFolded(a, b, AsciiUpper);
}
