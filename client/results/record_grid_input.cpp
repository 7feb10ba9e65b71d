// TDataTable's mouse and keyboard: the hover states and their cursors, sizing columns and rows by their borders,
// selecting columns and rows by their headers (with Ctrl, Shift and dragging), the right clicks the parent answers,
// the current cell moved by the keys and the wheel.
#include <algorithm>

#include "client/results/record_grid.h"
#include "client/results/table_scroller.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "platform/ui/cursor.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi_objects.h"
#include "platform/ui/mouse.h"
#include "platform/ui/window_handles.h"

namespace {

// Pixels beside a border that still count as on it: a column edge at 200 is hit from 196 to 203, a
// row edge at 50 from 47 to 53.
constexpr int32_t kBorderReach = 4;
constexpr int32_t kMinimumColumnWidth = 20;
constexpr int32_t kMinimumRowHeight = 8;
constexpr int kWheelNotch = 120;

}  // namespace

bool TDataTable::HasFocus() const {
  return IsWindow() && GetFocus() == GetHandle();
}

void TDataTable::ResetMouseState() {
  SetMouseState(kIdle);
}

void TDataTable::SetMouseState(TMouseState state) {
  // Only hover states change the cursor here. The handlers that start a drag write mouseState_
  // directly and so bypass this method.
  const bool cursorChanges = state <= kOverRowHeader && state != mouseState_;
  mouseState_ = state;
  if (!cursorChanges || !IsWindow()) {
    return;
  }
  switch (state) {
    case kOverColumnBorder:
      SetCursor(TCursor::FromResource("DtHorzSizeCur"));
      break;
    case kOverRowBorder:
      SetCursor(TCursor::FromResource("DtVertSizeCur"));
      break;
    case kOverColumnHeader:
      SetCursor(TCursor::FromResource("DtSelectColCur"));
      break;
    case kOverRowHeader:
      SetCursor(TCursor::FromResource("DtSelectRowCur"));
      break;
    default:
      SetCursor(TCursor::Arrow());
      break;
  }
}

int32_t TDataTable::ColumnAt(int32_t x) const {
  // The columns come from left to right, so the first right edge at or past x decides. An x inside
  // the row header also yields a column, which is why callers test rowHeaderWidth_ themselves.
  for (const TPaintedColumn& column : GetPaintedColumns(rowHeaderWidth_, x)) {
    if (column.right >= x) {
      return column.position;
    }
  }
  return -1;
}

int32_t TDataTable::RowAt(int32_t y) const {
  return record_grid::TRowGeometry{headerHeight_, rowHeight_, GetTopRow()}.RowAt(y);
}

void TDataTable::HitTest(const TPoint& point) {
  // A running drag owns the state and must not be replaced by a hover state. Without the focus the
  // state stays as it was, so a click into an unfocused grid acts on the state left from before.
  if (!HasFocus() || mouseState_ > kOverRowHeader) {
    return;
  }
  // Each test names the states it may follow. Moving straight from a row header to a column header
  // matches no test and gives kIdle first; the next mouse message then finds the column header.
  const auto from = [this](std::initializer_list<TMouseState> states) {
    return std::find(states.begin(), states.end(), mouseState_) != states.end();
  };
  const int32_t x = point.x;
  const int32_t y = point.y;
  const bool inHeader = y > 0 && y <= headerHeight_;
  // Borders are tested before headers because they lie inside the header band and would otherwise
  // count as the header itself. The reach past dataRight_ lets the last column's border be caught
  // from its outer side too.
  if ((options_ & kSizeColumns) != 0 && from({kIdle, kOverColumnHeader, kOverColumnBorder}) && inHeader &&
      x > rowHeaderWidth_ && x <= dataRight_ + kBorderReach) {
    for (const TPaintedColumn& column : GetPaintedColumns(rowHeaderWidth_, dataRight_ + kBorderReach)) {
      if (x >= column.right - kBorderReach && x < column.right + kBorderReach) {
        sizedColumn_ = column.position;
        sizedEdge_ = column.left;
        SetMouseState(kOverColumnBorder);
        return;
      }
    }
  }
  if ((options_ & kSelectColumns) != 0 && from({kIdle, kOverColumnHeader}) && inHeader && x > rowHeaderWidth_ &&
      x <= dataRight_) {
    SetMouseState(kOverColumnHeader);
    return;
  }
  const bool inRowHeader = x > 0 && x <= rowHeaderWidth_;
  if ((options_ & kSizeRows) != 0 && from({kIdle, kOverRowHeader, kOverRowBorder}) && inRowHeader &&
      y >= headerHeight_ - kBorderReach && y < dataBottom_) {
    const int32_t top = GetTopRow();
    // Edge k is the bottom of the k-th visible row, edge 0 that of the header. With a header of
    // 30, rows of 20 and 5 rows scrolled away, y = 71 meets edge 70 at k = 2: row 7 is sized and
    // its top, 50, becomes sizedEdge_. For the header both values are 0.
    for (int32_t k = 0; k <= GetTableScroller().YPage && top + k <= rowCount_; ++k) {
      const int32_t edge = headerHeight_ + k * rowHeight_;
      if (y > edge - kBorderReach && y < edge + kBorderReach) {
        sizedRow_ = k == 0 ? 0 : top + k;
        sizedEdge_ = k == 0 ? 0 : edge - rowHeight_;
        SetMouseState(kOverRowBorder);
        return;
      }
    }
  }
  if ((options_ & kSelectRows) != 0 && from({kIdle, kOverRowHeader}) && y > headerHeight_ && y <= dataBottom_ &&
      inRowHeader) {
    SetMouseState(kOverRowHeader);
    return;
  }
  SetMouseState(kIdle);
}

bool TDataTable::EvSetCursor(HWND hWndCursor, uint32_t hitTest, uint32_t mouseMsg) {
  TPoint cursor;
  // WM_SETCURSOR carries no position, so the cursor is asked for and converted to the client
  // coordinates HitTest compares with.
  GetCursorPos(cursor);
  ScreenToClient(cursor);
  HitTest(cursor);
  return TWindow::EvSetCursor(hWndCursor, hitTest, mouseMsg);
}

void TDataTable::EvLButtonDown(uint32_t modKeys, const TPoint& point) {
  if (!GetClientRect().Contains(point)) {
    return;
  }
  SetFocus();
  // These are the target of the click and also the start of a drag selection: the Extend methods
  // compare each later position with them and move them along.
  pendingColumn_ = ColumnAt(point.x);
  pendingRow_ = RowAt(point.y);
  const TRect client = GetClientRect();
  switch (mouseState_) {
    case kIdle:
      // Clearing first means that a click beyond the last row or column leaves no current cell.
      ClearCurrentCell();
      if (point.y > headerHeight_ && point.x > rowHeaderWidth_ && pendingRow_ >= 1 && pendingRow_ <= rowCount_ &&
          pendingColumn_ >= 0) {
        SetCurrentCell(pendingRow_, pendingColumn_, true);
      }
      break;
    case kOverColumnBorder: {
      mouseState_ = kSizingColumn;
      startSize_ = GetFieldWidth(layout_.order[static_cast<size_t>(sizedColumn_)]);
      // ClipCursor takes screen coordinates, hence the conversion. The rectangle starts at the
      // narrowest width allowed, so the pointer cannot go below it. The confinement holds for the
      // whole system until EndColumnSizing lifts it, and any new way out of the drag has to lift
      // it too.
      TPoint corner{sizedEdge_ + kMinimumColumnWidth, client.top};
      TPoint end{client.right, client.bottom};
      ClientToScreen(corner);
      ClientToScreen(end);
      const TRect confined{corner.x, corner.y, end.x, end.y};
      ClipCursor(&confined);
      lastDrag_ = sizedEdge_ + startSize_;
      DrawSizingLine(lastDrag_);
      break;
    }
    case kOverRowBorder: {
      mouseState_ = kSizingRow;
      // All rows share one height, so dragging any row's border sizes every row; sizedRow_ is only
      // asked whether it is 0, the header.
      startSize_ = sizedRow_ == 0 ? headerHeight_ : rowHeight_;
      TPoint corner{client.left, sizedEdge_ + kMinimumRowHeight};
      TPoint end{client.right, client.bottom};
      ClientToScreen(corner);
      ClientToScreen(end);
      const TRect confined{corner.x, corner.y, end.x, end.y};
      ClipCursor(&confined);
      lastDrag_ = sizedEdge_ + startSize_;
      DrawSizingLine(lastDrag_);
      break;
    }
    case kOverColumnHeader:
      SetCapture();
      // A Shift click keeps the earlier anchor as the other end of its range; with no anchor set,
      // the clicked column serves as both ends.
      if ((modKeys & MK_SHIFT) == 0 || columnAnchor_ < 0) {
        columnAnchor_ = pendingColumn_;
      }
      ColumnClick(modKeys);
      break;
    case kOverRowHeader:
      SetCapture();
      if ((modKeys & MK_SHIFT) == 0) {
        rowAnchor_ = pendingRow_;
      }
      RowClick(modKeys);
      break;
    default:
      break;
  }
  TWindow::EvLButtonDown(modKeys, point);
}

void TDataTable::ColumnClick(uint32_t modKeys) {
  const int32_t column = pendingColumn_;
  if (column < 0 || column >= GetColumnCount()) {
    return;
  }
  ClearCurrentCell();
  if (HasSelectedRows()) {
    ClearSelection();
  }
  const bool control = (modKeys & MK_CONTROL) != 0;
  const bool shift = (modKeys & MK_SHIFT) != 0;
  if (control) {
    ToggleColumn(column);
  } else if (shift && columnAnchor_ >= 0) {
    const int32_t h = GetHorizontalPosition();
    const int32_t low = std::min(columnAnchor_, column);
    const int32_t high = std::max(columnAnchor_, column);
    for (int32_t p = low; p <= high; ++p) {
      // A range from a locked column into the scrollable ones leaves out those scrolled out of
      // sight between them. With 2 locked and 3 scrolled away, a range from 0 to 6 takes 0, 1, 5
      // and 6. Columns already selected are passed over, since toggling would unselect them.
      const bool scrolledAway = low < layout_.locked && p >= layout_.locked && p < layout_.locked + h;
      if (!scrolledAway && !IsColumnSelected(p)) {
        ToggleColumn(p);
      }
    }
  } else if (GetSelectedColumnCount() == 1 && IsColumnSelected(column)) {
    // A plain click on the only selected column takes its selection away instead of renewing it.
    ClearSelection();
  } else {
    ClearSelection();
    ToggleColumn(column);
  }
  columnAnchor_ = column;
  // Only a plain click goes on as a drag; after Ctrl or Shift, moving the mouse with the button
  // down toggles nothing more.
  mouseState_ = control || shift ? kIdle : kSelectingColumns;
}

void TDataTable::RowClick(uint32_t modKeys) {
  const int32_t row = pendingRow_;
  if (row < 1 || row > rowCount_) {
    return;
  }
  ClearCurrentCell();
  if (GetSelectedColumnCount() > 0) {
    ClearSelection();
  }
  const bool control = (modKeys & MK_CONTROL) != 0;
  const bool shift = (modKeys & MK_SHIFT) != 0;
  if (control) {
    ToggleRow(row);
  } else if (shift && rowAnchor_ != 0) {
    // Unlike a column range, a row range includes the rows scrolled out of sight.
    for (int32_t r = std::min(rowAnchor_, row); r <= std::max(rowAnchor_, row); ++r) {
      if (!selectedRows_.GetIsInSet(r)) {
        ToggleRow(r);
      }
    }
  } else if (selectedRows_.GetNumInSet() == 1 && selectedRows_.GetIsInSet(row)) {
    ClearSelection();
  } else {
    ClearSelection();
    ToggleRow(row);
  }
  rowAnchor_ = row;
  mouseState_ = control || shift ? kIdle : kSelectingRows;
}

void TDataTable::ToggleColumn(int32_t position) {
  // The mark is kept in the field, not by position, so it stays with the field. The at() throws on
  // a position outside the order.
  QmField& info = file_.FieldGetInfo(layout_.order.at(static_cast<size_t>(position)));
  record_grid::SelectField(info, !record_grid::IsFieldSelected(info));
  Repaint();
}

void TDataTable::ToggleRow(int32_t row) {
  selectedRows_.AddToSet(row, !selectedRows_.GetIsInSet(row));
  Repaint();
}

void TDataTable::ExtendColumnSelection(int32_t position) {
  // A position of -1, beyond the columns, is ignored and the last one kept, so the drag resumes
  // once the pointer is over a column again.
  if (position < 0 || position == pendingColumn_ || pendingColumn_ < 0) {
    return;
  }
  const int32_t h = GetHorizontalPosition();
  for (const int32_t toggled : record_grid::DragToggles(columnAnchor_, pendingColumn_, position)) {
    if (toggled < layout_.locked || toggled >= layout_.locked + h) {
      ToggleColumn(toggled);
    }
  }
  // Must follow the toggling: with the old position kept, the next move would toggle the same
  // columns a second time and undo them.
  pendingColumn_ = position;
}

void TDataTable::ExtendRowSelection(int32_t row) {
  if (row == pendingRow_ || pendingRow_ < 1) {
    return;
  }
  for (const int32_t toggled : record_grid::DragToggles(rowAnchor_, pendingRow_, row)) {
    // Rows outside the listing are skipped, yet pendingRow_ still takes the row as given, so the
    // way back is counted from there.
    if (toggled >= 1 && toggled <= rowCount_) {
      ToggleRow(toggled);
    }
  }
  pendingRow_ = row;
}

void TDataTable::EvMouseMove(uint32_t modKeys, const TPoint& point) {
  switch (mouseState_) {
    case kSizingColumn: {
      const int32_t x = std::max(point.x, sizedEdge_ + kMinimumColumnWidth);
      if (x != lastDrag_) {
        DrawSizingLine(lastDrag_);
        QmField& info = file_.FieldGetInfo(layout_.order[static_cast<size_t>(sizedColumn_)]);
        // The width changes by the distance moved since the last step. With a left edge at 100 and
        // a width of 80 the line starts at 180; a move to x = 90 is raised to 120, and 80 + (120 -
        // 180) gives the minimum of 20.
        record_grid::SetFieldWidth(info, record_grid::FieldWidth(info) + (x - lastDrag_));
        DrawSizingLine(x);
        lastDrag_ = x;
      }
      break;
    }
    case kSizingRow: {
      const int32_t y = std::max(point.y, sizedEdge_ + kMinimumRowHeight);
      if (y != lastDrag_) {
        DrawSizingLine(lastDrag_);
        if (sizedRow_ == 0) {
          headerHeight_ += y - lastDrag_;
        } else {
          rowHeight_ += y - lastDrag_;
          // The scroller's vertical unit is the row height in pixels and has to follow it at once;
          // pages and ranges wait for EndRowSizing.
          GetTableScroller().YUnit = rowHeight_;
        }
        DrawSizingLine(y);
        lastDrag_ = y;
      }
      break;
    }
    case kSelectingColumns:
      TWindow::EvMouseMove(modKeys, point);
      ExtendColumnSelection(ColumnAt(point.x));
      break;
    case kSelectingRows:
      TWindow::EvMouseMove(modKeys, point);
      // With the pointer over or above the header, the first visible row is the highest one
      // reached; AutoScrollPass brings in those above it.
      ExtendRowSelection(std::max(RowAt(point.y), GetTopRow() + 1));
      break;
    default:
      HitTest(point);
      TWindow::EvMouseMove(modKeys, point);
      break;
  }
}

void TDataTable::EvLButtonUp(uint32_t modKeys, const TPoint& point) {
  ReleaseCapture();
  const TMouseState state = mouseState_;
  mouseState_ = kIdle;
  switch (state) {
    case kSizingColumn:
      EndColumnSizing();
      return;
    case kSizingRow:
      EndRowSizing();
      return;
    case kSelectingColumns:
    case kSelectingRows:
      // The state is idle by now, so HitTest accepts it and shows the hover state under the
      // pointer without waiting for a move.
      HitTest(point);
      break;
    default:
      break;
  }
  TWindow::EvLButtonUp(modKeys, point);
}

void TDataTable::EndColumnSizing() {
  ClipCursor(nullptr);
  DrawSizingLine(lastDrag_);
  const int32_t field = layout_.order[static_cast<size_t>(sizedColumn_)];
  const int32_t width = GetFieldWidth(field);
  if (width == startSize_) {
    return;
  }
  layoutModified_ = true;
  // A sized column that belongs to a selection of several hands its width to the others; an
  // unselected one changes alone.
  if (GetSelectedColumnCount() > 1 && IsFieldSelected(field)) {
    for (const int32_t other : layout_.order) {
      if (IsFieldSelected(other)) {
        record_grid::SetFieldWidth(file_.FieldGetInfo(other), width);
      }
    }
  }
  ColumnsChanged();
}

void TDataTable::EndRowSizing() {
  ClipCursor(nullptr);
  DrawSizingLine(lastDrag_);
  const int32_t size = sizedRow_ == 0 ? headerHeight_ : rowHeight_;
  if (size == startSize_) {
    return;
  }
  ResetScroller();
  GetTableScroller().UpdateScrollBars();
  Repaint();
}

void TDataTable::DrawSizingLine(int32_t at) {
  TClientDC dc(*this);
  const TRect client = GetClientRect();
  // Drawing the same line twice in exclusive-or mode gives the pixels back, so EvMouseMove removes
  // the old line by drawing it again before it draws the new one.
  dc.SetROP2(R2_XORPEN);
  dc.SelectObject(TPen(TColor{255, 255, 255}, 1, PS_DOT));
  if (mouseState_ == kSizingColumn) {
    dc.MoveTo(at, client.top);
    dc.LineTo(at, client.bottom);
  } else {
    dc.MoveTo(client.left, at);
    dc.LineTo(client.right, at);
  }
  dc.RestorePen();
  dc.SetROP2(R2_COPYPEN);
}

void TDataTable::EvLButtonDblClk(uint32_t modKeys, const TPoint& point) {
  if (point.y > 0 && point.y <= headerHeight_ && point.x > rowHeaderWidth_ && point.x <= dataRight_) {
    sizedColumn_ = ColumnAt(point.x);
    mouseState_ = kOverColumnBorder;
  }
  if (mouseState_ == kOverColumnBorder && sizedColumn_ >= 0) {
    // For a selected column -1 is passed, which sizes the whole selection together with the
    // columns not yet sized.
    AutoSizeCols(false, IsColumnSelected(sizedColumn_) ? -1 : sizedColumn_);
    return;
  }
  TWindow::EvLButtonDblClk(modKeys, point);
}

void TDataTable::EvRButtonDown(uint32_t, const TPoint& point) {
  lastRightClick_ = point;
  if ((options_ & kHeaderRightClicks) == 0 || !HasFocus()) {
    return;
  }
  if (point.y <= headerHeight_ && point.x > rowHeaderWidth_) {
    pendingColumn_ = ColumnAt(point.x);
    if (pendingColumn_ >= 0) {
      Notify(kColumnHeaderMenu);
    }
  } else if (point.y > headerHeight_ && point.x < rowHeaderWidth_) {
    pendingRow_ = RowAt(point.y);
    if (pendingRow_ >= 1 && pendingRow_ <= rowCount_) {
      Notify(kRowHeaderMenu);
    }
  }
}

void TDataTable::EvMouseWheel(uint32_t, int zDelta, const TPoint&) {
  wheelDelta_ += zDelta;
  // Fine wheels send parts of a notch, which add up here. Three steps of 50 make 150: one notch is
  // scrolled and 30 stays for the next message. The division rounds toward zero, so turning the
  // other way works alike.
  const int32_t notches = wheelDelta_ / kWheelNotch;
  wheelDelta_ -= notches * kWheelNotch;
  if (notches != 0) {
    GetTableScroller().ScrollToRow(GetTopRow() - notches);
  }
}

void TDataTable::EvKeyDown(uint32_t key, uint32_t, uint32_t) {
  // Row 0 means that there is no current cell; the keys then do nothing and do not reach the base
  // class either.
  if (currentRow_ == 0) {
    return;
  }
  TTableScroller& scroller = GetTableScroller();
  const int32_t r = currentRow_;
  const int32_t c = currentColumn_;
  const int32_t h = scroller.XPos;
  switch (key) {
    case VK_UP:
      SetCurrentCell(r - 1, c, true);
      break;
    case VK_DOWN:
      SetCurrentCell(r + 1, c, true);
      break;
    case VK_PRIOR:
      SetCurrentCell(r - scroller.YPage, c, true);
      break;
    case VK_NEXT:
      SetCurrentCell(r + scroller.YPage, c, true);
      break;
    case VK_HOME:
      // No scrolling is asked of SetCurrentCell, as the scroller goes to the top itself in the
      // next step.
      SetCurrentCell(1, c, false);
      scroller.VScroll(SB_TOP, 0);
      break;
    case VK_END:
      SetCurrentCell(rowCount_, c, false);
      scroller.VScroll(SB_BOTTOM, 0);
      break;
    case VK_LEFT:
      // From the first column the cell wraps to the last column of the row above. In row 1 it
      // stays, because SetCurrentCell clamps position -1.
      if (c > 0 || r < 2) {
        // The cell is in the first visible scrollable column, and the one before it is hidden
        // behind the locked ones. With 2 locked and 3 scrolled away, c = 5: scrolling to 2 makes
        // column 4 visible before the cell moves there.
        if (layout_.locked > 0 && h > 0 && c == layout_.locked + h) {
          scroller.ScrollToColumn(h - 1);
        }
        SetCurrentCell(r, c - 1, true);
      } else {
        SetCurrentCell(r - 1, GetColumnCount() - 1, true);
      }
      break;
    case VK_RIGHT:
      if (c == GetColumnCount() - 1) {
        // Past the last column the cell goes to the start of the next row; in the last row it
        // stays.
        if (r < rowCount_) {
          scroller.ScrollToColumn(0);
          SetCurrentCell(r + 1, 0, true);
        }
      } else {
        // The next column is the first scrollable one, which is visible only when nothing is
        // scrolled away.
        if (c == layout_.locked - 1) {
          scroller.ScrollToColumn(0);
        }
        SetCurrentCell(r, c + 1, true);
      }
      break;
    default:
      TWindow::EvKeyDown(key, 0, 0);
      break;
  }
}

void TDataTable::AutoScrollPass() {
  if (mouseState_ != kSelectingColumns && mouseState_ != kSelectingRows) {
    return;
  }
  TPoint cursor;
  GetCursorPos(cursor);
  ScreenToClient(cursor);
  const TRect client = GetClientRect();
  TTableScroller& scroller = GetTableScroller();
  if (mouseState_ == kSelectingColumns) {
    if (cursor.x < rowHeaderWidth_ + 2) {
      scroller.ScrollToColumn(scroller.XPos - 1);
    } else if (cursor.x > client.right) {
      scroller.ScrollToColumn(scroller.XPos + 1);
    } else {
      return;
    }
    ExtendColumnSelection(ColumnAt(cursor.x));
    return;
  }
  if (cursor.y < headerHeight_ + 2) {
    // The further the pointer is above the window, the faster the scrolling: 45 pixels give 4 rows
    // a pass, up to a page. Over the header it is one row.
    const int32_t rows = cursor.y < 0 ? std::min(scroller.YPage, std::max(1, -cursor.y / 10)) : 1;
    scroller.ScrollToRow(scroller.YPos - rows);
  } else if (cursor.y > client.bottom) {
    scroller.ScrollToRow(scroller.YPos + std::max(1, std::min(scroller.YPage, (cursor.y - client.bottom) / 10)));
  } else {
    return;
  }
  ExtendRowSelection(std::max(RowAt(cursor.y), GetTopRow() + 1));
}
