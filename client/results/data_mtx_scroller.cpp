// The grid's scroller: positions count the scrollable columns (rows) scrolled out of view past the locked ones. A
// move by less than a page shifts the window's pixels and repaints the uncovered strip and the header band, where
// merged outer labels cross the view's edges; a larger one repaints the scrollable area.
#include <algorithm>
#include <cstdlib>

#include "client/results/data_mtx.h"

namespace {

// The scroller's units before the first set-up.
constexpr int kFirstUnit = 26;
// The largest position a scroll bar holds.
constexpr int kBarPositions = 32767;
// How much further down the strip a vertical scroll uncovers reaches.
constexpr int kRowStripExtra = 5;

}  // namespace

TDataMtxScroller::TDataMtxScroller(TDataMtx& grid, int xRange, int yRange)
    : TScroller(&grid, kFirstUnit, kFirstUnit, xRange, yRange), grid_(grid) {}

void TDataMtxScroller::SetRange(int columns, int rows) {
  SetRowRange(rows);
  SetColRange(columns);
}

void TDataMtxScroller::SetColRange(int /*columns*/) {
  XRange = grid_.Layout().ScrollRange(true, grid_.GetClientRect().right);
  SetSBarRange();
  ScrollToCol(std::min(XPos, XRange));
  if (XPos >= XRange) {
    grid_.InvalidateRect(ScrollArea(true), false);
  }
}

void TDataMtxScroller::SetRowRange(int /*rows*/) {
  YRange = grid_.Layout().ScrollRange(false, grid_.GetClientRect().bottom);
  SetSBarRange();
  ScrollToRow(std::min(YPos, YRange));
  if (YPos >= YRange) {
    grid_.InvalidateRect(ScrollArea(false), false);
  }
}

void TDataMtxScroller::SetPageSize() {
  if (Window == nullptr || !Window->IsWindow()) {
    return;
  }
  const TRect client = Window->GetClientRect();
  if (client.IsEmpty()) {
    return;
  }
  XPage = std::max(1, (client.Width() + 1) / XUnit - 1);
  YPage = std::max(1, (client.Height() + 1) / YUnit - 1);
  if (HasHScrollBar) {
    Window->SetScrollPage(SB_HORZ, XScrollValue(XPage));
  }
  if (HasVScrollBar) {
    Window->SetScrollPage(SB_VERT, YScrollValue(YPage));
  }
}

void TDataMtxScroller::ScrollTo(int x, int y) {
  ScrollToCol(x);
  ScrollToRow(y);
}

TRect TDataMtxScroller::ScrollArea(bool columns) const {
  const TMatrixGridLayout& layout = grid_.Layout();
  TRect area = grid_.GetClientRect();
  if (columns) {
    area.left = layout.Rows().headerSize + layout.GetLockColWidth();
  } else {
    area.top = layout.Cols().headerSize + layout.GetLockRowHeight();
  }
  return area;
}

void TDataMtxScroller::ScrollAxis(bool columns, int position) {
  TMatrixGridLayout& layout = grid_.Layout();
  TGridAxis& axis = columns ? layout.Cols() : layout.Rows();
  int& current = columns ? XPos : YPos;
  position = std::clamp(position, 0, std::max(columns ? XRange : YRange, 0));
  axis.scroll = current;
  if (position == current) {
    return;
  }
  const TRect area = ScrollArea(columns);
  const bool oneSlot = std::abs(position - current) == 1 && grid_.GetHandle() != nullptr;
  const int extent = oneSlot ? layout.ScrollExtent(columns, current, position) : 0;
  if (!oneSlot) {
    grid_.InvalidateRect(area, false);
  }
  current = position;
  axis.scroll = position;
  grid_.LayoutSlots();
  EndView();
  if (oneSlot) {
    if (columns) {
      grid_.ScrollWindow(extent, 0, &area, &area);
    } else {
      // The strip uncovered at the bottom reaches a little further, over the last row cut by the client's edge.
      grid_.ScrollWindow(0, extent, &area, &area);
      if (extent < 0) {
        grid_.InvalidateRect(TRect{area.left, area.bottom + extent - kRowStripExtra, area.right, area.bottom}, false);
      }
    }
    // The uncovered strip is painted alone, then the header band along the scrolled side, where merged outer labels
    // crossing the view's edges are drawn whole again.
    grid_.UpdateWindow();
    const int16_t header = axis.headerSize;
    grid_.InvalidateRect(columns ? TRect{area.left, 0, area.right, header} : TRect{0, area.top, header, area.bottom},
                         false);
  }
  grid_.UpdateWindow();
}

void TDataMtxScroller::ScrollToCol(int position) {
  ScrollAxis(true, position);
}

void TDataMtxScroller::ScrollToRow(int position) {
  ScrollAxis(false, position);
}

int TDataMtxScroller::PageStep(bool columns, bool forward) const {
  const TMatrixGridLayout& layout = grid_.Layout();
  const TGridAxis& axis = columns ? layout.Cols() : layout.Rows();
  const TRect area = ScrollArea(columns);
  const int room = columns ? area.Width() : area.Height();
  const int range = columns ? XRange : YRange;
  const auto size = [&layout, columns](int32_t visible) {
    return columns ? layout.GetColWidth(visible) : layout.GetRowHeight(visible);
  };
  int position = columns ? XPos : YPos;
  int used = 0;
  int steps = 0;
  if (forward) {
    while (position < range && axis.locked + position < axis.visible && used + size(axis.locked + position) <= room) {
      used += size(axis.locked + position);
      ++position;
      ++steps;
    }
    return steps > 1 ? position - 1 : position;
  }
  while (position > 0 && used + size(axis.locked + position - 1) <= room) {
    used += size(axis.locked + position - 1);
    --position;
  }
  return position;
}

void TDataMtxScroller::ScrollBar(bool columns, uint32_t scrollEvent, int thumbPos) {
  const int current = columns ? XPos : YPos;
  const int range = columns ? XRange : YRange;
  int position = current;
  switch (scrollEvent) {
    case SB_LINEUP:
      position = current - 1;
      break;
    case SB_LINEDOWN:
      position = current + 1;
      break;
    case SB_PAGEUP:
      position = PageStep(columns, false);
      break;
    case SB_PAGEDOWN:
      position = PageStep(columns, true);
      break;
    case SB_THUMBPOSITION:
      position =
          range > kBarPositions ? static_cast<int>(static_cast<int64_t>(thumbPos) * range / kBarPositions) : thumbPos;
      break;
    case SB_THUMBTRACK:
      grid_.SetScrollPos(columns ? SB_HORZ : SB_VERT, thumbPos);
      return;
    case SB_TOP:
      position = 0;
      break;
    case SB_BOTTOM:
      position = range;
      break;
    default:
      return;
  }
  ScrollAxis(columns, position);
}

void TDataMtxScroller::HScroll(uint32_t scrollEvent, int thumbPos) {
  ScrollBar(true, scrollEvent, thumbPos);
}

void TDataMtxScroller::VScroll(uint32_t scrollEvent, int thumbPos) {
  ScrollBar(false, scrollEvent, thumbPos);
}
