// TScroller: scrolls a window's client area in units (XUnit by YUnit pixels) over a range of positions, and keeps
// the window's scroll bars in step. The window owns it (TWindow::SetScroller); the bars' actions reach HScroll and
// VScroll through the window's EvHScroll and EvVScroll. A scroll bar holds at most 32767 positions: above that the
// positions are shown scaled (XScrollValue, XRangeValue).
//
// AutoMode: a left press in the window starts the automatic scrolling (mouse.h), which calls AutoScroll while the
// button is held. TrackMode: the view follows the thumb while it is dragged (else only when it is let go).
// AutoOrg: ScrollTo moves the window's pixels and BeginView sets the painting's window origin to the scrolled
// place (else ScrollTo repaints the window and painting is in client coordinates).
#pragma once

#include <cstdint>

#include "platform/ui/ui_types.h"

class TDC;
class TWindow;

// Scroll bars.
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;

// Scroll codes.
constexpr uint32_t SB_LINEUP = 0;
constexpr uint32_t SB_LINELEFT = 0;
constexpr uint32_t SB_LINEDOWN = 1;
constexpr uint32_t SB_LINERIGHT = 1;
constexpr uint32_t SB_PAGEUP = 2;
constexpr uint32_t SB_PAGELEFT = 2;
constexpr uint32_t SB_PAGEDOWN = 3;
constexpr uint32_t SB_PAGERIGHT = 3;
constexpr uint32_t SB_THUMBPOSITION = 4;
constexpr uint32_t SB_THUMBTRACK = 5;
constexpr uint32_t SB_TOP = 6;
constexpr uint32_t SB_LEFT = 6;
constexpr uint32_t SB_BOTTOM = 7;
constexpr uint32_t SB_RIGHT = 7;
constexpr uint32_t SB_ENDSCROLL = 8;

class TScroller {
 public:
  // The window's WS_HSCROLL and WS_VSCROLL say which bars it has. Automatic mode, tracking and the automatic
  // origin start on; the line steps are 1 and the pages 1 until SetPageSize.
  TScroller(TWindow* window, int xUnit, int yUnit, int xRange, int yRange);
  virtual ~TScroller();
  TScroller(const TScroller&) = delete;
  TScroller& operator=(const TScroller&) = delete;

  virtual void SetUnits(int xUnit, int yUnit);
  // The pages from the client area: its width (height) in units, at least 1; the bars' thumbs follow.
  virtual void SetPageSize();
  // The ranges, the bars, then ScrollTo the current position (clamped).
  virtual void SetRange(int xRange, int yRange);
  // The bars' ranges from the scroller's (hidden when 0).
  virtual void SetSBarRange();
  // With AutoOrg, the window origin of dc becomes the scrolled place and rect moves with it.
  virtual void BeginView(TDC& dc, TRect& rect);
  // Each bar's position becomes the scroller's where it differs.
  virtual void EndView();
  virtual void VScroll(uint32_t scrollEvent, int thumbPos);
  virtual void HScroll(uint32_t scrollEvent, int thumbPos);
  // Clamps to the ranges; when the position changes, moves the pixels (AutoOrg, less than a page each way) or
  // repaints the window, updates it and the bars.
  virtual void ScrollTo(int x, int y);
  void ScrollBy(int dx, int dy) { ScrollTo(XPos + dx, YPos + dy); }
  // One pass of the automatic scrolling: a line towards the cursor for each side of the client area it lies past.
  virtual void AutoScroll();

  bool IsAutoMode() const { return AutoMode; }
  TWindow* GetWindow() const { return Window; }

  // A position as a bar shows it (scaled to 0..32767 by MulDiv when the range is larger), and back.
  int XScrollValue(int rangeUnit) const;
  int YScrollValue(int rangeUnit) const;
  int XRangeValue(int scrollUnit) const;
  int YRangeValue(int scrollUnit) const;

  TWindow* Window;
  int XPos = 0;
  int YPos = 0;
  int XRange;
  int YRange;
  int XUnit;
  int YUnit;
  int XLine = 1;
  int YLine = 1;
  int XPage = 1;
  int YPage = 1;
  bool AutoMode = true;
  bool TrackMode = true;
  bool AutoOrg = true;
  bool HasHScrollBar;
  bool HasVScrollBar;
};
