// The session dialog's checks of typed lists and of the database's variable rules.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "client/sessionui/vell_dialog.h"

namespace {

bool Digit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// A whole number of digits alone, within int32_t.
bool WholeNumber(const std::string& text, int32_t& value) {
  // The limit of nine digits keeps the sum below within int32_t: the largest accepted text,
  // 999999999, fits, while ten digits could overflow. Leading zeros count towards the nine.
  if (text.empty() || text.size() > 9) {
    return false;
  }
  value = 0;
  for (const char c : text) {
    if (!Digit(c)) {
      return false;
    }
    value = value * 10 + (c - '0');
  }
  return true;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  // The tail is added even when empty, so the result has at least one part and front() and back()
  // can be called on it. "1,,2" yields an empty middle part, which WholeNumber refuses.
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace

bool TVELLDialog::ParseNumberList(const std::string& text, int32_t& largest, bool& charactersValid) {
  largest = 0;
  if (text.empty()) {
    return true;
  }
  if (!Digit(text.front()) || !Digit(text.back())) {
    return false;
  }
  if (text.find_first_not_of("0123456789-,") != std::string::npos) {
    charactersValid = false;
    return false;
  }
  for (const std::string& item : Split(text, ',')) {
    const std::vector<std::string> bounds = Split(item, '-');
    int32_t first = 0;
    int32_t last = 0;
    // A single number is its own range, since front() and back() are then the same part: "8" gives
    // 8 to 8. "1-5,8,10-12" raises largest to 5, 8 and then 12; "5-1", "0-3" and "1-2-3" are
    // refused.
    if (bounds.size() > 2 || !WholeNumber(bounds.front(), first) || !WholeNumber(bounds.back(), last) ||
        first > last || first == 0) {
      return false;
    }
    largest = std::max(largest, last);
  }
  return true;
}
