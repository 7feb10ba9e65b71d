/*
 * Turns scroll-bar events and new ranges into moves of the grid by whole rows and columns.
 * VScroll, HScroll and ScrollTo work out a target position and pass it to ScrollToRow or
 * ScrollToColumn, which clamp it, shift the pixels already drawn, store it in YPos or XPos and let
 * the grid recompute its extents and repaint. SetRowRange and SetColumnRange store the range first
 * and then scroll to the present position again, which pulls back a position beyond the new end.
 */
#include "client/results/table_scroller.h"

#include <algorithm>
#include <cstdlib>

#include "client/results/record_grid.h"
#include "client/results/record_grid_model.h"

TTableScroller::TTableScroller(TDataTable& grid, int xUnit, int yUnit, int xRange, int yRange)
    : TScroller(&grid, xUnit, yUnit, xRange, yRange), grid_(grid) {
  TrackMode = false;
  AutoOrg = false;
}

void TTableScroller::SetPageSize() {
  if (!grid_.IsWindow()) {
    return;
  }
  const TRect client = grid_.GetClientRect();
  if (client.Width() > 0 && XUnit > 0) {
    // One column unit is held back from the page. With a client width of 500, a row header of 40
    // and an XUnit of 10 this gives 461 / 10 - 1 = 45; a narrow window still gives 1.
    XPage = std::max(1, (client.Width() - grid_.GetRowHeaderWidth() + 1) / XUnit - 1);
  }
  if (client.Height() > 0 && YUnit > 0) {
    YPage = std::max(1, (client.Height() - grid_.GetHeaderHeight() + 1) / YUnit);
  }
  if (HasHScrollBar) {
    grid_.SetScrollPage(SB_HORZ, XScrollValue(XPage));
  }
  if (HasVScrollBar) {
    grid_.SetScrollPage(SB_VERT, YScrollValue(YPage));
  }
}

void TTableScroller::SetRange(int xRange, int yRange) {
  SetRowRange(yRange);
  SetColumnRange(xRange);
}

void TTableScroller::VScroll(uint32_t scrollEvent, int thumbPos) {
  switch (scrollEvent) {
    case SB_LINEDOWN:
      ScrollToRow(YPos + 1);
      break;
    case SB_LINEUP:
      ScrollToRow(YPos - 1);
      break;
    case SB_PAGEDOWN:
      ScrollToRow(YPos + YPage);
      break;
    case SB_PAGEUP:
      ScrollToRow(YPos - YPage);
      break;
    case SB_TOP:
      ScrollToRow(0);
      break;
    case SB_BOTTOM:
      ScrollToRow(YRange);
      break;
    case SB_THUMBPOSITION:
      ScrollToRow(YRangeValue(thumbPos));
      break;
    default:
      break;
  }
}

void TTableScroller::HScroll(uint32_t scrollEvent, int thumbPos) {
  const TRect client = grid_.IsWindow() ? grid_.GetClientRect() : TRect{};
  switch (scrollEvent) {
    case SB_LINERIGHT:
      ScrollToColumn(XPos + 1);
      break;
    case SB_LINELEFT:
      ScrollToColumn(XPos - 1);
      break;
    case SB_PAGERIGHT:
      // Columns differ in width, so a horizontal page is worked out from the widths themselves and
      // not from XPage.
      ScrollToColumn(record_grid::PageRight(grid_.GetScrollableWidths(), XPos, grid_.GetFixedRight(), client.right));
      break;
    case SB_PAGELEFT:
      ScrollToColumn(record_grid::PageLeft(grid_.GetScrollableWidths(), XPos, grid_.GetFixedRight(), client.right));
      break;
    case SB_LEFT:
      ScrollToColumn(0);
      break;
    case SB_RIGHT:
      ScrollToColumn(XRange);
      break;
    case SB_THUMBPOSITION:
      ScrollToColumn(XRangeValue(thumbPos));
      break;
    default:
      break;
  }
}

void TTableScroller::ScrollTo(int x, int y) {
  ScrollToRow(y);
  ScrollToColumn(x);
}

void TTableScroller::AutoScroll() {
  grid_.AutoScrollPass();
}

void TTableScroller::ScrollToRow(int32_t top) {
  // The inner max keeps the upper bound from falling below 0, which std::clamp requires.
  top = std::clamp(top, 0, std::max(YRange, 0));
  if (top == YPos) {
    return;
  }
  if (grid_.IsWindow()) {
    TRect rows = grid_.GetClientRect();
    rows.top = grid_.GetHeaderHeight() + 1;
    // Less than a page leaves rows that can be reused: from row 10 to 13 with a YUnit of 16 the
    // pixels move by -48. A longer jump repaints the whole rows area.
    if (std::abs(YPos - top) < YPage) {
      grid_.ScrollWindow(0, (YPos - top) * YUnit, &rows, &rows);
    } else {
      grid_.InvalidateRect(rows, false);
    }
  }
  // Stored only now because the distance above needs the old position, and before UpdateWindow so
  // that the repaint uses the new one.
  YPos = top;
  grid_.RecalcExtents();
  if (grid_.IsWindow()) {
    grid_.UpdateWindow();
    EndView();
  }
}

void TTableScroller::ScrollToColumn(int32_t h) {
  h = std::clamp(h, 0, std::max(XRange, 0));
  if (h == XPos) {
    return;
  }
  if (grid_.IsWindow()) {
    TRect columns = grid_.GetClientRect();
    columns.left = grid_.GetFixedRight();
    const int32_t width = GetColumnsWidth(XPos, h);
    grid_.ScrollWindow(h > XPos ? -width : width, 0, &columns, &columns);
  }
  XPos = h;
  grid_.RecalcExtents();
  if (grid_.IsWindow()) {
    grid_.UpdateWindow();
    EndView();
  }
}

void TTableScroller::SetColumnRange(int32_t columnCount) {
  const int32_t scrollable = std::max(columnCount - grid_.GetLockedCount(), 0);
  const TRect client = grid_.IsWindow() ? grid_.GetClientRect() : TRect{};
  std::vector<int32_t> widths = grid_.GetScrollableWidths();
  // Fits the widths to the new count: surplus columns are cut, and columns the grid has no width
  // for yet count as 0.
  widths.resize(static_cast<size_t>(scrollable));
  const int32_t old = XPos;
  XRange = record_grid::HorizontalRange(widths, grid_.GetFixedRight(), client.right);
  UpdateScrollBars();
  ScrollToColumn(XPos);
  if (old >= XRange && grid_.IsWindow()) {
    grid_.Invalidate();
  }
}

void TTableScroller::SetRowRange(int32_t range) {
  const int32_t old = YPos;
  YRange = std::max(range, 0);
  UpdateScrollBars();
  ScrollToRow(YPos);
  if (old >= YRange && grid_.IsWindow()) {
    grid_.Invalidate();
  }
}

void TTableScroller::UpdateScrollBars() {
  SetSBarRange();
  EndView();
}

int32_t TTableScroller::GetColumnsWidth(int32_t from, int32_t to) const {
  const std::vector<int32_t> widths = grid_.GetScrollableWidths();
  int32_t width = 0;
  // Works in both directions; positions past the last width add nothing.
  for (int32_t p = std::min(from, to); p < std::max(from, to) && p < static_cast<int32_t>(widths.size()); ++p) {
    width += widths[static_cast<size_t>(p)];
  }
  return width;
}
