#include "client/sessionui/common/property_keyboard.h"

#include "client/sessionui/common/property_dialog.h"
#include "library/core/qm_ascii_case.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/window.h"
#include "platform/ui/window_handles.h"

namespace {

bool IsDown(int virtualKey) {
  return GetKeyState(virtualKey) < 0;
}

// The move a Tab decided on: the control to get the focus, the window (page or dialog) it lies in, and the window
// that holds the focus now, which is told to let it go.
struct TPendingMove {
  HWND target = nullptr;
  TWindow* destination = nullptr;
  TWindow* source = nullptr;
};

// The window object (page or dialog) owning the focused control. An editable combo box keeps the focus itself
// rather than handing it to its edit field, so it counts as the focused control as it is.
TWindow* FindFocusOwner(HWND focus) {
  return GetWindowPtr(GetParent(focus));
}

// The first tab-stop control of the window (first), or its last; null when it has none.
HWND BoundaryControl(const TWindow& window, bool first) {
  const HWND last = GetNextDlgTabItem(window.GetHandle(), GetWindow(window.GetHandle(), GW_CHILD), true);
  const HWND found = first && last != nullptr ? GetNextDlgTabItem(window.GetHandle(), last, false) : last;
  return found != nullptr && (GetWindowLong(found, GWL_STYLE) & WS_TABSTOP) != 0 ? found : nullptr;
}

// Where Tab (forward) or Shift+Tab goes from the focus, whose owner is the dialog or one of its pages. False leaves
// the key to the dialog manager.
bool NextTabTarget(HWND focus, bool forward, TPropertyDialog* dialog, TPropertyPageImp* page, TPendingMove& move) {
  move = {};
  if (page != nullptr) {
    const HWND boundary = BoundaryControl(*page, !forward);
    if (boundary == nullptr) {
      return false;
    }
    if (focus != boundary) {
      move = {GetNextDlgTabItem(page->GetHandle(), focus, !forward), page, page};
    } else if (TPropertyTab* strip = page->Dialog != nullptr ? page->Dialog->GetTab() : nullptr) {
      const HWND leave =
          forward ? GetNextDlgTabItem(page->Dialog->GetHandle(), strip->GetHandle(), false) : strip->GetHandle();
      move = {leave, page->Dialog, page};
    }
    return move.target != nullptr;
  }
  TPropertyTab* strip = dialog->GetTab();
  if (strip == nullptr) {
    return false;
  }
  const HWND next = GetNextDlgTabItem(dialog->GetHandle(), focus, !forward);
  TPropertyPageImp* current = dialog->GetPage(-1);
  if (focus == strip->GetHandle()) {
    const HWND first = forward && current != nullptr ? BoundaryControl(*current, true) : nullptr;
    if (first != nullptr) {
      move = {first, current, dialog};
    } else if (next != focus) {
      move = {next, dialog, nullptr};
    }
  } else if (next == strip->GetHandle()) {
    if (!forward) {
      move = {current != nullptr ? BoundaryControl(*current, false) : nullptr, current, dialog};
    } else {
      move = {strip->GetHandle(), dialog, nullptr};
    }
  }
  return move.target != nullptr;
}

// Tab: the next control of the ring gets the focus; a wizard's strip is passed over.
bool MoveTab() {
  const bool forward = !IsDown(VK_SHIFT);
  HWND focus = GetFocus();
  while (true) {
    TWindow* owner = FindFocusOwner(focus);
    if (owner == nullptr) {
      return false;
    }
    auto* page = dynamic_cast<TPropertyPageImp*>(owner);
    auto* dialog = page == nullptr ? dynamic_cast<TPropertyDialog*>(owner) : nullptr;
    if (page == nullptr && dialog == nullptr) {
      return false;
    }
    TPendingMove move;
    if (!NextTabTarget(focus, forward, dialog, page, move)) {
      return false;
    }
    TPropertyTab* strip =
        page != nullptr ? (page->Dialog != nullptr ? page->Dialog->GetTab() : nullptr) : dialog->GetTab();
    if (strip != nullptr && move.target == strip->GetHandle() && (strip->Style & psWizard) != 0) {
      focus = move.target;
      continue;
    }
    if (move.source != nullptr && move.source != move.destination) {
      move.source->PostMessage(WM_NEXTDLGCTL, 0, 0);
    }
    move.destination->PostMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(move.target), 1);
    return true;
  }
}

// Ctrl+Page Down and Ctrl+Page Up: the next or previous page of the dialog that has the focus.
void SwitchPage() {
  TWindow* owner = FindFocusOwner(GetFocus());
  TPropertyDialog* dialog = nullptr;
  if (auto* page = dynamic_cast<TPropertyPageImp*>(owner)) {
    dialog = page->Dialog;
  } else {
    dialog = dynamic_cast<TPropertyDialog*>(owner);
  }
  if (dialog != nullptr) {
    IsDown(VK_NEXT) ? dialog->Next() : dialog->Previous();
  }
}

}  // namespace

TResult PropdlgKbdProc(int code, WPARAM key, LPARAM flags) {
  if (code < 0 || code == HC_NOREMOVE) {
    return CallNextHookEx(PropdlgKbdHook(), code, key, flags);
  }
  TResult result = 0;
  if (key == VK_TAB) {
    if (IsDown(VK_TAB) && !IsDown(VK_MENU)) {
      result = MoveTab() ? 1 : 0;
    }
  } else if (IsDown(VK_CONTROL) && (IsDown(VK_PRIOR) || IsDown(VK_NEXT))) {
    SwitchPage();
  }
  CallNextHookEx(PropdlgKbdHook(), code, key, flags);
  return result;
}

// The first character key that is down, skipping Alt itself: letters and digits, as Alt types them.
char PropdlgPressedChar() {
  for (int key = 0; key < 256; ++key) {
    if (key == static_cast<int>(VK_MENU) || !IsDown(key)) {
      continue;
    }
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || key == static_cast<int>(VK_SPACE)) {
      return static_cast<char>(key);
    }
  }
  return 0;
}

bool PropdlgMatchMnemonic(const std::string& text, char ch) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') {
      continue;
    }
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return AsciiUpper(text[i + 1]) == AsciiUpper(ch);
  }
  return false;
}

void PropdlgSelectEditText(HWND control) {
  if ((SendMessage(control, WM_GETDLGCODE) & DLGC_HASSETSEL) != 0) {
    PostMessage(control, EM_SETSEL, 0, -1);
  }
}
