// Warnings that an experienced user may switch off, and the question box of repeated questions.
//
// ShowRepeatWarning shows a warning unless the user switched it off: each warning has a value of its own under the
// preferences' "Warnings" key (absent or not 0: show; 0: switched off). The warning box TWarningRepeatDlg
// ("WarningRepeatBox") shows an icon, the message, an optional link ("For More Information, Click Here") to a web
// address or a help topic, an optional check box "Do not show this message in future." and OK with an optional
// Cancel; the question box TYesNoRepeatDlg ("YesNoRepeatBox") answers Yes, Yes To All, No, No To All or Cancel.
// Both boxes wrap their message to lines of at most 80 characters and size themselves to it:
//
//   with F = ScreenScale, c = 5.0 F (fractional), h = 14 F (warning) or 16 F (question), m = 14 F, g = 8 F,
//   s = 40 F (each cut to whole pixels), L the lines of the wrapped message split at "\n" (the empty piece after
//   the final "\n" counts), K the longest line in characters (a line with a tab counts 5 more; at least 50 for
//   the warning, 60 for the question), bw x bh the size of the OK (or Yes) button:
//     width  W = c K + 2 m + s, or wider when a line of the message needs more room in the box's font
//            (m + s + its width + m): the arithmetic counts 5 pixels a character;
//     height H = (L + 1) h + bh + 3 m + 3, plus h with the check box, plus h + 6 with a link (question: no + 3);
//   W by H is the box's client area (its frame is the window system's, not known before the box shows); the box
//   stays centred where it stood; icon at (m, m, s, s); message at (m + s, m, W - m - s, L h + 2); check
//   box at (m + s, H - 3 m - bh - h - 6, c K, h + 4); link at (m + s, L h + m - 4, 32 c, h), wider when its text
//   needs it; the buttons on the
//   line y = H - 2 m - bh - 8, centred (the question box's five at fixed offsets from the middle).
#pragma once

#include <string>

#include "client/shell/url_static.h"
#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/static_control.h"

// The codes the boxes end with, besides IDOK (1) and IDCANCEL (2).
constexpr int kRepeatDoNotShow = 22009;  // OK with "Do not show this message in future." checked
constexpr int kRepeatYes = 22013;
constexpr int kRepeatYesToAll = 22014;
constexpr int kRepeatNo = 22015;
constexpr int kRepeatNoToAll = 22016;

class TWarningRepeatDlg : public TDialog {
 public:
  static constexpr int kMessageId = 22010;
  static constexpr int kCheckBoxId = 22009;
  static constexpr int kLinkId = 9;
  static constexpr int kIconId = 22011;

  // The message gets "WARNING!\n\n" in front unless the caption begins with "Server Login". A link that begins
  // "http://" or "https://" (any case) is a web address, any other a help topic; null or empty: no link.
  TWarningRepeatDlg(TWindow* parent, const char* caption, const char* message, const char* link, bool showCheckBox,
                    bool showCancel);

  const std::string& GetMessage() const noexcept { return message_; }

 protected:
  bool EvInitDialog(HWND focus) override;
  // OK ends with kRepeatDoNotShow when the check box is checked, else with IDOK.
  void CmOk() override;
  // The link is painted pure blue on a transparent background.
  void EvCtlColor(int controlId, uint32_t controlType, TCtlColor& color) override;

 private:
  TStatic text_;
  std::string caption_;
  std::string message_;
  std::string link_;
  TURLStatic linkLabel_;
  bool showCancel_;
  bool showCheckBox_;
  TControl icon_;
  TCheckBox checkBox_;
  TButton ok_;
  TButton cancel_;
};

class TYesNoRepeatDlg : public TDialog {
 public:
  static constexpr int kMessageId = 22010;
  static constexpr int kIconId = 22012;

  // The message gets "ALERT!\n\n" in front. The box ends with kRepeatYes, kRepeatYesToAll, kRepeatNo,
  // kRepeatNoToAll or IDCANCEL.
  TYesNoRepeatDlg(TWindow* parent, const char* caption, const char* message);

  const std::string& GetMessage() const noexcept { return message_; }

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;

 private:
  void CmAnswer(uint32_t id);

  TStatic text_;
  std::string caption_;
  std::string message_;
  TControl icon_;
  TButton yes_;
  TButton yesToAll_;
  TButton no_;
  TButton noToAll_;
  TButton cancel_;
};

// Shows the warning of that name (a value under "Warnings") unless it was switched off, with the check box and,
// when asked, Cancel. OK with the box checked switches the warning off. False only when the user cancelled; a
// warning switched off answers true at once, Cancel or not.
bool ShowRepeatWarning(TWindow* parent, const char* name, const char* caption, const char* message, const char* link,
                       bool showCancel);
