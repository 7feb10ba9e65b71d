// The grid and the mouse: hover cursors over header edges and select zones, sizing columns, rows and header levels
// by dragging, selecting columns and rows in the headers (clicks, shift and control clicks, drags with automatic
// scrolling), the right-click notifications, and the automatic sizing that a double click and the Font command use.
#include <algorithm>
#include <cstdlib>

#include "client/results/data_mtx.h"
#include "client/shell/exception_dialog.h"
#include "engine/matrix/qm_matrix2.h"
#include "engine/matrix/qm_matrix_label.h"
#include "library/core/qm_exception.h"
#include "platform/ui/cursor.h"
#include "platform/ui/mouse.h"
#include "platform/ui/win_values.h"
#include "platform/ui/window_handles.h"

namespace {

// Drives the grid's mouse handling as a state machine held in mouseMode_. Hovering picks a mode,
// the button press turns it into a sizing or dragging mode, and the release settles it, so a press
// acts on what the last move found. Hovering an edge leaves its slot or level in sizeTarget_ and
// its near side in dragOrigin_, and the sizing steps rely on both. Selections are flags on the
// labels, mirrored on screen by inverting bands. Anchors are held as label indexes, while hits are
// slots that change their label when the grid scrolls.
constexpr const char* kClass = "TDataMtx";
// How near an edge the sizing cursor shows, the select zones' margin, and the smallest sizes a drag leaves.
constexpr int kEdgeReach = 3;
// Taken off the first level's size, so that the strip near that level's far edge stays free for
// the sizing cursor.
constexpr int kZoneMargin = 5;
// These two minimums act through the cursor's confinement during a drag; SetDraggedSize itself
// allows sizes down to 1.
constexpr int kNarrowestColumn = 20;
constexpr int kLowestRow = 7;
constexpr int kWheelNotch = 120;
constexpr TColor kWhite{255, 255, 255};

// Edges that move sideways share one cursor and edges that move up and down the other, so a column
// edge goes with a row level's edge. A mode without a case of its own falls through to the row
// selection cursor, so a new hover mode needs a case here.
const char* ModeCursor(int16_t mode) {
  switch (mode) {
    case TDataMtx::kOverColEdge:
    case TDataMtx::kOverRowLevelEdge:
      return "MtxHorzSizeCur";
    case TDataMtx::kOverColLevelEdge:
    case TDataMtx::kOverRowEdge:
      return "MtxVertSizeCur";
    case TDataMtx::kOverColSelect:
      return "MtxSelectColumnCur";
    default:
      return "MtxSelectRowCur";
  }
}

}  // namespace

void TDataMtxScroller::AutoScroll() {
  grid_.AutoScrollPass();
}

// Runs one step of automatic scrolling while a header selection is being dragged. It asks for the
// cursor's current position because a mouse resting outside the window sends no moves. The axis
// scrolls by at most one position per pass, and the selection is then extended to whatever has
// come under the pointer.
void TDataMtx::AutoScrollPass() {
  if (mouseMode_ != kDraggingColSelect && mouseMode_ != kDraggingRowSelect) {
    return;
  }
  const bool columns = mouseMode_ == kDraggingColSelect;
  TPoint point;
  GetCursorPos(point);
  ScreenToClient(point);
  const TRect client = GetClientRect();
  const TGridAxis& axis = columns ? layout_->Cols() : layout_->Rows();
  const int coordinate = columns ? point.x : point.y;
  // The near limit along one axis is the thickness of the other axis's header: columns begin to
  // the right of the row headers.
  const int start = (columns ? layout_->Rows() : layout_->Cols()).headerSize + 2;
  const int end = columns ? client.right : client.bottom;
  int32_t position = axis.scroll;
  if (coordinate < start && position > 0) {
    --position;
  } else if (coordinate > end) {
    ++position;
  }
  if (columns) {
    Scroller().ScrollToCol(position);
  } else {
    Scroller().ScrollToRow(position);
  }
  // This has to follow the scrolling, since the slots stand for different labels afterwards.
  ExtendSelection(columns, point, true);
}

// Meant for the hover modes, which are the ones ModeCursor knows. Sizing and dragging modes are
// assigned to mouseMode_ directly, so the hover cursor stays up during the drag.
void TDataMtx::EnterMode(int16_t mode) {
  mouseMode_ = mode;
  SetCursor(TCursor::FromResource(ModeCursor(mode)));
}

void TDataMtx::ResetMouseMode() {
  mouseMode_ = kNoMouseMode;
  SetCursor(TCursor::Arrow());
}

// The result is a slot, a position on the screen, and not a label index; callers look up
// records[slot].index for the label. A negative result means that nothing was hit.
int32_t TDataMtx::GetColNumber(const TPoint& point, bool header) const {
  return layout_->HitSlot(true, point.x, header);
}

int32_t TDataMtx::GetRowNumber(const TPoint& point, bool header) const {
  return layout_->HitSlot(false, point.y, header);
}

// Looks for a column or row edge near the point by adding up the slots' sizes from the end of the
// other header. With that header 40 wide and columns of 60 and 80, the edges lie at 100 and 180. A
// point at 102 takes slot 0 and sets dragOrigin_ to 40, while 103 is already too far. A hit enters
// the hover mode again even when it is already on, which keeps sizeTarget_ current as the mouse
// passes from edge to edge.
bool TDataMtx::TestAxisSizing(bool columns, const TPoint& point) {
  const TGridAxis& axis = columns ? layout_->Cols() : layout_->Rows();
  const TGridAxis& other = columns ? layout_->Rows() : layout_->Cols();
  const int along = columns ? point.x : point.y;
  const int across = columns ? point.y : point.x;
  // The band next to the body: column level 0's height above it, the last row level's width left of it.
  const int16_t levels = layout_->LevelCount(columns);
  if (levels == 0) {
    return false;
  }
  const int band = layout_->LevelSize(columns, columns ? int16_t{0} : static_cast<int16_t>(levels - 1));
  if (across <= axis.headerSize - band || across > axis.headerSize) {
    return false;
  }
  int edge = other.headerSize;
  // An index of kNone marks the end of the filled slots, so the sizes behind it must not be asked
  // for.
  for (size_t i = 0; i < axis.records.size() && axis.records[i].index != TMtxSlot::kNone && edge < axis.used; ++i) {
    const int left = edge;
    edge += columns ? layout_->GetColWidth(axis.records[i].index) : layout_->GetRowHeight(axis.records[i].index);
    if (std::abs(edge - along) < kEdgeReach && edge <= axis.used + kEdgeReach) {
      sizeTarget_ = static_cast<int32_t>(i);
      dragOrigin_ = left;
      EnterMode(columns ? kOverColEdge : kOverRowEdge);
      return true;
    }
  }
  return false;
}

// Finds the header level whose far edge is near the point, adding up level sizes from the outer
// side of the header. On a hit sizeTarget_ holds a level, not a slot as after TestAxisSizing, and
// the mode tells the two apart. The reach beyond the header lets a hover on the last level's edge
// persist just inside the body, although EvMouseMove starts such a hover only from the header
// side.
bool TDataMtx::TestLevelSizing(bool columns, const TPoint& point) {
  // Column levels are sized at their bottom edges (y), row levels at their right edges (x).
  const int along = columns ? point.y : point.x;
  const TGridAxis& axis = columns ? layout_->Cols() : layout_->Rows();
  if (along < 1 || along > axis.headerSize + kEdgeReach) {
    return false;
  }
  int edge = 0;
  for (int16_t level = 0; level < layout_->LevelCount(columns); ++level) {
    const int top = edge;
    edge += layout_->LevelSize(columns, level);
    if (std::abs(edge - along) < kEdgeReach) {
      sizeTarget_ = level;
      dragOrigin_ = top;
      EnterMode(columns ? kOverColLevelEdge : kOverRowLevelEdge);
      return true;
    }
  }
  return false;
}

bool TDataMtx::InSelectZone(bool columns, const TPoint& point) const {
  const TGridAxis& axis = columns ? layout_->Cols() : layout_->Rows();
  const TGridAxis& other = columns ? layout_->Rows() : layout_->Cols();
  const int along = columns ? point.x : point.y;
  const int across = columns ? point.y : point.x;
  // A first level of 20 pixels gives a zone from 0 to 15. Without levels the -1 makes the test
  // below fail for every point.
  const int zone = layout_->LevelCount(columns) > 0 ? layout_->LevelSize(columns, 0) - kZoneMargin : -1;
  return across >= 0 && across <= zone && across <= axis.headerSize && along > other.headerSize && along <= axis.used;
}

// Enters the selection hover only from the neutral mode and leaves only its own, so a call cannot
// break off a sizing or a drag. EvLButtonUp uses it too, to decide whether the hover survives the
// end of a drag.
void TDataMtx::TestSelect(bool columns, const TPoint& point) {
  const int16_t zoneMode = columns ? kOverColSelect : kOverRowSelect;
  if (InSelectZone(columns, point)) {
    if (mouseMode_ == kNoMouseMode) {
      EnterMode(zoneMode);
    }
  } else if (mouseMode_ == zoneMode) {
    ResetMouseMode();
  }
}

void TDataMtx::EvMouseMove(uint32_t modKeys, const TPoint& point) {
  const TGridAxis& cols = layout_->Cols();
  const TGridAxis& rows = layout_->Rows();
  switch (mouseMode_) {
    case kNoMouseMode:
      // Hover cursors appear only while the grid has the focus.
      if (GetFocus() != GetHandle()) {
        break;
      }
      if (point.y <= cols.headerSize && point.x > rows.headerSize) {
        // The order decides where zones overlap: for columns the column edge wins over a level
        // edge, and for rows the level edge wins over the row edge. Selection comes last because
        // its zone also spans the edges between slots.
        if (!TestAxisSizing(true, point) && !TestLevelSizing(true, point)) {
          TestSelect(true, point);
        }
      } else if (point.y > cols.headerSize && point.x <= rows.headerSize) {
        if (!TestLevelSizing(false, point) && !TestAxisSizing(false, point)) {
          TestSelect(false, point);
        }
      }
      break;
    case kOverColEdge:
    case kOverRowEdge:
      // The hover is tested anew on each move. When the edge is left the mode only falls back to
      // neutral, and the next move looks for another zone.
      if (!TestAxisSizing(mouseMode_ == kOverColEdge, point)) {
        ResetMouseMode();
      }
      break;
    case kOverColLevelEdge:
    case kOverRowLevelEdge:
      if (!TestLevelSizing(mouseMode_ == kOverColLevelEdge, point)) {
        ResetMouseMode();
      }
      break;
    case kOverColSelect:
    case kOverRowSelect:
      TestSelect(mouseMode_ == kOverColSelect, point);
      break;
    case kDraggingColSelect:
    case kDraggingRowSelect:
      TWindow::EvMouseMove(modKeys, point);
      ExtendSelection(mouseMode_ == kDraggingColSelect, point, false);
      break;
    default:
      if (mouseMode_ > kSizingOffset) {
        // Column edges and row level edges are vertical lines, so only x counts for them; for the
        // other two only y does.
        const bool vertical = mouseMode_ == kSizingColEdge || mouseMode_ == kSizingRowLevelEdge;
        const int coordinate = vertical ? point.x : point.y;
        if (coordinate != dragCoord_) {
          // The first call erases the old line by drawing over it, which works only while the
          // stored size is still the old one. With the origin at 40, a size of 60 and the mouse
          // going from 100 to 115, the line at 100 vanishes, the size becomes 75 and a line
          // appears at 115.
          DrawSizingLine(dragOrigin_ + DraggedSize());
          SetDraggedSize(DraggedSize() + coordinate - dragCoord_);
          DrawSizingLine(dragOrigin_ + DraggedSize());
          dragCoord_ = coordinate;
        }
      }
      break;
  }
}

// Reads the size being dragged straight from the layout, since a drag writes each step there and
// sizeBefore_ is the only record of the starting value. It is valid only in a sizing mode, because
// the mode decides whether sizeTarget_ is a slot or a level.
int TDataMtx::DraggedSize() const {
  switch (mouseMode_) {
    case kSizingColEdge:
      return layout_->GetColWidth(layout_->Cols().records[static_cast<size_t>(sizeTarget_)].index);
    case kSizingRowEdge:
      return layout_->GetRowHeight(layout_->Rows().records[static_cast<size_t>(sizeTarget_)].index);
    default:
      return layout_->LevelSize(mouseMode_ == kSizingColLevelEdge, static_cast<int16_t>(sizeTarget_));
  }
}

// Stores the size where DraggedSize reads it. The clamp comes before the cast to 16 bits, as a
// larger value would otherwise change in the narrowing. Only the label or level changes here;
// header thickness and scroll range wait for EndSizing.
void TDataMtx::SetDraggedSize(int size) {
  const auto stored = static_cast<int16_t>(std::clamp(size, 1, static_cast<int>(TMatrixGridLayout::kLargestSize)));
  switch (mouseMode_) {
    case kSizingColEdge:
      layout_->GetColLabel(layout_->Cols().records[static_cast<size_t>(sizeTarget_)].index)->SetPixelSize(stored, 0);
      break;
    case kSizingRowEdge:
      layout_->GetRowLabel(layout_->Rows().records[static_cast<size_t>(sizeTarget_)].index)->SetPixelSize(stored, 0);
      break;
    default: {
      QmTableDesc& page = GetPage();
      (mouseMode_ == kSizingColLevelEdge ? page.GetColLevels() : page.GetRowLevels())
          ->SetPixelSize(stored, static_cast<int16_t>(sizeTarget_));
      break;
    }
  }
}

// Draws with XOR, so a second call with the same coordinate removes the line and brings back the
// pixels beneath. Calls must therefore come in pairs, both under the same sizing mode, which
// decides the line's direction.
void TDataMtx::DrawSizingLine(int coordinate) {
  if (GetHandle() == nullptr) {
    return;
  }
  TClientDC dc(*this);
  const TRect client = GetClientRect();
  dc.SelectObject(TPen(kWhite, 1, PS_DOT));
  dc.SetROP2(R2_XORPEN);
  dc.SetBkMode(TRANSPARENT);
  if (mouseMode_ == kSizingColEdge || mouseMode_ == kSizingRowLevelEdge) {
    dc.MoveTo(coordinate, 0);
    dc.LineTo(coordinate, client.bottom);
  } else {
    dc.MoveTo(0, coordinate);
    dc.LineTo(client.right, coordinate);
  }
  dc.SetROP2(R2_COPYPEN);
}

// Moves the focus to the cell under the point. Clearing both anchors means that a later shift
// click in a header starts a new range instead of extending one from before the cell was chosen.
void TDataMtx::FocusCellAt(const TPoint& point) {
  anchorRow_ = TMtxSlot::kNone;
  anchorCol_ = TMtxSlot::kNone;
  hitRow_ = GetRowNumber(point, false);
  hitCol_ = GetColNumber(point, false);
  if (hitRow_ >= 0 && hitCol_ >= 0) {
    ChangeFocus(layout_->Rows().records[static_cast<size_t>(hitRow_)].index,
                layout_->Cols().records[static_cast<size_t>(hitCol_)].index, true);
  }
}

void TDataMtx::EvLButtonDown(uint32_t modKeys, const TPoint& point) {
  if (!GetClientRect().Contains(point)) {
    return;
  }
  Notify(kMouseDown);
  SetFocus();
  hitCol_ = GetColNumber(point, false);
  hitRow_ = GetRowNumber(point, false);
  const TGridAxis& cols = layout_->Cols();
  const TGridAxis& rows = layout_->Rows();
  // The mode left by the last move decides what the press does; the point itself matters only for
  // cells and selections.
  switch (mouseMode_) {
    case kNoMouseMode:
      if (point.y > cols.headerSize && point.x > rows.headerSize) {
        FocusCellAt(point);
      }
      break;
    case kOverColEdge:
    case kOverColLevelEdge:
    case kOverRowLevelEdge:
    case kOverRowEdge: {
      // Each sizing mode is its hover mode plus the offset. The change must come first, because
      // DraggedSize and DrawSizingLine understand only the sizing modes.
      mouseMode_ = static_cast<int16_t>(mouseMode_ + kSizingOffset);
      sizeBefore_ = DraggedSize();
      const bool vertical = mouseMode_ == kSizingColEdge || mouseMode_ == kSizingRowLevelEdge;
      TRect confine = GetClientRect();
      if (vertical) {
        // Confining the cursor is what enforces the smallest size: a column starting at 40 cannot
        // be dragged to the left of 60.
        confine.left = dragOrigin_ + (mouseMode_ == kSizingColEdge ? kNarrowestColumn : kLowestRow);
      } else {
        confine.top = dragOrigin_ + kLowestRow;
      }
      TPoint topLeft = confine.TopLeft();
      TPoint bottomRight = confine.BottomRight();
      // ClipCursor expects screen coordinates, while the rectangle was built in those of the
      // window.
      ClientToScreen(topLeft);
      ClientToScreen(bottomRight);
      const TRect screen{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
      ClipCursor(&screen);
      // The drag starts from the true edge and not from the pressed point, so the first move
      // brings the edge under the pointer. With the edge at 100 and a press at 102, a move to 105
      // adds 5.
      dragCoord_ = dragOrigin_ + sizeBefore_;
      DrawSizingLine(dragCoord_);
      break;
    }
    case kOverColSelect:
    case kOverRowSelect: {
      const bool columns = mouseMode_ == kOverColSelect;
      EditSelectAll(!columns, false);
      int32_t& anchor = columns ? anchorCol_ : anchorRow_;
      // A shift click keeps the anchor it finds, and any other click sets it to the clicked label.
      // It is stored as a label index, so scrolling during the drag does not shift it.
      if ((modKeys & MK_SHIFT) == 0 || anchor == TMtxSlot::kNone) {
        const int32_t slot = columns ? hitCol_ : hitRow_;
        anchor = slot >= 0 ? (columns ? cols : rows).records[static_cast<size_t>(slot)].index : TMtxSlot::kNone;
      }
      // With the capture, moves and the release still arrive when the pointer leaves the window,
      // which the scrolling drag depends on. EvLButtonUp gives it back.
      SetCapture();
      SelectAt(columns, modKeys, point);
      break;
    }
    default:
      break;
  }
  TWindow::EvLButtonDown(modKeys, point);
}

// Completes a sizing drag: frees the cursor, removes the line, passes the size on to the other
// selected labels or to the header's thickness, and returns to the neutral mode. The mode is reset
// last, since the steps before it still read it.
void TDataMtx::EndSizing() {
  modified_ = true;
  ClipCursor(nullptr);
  DrawSizingLine(dragCoord_);
  const int size = DraggedSize();
  if (size != sizeBefore_) {
    switch (mouseMode_) {
      case kSizingColEdge:
      case kSizingRowEdge: {
        const bool columns = mouseMode_ == kSizingColEdge;
        const TGridAxis& axis = columns ? layout_->Cols() : layout_->Rows();
        const int32_t target = axis.records[static_cast<size_t>(sizeTarget_)].index;
        QmMatrixLabel& dragged = columns ? *layout_->GetColLabel(target) : *layout_->GetRowLabel(target);
        // Dragging one selected column or row gives its size to all selected ones, including those
        // scrolled out of sight. Dragging an unselected one changes it alone.
        if ((dragged.GetFlags() & kLabelSelected) != 0) {
          for (int32_t v = 0; v < axis.visible; ++v) {
            QmMatrixLabel& label = columns ? *layout_->GetColLabel(v) : *layout_->GetRowLabel(v);
            if ((label.GetFlags() & kLabelSelected) != 0) {
              label.SetPixelSize(static_cast<int16_t>(size), 0);
            }
          }
        }
        break;
      }
      case kSizingColLevelEdge:
        // The level already has its new size, so the header's total only takes the difference: a
        // level going from 20 to 28 turns a header of 40 into 48.
        layout_->Cols().headerSize = static_cast<int16_t>(layout_->Cols().headerSize + size - sizeBefore_);
        break;
      default:
        layout_->Rows().headerSize = static_cast<int16_t>(layout_->Rows().headerSize + size - sizeBefore_);
        break;
    }
    UpdateScrollRange();
    Invalidate(true);
  }
  ResetMouseMode();
}

void TDataMtx::EvLButtonUp(uint32_t modKeys, const TPoint& point) {
  ReleaseCapture();
  // The upper bound keeps this to the sizing modes derived from the edge hovers. It depends on
  // kOverRowEdge being the highest of those hover modes.
  if (mouseMode_ > kSizingOffset && mouseMode_ <= kSizingOffset + kOverRowEdge) {
    EndSizing();
    return;
  }
  if (mouseMode_ == kDraggingColSelect || mouseMode_ == kDraggingRowSelect) {
    const bool columns = mouseMode_ == kDraggingColSelect;
    // Stepping back to the hover mode first lets TestSelect keep it if the pointer is still in the
    // zone, or reset it and the cursor if not.
    mouseMode_ = columns ? kOverColSelect : kOverRowSelect;
    TestSelect(columns, point);
  }
  TWindow::EvLButtonUp(modKeys, point);
}

void TDataMtx::EvLButtonDblClk(uint32_t modKeys, const TPoint& point) {
  if (mouseMode_ != kOverColEdge) {
    TWindow::EvLButtonDblClk(modKeys, point);
    return;
  }
  const int32_t col = layout_->Cols().records[static_cast<size_t>(sizeTarget_)].index;
  // On a selected column the -1 lets the whole selection be sized; otherwise only the column at
  // the edge is.
  if ((layout_->GetColLabel(col)->GetFlags() & kLabelSelected) != 0) {
    AutoSizeCols(false, -1);
  } else {
    AutoSizeCols(false, col);
  }
}

void TDataMtx::EvRButtonDown(uint32_t modKeys, const TPoint& point) {
  if (!GetClientRect().Contains(point)) {
    return;
  }
  Notify(kMouseDown);
  SetFocus();
  mouseMode_ = kNoMouseMode;
  const TGridAxis& cols = layout_->Cols();
  const TGridAxis& rows = layout_->Rows();
  const bool columnBand = point.y <= cols.headerSize && point.x > rows.headerSize;
  const bool rowBand = point.y > cols.headerSize && point.x < rows.headerSize;
  if (!columnBand && !rowBand) {
    return;
  }
  const bool columns = columnBand;
  const TGridAxis& axis = columns ? cols : rows;
  // Only the axis that was clicked is looked up in its body range; the other one is asked for its
  // header, where the point lies.
  const auto hit = [this, columns, &point] {
    hitCol_ = GetColNumber(point, !columns);
    hitRow_ = GetRowNumber(point, columns);
  };
  hit();
  rightClick_ = point;
  int32_t& slot = columns ? hitCol_ : hitRow_;
  bool redo = slot == TMtxSlot::kNone;
  if (redo) {
    slot = axis.visible;
  } else {
    const int32_t v = axis.records[static_cast<size_t>(slot)].index;
    // A right click on a label that is already selected leaves the selection alone, so the
    // notification can apply to all of it.
    redo = ((columns ? layout_->GetColLabel(v) : layout_->GetRowLabel(v))->GetFlags() & kLabelSelected) == 0;
  }
  if (redo) {
    EditSelectAll(!columns, false);
    (columns ? anchorCol_ : anchorRow_) = TMtxSlot::kNone;
    // Without shift and control SelectAt takes its plain path and selects just the clicked label.
    // That path also starts a drag, which the next line cancels because no left button is held.
    SelectAt(columns, modKeys & ~(MK_SHIFT | MK_CONTROL), point);
    mouseMode_ = kNoMouseMode;
    hit();
  }
  // Sent last, when the hit slots, rightClick_ and the selection are all settled for whoever
  // receives it.
  Notify(columns ? kColumnHeaderClick : kRowHeaderClick);
}

void TDataMtx::EvMouseWheel(uint32_t, int delta, const TPoint&) {
  // The division drops partial notches: 240 scrolls up two rows, -120 down one, and 60 does
  // nothing.
  Scroller().ScrollToRow(Scroller().YPos - static_cast<int16_t>(delta) / kWheelNotch);
}

// Changes a label's flag and inverts its band together, so the screen follows the flag without a
// repaint. An unchanged state has to return early: inverting is a toggle, and a second one would
// show a selected label as unselected. The result tells whether anything changed.
bool TDataMtx::SetSelected(bool columns, int32_t visible, bool select) {
  QmMatrixLabel& label = columns ? *layout_->GetColLabel(visible) : *layout_->GetRowLabel(visible);
  if (((label.GetFlags() & kLabelSelected) != 0) == select) {
    return false;
  }
  label.SetFlags(select ? label.GetFlags() | kLabelSelected : label.GetFlags() & ~kLabelSelected);
  const int32_t slot = layout_->FindSlot(columns, visible);
  if (columns) {
    InvertColSelection(slot);
  } else {
    InvertRowSelection(slot);
  }
  return true;
}

// Applies a header click to the flags. A plain click clears the axis, selects one label and starts
// a drag. Control flips the clicked label, shift selects from the anchor to it, and both together
// flip each label in that range; these leave the rest untouched and start no drag. With the anchor
// at 5, a shift click on 2 covers 2 to 5. The anchor is only read here, so the caller sets it
// beforehand.
void TDataMtx::SelectAt(bool columns, uint32_t modKeys, const TPoint& point) {
  RefreshFocusCell(false);
  const TGridAxis& axis = columns ? layout_->Cols() : layout_->Rows();
  const int32_t anchor = columns ? anchorCol_ : anchorRow_;
  const bool extending = (modKeys & MK_SHIFT) != 0 && anchor != TMtxSlot::kNone;
  const bool toggling = (modKeys & MK_CONTROL) != 0;
  if (!extending && !toggling) {
    for (int32_t v = 0; v < axis.visible; ++v) {
      SetSelected(columns, v, false);
    }
  }
  const int32_t slot = columns ? GetColNumber(point, false) : GetRowNumber(point, false);
  if (slot >= 0) {
    const int32_t clicked = axis.records[static_cast<size_t>(slot)].index;
    const int32_t from = extending ? std::min(anchor, clicked) : clicked;
    const int32_t to = extending ? std::max(anchor, clicked) : clicked;
    for (int32_t v = from; v <= to; ++v) {
      const QmMatrixLabel& label = columns ? *layout_->GetColLabel(v) : *layout_->GetRowLabel(v);
      SetSelected(columns, v, !(toggling && (label.GetFlags() & kLabelSelected) != 0));
    }
  }
  if (toggling || extending) {
    mouseMode_ = kNoMouseMode;
  } else {
    mouseMode_ = columns ? kDraggingColSelect : kDraggingRowSelect;
  }
}

void TDataMtx::ExtendSelection(bool columns, const TPoint& point, bool autoscroll) {
  const TGridAxis& axis = columns ? layout_->Cols() : layout_->Rows();
  int32_t slot = columns ? GetColNumber(point, false) : GetRowNumber(point, false);
  // During automatic scrolling the pointer may be outside all slots, so the nearest end stands in:
  // the last starting slot beyond the header, or slot 0 before it.
  if (autoscroll && slot == TMtxSlot::kNone) {
    const int start = (columns ? layout_->Rows() : layout_->Cols()).headerSize;
    slot = (columns ? point.x : point.y) > start ? axis.lastStartingSlot : 0;
  }
  int32_t& hit = columns ? hitCol_ : hitRow_;
  // An ordinary move within the same slot changes nothing. A scrolling pass must go on even then,
  // because the slot may now hold another label.
  if ((!autoscroll && slot == hit) || slot == TMtxSlot::kNone) {
    return;
  }
  const int32_t anchor = columns ? anchorCol_ : anchorRow_;
  const int32_t reached = axis.records[static_cast<size_t>(slot)].index;
  // The whole axis is set anew, so dragging back shrinks the range: with the anchor at 3, going
  // from 7 back to 5 releases 6 and 7. SetSelected redraws only labels that change.
  for (int32_t v = 0; v < axis.visible; ++v) {
    SetSelected(columns, v, v >= std::min(anchor, reached) && v <= std::max(anchor, reached));
  }
  hit = slot;
}

// Selects columns without touching the anchor, so shift extends from whatever anchorCol_ already
// holds. A plain call leaves the grid in the column dragging mode.
int TDataMtx::SelectColsAt(uint32_t modKeys, const TPoint& point) {
  SelectAt(true, modKeys, point);
  return 0;
}

// Gives columns the default width. A col of 0 or more sizes that column alone, whatever the all
// argument says; otherwise the selected columns are sized, or every column if all is set or none
// is selected. Header levels return to the default row height as well. Returns 0, or 1 after
// showing a QmException.
int TDataMtx::AutoSizeCols(bool all, int32_t col) try {
  modified_ = true;
  const int16_t rowUnit = layout_->GetDefaultRowHeight();
  const int16_t width = layout_->GetDefaultColumnWidth();
  const TGridAxis& cols = layout_->Cols();
  int32_t selected = 0;
  for (int32_t v = 0; v < cols.visible; ++v) {
    selected += (layout_->GetColLabel(v)->GetFlags() & kLabelSelected) != 0 ? 1 : 0;
  }
  const bool every = selected == 0 || selected == cols.visible || all;
  bool sized = false;
  for (int32_t v = 0; v < cols.visible; ++v) {
    QmMatrixLabel& label = *layout_->GetColLabel(v);
    if (col >= 0 ? v == col : every || (label.GetFlags() & kLabelSelected) != 0) {
      label.SetPixelSize(width, 0);
      sized = true;
    }
  }
  if (sized) {
    QmMatrixLabel& levels = *GetPage().GetColLevels();
    int header = 0;
    for (int16_t level = 0; level < levels.GetNumLabels(); ++level) {
      levels.SetPixelSize(rowUnit, level);
      header += rowUnit;
    }
    // The total is capped before the cast because the header size is stored in 16 bits. Three
    // levels of 20 give 60.
    layout_->Cols().headerSize =
        static_cast<int16_t>(std::min(header, static_cast<int>(TMatrixGridLayout::kLargestSize)));
    LayoutSlots();
    UpdateScrollRange();
    Invalidate(true);
    ResetMouseMode();
  }
  return 0;
} catch (QmException& exception) {
  exception.AddCallpath("AutoSizeCols()", kClass);
  ShowExceptionDialog(this, exception);
  return 1;
}

// Gives all or just the selected rows the default height. Unlike AutoSizeCols, it does nothing
// when no row is selected and all is not set. If a row was sized, each row level also gets its own
// default width.
int TDataMtx::AutoSizeRows(bool all) try {
  modified_ = true;
  const int16_t height = layout_->GetDefaultRowHeight();
  bool sized = false;
  for (int32_t v = 0; v < layout_->Rows().visible; ++v) {
    QmMatrixLabel& label = *layout_->GetRowLabel(v);
    if (all || (label.GetFlags() & kLabelSelected) != 0) {
      label.SetPixelSize(height, 0);
      sized = true;
    }
  }
  if (!sized) {
    return 0;
  }
  QmMatrixLabel& levels = *GetPage().GetRowLevels();
  int header = 0;
  for (int16_t level = 0; level < levels.GetNumLabels(); ++level) {
    const int16_t width = layout_->GetDefaultRowWidth(level);
    levels.SetPixelSize(width, level);
    header += width;
  }
  layout_->Rows().headerSize =
      static_cast<int16_t>(std::min(header, static_cast<int>(TMatrixGridLayout::kLargestSize)));
  // With all set the new sizes are stored but not laid out or repainted here, so the caller has to
  // see to that.
  if (!all) {
    LayoutSlots();
    UpdateScrollRange();
    Invalidate(true);
  }
  return 0;
} catch (QmException& exception) {
  exception.AddCallpath("AutoSizeRows()", kClass);
  ShowExceptionDialog(this, exception);
  return 1;
}
