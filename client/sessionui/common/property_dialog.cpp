/*
 * Runs dialogs whose pages sit behind a tab strip, with one state shared by all of them: the list
 * of strips, the keyboard hook and the face brush. SetupWindow makes the hook and the brush for
 * the first such dialog and enters its strip in the list; LeaveTabs, reached from CleanupWindow
 * and the destructor, takes the strip out and releases both once the list is empty. In between,
 * commands and menu keys are offered to the current page before the dialog, and OK closes only
 * after the pages have validated and applied.
 */
#include "client/sessionui/common/property_dialog.h"

#include <algorithm>

#include "client/sessionui/common/property_keyboard.h"
#include "library/core/qm_ascii_case.h"
#include "platform/ui/dc.h"
#include "platform/ui/font.h"
#include "platform/ui/size_grip.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_handles.h"

namespace {

struct TPropdlgState {
  // These pointers are borrowed: each strip belongs to its dialog and has to leave the list before
  // it is deleted.
  std::vector<TPropertyTab*> tabs;
  HHOOK hook = nullptr;
  std::optional<TBrush> faceBrush;
};

TPropdlgState& State() {
  static TPropdlgState state;
  return state;
}

}  // namespace

const std::vector<TPropertyTab*>& PropdlgTabs() {
  return State().tabs;
}

// Removing a strip that is not in the list changes nothing, so Destroy, CleanupWindow and the
// destructor can each do it for the same strip.
void PropdlgRemoveTab(TPropertyTab* tab) {
  std::vector<TPropertyTab*>& tabs = State().tabs;
  tabs.erase(std::remove(tabs.begin(), tabs.end(), tab), tabs.end());
}

HHOOK PropdlgKbdHook() {
  return State().hook;
}

const std::optional<TBrush>& PropdlgFaceBrush() {
  return State().faceBrush;
}

TPropertyDialog::TPropertyDialog(TWindow* parent, const std::string& templateName, uint32_t style)
    : TDialog(parent, templateName),
      Style(style),
      Tab(std::make_unique<TPropertyTab>(this, style, templateName, false)) {}

// The body runs before the Tab member is destroyed, so the list does not keep a pointer to a
// deleted strip.
TPropertyDialog::~TPropertyDialog() {
  LeaveTabs();
}

const TResponseTable& TPropertyDialog::Table() {
  static const TResponseTableFor<TPropertyDialog> table(
      TDialog::Table(), {Command(IDOK, &TPropertyDialog::Ok), Command(IDCANCEL, &TPropertyDialog::Cancel)});
  return table;
}

TPropertyPageImp& TPropertyDialog::AddPage(const std::string& caption, std::unique_ptr<TPropertyPageImp> page,
                                           bool enabled) {
  page->Dialog = this;
  page->Index = GetPageCount();
  return Tab->AddPage(caption, std::move(page), enabled);
}

void TPropertyDialog::AddPage(const std::string& caption, TPropertyPageImp& page, bool enabled) {
  page.Dialog = this;
  // The index is that of the new tab and replaces the earlier one: a page first added as tab 0 and
  // again as the third tab ends with Index 2.
  page.Index = GetPageCount();
  Tab->AddPage(caption, page, enabled);
}

TPropertyPageImp* TPropertyDialog::GetPage(int index) const {
  if (Tab == nullptr || (index == -1 && Tab->GetPageCount() == 0)) {
    return nullptr;
  }
  return &Tab->GetPage(index == -1 ? Tab->Current : index);
}

int TPropertyDialog::GetPageCount() const {
  return Tab != nullptr ? Tab->GetPageCount() : 0;
}

int TPropertyDialog::ForEachPage(const std::function<void(TPropertyPageImp&)>& action) const {
  // The count is taken once, so pages that the action adds are not visited.
  const int count = GetPageCount();
  for (int index = 0; index < count; ++index) {
    action(Tab->GetPage(index));
  }
  return count;
}

TPropertyPageImp* TPropertyDialog::FirstPageThat(const std::function<bool(TPropertyPageImp&)>& test) const {
  const int count = GetPageCount();
  for (int index = 0; index < count; ++index) {
    if (test(Tab->GetPage(index))) {
      return &Tab->GetPage(index);
    }
  }
  return nullptr;
}

bool TPropertyDialog::SelectPage(int index) {
  return Tab != nullptr && Tab->SelectTab(index);
}

bool TPropertyDialog::Next() {
  return Tab != nullptr && Tab->SelectNextTab(+1);
}

bool TPropertyDialog::Previous() {
  return Tab != nullptr && Tab->SelectNextTab(-1);
}

void TPropertyDialog::SetupWindow() {
  // The first property dialog makes the hook and the face brush before its pages' controls are made, which ask for
  // their colours as they are made: the first dialog's controls are coloured as every later one's.
  TPropdlgState& state = State();
  if (GetPageCount() > 0 && state.hook == nullptr && state.tabs.empty()) {
    state.faceBrush = TBrush(GetSysColor(COLOR_BTNFACE));
    // The thread id limits the hook to this thread's keyboard messages, which is why no module
    // handle is needed.
    state.hook = SetWindowsHookEx(WH_KEYBOARD, PropdlgKbdProc, nullptr, GetCurrentThreadId());
  }
  TDialog::SetupWindow();
  if ((Style & psStockFont) != 0) {
    PropdlgSetChildFonts(GetHandle());
  }
  if (GetPageCount() > 0) {
    state.tabs.push_back(Tab.get());
    LayoutTabControl(GetClientRect());
    SetTabOrder(nullptr);
    if ((Style & psFocusPageControl) != 0) {
      Tab->ShowCurrentPage(true);
    }
  } else if (Tab != nullptr) {
    // A dialog set up without pages gives up its strip, so Tab is null from here on and the other
    // methods have to test for it.
    PropdlgRemoveTab(Tab.get());
    Tab->Destroy();
    Tab.reset();
  }
  if ((Style & psCenter) != 0) {
    PropdlgCenterWindow(*this);
  }
}

bool TPropertyDialog::EvInitDialog(HWND focus) {
  TDialog::EvInitDialog(focus);
  // By the convention of WM_INITDIALOG, false keeps the system from setting the default focus, so
  // a focus target chosen by the strip is not overridden.
  return Tab == nullptr || Tab->FocusTarget == nullptr;
}

void TPropertyDialog::LayoutTabControl(TRect rect) {
  if (Tab == nullptr) {
    return;
  }
  // A wizard's strip is pushed past the client area so that its tab row lies above the visible
  // part: a client area of 400 by 300 with a TabHeight of 20 gives (-2, -20, 402, 302). Otherwise
  // the same area gives (8, 8, 392, 292).
  if ((Tab->Style & psWizard) != 0) {
    rect.left -= 2;
    rect.right += 2;
    rect.bottom += 2;
    rect.top -= Tab->TabHeight;
  } else {
    rect.Inflate(-8, -8);
  }
  // This follows the margins because it replaces one edge outright: an OK button whose top is at
  // 270 sets the bottom to 264, whatever it was before.
  AdjustForButtons(rect);
  Tab->SetWindowPos(nullptr, rect, SWP_NOZORDER);
  Tab->FitToSize();
  Tab->Invalidate(true);
}

void TPropertyDialog::AdjustForButtons(TRect& rect) {
  const HWND ok = GetDlgItem(GetHandle(), IDOK);
  if (ok == nullptr) {
    return;
  }
  TPoint corner = ::GetWindowRect(ok).TopLeft();
  ScreenToClient(corner);
  if ((Tab->Style & psButtonsRight) != 0) {
    rect.right = corner.x - 8;
  } else {
    rect.bottom = corner.y - 6;
  }
}

void TPropertyDialog::SetTabOrder(HWND after) {
  if (Tab != nullptr) {
    Tab->SetWindowPos(after != nullptr ? after : reinterpret_cast<HWND>(HWND_TOP), 0, 0, 0, 0,
                      SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

void TPropertyDialog::EvSize(uint32_t sizeType, const TSize& size) {
  TDialog::EvSize(sizeType, size);
  Invalidate(true);
  // A minimized window has no useful client area, so the strip keeps its last layout.
  if (sizeType == SIZE_MINIMIZED) {
    return;
  }
  if (Tab != nullptr && (Tab->Style & psResizeWithDialog) != 0) {
    LayoutTabControl({0, 0, size.cx, size.cy});
  }
}

void TPropertyDialog::Ok() {
  // Tested before the pages are asked, so that a dialog that may not close does not apply them
  // either; Close repeats the test for its other callers.
  if ((Style & psNoClose) != 0) {
    return;
  }
  // Validation of the pages comes before applying, so a refusal there leaves them unapplied. A
  // failure in either step keeps the dialog open.
  if (Tab != nullptr && !(Tab->ValidatePages() && Tab->ApplyPages())) {
    return;
  }
  Close(IDOK);
}

void TPropertyDialog::Cancel() {
  Close(IDCANCEL);
}

void TPropertyDialog::Close(int code) {
  if ((Style & psNoClose) != 0) {
    return;
  }
  if (code == IDOK) {
    TDialog::CmOk();
  } else if (code == IDCANCEL) {
    TDialog::CmCancel();
  } else {
    CloseWindow(code);
  }
}

void TPropertyDialog::Destroy(int returnValue) {
  // The pages go while the dialog's window still exists. The hook and the brush are not released
  // here but in LeaveTabs.
  if (Tab != nullptr && IsWindow()) {
    Tab->DestroyPages();
    PropdlgRemoveTab(Tab.get());
  }
  TDialog::Destroy(returnValue);
}

void TPropertyDialog::CleanupWindow() {
  LeaveTabs();
  TDialog::CleanupWindow();
}

void TPropertyDialog::LeaveTabs() {
  TPropdlgState& state = State();
  if (Tab != nullptr) {
    PropdlgRemoveTab(Tab.get());
  }
  // With two dialogs set up, closing one leaves a strip in the list and the hook stays; closing
  // the second releases it. This runs even when Tab is null.
  if (state.tabs.empty() && state.hook != nullptr) {
    UnhookWindowsHookEx(state.hook);
    state.hook = nullptr;
    state.faceBrush.reset();
  }
}

TResult TPropertyDialog::EvCommand(uint32_t id, HWND hWndCtl, uint32_t notifyCode) {
  TPropertyPageImp* page = GetPage(-1);
  // A null control handle marks a command from a menu or an accelerator. IDOK (1) and IDCANCEL (2)
  // stay with the dialog, and an id the page has no entry for goes to the base class.
  if (hWndCtl == nullptr && id > static_cast<uint32_t>(IDCANCEL) && page != nullptr &&
      page->GetResponseTable().FindCommand(id) != nullptr) {
    return page->HandleMessage(WM_COMMAND, MAKEWPARAM(static_cast<uint16_t>(id), static_cast<uint16_t>(notifyCode)), 0);
  }
  return TDialog::EvCommand(id, hWndCtl, notifyCode);
}

bool TPropertyDialog::DoCommand(uint32_t id) {
  TPropertyPageImp* page = id > static_cast<uint32_t>(IDCANCEL) ? GetPage(-1) : nullptr;
  // A page that answers false has not taken the command, and the dialog then tries it.
  return (page != nullptr && page->DoCommand(id)) || TDialog::DoCommand(id);
}

bool TPropertyDialog::DoCommandEnable(TCommandEnabler& enabler) {
  TPropertyPageImp* page = enabler.GetId() > static_cast<uint32_t>(IDCANCEL) ? GetPage(-1) : nullptr;
  return (page != nullptr && page->DoCommandEnable(enabler)) || TDialog::DoCommandEnable(enabler);
}

void TPropertyDialog::EvSysCommand(uint32_t cmdType, const TPoint& point) {
  // The system uses the low four bits of the command itself, so they are masked off before the
  // comparison. The page count is tested first because GetPage(-1) is null without pages.
  if ((cmdType & 0xFFF0) == SC_KEYMENU && GetPageCount() > 0 && GetPage(-1)->ProcessMnemonic(nullptr)) {
    return;
  }
  TDialog::EvSysCommand(cmdType, point);
}

bool PropdlgControlColor(HWND control, uint32_t controlType, TCtlColor& color) {
  // Message boxes (0), edits (1) and list boxes (2) sort below CTLCOLOR_BTN (3) and keep their
  // default colours.
  if (!PropdlgNewLook || !PropdlgFaceBrush().has_value() || controlType < CTLCOLOR_BTN) {
    return false;
  }
  color.TextColor = ::IsWindowEnabled(control) ? TColor{0, 0, 0} : GetSysColor(COLOR_GRAYTEXT);
  color.BkColor = PropdlgFaceBrush()->GetColor();
  return true;
}

void TPropertyDialog::EvCtlColor(int controlId, uint32_t controlType, TCtlColor& color) {
  if (!PropdlgControlColor(GetDlgItem(GetHandle(), controlId), controlType, color)) {
    TDialog::EvCtlColor(controlId, controlType, color);
  }
}

void TPropertyDialog::EvPaint() {
  PaintSizeGrip(*this);
}

uint32_t TPropertyDialog::EvNCHitTest(const TPoint& point) {
  // Answering HTBOTTOMRIGHT makes the system treat a drag on the grip as resizing by the window's
  // corner.
  return IsOnSizeGrip(*this, point) ? HTBOTTOMRIGHT : TDialog::EvNCHitTest(point);
}

void PropdlgSetChildFonts(HWND window) {
  const TFont stock = TFont::Stock(ANSI_VAR_FONT);
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    const bool plainStatic = EqualsNoCase(GetClassName(child).substr(0, 20), "STATIC") &&
                             (GetWindowLong(child, GWL_STYLE) & SS_NOPREFIX) != 0;
    if (!plainStatic) {
      // No redraw is requested, so the new font shows at the control's next painting.
      SetWindowFont(child, stock, false);
      PropdlgSetChildFonts(child);
    }
  }
}

void PropdlgCenterWindow(TWindow& window) {
  const TRect rect = window.GetWindowRect();
  // On a screen 1920 wide, a window of 400 goes to x = 760; one wider than the screen gets a
  // negative x and overhangs both sides equally.
  const int x = (GetSystemMetrics(SM_CXSCREEN) - rect.Width()) >> 1;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - rect.Height()) >> 1;
  window.SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool PropdlgDrawMaskedBitmap(TDC& dc, int x, int y, const TBitmap* bitmap, int sourceX, int width) {
  if (bitmap == nullptr) {
    return false;
  }
  TBitmap picture = *bitmap;
  const int height = picture.Height() / 2;
  if (width == 0) {
    // For a bitmap 64 wide and a sourceX of 16, this gives 48.
    width = picture.Width() - sourceX;
  }
  TMemoryDC source(picture);
  // In a bitmap 32 high the mask starts at row 16 and the image at row 0. The mask has to go
  // first: its black pixels clear the target and its white ones keep it, and the image is then
  // combined by OR, so it must be black wherever the target should show through.
  dc.BitBlt(x, y, width, height, source, sourceX, height, SRCAND);
  dc.BitBlt(x, y, width, height, source, sourceX, 0, SRCPAINT);
  return true;
}
