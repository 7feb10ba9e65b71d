/*
 * Runs a grid window over one matrix page: printing hooks, keyboard focus, selection, hiding,
 * locking and copying. The scroll position is held both by the scroller and by the layout's axes,
 * and a change of the visible rows or columns is followed by new ranges, a new slot layout and a
 * repaint. Focus methods take visible indexes, which the axes' offsets translate to page indexes.
 * The shown page is locked by the constructor, MatrixReplace passes the lock on to the next page,
 * and the destructor releases it. Methods that catch a QmException show it here instead of passing
 * it on.
 */
#include "client/results/data_mtx.h"

#include <algorithm>

#include "client/results/matrix_page_text.h"
#include "client/results/matrix_totals.h"
#include "client/shell/exception_dialog.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix3.h"
#include "library/core/qm_exception.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/modal_host.h"
#include "platform/ui/win_values.h"

namespace {

constexpr const char* kClass = "TDataMtx";
}  // namespace

TDataMtx::TDataMtx(TWindow* parent, const TSession& session, VellMatrix3& matrix, int32_t page)
    : TWindow(parent), session_(session), matrix_(matrix), page_(page), fonts_(TGridFonts::FromDefaults()) {
  Attr.Style |= WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL;
  Attr.Id = kId;
  // The selection bands and the sizing line are drawn over the picture outside painting.
  RetainImage();
  QmMatrix2& shown = GetPage();
  // The matching Unlock is in MatrixReplace or the destructor, so page_ must not be changed
  // anywhere else.
  shown.Lock();
  layout_ = std::make_unique<TMatrixGridLayout>(shown, measure_, session_.GetSessionType() == TSession::kSurvival);
  auto scroller = std::make_unique<TDataMtxScroller>(*this, shown.GetNumColLabels(), shown.GetNumRowLabels());
  scroller->TrackMode = false;
  scroller->AutoOrg = false;
  SetScroller(std::move(scroller));
}

TDataMtx::~TDataMtx() {
  // Asks the matrix directly and tests the pointer, since GetPage() would dereference a null one.
  if (QmMatrix2* shown = matrix_.GetPage(page_)) {
    shown->Unlock();
  }
}

QmMatrix2& TDataMtx::GetPage() const {
  return *matrix_.GetPage(page_);
}

TDataMtxScroller& TDataMtx::Scroller() const {
  return static_cast<TDataMtxScroller&>(*GetScroller());
}

void TDataMtx::UseMatrixFont(const LOGFONTA& record) {
  // An empty face name keeps the present fonts. No layout is made here; that comes with the next
  // MatrixReset, such as the one in SetupWindow.
  if (!LogFontFace(record).empty()) {
    fonts_ = TGridFonts::FromRecord(record);
  }
}

void TDataMtx::SetMatrixFont(LOGFONTA& record) {
  // Made before the weight is changed, so the data font keeps the record's own weight. The
  // caller's record stays bold afterwards.
  TFont data(record);
  record.lfWeight = FW_BOLD;
  fonts_ = TGridFonts{data, TFont(record)};
  Scroller().SetPageSize();
  LayoutSlots();
  flagCharWidth_ = static_cast<int16_t>(measure_.AverageWidth(false) + 2);
  Invalidate(true);
}

void TDataMtx::SetupWindow() {
  TWindow::SetupWindow();
  // Comes before SetFocus, because EvSetFocus may put the focus on cell 0, 0 and needs a finished
  // layout.
  MatrixReset(true);
  SetFocus();
}

int TDataMtx::MatrixReset(bool resetScroll) try {
  flagCharWidth_ = static_cast<int16_t>(measure_.AverageWidth(false) + 2);
  layout_->SetPage(GetPage());
  layout_->SetupRows();
  layout_->SetupCols();
  layout_->ResetOffsetArrays();
  TDataMtxScroller& scroller = Scroller();
  scroller.SetUnits(1, 1);
  // Scroller and axes each hold the position, so both are set to 0; resetting one alone would
  // leave them apart.
  if (resetScroll) {
    scroller.XPos = 0;
    scroller.YPos = 0;
    layout_->Cols().scroll = 0;
    layout_->Rows().scroll = 0;
  }
  LayoutSlots();
  UpdateScrollRange();
  Invalidate(true);
  return 0;
} catch (QmException& exception) {
  exception.AddCallpath("MatrixReset()", kClass);
  ShowExceptionDialog(this, exception);
  return 1;
}

int TDataMtx::MatrixReplace(int32_t page) try {
  QmMatrix2& old = GetPage();
  const uint16_t oldFlags = old.GetFlags();
  old.Unlock();
  // Runs while page_ and the layout still describe the old page, as the focus rectangle is found
  // through them.
  RefreshFocusCell(false);
  page_ = page;
  QmMatrix2& shown = GetPage();
  shown.Lock();
  // Pages with equal flags keep the scroll position; otherwise the new page starts at its top
  // left.
  return MatrixReset(shown.GetFlags() != oldFlags);
} catch (QmException& exception) {
  exception.AddCallpath("MatrixReplace()", kClass);
  ShowExceptionDialog(this, exception);
  return 1;
}

bool TDataMtx::GetShowFlags() const {
  return (matrix_.GetFlags() & kHideFlagsBit) == 0;
}

void TDataMtx::SetShowFlags(bool show) {
  const uint16_t flags = matrix_.GetFlags();
  // The bit means hidden, so showing clears it: 0x9 becomes 0x1, and hiding turns 0x1 into 0x9.
  matrix_.SetFlags(static_cast<uint16_t>(show ? flags & ~kHideFlagsBit : flags | kHideFlagsBit));
  modified_ = true;
}

void TDataMtx::LayoutSlots(const TRect* printArea) {
  // printArea counts only while printing, and without one the client area is used even then.
  layout_->LayoutSlots(layout_->IsPrinting() && printArea != nullptr ? *printArea : GetClientRect());
}

void TDataMtx::UpdateScrollRange() {
  // Ranges come before slots, since setting them may clamp the scroll position the slots are laid
  // out from.
  Scroller().SetRange(layout_->Cols().visible, layout_->Rows().visible);
  LayoutSlots();
}

void TDataMtx::EvSize(uint32_t sizeType, const TSize& size) {
  TWindow::EvSize(sizeType, size);
  // While printing, the layout belongs to the paper and must not be rebuilt for the client area.
  if (layout_->IsPrinting()) {
    return;
  }
  Scroller().SetPageSize();
  Scroller().SetRange(layout_->Cols().visible, layout_->Rows().visible);
  LayoutSlots();
  Invalidate(false);
}

void TDataMtx::BeginPrintLayout() {
  layout_->SetPrinting(true);
  layout_->Cols().printFirst = 0;
  layout_->Rows().printFirst = 0;
  savedPage_ = page_;
  LayoutSlots();
}

void TDataMtx::SelectPrintPage(int32_t page, uint16_t rowBits) {
  if (rowBits != 0) {
    // Flagged before MatrixReplace, so that the rows are set up with the flags already in place.
    FlagEmptyRows(*matrix_.GetPage(page), rowBits);
  }
  MatrixReplace(page);
}

void TDataMtx::SetPrintOrigin(int32_t col, int32_t row) {
  layout_->SetPrinting(true);
  layout_->Cols().printFirst = col;
  layout_->Rows().printFirst = row;
}

std::string TDataMtx::GetPrintInformation() {
  // Notify returns after the parent has handled the message, so the parent can still update the
  // information before it is read.
  Notify(kPrintInformation);
  return matrix_.GetInformation();
}

void TDataMtx::EndPrintLayout() {
  if (savedPage_ != page_) {
    MatrixReplace(savedPage_);
  }
  // EvSize and EvPaint skip their work while this is set, so it is cleared before the ranges are
  // renewed and the repaint is requested.
  layout_->SetPrinting(false);
  UpdateScrollRange();
  Invalidate(false);
}

void TDataMtx::EvPaint() {
  if (!layout_->IsPrinting()) {
    TWindow::EvPaint();
  }
}

void TDataMtx::Notify(uint16_t code) {
  if (TWindow* parent = GetParent()) {
    // A direct call, not a posted message: the parent may act on the grid, focus included, before
    // this returns.
    parent->HandleMessage(WM_COMMAND, MAKEWPARAM(static_cast<uint16_t>(kId), code),
                          reinterpret_cast<LPARAM>(GetHandle()));
  }
}

int TDataMtx::ChangeFocus(int32_t row, int32_t col, bool scroll) try {
  // Marks the old cell for repaint before the focus indexes change, so that its outline goes away.
  RefreshFocusCell(true);
  if (row == focusRow_ && col == focusCol_) {
    return 0;
  }
  EditSelectAllCols(false);
  EditSelectAllRows(false);
  const TGridAxis& rows = layout_->Rows();
  const TGridAxis& cols = layout_->Cols();
  row = std::min(row, rows.visible - 1);
  col = std::min(col, cols.visible - 1);
  // Brings back a column scrolled off at the near side. With 1 locked column and 3 scrolled,
  // columns 1 to 3 are out of view; for column 2 the position 2 - 1 = 1 makes it the first after
  // the locked one.
  if (col >= cols.locked && col < cols.locked + cols.scroll) {
    Scroller().ScrollToCol(col - cols.locked);
  }
  if (row >= rows.locked && row < rows.locked + rows.scroll) {
    Scroller().ScrollToRow(row - rows.locked);
  }
  focusRow_ = row;
  focusCol_ = col;
  RefreshFocusCell(true);
  UpdateWindow();
  Notify(kFocusChanged);
  // Tested again because the parent may have removed the focus while handling kFocusChanged.
  if (scroll && HasFocus()) {
    ScrollFocusIntoView();
  }
  Notify(kMouseDown);
  return 0;
} catch (QmException& exception) {
  exception.AddCallpath("ChangeFocus()", kClass);
  ShowExceptionDialog(this, exception);
  return 1;
}

int TDataMtx::RefreshFocusCell(bool keep) {
  if (!HasFocus()) {
    return 0;
  }
  const int32_t rowSlot = layout_->FindSlot(false, focusRow_);
  const int32_t colSlot = layout_->FindSlot(true, focusCol_);
  TRect rect;
  if (rowSlot != TMtxSlot::kNone && colSlot != TMtxSlot::kNone && layout_->GetCellRect(rowSlot, colSlot, rect) == 0) {
    InvalidateRect(TRect{rect.left, rect.top, rect.right + 1, rect.bottom + 1}, true);
  }
  if (!keep) {
    // InvalidateRect only queues the repaint, so the painting finds the focus already gone.
    focusRow_ = TMtxSlot::kNone;
    focusCol_ = TMtxSlot::kNone;
    Notify(kFocusRemoved);
  }
  return 0;
}

void TDataMtx::ScrollFocusIntoView() {
  for (const bool columns : {false, true}) {
    const TGridAxis& axis = columns ? layout_->Cols() : layout_->Rows();
    const int32_t focus = columns ? focusCol_ : focusRow_;
    const int32_t slot = layout_->FindSlot(columns, focus);
    if (slot != TMtxSlot::kNone && axis.records[static_cast<size_t>(slot)].farEdge < axis.used) {
      continue;
    }
    int32_t position = focus - axis.locked;
    if (slot != TMtxSlot::kNone && focus >= axis.scroll) {
      // Cut at the far side: scroll on by as many slots as the part that sticks out needs.
      const int stickOut = axis.records[static_cast<size_t>(slot)].farEdge - axis.used;
      int32_t count = 0;
      // Counts the slots that end within the length sticking out. A far edge of 340 with 300 used
      // gives 40; of slots ending at 30 and 90 one counts, so the new position is axis.scroll + 2.
      for (const TMtxSlot& other : axis.records) {
        if (other.index == TMtxSlot::kNone) {
          break;
        }
        count += other.farEdge < stickOut ? 1 : 0;
      }
      position = axis.scroll + 1 + count;
    }
    if (columns) {
      Scroller().ScrollToCol(position);
    } else {
      Scroller().ScrollToRow(position);
    }
  }
}

int TDataMtx::EditSelectAll(bool columns, bool select) {
  if (select) {
    // Columns and rows are not to be selected together. The inner call passes false for select and
    // so goes no deeper.
    EditSelectAll(!columns, false);
  }
  // Pending paints are carried out first, as the bands below are inverted on the picture as it
  // stands.
  UpdateWindow();
  const TGridAxis& axis = columns ? layout_->Cols() : layout_->Rows();
  const int notLaidOut = columns ? 16 : 19;
  for (int32_t v = 0; v < axis.visible; ++v) {
    QmMatrixLabel& label = columns ? *layout_->GetColLabel(v) : *layout_->GetRowLabel(v);
    const bool selected = (label.GetFlags() & kLabelSelected) != 0;
    // A second inversion would take the band away again, so labels already in the wanted state are
    // passed over.
    if (selected == select) {
      continue;
    }
    label.SetFlags(select ? label.GetFlags() | kLabelSelected : label.GetFlags() & ~kLabelSelected);
    const int32_t slot = layout_->FindSlot(columns, v);
    const int code = columns ? InvertColSelection(slot) : InvertRowSelection(slot);
    // A label scrolled out of view has no band to invert, but its flag is set and the loop goes
    // on. Other codes end it.
    if (code != 0 && code != notLaidOut) {
      return code;
    }
  }
  return 0;
}

int TDataMtx::EditSelectAllCols(bool select) try {
  return EditSelectAll(true, select);
} catch (QmException& exception) {
  exception.AddCallpath("EditSelectAllCols()", kClass);
  ShowExceptionDialog(this, exception);
  return 1;
}

int TDataMtx::EditSelectAllRows(bool select) try {
  return EditSelectAll(false, select);
} catch (QmException& exception) {
  exception.AddCallpath("EditSelectAllRows()", kClass);
  ShowExceptionDialog(this, exception);
  return 1;
}

void TDataMtx::EvKeyDown(uint32_t key, uint32_t, uint32_t) {
  if (!HasFocus()) {
    return;
  }
  const int32_t lastRow = layout_->Rows().visible - 1;
  const int32_t lastCol = layout_->Cols().visible - 1;
  int32_t firstCol = 0;
  int32_t lastColSlot = 0;
  int32_t firstRow = 0;
  int32_t lastRowSlot = 0;
  layout_->GetVisibleRange(GetClientRect(), firstCol, lastColSlot, firstRow, lastRowSlot);
  const int32_t perPage = std::max(lastRowSlot - firstRow, 0);
  const int32_t row = focusRow_;
  const int32_t col = focusCol_;
  bool refused = false;
  switch (key) {
    case VK_PRIOR:
      refused = perPage == 0 || row < 0;
      if (!refused) {
        ChangeFocus(std::max(0, row - perPage), col, true);
      }
      break;
    case VK_NEXT:
      refused = perPage == 0 || row < 0;
      if (!refused) {
        // With 50 rows, the focus on 45 and perPage 10, target is 50, one past the last row: the
        // scroll position asked for is 41 and ChangeFocus limits the row to 49. The scrolling is
        // done here, hence false below.
        const int32_t target = std::min(layout_->Rows().visible, row + perPage);
        Scroller().ScrollToRow(std::max(0, target - perPage + 1));
        ChangeFocus(target, col, false);
      }
      break;
    case VK_END:
      ChangeFocus(lastRow, col, true);
      break;
    case VK_HOME:
      ChangeFocus(0, col, true);
      break;
    case VK_LEFT:
      // Left wraps from the first column to the last one of the row above, so only cell 0, 0
      // refuses. VK_RIGHT mirrors this.
      refused = col == 0 && row == 0;
      if (!refused) {
        ChangeFocus(col == 0 ? row - 1 : row, col == 0 ? lastCol : col - 1, true);
      }
      break;
    case VK_UP:
      refused = row == 0;
      if (!refused) {
        ChangeFocus(row - 1, col, true);
      }
      break;
    case VK_RIGHT:
      refused = col == lastCol && row == lastRow;
      if (!refused) {
        ChangeFocus(col == lastCol ? row + 1 : row, col == lastCol ? 0 : col + 1, true);
      }
      break;
    case VK_DOWN:
      refused = row == lastRow;
      if (!refused) {
        ChangeFocus(row + 1, col, true);
      }
      break;
    default:
      break;
  }
  if (refused) {
    MessageBeep(MB_OK);
  }
}

void TDataMtx::EvSetFocus(HWND lostFocus) {
  TWindow::EvSetFocus(lostFocus);
  // Only an unscrolled grid gets a first focus, as moving to 0, 0 could pull a scrolled one back
  // to its start.
  if (!HasFocus() && Scroller().XPos == 0 && Scroller().YPos == 0 && layout_->Rows().visible > 0) {
    ChangeFocus(0, 0, true);
  }
}

void TDataMtx::Relayout() {
  UpdateScrollRange();
  Invalidate(true);
  UpdateWindow();
}

int TDataMtx::Hide(bool columns, uint32_t mask) try {
  modified_ = true;
  layout_->Hide(columns, mask, columns ? focusCol_ : focusRow_);
  // A focus needs both indexes, so when hiding has taken one of them the other is cleared too.
  if (!HasFocus()) {
    focusRow_ = TMtxSlot::kNone;
    focusCol_ = TMtxSlot::kNone;
  }
  Relayout();
  return 0;
} catch (QmException& exception) {
  exception.AddCallpath(columns ? "HideCols()" : "HideRows()", kClass);
  ShowExceptionDialog(this, exception);
  return 1;
}

int TDataMtx::ShowAllHidden(bool columns, uint32_t mask) try {
  const QmMatrix2& page = GetPage();
  const int32_t count = columns ? page.GetNumColLabels() : page.GetNumRowLabels();
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t flags = (columns ? page.GetColLabel(i) : page.GetRowLabel(i))->GetFlags();
    // i counts the page's labels, hidden ones included. A hidden label that shares no bit with
    // mask stays hidden.
    if ((flags & kLabelHidden) != 0 && (flags & mask) != 0) {
      modified_ = true;
      layout_->ShowHidden(columns, i, columns ? focusCol_ : focusRow_);
    }
  }
  Relayout();
  return 0;
} catch (QmException& exception) {
  exception.AddCallpath("ShowAllHiddenCols()", kClass);
  ShowExceptionDialog(this, exception);
  return 1;
}

int TDataMtx::ShowAllHiddenCols(int32_t /*position*/, uint32_t mask) {
  return ShowAllHidden(true, mask);
}

int TDataMtx::ShowHiddenCol(int32_t /*position*/, int32_t col, bool redraw) try {
  if ((GetPage().GetColLabel(col)->GetFlags() & kLabelHidden) == 0) {
    return 0;
  }
  modified_ = true;
  layout_->ShowHidden(true, col, focusCol_);
  // Without redraw the ranges, slots and picture stay as they were and the caller has to renew
  // them. For a column that was not hidden the method has already returned, so redraw has no
  // effect then.
  if (redraw) {
    Relayout();
  }
  return 0;
} catch (QmException& exception) {
  exception.AddCallpath("ShowHiddenCol()", kClass);
  ShowExceptionDialog(this, exception);
  return 1;
}

int TDataMtx::Lock(bool columns, int32_t n) try {
  modified_ = true;
  layout_->Lock(columns, n);
  // The scroller takes over the axis's position before Relayout sets the ranges and clamps it.
  if (columns) {
    Scroller().XPos = layout_->Cols().scroll;
  } else {
    Scroller().YPos = layout_->Rows().scroll;
  }
  Relayout();
  return 0;
} catch (QmException& exception) {
  exception.AddCallpath(columns ? "LockCol()" : "LockRow()", kClass);
  ShowExceptionDialog(this, exception);
  return 1;
}

int TDataMtx::CalcTotals() try {
  const TPageTotals totals = CalcPageTotals(GetPage());
  // With both indexes negative no total was filled, and the grid is not marked modified.
  if (totals.col >= 0 || totals.row >= 0) {
    modified_ = true;
    Invalidate(false);
  }
  return 0;
} catch (QmException& exception) {
  exception.AddCallpath("CalcTotals()", kClass);
  ShowExceptionDialog(this, exception);
  return 0;
}

int TDataMtx::EditCopyFocusCell() try {
  if (!HasFocus()) {
    return 0;
  }
  // offsets turns the visible focus indexes into page indexes. The HasFocus test above keeps the
  // negative kNone from being used as a subscript.
  TClipboard::SetText(CellText(GetPage(), layout_->Rows().offsets[static_cast<size_t>(focusRow_)],
                               layout_->Cols().offsets[static_cast<size_t>(focusCol_)]));
  return 0;
} catch (QmException& exception) {
  exception.AddCallpath("EditCopyFocusCell()", kClass);
  ShowExceptionDialog(this, exception);
  return 1;
}

// Returns nothing, so an exception is reported by the dialog alone.
void TDataMtx::EditCopyPage(std::ostream& out, const std::string& separator, const std::string& lineEnd, bool repeat,
                            int32_t page) try {
  WritePageText(out, page < 0 ? GetPage() : *matrix_.GetPage(page), separator, lineEnd, repeat, GetShowFlags());
} catch (QmException& exception) {
  exception.AddCallpath("EditCopyPage()", kClass);
  ShowExceptionDialog(this, exception);
}
