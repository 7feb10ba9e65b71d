#include "client/sessionui/common/interval_edit.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

#include "library/core/qm_text_split.h"

namespace {

constexpr uint32_t kCtrlC = 3;
constexpr uint32_t kCtrlV = 22;
constexpr uint32_t kCtrlX = 24;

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

TObIntervalEdit::TObIntervalEdit(TWindow* parent, int id, const char* valueName, bool pairs, bool decimals, bool list,
                                 int textLimit)
    : TEdit(parent, id),
      valueName_(valueName),
      pairs_(pairs),
      decimals_(decimals),
      list_(list),
      textLimit_(textLimit) {}

void TObIntervalEdit::SetupWindow() {
  TEdit::SetupWindow();
  LimitText(textLimit_);
}

bool TObIntervalEdit::Accepts(char ch) const {
  switch (ch) {
    case '-':
    case '+':
      return pairs_;
    case '.':
      return decimals_;
    case ',':
      return list_;
    default:
      return IsDigit(ch);
  }
}

void TObIntervalEdit::EvChar(uint32_t key, uint32_t, uint32_t) {
  if (key == kCtrlC || key == VK_BACK || key == kCtrlV || key == kCtrlX) {
    DefaultProcessing();
    return;
  }
  if (key > 0x7F || !Accepts(static_cast<char>(key))) {
    return;
  }
  if (key == '-' || key == '.' || key == ',') {
    // The text as it would read with the character at its end, wherever the caret stands.
    const std::string after = GetText() + static_cast<char>(key);
    for (const char* ending : {"..", ",,", "--", ",-", "-,"}) {
      if (after.size() <= 1 || after.ends_with(ending)) {
        return;
      }
    }
  }
  DefaultProcessing();
}

bool TObIntervalEdit::Validate() {
  const std::string text = GetText();
  if (IsIntervalList(text, pairs_, list_)) {
    return true;
  }
  GetParent()->MessageBox("The value \"" + text + "\" is not valid for " + valueName_ + ".", "Invalid Input",
                          MB_OK | MB_ICONEXCLAMATION);
  SetFocus();
  return false;
}
