// TResizeDialog: the base of the dialogs whose frame the user can drag to another size. It only adds the size grip
// in the lower right corner of the client area (a square SM_CXHSCROLL wide and SM_CYVSCROLL high): painted with the
// client area, and a press inside it (left and top edges included) resizes the dialog from its lower right corner.
// Each derived dialog moves its own controls (by its template's anchors, or in EvSize) and sets its least size
// (EvGetMinMaxInfo).
#pragma once

#include <string>

#include "platform/ui/dialog.h"

class TResizeDialog : public TDialog {
 public:
  TResizeDialog(TWindow* parent, const std::string& templateName);

  // The grip square in client coordinates.
  TRect GetGripRect() const;

 protected:
  void EvPaint() override;
  uint32_t EvNCHitTest(const TPoint& point) override;
};
