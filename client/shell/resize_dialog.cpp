/*
 * Gives dialogs a draggable frame and a corner grip, reporting the grip as HTBOTTOMRIGHT so that
 * the window system does the resizing itself.
 */
#include "client/shell/resize_dialog.h"

#include "platform/ui/size_grip.h"

TResizeDialog::TResizeDialog(TWindow* parent, const std::string& templateName) : TDialog(parent, templateName) {
  Attr.Style |= WS_THICKFRAME;
}

TRect TResizeDialog::GetGripRect() const {
  return SizeGripRect(*this);
}

void TResizeDialog::EvPaint() {
  PaintSizeGrip(*this);
}

uint32_t TResizeDialog::EvNCHitTest(const TPoint& point) {
  return IsOnSizeGrip(*this, point) ? HTBOTTOMRIGHT : TDialog::EvNCHitTest(point);
}
