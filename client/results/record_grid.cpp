/*
 * Runs a scrolling grid window over the selected records of a QmFile: it measures rows and
 * columns, tracks the current cell and the selection, rearranges columns and copies text to the
 * clipboard. Rows count from 1, with 0 for none. Columns are addressed by position, which
 * layout_.order maps to a field number, and the first layout_.locked positions never scroll
 * sideways. Widths, alignment and column selection live in the file's own fields, row selection in
 * selectedRows_. Setup measures first and sets the scroller afterwards; later layout changes end
 * in new extents and a repaint. Reading cell texts moves the file's current record.
 */
#include "client/results/record_grid.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "client/results/record_grid_defaults.h"
#include "client/results/table_scroller.h"
#include "client/shell/exception_dialog.h"
#include "engine/calc/case_list_column_order.h"
#include "engine/calc/case_list_columns.h"
#include "library/core/qm_exception.h"
#include "library/drivers/cbf_bits.h"
#include "library/drivers/cbf_rec.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_record.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/dc.h"
#include "platform/ui/win_values.h"

namespace {

constexpr const char* kClassName = "TDataTable";

// The rows around the first painted one whose texts size a column: from 50 before it, 151 rows.
constexpr int32_t kSampleBefore = 50;
constexpr int32_t kSampleRows = 150;

TEXTMETRIC MetricsOf(const TDC& dc) {
  TEXTMETRIC metrics;
  dc.GetTextMetrics(metrics);
  return metrics;
}

}  // namespace

TDataTable::TDataTable(TWindow* parent, QmFile& file)
    : TWindow(parent), file_(file), rowCount_(file.GetRecordsInSelection()) {
  // EvSize tests these same style bits to decide whether the scroller has to follow a new size.
  Attr.Style |= WS_HSCROLL | WS_VSCROLL;
  const std::string information = file_.GetInformation().GetCString();
  // Part 0 of the information text is the title and part 1 the footnotes; an empty part starts
  // switched off.
  showTitle_ = !record_grid::InformationPart(information, 0).empty();
  showFootnotes_ = !record_grid::InformationPart(information, 1).empty();
  if (record_grid::HasUserBitFields(file_)) {
    shadingField_ = 0;
    shadeByPerson_ = true;
  }
  selectedRows_.Init(rowCount_);
  layout_.order = ReadCaseListColumnOrder(file_);
  // These ranges hold only until ResetScroller sets them from the measured page size.
  SetScroller(std::make_unique<TTableScroller>(*this, 26, 26, file_.GetNumFields(), rowCount_));
}

TDataTable::~TDataTable() = default;

// The base class comes first because measuring needs a window. The parent hears kSetupStarting
// before InitTable, so fonts it sets at that moment are kept: MeasureTable makes only the missing
// ones. ResetScroller comes last because the page depends on the measured heights.
void TDataTable::SetupWindow() {
  TWindow::SetupWindow();
  RetainImage();
  Notify(kSetupStarting);
  InitTable();
  ResetScroller();
}

void TDataTable::EvSize(uint32_t sizeType, const TSize& size) {
  TWindow::EvSize(sizeType, size);
  // A grid that is printed or has no scroll bars keeps its scroll ranges; RecalcExtents itself
  // does nothing in print mode.
  if (printMode_ || (Attr.Style & (WS_HSCROLL | WS_VSCROLL)) == 0) {
    RecalcExtents();
  } else {
    ResetScroller();
  }
}

// The cast relies on the constructor having installed a TTableScroller; a scroller of another type
// must not replace it.
TTableScroller& TDataTable::GetTableScroller() const {
  return static_cast<TTableScroller&>(*GetScroller());
}

// The number of rows scrolled off above, so the first visible row is this value plus 1.
int32_t TDataTable::GetTopRow() const {
  return GetTableScroller().YPos;
}

int32_t TDataTable::GetHorizontalPosition() const {
  return GetTableScroller().XPos;
}

// Finds where the painted cells end to the right and at the bottom, cut to the client area. With a
// header of 20, rows of 16 and 3 rows from the top, the bottom is 21 + 3 * 16 = 69 in a taller
// window. It depends on scroll position, widths and heights, so it must run again after any of
// them changes.
void TDataTable::RecalcExtents() {
  if (printMode_ || !IsWindow()) {
    return;
  }
  const TRect client = GetClientRect();
  int32_t right = GetFixedRight();
  for (int32_t p = layout_.locked + GetHorizontalPosition(); p < GetColumnCount() && right <= client.right; ++p) {
    right += GetFieldWidth(layout_.order[static_cast<size_t>(p)]);
  }
  dataRight_ = std::min(right, client.right);
  int32_t bottom = headerHeight_ + 1;
  for (int32_t row = GetTopRow() + 1; row <= rowCount_ && bottom <= client.bottom; ++row) {
    bottom += rowHeight_;
  }
  dataBottom_ = std::min(bottom, client.bottom);
}

TSize TDataTable::GetExtent() const {
  // Caps both sides at 1048576. The sums are 64-bit because the row count times the row height can
  // pass the 32-bit range before the cap is applied.
  constexpr int64_t kMost = 1 << 20;
  int64_t width = rowHeaderWidth_ + 1;
  for (int32_t p = 0; p < GetColumnCount() && width < kMost; ++p) {
    width += GetFieldWidth(layout_.order[static_cast<size_t>(p)]);
  }
  // The rows leave one row's room below the last: the vertical range lets the last row scroll up by one.
  const int64_t height = headerHeight_ + 1 + (static_cast<int64_t>(rowCount_) + 1) * rowHeight_;
  return {static_cast<int>(std::min(width, kMost)), static_cast<int>(std::min(height, kMost))};
}

void TDataTable::ResetScroller() {
  TTableScroller& scroller = GetTableScroller();
  // The page size must be set first, since the row range is worked out from YPage: 100 rows with a
  // page of 20 give 100 - 20 + 1 = 81.
  scroller.SetPageSize();
  scroller.SetRowRange(rowCount_ - scroller.YPage + 1);
  scroller.SetColumnRange(GetColumnCount());
  RecalcExtents();
}

std::vector<int32_t> TDataTable::GetScrollableWidths() const {
  std::vector<int32_t> widths;
  // The smaller of the two counts keeps the start iterator within the list when fewer columns are
  // shown than are locked.
  for (auto field = layout_.order.begin() + std::min<int32_t>(layout_.locked, GetColumnCount());
       field != layout_.order.end(); ++field) {
    widths.push_back(GetFieldWidth(*field));
  }
  return widths;
}

int32_t TDataTable::GetFixedRight() const {
  int32_t right = rowHeaderWidth_;
  for (int32_t p = 0; p < std::min(layout_.locked, GetColumnCount()); ++p) {
    right += GetFieldWidth(layout_.order[static_cast<size_t>(p)]);
  }
  return right;
}

// The right edge of a column in window coordinates, or -1 when it is scrolled off behind the
// locked ones. With a row header of 20, widths 50, 60, 70, one locked column and a scroll position
// of 1, position 2 gives 20 + 50 + 70 = 140 and position 1 gives -1.
int32_t TDataTable::GetColumnRight(int32_t position) const {
  const int32_t h = GetHorizontalPosition();
  if (position >= layout_.locked && position < layout_.locked + h) {
    return -1;
  }
  int32_t right = rowHeaderWidth_;
  for (int32_t p = 0; p <= position; ++p) {
    if (p < layout_.locked || p >= layout_.locked + h) {
      right += GetFieldWidth(layout_.order[static_cast<size_t>(p)]);
    }
  }
  return right;
}

void TDataTable::InitTable() {
  MeasureTable();
  Notify(kColumnsSized);
  SetCurrentCell(0, 0, true);
}

// The fonts, the row and header heights and the column widths, measured on a device context of the window's that
// ends here: the current cell is set afterwards, and its repaint paints the window with a context of its own.
void TDataTable::MeasureTable() {
  TClientDC dc(*this);
  // Turns points into pixels: 10 points at 96 dots per inch give 13.3, rounded to 13. The minus
  // sign makes the font mapper take it as character height, not cell height.
  const int height = -static_cast<int>(std::lround(TableDefaultPointSize * dc.GetDeviceCaps(LOGPIXELSY) / 72.0));
  // Must come before the columns are sized, because the sampled texts go through the converters.
  if (converters_.empty()) {
    BuildConverters();
  }
  const auto font = [height](int weight) {
    return std::make_unique<TFont>(height, 0, 0, 0, weight, 0, 0, 0, 1, 7, 0, 0, TableDefaultPitchAndFamily,
                                   TableDefaultFontName);
  };
  if (normalFont_ == nullptr) {
    normalFont_ = font(400);
  }
  if (boldFont_ == nullptr) {
    boldFont_ = font(700);
  }
  // Metrics and text extents apply to the selected font, so this must precede the row height and
  // the row header width.
  dc.SelectObject(*normalFont_);
  rowHeight_ = MetricsOf(dc).tmHeight + 3;
  // Starts at one row; SizeColumn raises it to fit the tallest wrapped column name.
  headerHeight_ = rowHeight_;
  ComputeRowHeaderWidth(dc);
  // Goes over every field, not just those in the order, so that a hidden column already has a
  // width when it is shown. Selection is cleared as well, because it is kept in the file's fields
  // and could outlast an earlier use.
  for (int32_t field = 0; field < file_.GetNumFields(); ++field) {
    record_grid::SelectField(file_.FieldGetInfo(field), false);
    SizeColumn(dc, field, true, true);
  }
  if (file_.GetNumFields() > 0) {
    GetTableScroller().SetUnits(GetFieldWidth(0), rowHeight_);
  }
}

void TDataTable::SetColumnWidth(TDC& dc, int32_t field, bool growHeader) {
  SizeColumn(dc, field, growHeader, false);
}

// The width is the largest of five average characters and each sampled text plus two, then
// adjusted by wrapping the name in bold. With an average of 6, the least is 30 and a text of 80
// gives 92. With keepSaved, a nonzero stored width is used and no record is read. The handler
// covers the whole body, so a QmException ends in a dialog and does not reach the caller.
void TDataTable::SizeColumn(TDC& dc, int32_t field, bool growHeader, bool keepSaved) try {
  dc.SelectObject(*normalFont_);
  const int32_t average = MetricsOf(dc).tmAveCharWidth;
  const int32_t saved = record_grid::FieldWidth(file_.FieldGetInfo(field));
  const bool keep = keepSaved && saved != 0;
  int32_t width = keep ? saved : 5 * average;
  if (!keep && rowCount_ > 0) {
    // With row 200 painted first, rows 150 to 300 are sampled; with row 50 or less, sampling
    // starts at row 1.
    const int32_t first = firstPaintedRow_ <= kSampleBefore ? 1 : firstPaintedRow_ - kSampleBefore;
    const int32_t last = std::min(first + kSampleRows, rowCount_);
    // One jump, then steps from record to record. The file is left on the last sampled row, so
    // callers must position it again before reading.
    file_.GotoSelectedRecord(first);
    for (int32_t row = first; row <= last; ++row) {
      if (row > first) {
        file_.NextRecord();
      }
      width = std::max(width, dc.GetTextExtent(GetCellText(field)).cx + 2 * average);
    }
  }
  dc.SelectObject(*boldFont_);
  const TEXTMETRIC bold = MetricsOf(dc);
  // A header that may not grow allows only the lines that fit now: a height of 43 with bold lines
  // of 16 allows 2. The lower bound of 1 prevents a division by zero.
  const int32_t allowedLines = growHeader ? 4 : headerHeight_ / std::max(bold.tmHeight, 1);
  const record_grid::THeaderWrap wrap = record_grid::WrapHeaderName(
      file_.FieldGetInfo(field).GetName().GetCString(), width, allowedLines,
      [&dc](const std::string& text) { return dc.GetTextExtent(text).cx; }, bold.tmAveCharWidth);
  QmField& info = file_.FieldGetInfo(field);
  const int32_t stored = std::min<int32_t>(wrap.width, record_grid::kWidthMask);
  // A kept width is never rewritten, and an unchanged one does not mark the layout as modified.
  if (!keep && record_grid::FieldWidth(info) != stored) {
    record_grid::SetFieldWidth(info, stored);
    layoutModified_ = true;
  }
  // The header only grows here; AutoSizeCols has to set it back to one line before it can shrink.
  if (growHeader) {
    headerHeight_ = std::max(headerHeight_, wrap.lines * bold.tmHeight + 4);
  }
} catch (QmException& exception) {
  exception.AddCallpath("SetColumnWidth()", kClassName);
  ShowExceptionDialog(this, exception);
}

// A position of 0 or more sizes that column alone. With -1 it sizes the selected columns and those
// without a width, or all of them when none or all are selected; in that last case the header
// height is worked out afresh too.
void TDataTable::AutoSizeCols(bool resetHeader, int32_t position) {
  if (!IsWindow() || normalFont_ == nullptr) {
    return;
  }
  try {
    const int32_t selected = GetSelectedColumnCount();
    if (position == -1 && (selected == 0 || selected == GetColumnCount())) {
      resetHeader = true;
    }
    TClientDC dc(*this);
    if (resetHeader) {
      dc.SelectObject(*boldFont_);
      headerHeight_ = MetricsOf(dc).tmHeight + 3;
    }
    const int32_t from = position >= 0 ? position : 0;
    const int32_t to = position >= 0 ? position + 1 : GetColumnCount();
    bool sized = false;
    for (int32_t p = from; p < to; ++p) {
      const int32_t field = layout_.order.at(static_cast<size_t>(p));
      if (position >= 0 || resetHeader || IsFieldSelected(field) || GetFieldWidth(field) == 0) {
        SetColumnWidth(dc, field, resetHeader);
        sized = true;
      }
    }
    if (sized) {
      ResetScroller();
      Invalidate();
    }
  } catch (QmException& exception) {
    exception.AddCallpath("AutoSizeCols()", kClassName);
    ShowExceptionDialog(this, exception);
  }
}

// Stores copies of the fonts but measures nothing; FontChanged must follow for the new sizes to
// take effect.
void TDataTable::SetFonts(const TFont& normal, const TFont& bold) {
  normalFont_ = std::make_unique<TFont>(normal);
  boldFont_ = std::make_unique<TFont>(bold);
}

// Needs both fonts in place, since they are used without a check. The inner block releases its
// device context before AutoSizeCols opens another.
void TDataTable::FontChanged() {
  {
    TClientDC dc(*this);
    dc.SelectObject(*normalFont_);
    ComputeRowHeaderWidth(dc);
    rowHeight_ = MetricsOf(dc).tmHeight + 3;
  }
  AutoSizeCols(true, -1);
}

void TDataTable::SetRowNumbers(bool show) {
  showRowNumbers_ = show;
  TableShowRowNumbers = show;
  if (IsWindow() && normalFont_ != nullptr) {
    TClientDC dc(*this);
    dc.SelectObject(*normalFont_);
    ComputeRowHeaderWidth(dc);
    Invalidate();
  }
}

// Expects the normal font to be selected in dc. The width fits the file's total record count, not
// just the selection, and never less than three digits.
void TDataTable::ComputeRowHeaderWidth(TDC& dc) {
  if ((options_ & kRowHeader) == 0) {
    rowHeaderWidth_ = 0;
  } else if (showRowNumbers_) {
    rowHeaderWidth_ =
        std::max(dc.GetTextExtent(std::to_string(file_.GetNumRecords())).cx, dc.GetTextExtent("100").cx) + 9;
  } else {
    rowHeaderWidth_ = 20;
  }
}

// Moves the current cell, clearing the old one and any selection first. Out-of-range arguments are
// clamped, and in an empty grid the current row stays 0.
void TDataTable::SetCurrentCell(int32_t row, int32_t position, bool scroll) {
  // The inner maximum keeps the upper bound from falling below the lower one, for which std::clamp
  // is undefined.
  row = std::clamp(row, 1, std::max(rowCount_, 1));
  position = std::clamp(position, 0, std::max(GetColumnCount() - 1, 0));
  ClearCurrentCell();
  if (rowCount_ == 0) {
    return;
  }
  rowAnchor_ = 0;
  columnAnchor_ = -1;
  // Set before the notification, so the parent can learn the target while the current cell is
  // still cleared.
  pendingRow_ = row;
  pendingColumn_ = position;
  ClearSelection();
  Notify(kCurrentCellChanging);
  TTableScroller& scroller = GetTableScroller();
  // A column scrolled off to the left is brought back even when scroll is false.
  if (position >= layout_.locked && position - layout_.locked < scroller.XPos) {
    scroller.ScrollToColumn(position - layout_.locked);
  }
  currentRow_ = row;
  currentColumn_ = position;
  InvalidateRow(row);
  UpdateWindow();
  Notify(kCellChanged);
  if (scroll) {
    // With YPos 10 and YPage 5, rows 11 to 15 are visible. Row 10 scrolls to 9 and becomes the top
    // row; row 18 scrolls to 13 and becomes the last.
    if (row <= scroller.YPos) {
      scroller.ScrollToRow(row - 1);
    } else if (row > scroller.YPos + scroller.YPage) {
      scroller.ScrollToRow(row - scroller.YPage);
    }
    BringColumnInside(position);
  }
  Notify(kCurrentCellChanged);
}

void TDataTable::BringColumnInside(int32_t position) {
  if (position < layout_.locked || !IsWindow()) {
    return;
  }
  TTableScroller& scroller = GetTableScroller();
  int32_t right = GetColumnRight(position);
  int32_t h = scroller.XPos;
  // Scrolls off one leading column at a time until the right edge fits. With dataRight_ at 300, an
  // edge at 380 and leading widths 50 and 60, the edge goes to 330 and then 270, two columns on.
  // It stops once the column itself is first after the locked ones, so one wider than the window
  // still shows its start.
  while (right > dataRight_ && layout_.locked + h < position) {
    right -= GetFieldWidth(layout_.order[static_cast<size_t>(layout_.locked + h)]);
    ++h;
  }
  scroller.ScrollToColumn(h);
}

void TDataTable::ClearCurrentCell() {
  // Remembered because the row must be repainted after the current cell is reset; InvalidateRow
  // ignores row 0.
  const int32_t row = currentRow_;
  currentRow_ = 0;
  currentColumn_ = 0;
  InvalidateRow(row);
  Notify(kCurrentCellCleared);
}

void TDataTable::InvalidateRow(int32_t row) {
  if (row <= 0 || printMode_ || !IsWindow()) {
    return;
  }
  const int32_t top = record_grid::TRowGeometry{headerHeight_, rowHeight_, GetTopRow()}.RowTop(row);
  InvalidateRect({0, top, GetClientRect().right, top + rowHeight_ + 1});
}

void TDataTable::Notify(uint16_t code) {
  TWindow* parent = GetParent();
  if (parent != nullptr && parent->IsWindow()) {
    // SendMessage returns only after the parent has handled the code, so members must already hold
    // what the handler may read, and the handler may have changed the grid by then.
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<uint16_t>(GetId()), code),
                        reinterpret_cast<LPARAM>(GetHandle()));
  }
}

// Gives the bit field that shades the file's current record, or nullptr when shading is off, the
// record is no CBFRec or the index is out of range. The pointer leads into that record's list, so
// it must be fetched again if the list changes.
const CBFBits* TDataTable::GetShadingBits() const {
  const auto* record = dynamic_cast<const CBFRec*>(file_.GetCurrentRecord());
  if (!shadeByPerson_ || shadingField_ < 0 || record == nullptr || record->GetUserBitFields() == nullptr ||
      static_cast<size_t>(shadingField_) >= record->GetUserBitFields()->size()) {
    return nullptr;
  }
  return &record->GetUserBitFields()->at(static_cast<size_t>(shadingField_));
}

// The reference cast throws when the current record is not a CBFRec; a non-null result of
// GetShadingBits for the same record rules that out.
bool TDataTable::IsCurrentRecordShaded(const CBFBits* shading) const {
  return shading != nullptr &&
         shading->GetValue(dynamic_cast<const CBFRec&>(*file_.GetCurrentRecord()).GetBytes()) != 0;
}

const TCaseListVar* TDataTable::GetConverter(int32_t field) const {
  if (field < 0 || static_cast<size_t>(field) >= converters_.size()) {
    return nullptr;
  }
  return &converters_[static_cast<size_t>(field)];
}

// Without a session the list stays empty, and MeasureTable tries again the next time it runs.
void TDataTable::BuildConverters() {
  if (session_ != nullptr) {
    converters_ = GetCaseListColumns(file_, *session_).variables;
  }
}

int32_t TDataTable::GetFieldWidth(int32_t field) const {
  return record_grid::FieldWidth(file_.FieldGetInfo(field));
}

record_grid::TAlignment TDataTable::GetFieldAlignment(int32_t field) const {
  return record_grid::FieldAlignment(file_.FieldGetInfo(field));
}

bool TDataTable::IsFieldSelected(int32_t field) const {
  return record_grid::IsFieldSelected(file_.FieldGetInfo(field));
}

bool TDataTable::IsColumnSelected(int32_t position) const {
  return IsFieldSelected(layout_.order.at(static_cast<size_t>(position)));
}

bool TDataTable::IsRowSelected(int32_t row) {
  return selectedRows_.GetIsInSet(row);
}

int32_t TDataTable::GetSelectedColumnCount() const {
  return static_cast<int32_t>(std::count_if(layout_.order.begin(), layout_.order.end(),
                                            [this](int32_t field) { return IsFieldSelected(field); }));
}

// Starts after position, so -1 begins the search at the first column; the result is -1 when no
// more are selected.
int32_t TDataTable::GetNextSelectedColumn(int32_t position) const {
  for (int32_t p = std::max(position + 1, 0); p < GetColumnCount(); ++p) {
    if (IsColumnSelected(p)) {
      return p;
    }
  }
  return -1;
}

// The pointer leads into text_, which GetFootnotes shares, so it holds only until the next call of
// either method.
const char* TDataTable::GetTitle() {
  text_ = showTitle_ ? record_grid::InformationPart(file_.GetInformation().GetCString(), 0) : "";
  return text_.c_str();
}

const char* TDataTable::GetFootnotes() {
  text_ = showFootnotes_ ? record_grid::InformationPart(file_.GetInformation().GetCString(), 1) : "";
  return text_.c_str();
}

void TDataTable::SetColumnAlignment(record_grid::TAlignment alignment) {
  for (const int32_t field : layout_.order) {
    QmField& info = file_.FieldGetInfo(field);
    if (record_grid::IsFieldSelected(info) && record_grid::FieldAlignment(info) != alignment) {
      record_grid::SetFieldAlignment(info, alignment);
      layoutModified_ = true;
    }
  }
  Repaint();
}

// Fields with a filter are passed over, as in SetDisplayAs, so the answer is also true when
// nothing that could be changed is selected.
bool TDataTable::GetIsFieldConv(uint32_t bit) const {
  return std::all_of(layout_.order.begin(), layout_.order.end(), [this, bit](int32_t field) {
    const QmField& info = file_.FieldGetInfo(field);
    return !record_grid::IsFieldSelected(info) || info.GetFilter() != nullptr ||
           (record_grid::FieldDisplayBits(info) & bit) != 0;
  });
}

void TDataTable::SetDisplayAs(uint32_t bits) {
  for (const int32_t field : layout_.order) {
    QmField& info = file_.FieldGetInfo(field);
    if (!record_grid::IsFieldSelected(info) || info.GetFilter() != nullptr) {
      continue;
    }
    const uint32_t before = info.GetFlags(true);
    record_grid::SetFieldDisplayBits(info, bits);
    // Any display bit aligns the column right and none aligns it left, replacing an alignment
    // chosen earlier.
    record_grid::SetFieldAlignment(info,
                                   (bits & record_grid::kDisplayBits) != 0 ? record_grid::kRight : record_grid::kLeft);
    // The converter holds display bits of its own, which must follow the field's or the cell texts
    // would not change.
    if (static_cast<size_t>(field) < converters_.size()) {
      converters_[static_cast<size_t>(field)].SetDisplayBits(bits);
    }
    layoutModified_ = layoutModified_ || info.GetFlags(true) != before;
  }
  Repaint();
  // The new texts can differ in length, so the selected columns are sized again.
  AutoSizeCols(false, -1);
}

void TDataTable::ToggleLock() {
  // Read before the layout changes, since afterwards the lock count no longer tells which way the
  // switch went.
  const bool unlocking = layout_.locked > 0;
  // The horizontal position counts from the first unlocked column, so it would mean another column
  // once the lock count changes.
  GetTableScroller().ScrollToColumn(0);
  const record_grid::TColumnLayout layout =
      record_grid::ToggleLock(layout_, [this](int32_t field) { return IsFieldSelected(field); });
  if (unlocking) {
    ClearColumnSelection();
  }
  SetLayout(layout);
}

void TDataTable::HideSelectedColumns() {
  const std::vector<int32_t> selected = [this] {
    std::vector<int32_t> fields;
    std::copy_if(layout_.order.begin(), layout_.order.end(), std::back_inserter(fields),
                 [this](int32_t field) { return IsFieldSelected(field); });
    return fields;
  }();
  const record_grid::TColumnLayout layout =
      record_grid::HideColumns(layout_, [this](int32_t field) { return IsFieldSelected(field); });
  // Cleared only after the new layout is worked out, because HideColumns asks for the selection.
  // Left set, the hidden fields would stay selected out of sight.
  for (const int32_t field : selected) {
    record_grid::SelectField(file_.FieldGetInfo(field), false);
  }
  SetLayout(layout);
  KeepCurrentColumn();
}

void TDataTable::ShowAllColumns(int32_t position) {
  layout_ = record_grid::ShowAllFields(layout_, file_.GetNumFields(), position);
  ColumnsChanged();
}

void TDataTable::InsertColumn(int32_t position, int32_t field) {
  layout_ = record_grid::InsertField(layout_, position, field);
  if (currentColumn_ > position) {
    ++currentColumn_;
  }
  ColumnsChanged();
}

void TDataTable::SetColumnOrder(const std::vector<int32_t>& order) {
  ClearSelection();
  // The new order starts with no locked columns.
  SetLayout({order, 0});
  KeepCurrentColumn();
}

void TDataTable::StoreColumnOrder() {
  StoreCaseListColumnOrder(file_, layout_.order);
}

// Switching a column on replaces the whole selection, while switching it off leaves the others.
// The current cell is given up either way, and a position outside the order throws.
void TDataTable::SelectColumn(int32_t position, bool on) {
  ClearCurrentCell();
  if (on) {
    ClearSelection();
  }
  record_grid::SelectField(file_.FieldGetInfo(layout_.order.at(static_cast<size_t>(position))), on);
  columnAnchor_ = position;
  Repaint();
}

void TDataTable::SelectRow(int32_t row, bool on) {
  ClearCurrentCell();
  if (on) {
    ClearSelection();
  }
  selectedRows_.AddToSet(row, on);
  rowAnchor_ = row;
  Repaint();
}

void TDataTable::SelectAllColumns() {
  // Rows and columns are not selected together, so selected rows are dropped before the columns
  // are marked.
  if (HasSelectedRows()) {
    ClearSelection();
  }
  for (const int32_t field : layout_.order) {
    record_grid::SelectField(file_.FieldGetInfo(field), true);
  }
  Repaint();
}

void TDataTable::SelectAllRows() {
  if (GetSelectedColumnCount() > 0) {
    ClearSelection();
  }
  selectedRows_.AllRecords();
  Repaint();
}

void TDataTable::ClearSelection() {
  if (HasSelectedRows() || GetSelectedColumnCount() > 0) {
    selectedRows_.ClearAllRecords();
    ClearColumnSelection();
    Repaint();
  }
}

void TDataTable::Repaint() {
  if (IsWindow()) {
    Invalidate(false);
  }
}

bool TDataTable::HasSelectedRows() {
  // Row numbers start at 1, so 0 serves both as the place to start searching and as the answer for
  // no further row.
  return selectedRows_.GetNextInSet(0) != 0;
}

void TDataTable::ClearColumnSelection() {
  // Covers hidden fields too, which a walk over the order would miss.
  for (int32_t field = 0; field < file_.GetNumFields(); ++field) {
    record_grid::SelectField(file_.FieldGetInfo(field), false);
  }
}

void TDataTable::KeepCurrentColumn() {
  currentColumn_ = std::clamp(currentColumn_, 0, std::max(GetColumnCount() - 1, 0));
}

void TDataTable::SetLayout(const record_grid::TColumnLayout& layout) {
  // An equal layout neither marks a change nor repaints.
  if (layout != layout_) {
    layout_ = layout;
    layoutModified_ = true;
    ColumnsChanged();
  }
}

void TDataTable::ColumnsChanged() {
  if (IsWindow()) {
    // The column range comes before RecalcExtents, which reads the horizontal position.
    GetTableScroller().SetColumnRange(GetColumnCount());
    RecalcExtents();
    Repaint();
  }
}

// Reads the file's current record, so the caller must have moved to the wanted row first.
std::string TDataTable::GetCellText(int32_t field) {
  QmString text;
  return record_grid::CellText(ShownFieldText(file_, converters_, field, *file_.GetCurrentRecord(), text));
}

void TDataTable::CopyCell() {
  if (currentRow_ == 0 || GetColumnCount() == 0) {
    return;
  }
  try {
    file_.GotoSelectedRecord(currentRow_);
    TClipboard::SetText(GetCellText(layout_.order.at(static_cast<size_t>(currentColumn_))));
  } catch (const std::bad_alloc&) {
  }
}

// Returns false both when BuildSelectionText does not finish and when memory runs out; only the
// latter shows a message. The clipboard is not touched until the whole text is built.
bool TDataTable::CopySelection(QmProgressInterface& progress) {
  std::string text;
  try {
    if (!BuildSelectionText(progress, text)) {
      return false;
    }
    TClipboard::SetText(text);
  } catch (const std::bad_alloc&) {
    MessageBox("ERROR:\n\nUnable to allocate sufficient memory for this operation.", "Alert!", MB_ICONSTOP | MB_OK);
    return false;
  }
  return true;
}

// Selected rows take precedence and are copied with all shown columns; otherwise the selected
// columns are copied for every row.
bool TDataTable::BuildSelectionText(QmProgressInterface& progress, std::string& text) {
  const bool rowsSelected = HasSelectedRows();
  std::vector<int32_t> fields;
  std::copy_if(layout_.order.begin(), layout_.order.end(), std::back_inserter(fields),
               [this, rowsSelected](int32_t field) { return rowsSelected || IsFieldSelected(field); });
  std::vector<std::string> names;
  for (const int32_t field : fields) {
    names.emplace_back(file_.FieldGetInfo(field).GetName().GetCString());
  }
  std::vector<int32_t> rows;
  if (rowsSelected) {
    for (int32_t row = selectedRows_.GetNextInSet(0); row != 0; row = selectedRows_.GetNextInSet(row)) {
      rows.push_back(row);
    }
  }
  const int32_t count = rowsSelected ? static_cast<int32_t>(rows.size()) : rowCount_;
  // Only column 0 moves the file, so the cells must be asked for row by row, each row from its
  // first column. With selected rows 3 and 7, k = 1 and c = 0 goes to row 7, and c = 1 reads the
  // same record. Without selected rows, the first row is a jump and the rest are single steps, so
  // no k may be skipped.
  const auto cell = [&](int32_t k, size_t c) {
    if (c == 0) {
      if (rowsSelected) {
        file_.GotoSelectedRecord(rows[static_cast<size_t>(k)]);
      } else if (k == 0) {
        file_.GotoSelectedRecord(1);
      } else {
        file_.NextRecord();
      }
    }
    return GetCellText(fields[c]);
  };
  return record_grid::BuildCopyText(names, count, rowsSelected, cell, TableCopySeparator, progress, text);
}
