#include "engine/values/interval_list.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

#include "library/core/qm_text_split.h"

namespace {

bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

// The decimal number a part begins with (digits, then an optional point and digits); what follows it is ignored.
// False when the part does not begin with a digit or holds more than one point.
bool ReadPart(std::string_view part, double& value) {
  if (part.empty() || !IsDigit(part.front()) || std::count(part.begin(), part.end(), '.') > 1) {
    return false;
  }
  size_t end = 0;
  while (end < part.size() && IsDigit(part[end])) {
    ++end;
  }
  if (end < part.size() && part[end] == '.') {
    ++end;
    while (end < part.size() && IsDigit(part[end])) {
      ++end;
    }
  }
  const auto [unused, error] = std::from_chars(part.data(), part.data() + end, value, std::chars_format::fixed);
  return error == std::errc();
}

}  // namespace

bool IsIntervalList(const std::string& text, bool pairs, bool list) {
  if (text.empty()) {
    return true;
  }
  const std::vector<std::string_view> items = QmSplitText(text, ',');
  if (items.size() > 1 && !list) {
    return false;
  }
  double lastOfItem = -1.0;
  for (const std::string_view item : items) {
    const std::vector<std::string_view> parts = QmSplitText(item, '-');
    if (parts.size() != (pairs ? 2u : 1u)) {
      return false;
    }
    double previous = -1.0;
    for (const std::string_view part : parts) {
      double value = 0.0;
      if (!ReadPart(part, value) || value <= previous || value <= lastOfItem) {
        return false;
      }
      previous = value;
    }
    lastOfItem = previous;
  }
  return true;
}

std::string InvalidIntervalText(const std::string& text, const std::string& valueName) {
  return "The value \"" + text + "\" is not valid for " + valueName + ".";
}
