#include "engine/session/session_refusal.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "engine/session/session_text_keys.h"
#include "engine/session/text_section.h"
#include "library/core/qm_exception.h"

namespace {

constexpr std::string_view kAlert = "ALERT:\n\n";

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

// A whole number of digits alone, within int32_t.
bool WholeNumber(std::string_view text, int32_t& value) {
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), Digit)) {
    return false;
  }
  value = 0;
  for (const char c : text) {
    value = value * 10 + (c - '0');
  }
  return true;
}

}  // namespace

TSessionCheck RefuseFlag(TRefusedSetting setting, const char* key, double value, const std::string& expected,
                         const std::string& words) {
  return Refuse(setting, std::string(kAlert) +
                             TTextSection::InvalidText("[Flags]", key, session_text::ValueText(value), expected) +
                             (words.empty() ? "" : ". " + words));
}

void RaiseRefusal(const TSessionRefusal& refusal, const char* className) {
  std::string_view message = refusal.message;
  if (message.starts_with(kAlert)) {
    message.remove_prefix(kAlert.size());
  }
  QmException::Throw(std::string(message).c_str(), className);
}

bool ParseNumberList(const std::string& text, int32_t& largest, bool& charactersValid) {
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
  std::string_view rest = text;
  for (;;) {
    const size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    const size_t dash = item.find('-');
    int32_t first = 0;
    int32_t last = 0;
    if ((dash != std::string_view::npos && item.find('-', dash + 1) != std::string_view::npos) ||
        !WholeNumber(item.substr(0, dash), first) ||
        !WholeNumber(dash == std::string_view::npos ? item : item.substr(dash + 1), last) || first > last ||
        first == 0) {
      return false;
    }
    largest = std::max(largest, last);
    if (comma == std::string_view::npos) {
      return true;
    }
    rest.remove_prefix(comma + 1);
  }
}

bool ParseSummaryIntervals(const std::string& text, int32_t& largest, bool& messageFlag) {
  largest = 0;
  if (text.empty()) {
    return true;
  }
  const auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
  if (!isDigit(text.front()) || !isDigit(text.back()) || text.find(",,") != std::string::npos) {
    return false;
  }
  if (text.find_first_not_of("0123456789,") != std::string::npos) {
    messageFlag = false;
    return false;
  }
  int64_t previous = -1;
  int64_t value = 0;
  for (size_t position = 0; position <= text.size(); ++position) {
    if (position == text.size() || text[position] == ',') {
      if (value <= previous) {
        return false;
      }
      previous = value;
      value = 0;
    } else if ((value = value * 10 + (text[position] - '0')) > INT32_MAX) {
      return false;
    }
  }
  largest = static_cast<int32_t>(previous);
  return true;
}
