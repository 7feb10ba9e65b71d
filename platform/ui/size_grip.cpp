#include "platform/ui/size_grip.h"

#include "platform/ui/dc.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window.h"

TRect SizeGripRect(const TWindow& window) {
  const TRect client = window.GetClientRect();
  return {client.right - GetSystemMetrics(SM_CXHSCROLL), client.bottom - GetSystemMetrics(SM_CYVSCROLL), client.right,
          client.bottom};
}

void PaintSizeGrip(TWindow& window) {
  TPaintDC dc(window);
  dc.DrawFrameControl(SizeGripRect(window), DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
}

bool IsOnSizeGrip(const TWindow& window, const TPoint& screenPoint) {
  TRect grip = SizeGripRect(window);
  TPoint corner = grip.TopLeft();
  window.ClientToScreen(corner);
  grip.Offset(corner.x - grip.left, corner.y - grip.top);
  return grip.Contains(screenPoint);
}
