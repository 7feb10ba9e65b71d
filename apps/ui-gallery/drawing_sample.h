// The gallery's drawing sample: a window painted only with the device context's operations, as the program's
// owner-drawn controls paint (a strip of tabs with bevelled corners, captions, scroll arrows, wrapped text, a
// picture drawn through its mask, a focus rectangle and a size grip).
#pragma once

#include "platform/ui/window.h"

class TDrawingSample : public TWindow {
 public:
  TDrawingSample();

  void Paint(TDC& dc, bool erase, TRect& rect) override;
};
