#include "client/shell/resize_dialog.h"

#include "platform/ui/dc.h"
#include "platform/ui/system_metrics.h"

TResizeDialog::TResizeDialog(TWindow* parent, const std::string& templateName) : TDialog(parent, templateName) {
  Attr.Style |= WS_THICKFRAME;
}

TRect TResizeDialog::GetGripRect() const {
  const TRect client = GetClientRect();
  return {client.right - GetSystemMetrics(SM_CXHSCROLL), client.bottom - GetSystemMetrics(SM_CYVSCROLL), client.right,
          client.bottom};
}

void TResizeDialog::EvPaint() {
  TPaintDC dc(*this);
  dc.DrawFrameControl(GetGripRect(), DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
}

uint32_t TResizeDialog::EvNCHitTest(const TPoint& point) {
  TRect grip = GetGripRect();
  TPoint corner = grip.TopLeft();
  ClientToScreen(corner);
  grip.Offset(corner.x - grip.left, corner.y - grip.top);
  return grip.Contains(point) ? HTBOTTOMRIGHT : TDialog::EvNCHitTest(point);
}
