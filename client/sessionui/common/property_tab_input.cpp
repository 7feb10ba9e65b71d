// The tab strip's mouse, keys and focus: the left button changes tabs and scrolls a one-row strip with its two
// buttons, the right button tells a tab's page, the arrow and page keys step through the tabs.
#include "client/sessionui/common/flag_scope.h"
#include "client/sessionui/common/property_page.h"
#include "client/sessionui/common/property_tab.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/window_handles.h"

namespace {

// Set while a key steps to another tab: a page's question may run a nested message loop, in which a key held down
// must not start a second change. One guard for every strip.
bool keyStepping = false;

}  // namespace

void TPropertyTab::EvLButtonDown(uint32_t, const TPoint& point) {
  if (ScrollLeft && GetScrollButtonRect(0).Contains(point)) {
    ScrollTabs(-1);
    return;
  }
  if (ScrollRight && GetScrollButtonRect(1).Contains(point)) {
    ScrollTabs(+1);
    return;
  }
  if (ScrollLeft || ScrollRight) {
    TRect area = GetScrollButtonRect(-1);
    area.left -= 8;
    area.top = GetClientRect().top;
    if (area.Contains(point)) {
      return;
    }
  }
  SelectTab(HitTest(point));
}

void TPropertyTab::EvRButtonDown(uint32_t modKeys, const TPoint& point) {
  const int index = HitTest(point);
  if (index >= 0) {
    GetPage(index).TabRightClick(modKeys, point);
  }
}

void TPropertyTab::EvSetFocus(HWND lostFocus) {
  TControl::EvSetFocus(lostFocus);
  InvalidateTab(Current);
}

void TPropertyTab::EvKillFocus(HWND getFocus) {
  TControl::EvKillFocus(getFocus);
  InvalidateTab(Current);
}

void TPropertyTab::EvKeyDown(uint32_t key, uint32_t, uint32_t) {
  // The controls of the pages pass on the keys they do not use; only the strip's own keys step through the tabs.
  if (GetFocus() != GetHandle()) {
    DefaultProcessing();
    return;
  }
  if (GetKeyState(VK_CONTROL) < 0) {
    return;
  }
  int step = 0;
  if (key == VK_PRIOR || key == VK_LEFT || key == VK_UP) {
    step = -1;
  } else if (key == VK_NEXT || key == VK_RIGHT || key == VK_DOWN) {
    step = +1;
  } else {
    DefaultProcessing();
    return;
  }
  if (keyStepping) {
    return;
  }
  const TFlagScope guard(keyStepping);
  SelectNextTab(step);
}

uint32_t TPropertyTab::EvGetDlgCode(const MSG* msg) {
  return TControl::EvGetDlgCode(msg) | DLGC_WANTARROWS;
}
