// TWindowDriver: works a created window with the mouse and its scroll bars as a user would, and shows what the
// user would see of it. Mouse messages go where the system sends them: to the window that has the mouse captured,
// else to the window under the point. While a driver lives the automatic scrolling runs no timer: AutoScrollPass
// runs its passes one at a time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/bitmap.h"
#include "platform/ui/ui_types.h"

class QScrollBar;
class TWindow;

class TWindowDriver {
 public:
  explicit TWindowDriver(TWindow& window);
  ~TWindowDriver();
  TWindowDriver(const TWindowDriver&) = delete;
  TWindowDriver& operator=(const TWindowDriver&) = delete;

  // At a point in the window's client coordinates, with MK_SHIFT and MK_CONTROL as modifiers; buttons pressed
  // stay held until released.
  void Press(TPoint point, uint32_t modifiers = 0, bool right = false);
  void Move(TPoint point, uint32_t modifiers = 0);
  // A move with no button held: the buttons were let go where the window did not see it.
  void MoveUp(TPoint point);
  void Release(TPoint point, uint32_t modifiers = 0, bool right = false);
  // One notch is 120, positive away from the user.
  void Wheel(TPoint point, int delta);
  // One pass of the automatic scrolling; false when none is running.
  bool AutoScrollPass();

  // The cursor the window shows over its client area: "arrow", or a cursor's name ("MtxHorzSizeCur").
  std::string Cursor() const;
  // The picture a retaining window keeps of its client area, and what the screen shows of it.
  TBitmap RetainedImage() const;
  TBitmap Grab() const;

  // A scroll bar (SB_HORZ or SB_VERT): a click on an arrow or beside the thumb, or a key to an end
  // (SB_LINEUP ... SB_BOTTOM); the thumb dragged to a bar position and let go.
  void ScrollBar(int bar, uint32_t code);
  void DragThumb(int bar, int position);
  void ReleaseThumb(int bar);
  // The thumb where it is drawn, the bar's position and range; whether the bar shows.
  int Thumb(int bar) const;
  int BarPosition(int bar) const;
  int BarMaximum(int bar) const;
  bool BarShown(int bar) const;

 private:
  void Send(int type, TPoint point, int button, uint32_t modifiers);
  QScrollBar* Bar(int bar) const;

  TWindow& window_;
  int buttons_ = 0;
};
