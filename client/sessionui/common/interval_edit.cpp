/*
 * Filters typing in a number-list edit key by key, then checks the whole text when Validate is
 * called. The key filter sees single characters and the text's end, while pasted text goes round
 * it, so Validate decides whether a list is acceptable.
 */
#include "client/sessionui/common/interval_edit.h"

#include "engine/values/interval_list.h"

namespace {

constexpr uint32_t kCtrlC = 3;
constexpr uint32_t kCtrlV = 22;
constexpr uint32_t kCtrlX = 24;

bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

}  // namespace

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
  // The range test comes before the cast, so a code above 0x7F cannot be narrowed into an accepted
  // character.
  if (key > 0x7F || !Accepts(static_cast<char>(key))) {
    return;
  }
  if (key == '-' || key == '.' || key == ',') {
    // The text as it would read with the character at its end, wherever the caret stands.
    const std::string after = GetText() + static_cast<char>(key);
    for (const char* ending : {"..", ",,", "--", ",-", "-,"}) {
      // A separator cannot be the first character, and "1," followed by another comma is refused
      // because "1,,"  ends in a listed pair.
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
  GetParent()->MessageBox(InvalidIntervalText(text, valueName_), kInvalidIntervalCaption, MB_OK | MB_ICONEXCLAMATION);
  SetFocus();
  return false;
}
