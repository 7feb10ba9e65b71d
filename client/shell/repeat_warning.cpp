/*
 * Shows two message boxes that fit themselves to their text, and remembers which warnings the user
 * switched off. Each box wraps its message, counts lines and the longest line, derives its size
 * from these and the screen scale, recentres itself and then moves its controls. The boxes only
 * report an answer as their result code; ShowRepeatWarning alone reads and writes the preference,
 * before and after running the warning box.
 */
#include "client/shell/repeat_warning.h"

#include <algorithm>
#include <string>
#include <vector>

#include "client/shell/layout_metrics.h"
#include "engine/prefs/preferences.h"
#include "engine/values/text_wrap.h"
#include "library/core/qm_ascii_case.h"
#include "platform/ui/dc.h"

namespace {

constexpr int16_t kWrapWidth = 80;

// The pixel quantities of a box at the screen scale: the character width stays fractional, the others are cut
// toward zero.
struct TBoxUnits {
  // At scale 1.25 a line height of 14 gives h = 17 (17.5 cut), m = 17, g = 10 and s = 50.
  explicit TBoxUnits(int lineHeight)
      : c(5.0 * ScreenScale),
        h(static_cast<int>(lineHeight * ScreenScale)),
        m(static_cast<int>(14 * ScreenScale)),
        g(static_cast<int>(8 * ScreenScale)),
        s(static_cast<int>(40 * ScreenScale)) {}

  // Kept fractional because it is multiplied by a line length: at scale 1.25, 80 characters take
  // 500 pixels, where a cut value of 6 would give 480.
  double c;
  int h;
  int m;
  int g;
  int s;
};

// The message wrapped to 80 characters, its number of lines L (split at "\n", the empty piece after the final
// "\n" counted) and its longest line K in characters (a line with a tab counts tabAllowance more), at least least.
struct TWrappedMessage {
  std::string text;
  int lines = 0;
  int longest = 0;
};

// The text split at every "\n"; the piece after a final "\n" (empty) counts.
std::vector<std::string> Lines(const std::string& text) {
  // "a\n\nb\n" gives "a", "", "b" and "". An empty text still gives one empty line, so the count
  // is at least 1.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

TWrappedMessage Wrap(const std::string& message, int least, int tabAllowance) {
  QmString text(message.c_str());
  WrapText(text, kWrapWidth);
  // The longest line starts at the minimum, so short messages cannot make the box narrower than
  // that.
  TWrappedMessage wrapped{text.GetCString(), 0, least};
  for (const std::string& line : Lines(wrapped.text)) {
    ++wrapped.lines;
    // The allowance is added once per line, however many tabs it has: with 5, a line of 48
    // characters containing tabs counts as 53.
    const int length = static_cast<int>(line.size()) + (line.find('\t') != std::string::npos ? tabAllowance : 0);
    wrapped.longest = std::max(wrapped.longest, length);
  }
  return wrapped;
}

// The width in pixels of the widest line of text in the control's font.
int WidestLine(TWindow& control, const std::string& text) {
  TClientDC dc(control);
  // A fresh device context has the system's default font, so without this the extents would not
  // match what the control draws.
  dc.SelectObject(control.GetWindowFont());
  int widest = 0;
  for (const std::string& line : Lines(text)) {
    widest = std::max(widest, dc.GetTextExtent(line).cx);
  }
  return widest;
}

// The box's width by the layout's arithmetic, made wider when the message's widest line needs more room than 5
// pixels a character (the arithmetic's measure) gives it.
int BoxWidth(const TBoxUnits& u, int longest, TWindow& text, const std::string& message) {
  // At scale 1, 50 characters give 250 + 28 + 40 = 318. If the widest line really measures 300
  // pixels, the second figure, 14 + 40 + 300 + 14 = 368, wins.
  const int width = static_cast<int16_t>(static_cast<int>(u.c * longest + 2 * u.m + u.s));
  return std::max(width, u.m + u.s + WidestLine(text, message) + u.m);
}

// Gives the box its new size, centred on where it stood.
void Recentre(TDialog& box, int width, int height) {
  const TRect rect = box.GetWindowRect();
  // Half of the growth goes to each side: a box 300 wide at left 100 that becomes 400 wide moves
  // to left 50, its middle staying at 250. The flags keep its place in the window order and do not
  // activate it.
  box.SetWindowPos(nullptr, rect.left - (width - rect.Width()) / 2, rect.top - (height - rect.Height()) / 2, width,
                   height, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool IsWebAddress(const std::string& link) {
  return StartsWithNoCase(link, "http://") || StartsWithNoCase(link, "https://");
}

}  // namespace

TWarningRepeatDlg::TWarningRepeatDlg(TWindow* parent, const char* caption, const char* message, const char* link,
                                     bool showCheckBox, bool showCancel)
    : TDialog(parent, "WarningRepeatBox"),
      text_(this, kMessageId),
      caption_(caption != nullptr ? caption : ""),
      link_(link != nullptr ? link : ""),
      linkLabel_(this, kLinkId),
      showCancel_(showCancel),
      showCheckBox_(showCheckBox),
      icon_(this, kIconId),
      checkBox_(this, kCheckBoxId),
      ok_(this, IDOK),
      cancel_(this, IDCANCEL) {
  // The caption test is case-sensitive and looks only at the beginning; a null caption, stored as
  // empty, gets the prefix.
  message_ =
      (caption_.rfind("Server Login", 0) == 0 ? "" : "WARNING!\n\n") + std::string(message != nullptr ? message : "");
}

bool TWarningRepeatDlg::EvInitDialog(HWND focus) {
  const bool result = TDialog::EvInitDialog(focus);
  SetCaption(caption_);
  if (!link_.empty()) {
    if (IsWebAddress(link_)) {
      linkLabel_.SetLink(link_);
    } else {
      linkLabel_.SetURL(link_);
    }
  }
  // Button sizes come from the template and are kept; the layout below only moves the buttons.
  const TRect button = ok_.GetClientRect();
  const int bw = button.Width();
  const int bh = button.Height();
  const int buttons = showCancel_ ? 2 : 1;
  const TWrappedMessage wrapped = Wrap(message_, 50, 5);
  text_.SetText(wrapped.text);

  const TBoxUnits u(14);
  const int lines = wrapped.lines;
  const int longest = wrapped.longest;
  const int width = BoxWidth(u, longest, text_, wrapped.text);
  // At scale 1 with 3 lines and buttons 23 high: 4 * 14 + 23 + 42 + 3 = 124, then 138 with the
  // check box and 158 with a link as well.
  int height = (lines + 1) * u.h + bh + 3 * u.m + 3;
  height += showCheckBox_ ? u.h : 0;
  height += link_.empty() ? 0 : u.h + 6;
  Recentre(*this, width, height);

  icon_.MoveWindow(u.m, u.m, u.s, u.s);
  text_.MoveWindow(u.m + u.s, u.m, width - u.m - u.s, lines * u.h + 2);
  // Placed upwards from the bottom edge, so the additions to height above and the offsets here
  // must be changed together.
  checkBox_.MoveWindow(u.m + u.s, height - 3 * u.m - bh - u.h - 6, static_cast<int>(u.c * longest), u.h + 4);
  checkBox_.ShowWindow(showCheckBox_ ? SW_SHOW : SW_HIDE);
  linkLabel_.MoveWindow(u.m + u.s, lines * u.h + u.m - 4,
                        std::max(static_cast<int>(32 * u.c), WidestLine(linkLabel_, linkLabel_.GetText()) + 2), u.h);
  linkLabel_.ShowWindow(link_.empty() ? SW_HIDE : SW_SHOW);
  cancel_.ShowWindow(showCancel_ ? SW_SHOW : SW_HIDE);
  // The group is centred as a whole: for width 318, buttons 75 wide and g = 8, two buttons span
  // 158, so OK starts at 80 and Cancel at 163.
  const int x0 = width / 2 - ((bw + u.g) * buttons - u.g) / 2;
  const int y = height - 2 * u.m - bh - 8;
  ok_.MoveWindow(x0, y, bw, bh);
  cancel_.MoveWindow(x0 + bw + u.g, y, bw, bh);
  return result;
}

void TWarningRepeatDlg::CmOk() {
  if (checkBox_.GetCheck() == BF_CHECKED) {
    // Nothing is saved here; the separate code tells ShowRepeatWarning to record the choice.
    Destroy(kRepeatDoNotShow);
  } else {
    TDialog::CmOk();
  }
}

void TWarningRepeatDlg::EvCtlColor(int controlId, uint32_t controlType, TCtlColor& color) {
  if (controlId == kLinkId && controlType == CTLCOLOR_STATIC) {
    ColorLinkLabel(color);
  } else {
    TDialog::EvCtlColor(controlId, controlType, color);
  }
}

TYesNoRepeatDlg::TYesNoRepeatDlg(TWindow* parent, const char* caption, const char* message)
    : TDialog(parent, "YesNoRepeatBox"),
      text_(this, kMessageId),
      caption_(caption != nullptr ? caption : ""),
      message_("ALERT!\n\n" + std::string(message != nullptr ? message : "")),
      icon_(this, kIconId),
      yes_(this, kRepeatYes),
      yesToAll_(this, kRepeatYesToAll),
      no_(this, kRepeatNo),
      noToAll_(this, kRepeatNoToAll),
      cancel_(this, IDCANCEL) {}

const TResponseTable& TYesNoRepeatDlg::Table() {
  // One handler serves the four answers because their ids are consecutive, 22013 to 22016;
  // renumbering them must keep them so. Cancel lies outside the range and is left to the base
  // table.
  static const TResponseTableFor<TYesNoRepeatDlg> table(
      TDialog::Table(), {CommandRange(kRepeatYes, kRepeatNoToAll, &TYesNoRepeatDlg::CmAnswer)});
  return table;
}

bool TYesNoRepeatDlg::EvInitDialog(HWND focus) {
  const bool result = TDialog::EvInitDialog(focus);
  SetCaption(caption_);
  const TRect button = yes_.GetClientRect();
  const int bw = button.Width();
  const int bh = button.Height();
  // At least 60 characters wide, to suit a row of five buttons; tabs count nothing extra.
  const TWrappedMessage wrapped = Wrap(message_, 60, 0);
  text_.SetText(wrapped.text);

  const TBoxUnits u(16);
  const int lines = wrapped.lines;
  const int width = BoxWidth(u, wrapped.longest, text_, wrapped.text);
  const int height = (lines + 1) * u.h + bh + 3 * u.m;
  Recentre(*this, width, height);

  icon_.MoveWindow(u.m, u.m, u.s, u.s);
  text_.MoveWindow(u.m + u.s, u.m, width - u.m - u.s, lines * u.h + 2);
  const int w2 = width / 2;
  const int b2 = bw / 2;
  const int y = height - 2 * u.m - bh - 8;
  // The row is built around No, which sits in the middle, 3 pixels to the left. For width 468, bw
  // = 75 and g = 8 the buttons start at 28, 111, 194, 276 and 359; halving odd numbers accounts
  // for the one shorter step.
  yes_.MoveWindow(w2 - b2 - 2 * bw - 2 * u.g - 3, y, bw, bh);
  yesToAll_.MoveWindow(w2 - b2 - bw - u.g - 3, y, bw, bh);
  no_.MoveWindow(w2 - b2 - 3, y, bw, bh);
  noToAll_.MoveWindow(w2 + b2 + u.g - 3, y, bw, bh);
  cancel_.MoveWindow(w2 + b2 + bw + 2 * u.g - 3, y, bw, bh);
  return result;
}

void TYesNoRepeatDlg::CmAnswer(uint32_t id) {
  // The button ids are themselves the result codes, so the id passes through unchanged.
  Destroy(static_cast<int>(id));
}

bool ShowRepeatWarning(TWindow* parent, const char* name, const char* caption, const char* message, const char* link,
                       bool showCancel) {
  const TPreferences preferences;
  if (!preferences.GetWarning(name)) {
    return true;
  }
  const int result = TWarningRepeatDlg(parent, caption, message, link, true, showCancel).Execute();
  // Tested first because this result both switches the warning off and counts as consent; the next
  // call with this name then returns at the top without a box.
  if (result == kRepeatDoNotShow) {
    preferences.SetWarning(name, false);
    return true;
  }
  return result != IDCANCEL;
}
