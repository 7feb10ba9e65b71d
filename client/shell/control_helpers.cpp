/*
 * Reads texts, places and sizes of controls and adjusts list boxes after a refill. Left and top
 * both come from ControlCorner, width and height from ControlRect, and in both an id of -1 stands
 * for the window itself.
 */
#include "client/shell/control_helpers.h"

#include <algorithm>

#include "platform/ui/dc.h"
#include "platform/ui/list_box.h"
#include "platform/ui/window.h"
#include "platform/ui/window_handles.h"

namespace {

// The control's client rectangle, or with id -1 the window's own rectangle with its frame.
TRect ControlRect(const TWindow& window, int id) {
  return id == -1 ? GetWindowRect(window.GetHandle()) : GetClientRect(GetDlgItem(window.GetHandle(), id));
}

// The control's top left corner in the window's client coordinates, or the window's own in screen coordinates.
TPoint ControlCorner(const TWindow& window, int id) {
  if (id == -1) {
    return GetWindowRect(window.GetHandle()).TopLeft();
  }
  const HWND control = GetDlgItem(window.GetHandle(), id);
  if (control == nullptr) {
    return {};
  }
  // Window rectangles are in screen coordinates, so the corner is converted to the parent's client
  // area.
  TPoint corner = GetWindowRect(control).TopLeft();
  window.ScreenToClient(corner);
  return corner;
}

}  // namespace

QmString& GetListString(const TListControl& list, QmString& text, int index) {
  text.Clear();
  text = (index >= 0 ? list.GetString(index) : GetWindowText(list.GetHandle())).c_str();
  return text;
}

QmString& GetControlText(const TWindow& window, QmString& text) {
  text.Clear();
  text = GetWindowText(window.GetHandle()).c_str();
  return text;
}

int GetControlLeft(const TWindow& window, int id) {
  return ControlCorner(window, id).x;
}

int GetControlTop(const TWindow& window, int id) {
  return ControlCorner(window, id).y;
}

int GetControlWidth(const TWindow& window, int id) {
  const TRect rect = ControlRect(window, id);
  // A client area 100 pixels wide therefore gives 101.
  return rect.right - rect.left + 1;
}

int GetControlHeight(const TWindow& window, int id) {
  const TRect rect = ControlRect(window, id);
  return rect.bottom - rect.top + 1;
}

void ResetListScroll(TListBox& list, bool itemsAdded) {
  const int top = list.GetTopIndex();
  list.SetTopIndex(0);
  // A list box stops at the end of its scroll range, so asking for the last item as top shows the
  // last full page.
  list.SetTopIndex(itemsAdded ? list.GetCount() - 1 : top);
}

void SetListHorizontalExtent(TListBox& list, int) {
  TClientDC dc(list);
  // The font must be selected before measuring, as text extents depend on it.
  dc.SelectStockObject(ANSI_VAR_FONT);
  // Starting at -1 tells an empty list, which gets 0, from one whose items are all empty texts,
  // which gets 0 + 5.
  int widest = -1;
  for (int i = 0; i < list.GetCount(); ++i) {
    widest = std::max(widest, dc.GetTextExtent(list.GetString(i)).cx);
  }
  list.SetHorizontalExtent(widest < 0 ? 0 : widest + 5);
}

int FindExactItem(const TListControl& list, const std::string& text) {
  // Compares here because the list box's own exact search ignores letter case.
  for (int n = 0; n < list.GetCount(); ++n) {
    if (list.GetString(n) == text) {
      return n;
    }
  }
  return -1;
}
