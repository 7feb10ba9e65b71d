/*
 * Keeps a window's scroll position in units and turns scroll bar events, cursor position and
 * direct requests into moves of that position. The moves all end in ScrollTo, which clamps the
 * target, shifts or invalidates the window, has it painted and sets the bars through EndView. When
 * painting, BeginView applies the position to the device context. Bars hold scaled values, so
 * whatever goes to or comes from them passes through the ...ScrollValue and ...RangeValue
 * conversions.
 */
#include "platform/ui/scroller.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ui/dc.h"
#include "platform/ui/mouse.h"
#include "platform/ui/window.h"

namespace {

// The largest position a scroll bar holds.
constexpr int kBarLimit = 32767;

// Ranges above kBarLimit are scaled down to fit: with a range of 65534, position 20000 becomes
// 10000 on the bar, and FromBar gives 20000 again. Neighbouring positions then share a bar value,
// so 20001 does not survive the round trip.
int ToBar(int value, int range) {
  return range > kBarLimit ? MulDiv(value, kBarLimit, range) : value;
}

int FromBar(int value, int range) {
  return range > kBarLimit ? MulDiv(value, range, kBarLimit) : value;
}

}  // namespace

// Units are at least 1 because SetPageSize divides by them.
TScroller::TScroller(TWindow* window, int xUnit, int yUnit, int xRange, int yRange)
    : Window(window),
      XRange(xRange),
      YRange(yRange),
      XUnit(std::max(1, xUnit)),
      YUnit(std::max(1, yUnit)),
      HasHScrollBar(window != nullptr && (window->Attr.Style & WS_HSCROLL) != 0),
      HasVScrollBar(window != nullptr && (window->Attr.Style & WS_VSCROLL) != 0) {}

TScroller::~TScroller() = default;

void TScroller::SetUnits(int xUnit, int yUnit) {
  XUnit = std::max(1, xUnit);
  YUnit = std::max(1, yUnit);
  SetPageSize();
}

// A page counts whole units, at least one: a client height of 205 with a YUnit of 20 gives 10. An
// empty client area leaves the former page sizes in place.
void TScroller::SetPageSize() {
  if (Window == nullptr || !Window->IsWindow()) {
    return;
  }
  const TRect client = Window->GetClientRect();
  if (client.IsEmpty()) {
    return;
  }
  XPage = std::max(1, client.Width() / XUnit);
  YPage = std::max(1, client.Height() / YUnit);
  if (HasHScrollBar) {
    Window->SetScrollPage(SB_HORZ, XScrollValue(XPage));
  }
  if (HasVScrollBar) {
    Window->SetScrollPage(SB_VERT, YScrollValue(YPage));
  }
}

void TScroller::SetRange(int xRange, int yRange) {
  XRange = std::max(0, xRange);
  YRange = std::max(0, yRange);
  SetSBarRange();
  ScrollTo(XPos, YPos);
}

void TScroller::SetSBarRange() {
  if (Window == nullptr || !Window->IsWindow()) {
    return;
  }
  if (HasHScrollBar) {
    Window->SetScrollRange(SB_HORZ, 0, XScrollValue(XRange), false);
  }
  if (HasVScrollBar) {
    Window->SetScrollRange(SB_VERT, 0, YScrollValue(YRange), false);
  }
}

// Moves the origin to the scrolled position, so painting code draws in coordinates of the whole
// contents; rect is shifted equally to stay over the same pixels.
void TScroller::BeginView(TDC& dc, TRect& rect) {
  if (AutoOrg) {
    const int x = XPos * XUnit;
    const int y = YPos * YUnit;
    dc.SetWindowOrg({x, y});
    rect.Offset(x, y);
  }
}

void TScroller::EndView() {
  if (Window == nullptr || !Window->IsWindow()) {
    return;
  }
  if (HasHScrollBar && Window->GetScrollPos(SB_HORZ) != XScrollValue(XPos)) {
    Window->SetScrollPos(SB_HORZ, XScrollValue(XPos));
  }
  if (HasVScrollBar && Window->GetScrollPos(SB_VERT) != YScrollValue(YPos)) {
    Window->SetScrollPos(SB_VERT, YScrollValue(YPos));
  }
}

void TScroller::VScroll(uint32_t scrollEvent, int thumbPos) {
  switch (scrollEvent) {
    case SB_LINEDOWN:
      ScrollBy(0, YLine);
      break;
    case SB_LINEUP:
      ScrollBy(0, -YLine);
      break;
    case SB_PAGEDOWN:
      ScrollBy(0, YPage);
      break;
    case SB_PAGEUP:
      ScrollBy(0, -YPage);
      break;
    case SB_TOP:
      ScrollTo(XPos, 0);
      break;
    case SB_BOTTOM:
      ScrollTo(XPos, YRange);
      break;
    case SB_THUMBPOSITION:
      ScrollTo(XPos, YRangeValue(thumbPos));
      break;
    // Without TrackMode the contents stay put during the drag and move on SB_THUMBPOSITION.
    case SB_THUMBTRACK:
      if (TrackMode) {
        ScrollTo(XPos, YRangeValue(thumbPos));
      }
      break;
    default:
      break;
  }
}

void TScroller::HScroll(uint32_t scrollEvent, int thumbPos) {
  switch (scrollEvent) {
    case SB_LINERIGHT:
      ScrollBy(XLine, 0);
      break;
    case SB_LINELEFT:
      ScrollBy(-XLine, 0);
      break;
    case SB_PAGERIGHT:
      ScrollBy(XPage, 0);
      break;
    case SB_PAGELEFT:
      ScrollBy(-XPage, 0);
      break;
    case SB_LEFT:
      ScrollTo(0, YPos);
      break;
    case SB_RIGHT:
      ScrollTo(XRange, YPos);
      break;
    case SB_THUMBPOSITION:
      ScrollTo(XRangeValue(thumbPos), YPos);
      break;
    case SB_THUMBTRACK:
      if (TrackMode) {
        ScrollTo(XRangeValue(thumbPos), YPos);
      }
      break;
    default:
      break;
  }
}

void TScroller::ScrollTo(int x, int y) {
  // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
  const int newX = std::clamp(x, 0, std::max(0, XRange));
  const int newY = std::clamp(y, 0, std::max(0, YRange));
  if (newX == XPos && newY == YPos) {
    return;
  }
  if (Window != nullptr && Window->IsWindow()) {
    // Shifting the picture pays while part of it stays in view, so a move of a page or more on
    // either axis repaints everything. The distance needs the old position, hence XPos and YPos
    // change afterwards: going from 3 to 5 with an XUnit of 8 shifts the contents by -16.
    if (AutoOrg && std::abs(newX - XPos) < XPage && std::abs(newY - YPos) < YPage) {
      Window->ScrollWindow((XPos - newX) * XUnit, (YPos - newY) * YUnit);
    } else {
      Window->Invalidate();
    }
  }
  XPos = newX;
  YPos = newY;
  if (Window != nullptr && Window->IsWindow()) {
    // Must follow the new position, since a paint that uses BeginView reads XPos and YPos.
    Window->UpdateWindow();
    EndView();
  }
}

void TScroller::AutoScroll() {
  if (!AutoMode || Window == nullptr || !Window->IsWindow()) {
    return;
  }
  TPoint cursor;
  GetCursorPos(cursor);
  Window->ScreenToClient(cursor);
  const TRect client = Window->GetClientRect();
  // The right and bottom edges lie outside the client area, so a cursor exactly on them already
  // scrolls.
  const int dx = cursor.x < client.left ? -XLine : (cursor.x >= client.right ? XLine : 0);
  const int dy = cursor.y < client.top ? -YLine : (cursor.y >= client.bottom ? YLine : 0);
  if (dx != 0 || dy != 0) {
    ScrollBy(dx, dy);
  }
}

int TScroller::XScrollValue(int rangeUnit) const {
  return ToBar(rangeUnit, XRange);
}

int TScroller::YScrollValue(int rangeUnit) const {
  return ToBar(rangeUnit, YRange);
}

int TScroller::XRangeValue(int scrollUnit) const {
  return FromBar(scrollUnit, XRange);
}

int TScroller::YRangeValue(int scrollUnit) const {
  return FromBar(scrollUnit, YRange);
}
