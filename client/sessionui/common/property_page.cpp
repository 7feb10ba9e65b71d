/*
 * Ties a page to its two owners: page changes go to the strip, looked up each time as the parent
 * window, while OK, Cancel and message boxes go to Dialog. Either may be absent, so each use copes
 * with null. Alt keys reach ProcessMnemonic by two routes: a WM_SYSCHAR searches the page's own
 * controls, a system command searches the dialog's.
 */
#include "client/sessionui/common/property_page.h"

#include "client/sessionui/common/property_dialog.h"
#include "client/sessionui/common/property_keyboard.h"
#include "client/sessionui/common/property_tab.h"
#include "library/core/qm_ascii_case.h"
#include "platform/ui/modal_host.h"
#include "platform/ui/window_handles.h"

TPropertyPageImp::TPropertyPageImp(const std::string& templateName) : TDialog(nullptr, templateName) {
  Attr.Style |= WS_CHILD;
}

const TResponseTable& TPropertyPageImp::Table() {
  static const TResponseTableFor<TPropertyPageImp> table(TDialog::Table(),
                                                         {CommandRange(IDOK, IDCANCEL, &TPropertyPageImp::CmToDialog)});
  return table;
}

// The cast gives null for a missing parent and for a parent of another kind, so callers need only
// one null test.
TPropertyTab* TPropertyPageImp::Strip() const {
  return dynamic_cast<TPropertyTab*>(GetParent());
}

bool TPropertyPageImp::SelectPage(int index) {
  TPropertyTab* strip = Strip();
  return strip != nullptr && strip->SelectTab(index == -1 ? Index : index);
}

bool TPropertyPageImp::Next() {
  TPropertyTab* strip = Strip();
  return strip != nullptr && strip->SelectNextTab(+1);
}

bool TPropertyPageImp::Previous() {
  TPropertyTab* strip = Strip();
  return strip != nullptr && strip->SelectNextTab(-1);
}

void TPropertyPageImp::ShowInvalid() {
  TPropertyTab* strip = Strip();
  if (strip != nullptr && !strip->IsCurrent(Index)) {
    strip->SelectTab(Index);
  }
}

// False tells the dialog manager not to place the focus itself; the strip's ShowCurrentPage
// decides where it goes.
bool TPropertyPageImp::EvInitDialog(HWND focus) {
  TDialog::EvInitDialog(focus);
  return false;
}

void TPropertyPageImp::CmToDialog(uint32_t id) {
  if (Dialog != nullptr) {
    Dialog->HandleMessage(WM_COMMAND, MAKEWPARAM(static_cast<uint16_t>(id), BN_CLICKED), 0);
  }
}

// A tab whose caption carries the character first; then the first enabled child of the window searched whose text
// does. A label hands over to the control after it, which is clicked (an edit then has its text selected).
bool TPropertyPageImp::ProcessMnemonic(TWindow* other) {
  const char ch = PropdlgPressedChar();
  // A matching tab that refuses the change does not end the search: SelectByMnemonic answers false
  // and the controls are tried next.
  if (TPropertyTab* strip = Strip(); strip != nullptr && strip->SelectByMnemonic(ch)) {
    return true;
  }
  const TWindow& window = other != nullptr ? *other : *this;
  if (ch == 0) {
    return false;
  }
  HWND hit = nullptr;
  for (HWND child = GetWindow(window.GetHandle(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (::IsWindowEnabled(child) && PropdlgMatchMnemonic(GetWindowText(child).substr(0, 100), ch)) {
      hit = child;
      break;
    }
  }
  if (hit == nullptr) {
    return false;
  }
  if ((GetWindowLong(hit, GWL_STYLE) & WS_TABSTOP) == 0) {
    hit = GetNextDlgTabItem(window.GetHandle(), hit, false);
  }
  if (hit != nullptr) {
    ::SendMessage(hit, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    ::SendMessage(hit, WM_LBUTTONUP, MK_LBUTTON, 0);
    PropdlgSelectEditText(hit);
  }
  return true;
}

bool TPropertyPageImp::PreProcessMsg(MSG& msg) {
  if (msg.message == WM_SYSCHAR) {
    const char ch = AsciiUpper(static_cast<char>(msg.wParam));
    // The message only decides whether the key is a letter or digit; ProcessMnemonic reads the
    // pressed key again through PropdlgPressedChar.
    if (((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z')) && ProcessMnemonic(nullptr)) {
      return true;
    }
  }
  return TDialog::PreProcessMsg(msg);
}

void TPropertyPageImp::EvSysCommand(uint32_t cmdType, const TPoint& point) {
  // The system uses the low four bits of a command itself, so they are masked off: 0xF103 & 0xFFF0
  // gives 0xF100, which is SC_KEYMENU.
  if ((cmdType & 0xFFF0) == SC_KEYMENU && ProcessMnemonic(Dialog)) {
    return;
  }
  TDialog::EvSysCommand(cmdType, point);
}

// The dialog's rule first; a page with a background of its own paints its buttons, statics and itself with it.
void TPropertyPageImp::EvCtlColor(int controlId, uint32_t controlType, TCtlColor& color) {
  if (!PropdlgControlColor(GetDlgItem(GetHandle(), controlId), controlType, color)) {
    TDialog::EvCtlColor(controlId, controlType, color);
  }
  // This comes last so that the page's colour replaces the background set by either rule above.
  if (Brush.has_value() && (controlType == CTLCOLOR_BTN || controlType == CTLCOLOR_STATIC)) {
    color.BkColor = Brush->GetColor();
  }
}

int TPropertyPageImp::MessageBox(const std::string& text, const std::string& caption, uint32_t type) {
  // The cast gives both branches the common type TWindow*, which the conditional operator needs.
  return ::MessageBox(Dialog != nullptr ? static_cast<TWindow*>(Dialog) : this, text, caption, type);
}
