// TDataTable's print mode: the file's selection narrowed to the selected rows while printing, the sections painted
// for the printer (row numbers, gray headers, grid lines, centring as the grid defaults say), and the column
// selection parked around print preview.
#include <algorithm>
#include <string>

#include "client/results/record_grid.h"
#include "client/results/record_grid_defaults.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi_objects.h"
#include "platform/ui/text_layout.h"

namespace {

// The narrowest row-number column, and the space left of its numbers and right of them.
constexpr int32_t kNumberColumnWidth = 40;
constexpr int32_t kNumberLeftGap = 2;
constexpr int32_t kNumberRightGap = 3;
constexpr TColor kBlack{0, 0, 0};

// A printed header or number cell: filled gray when the defaults say so, framed with grid lines.
void PrintHeaderCell(TDC& dc, const TRect& cell, bool underlineWithoutGrid) {
  // The gray fill comes before the frame, which it would cover otherwise.
  if (TablePrintGrayHeaders) {
    dc.FillRect(cell, RecordGridHeaderBrush());
  }
  if (TablePrintGridlines) {
    dc.FrameRect(cell, TBrush(kBlack));
  } else if (underlineWithoutGrid) {
    // Drawn with the pen the caller has selected, and only when there is no grid to close the
    // header off.
    dc.MoveTo(cell.left + 2, cell.bottom - 1);
    dc.LineTo(cell.right - 2, cell.bottom - 1);
  }
}

}  // namespace

// Must be paired with EndPrint. The selection is saved on every call, so a second call in between
// would save the narrowed set and lose the full one.
void TDataTable::BeginPrint(bool selectedOnly) {
  printMode_ = true;
  printColumn_ = 0;
  printRow_ = 0;
  QmSet& fileSet = file_.GetSystemSet();
  savedFileSelection_ = fileSet.Clone();
  if (!selectedOnly) {
    return;
  }
  QmSet rows(fileSet.GetNumRecords());
  int32_t record = 0;
  int32_t ordinal = 0;
  // Rows count from 1, so 0 both starts the search and marks its end.
  for (int32_t row = selectedRows_.GetNextInSet(0); row != 0; row = selectedRows_.GetNextInSet(row)) {
    // A row number is a place in the file's selection, not a record number: with records 3, 8, 12
    // and 20 selected, rows 2 and 4 mean 8 and 20. The previous hit is passed along as the
    // starting point.
    record = savedFileSelection_->GetNthInSet(row, record, ordinal);
    ordinal = row;
    rows.SelectRecord(record, true);
  }
  fileSet.Copy(rows);
  // CheckSystemSet follows the change of the set directly, before the row count is read again;
  // EndPrint keeps the same order.
  file_.CheckSystemSet();
  rowCount_ = file_.GetRecordsInSelection();
}

// The row is the number of rows before this section, so printing starts at row + 1; the column is
// a position in the layout order.
void TDataTable::SetPrintOrigin(int32_t column, int32_t row) {
  printColumn_ = column;
  printRow_ = row;
}

void TDataTable::EndPrint() {
  printMode_ = false;
  // Without a saved selection the file's set stays untouched.
  if (savedFileSelection_ != nullptr) {
    file_.GetSystemSet().Copy(*savedFileSelection_);
    savedFileSelection_.reset();
    file_.CheckSystemSet();
  }
  rowCount_ = file_.GetRecordsInSelection();
  RecalcExtents();
}

// Call it with false to take the marks off into savedColumns_ and with true to put them back.
void TDataTable::SaveColumnSelection(bool restore) {
  if (restore) {
    for (const int32_t field : savedColumns_) {
      record_grid::SelectField(file_.FieldGetInfo(field), true);
    }
    // Emptied so that a second restore does not mark the same columns again.
    savedColumns_.clear();
    Repaint();
    return;
  }
  if (GetSelectedColumnCount() == 0) {
    return;
  }
  for (const TPaintedColumn& column : GetPaintedColumns(rowHeaderWidth_, dataRight_)) {
    if (IsFieldSelected(column.field)) {
      record_grid::SelectField(file_.FieldGetInfo(column.field), false);
      savedColumns_.push_back(column.field);
    }
  }
  Repaint();
}

// Measures the file's total record count, not the rows printed, because the numbers may be record
// numbers. A text 50 wide gives 2 + 50 + 3 = 55, while one 30 wide stays at the minimum of 40.
int32_t TDataTable::GetPrintNumberWidth() const {
  if (!TableShowRowNumbers) {
    return 0;
  }
  if (boldFont_ == nullptr) {
    return kNumberColumnWidth;
  }
  TScreenDC dc;
  dc.SelectObject(*boldFont_);
  const int32_t largest = dc.GetTextExtent(std::to_string(file_.GetNumRecords())).cx;
  return std::max(kNumberColumnWidth, kNumberLeftGap + largest + kNumberRightGap);
}

// Prints one section from the print origin. The columns are chosen first and get their edges in a
// second pass, since centring needs the total width.
void TDataTable::PaintPrint(TDC& dc, const TRect& rect) {
  dc.SetBkMode(TRANSPARENT);
  dc.SelectObject(TPen(kBlack));
  const int32_t numberWidth = GetPrintNumberWidth();
  std::vector<TPaintedColumn> columns;
  int32_t width = numberWidth;
  for (int32_t p = printColumn_; p < GetColumnCount(); ++p) {
    const int32_t field = layout_.order[static_cast<size_t>(p)];
    const int32_t fieldWidth = GetFieldWidth(field);
    // One pixel over is allowed: in a width of 500, a number column of 40 and fields of 200, 200
    // and 61 add up to 501 and still fit.
    if (width + fieldWidth > rect.Width() + 1) {
      break;
    }
    columns.push_back({p, field, 0, 0});
    width += fieldWidth;
  }
  // A table 400 wide in a rectangle of 500 starts 50 pixels in.
  const int32_t left = TableCenterPrintout ? rect.left + (rect.Width() - width) / 2 : rect.left;
  int32_t edge = left + numberWidth;
  for (TPaintedColumn& column : columns) {
    column.left = edge;
    edge += GetFieldWidth(column.field);
    column.right = edge;
  }

  dc.SelectObject(*boldFont_);
  const TRect header{left, rect.top, left + width, rect.top + headerHeight_};
  if (numberWidth > 0) {
    PrintHeaderCell(dc, {left, header.top, left + numberWidth, header.bottom}, false);
  }
  for (const TPaintedColumn& column : columns) {
    const TRect cell{column.left, header.top, column.right, header.bottom};
    PrintHeaderCell(dc, cell, true);
    TRect text{cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 1};
    dc.DrawText(file_.FieldGetInfo(column.field).GetName().GetCString(), text,
                DT_CENTER | DT_NOPREFIX | (headerHeight_ > rowHeight_ ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER));
  }

  // Only whole rows count: 700 pixels at height 30 hold 23. The limits guard against a row height
  // of 0 and a header taller than the rectangle.
  const int32_t rowsFitting = std::max(0, (rect.bottom - header.bottom) / std::max(rowHeight_, 1));
  const int32_t last = std::min(rowCount_, printRow_ + rowsFitting);
  // With no rows left the section consists of the header alone.
  if (printRow_ + 1 > last) {
    dc.RestoreObjects();
    return;
  }
  const CBFBits* shading = GetShadingBits();
  // Once the selection is narrowed, row would merely count 1, 2, 3, so with selected rows the
  // record's own number is printed.
  const bool numbersAreRecords = HasSelectedRows();
  file_.GotoSelectedRecord(printRow_ + 1);
  for (int32_t row = printRow_ + 1; row <= last; ++row) {
    // The file moves on with the row, as number, shading and texts are read from its current
    // record.
    if (row > printRow_ + 1) {
      file_.NextRecord();
    }
    const int32_t top = header.bottom + (row - printRow_ - 1) * rowHeight_;
    const int32_t bottom = top + rowHeight_;
    if (numberWidth > 0) {
      const TRect cell{left, top, left + numberWidth, bottom};
      PrintHeaderCell(dc, cell, false);
      // Numbers are bold and cells normal, so the font changes twice in each row that has a
      // number.
      dc.SelectObject(*boldFont_);
      TRect text{cell.left + kNumberLeftGap, cell.top, cell.right - kNumberRightGap, cell.bottom};
      const int32_t number = numbersAreRecords ? file_.GetCurrentRecordNumber() : row;
      dc.DrawText(std::to_string(number), text, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    } else if (TablePrintGridlines) {
      dc.MoveTo(left, top);
      dc.LineTo(left, bottom);
    }
    dc.SelectObject(*normalFont_);
    const bool shaded = IsCurrentRecordShaded(shading);
    for (const TPaintedColumn& column : columns) {
      // One pixel more to the right and below makes neighbouring frames share their lines.
      const TRect cell{column.left, top, column.right + 1, bottom + 1};
      // Shaded cells are framed even when grid lines are switched off.
      if (shaded) {
        dc.FillRect(cell, RecordGridShadingBrush());
        dc.FrameRect(cell, TBrush(kBlack));
      } else if (TablePrintGridlines) {
        dc.FrameRect(cell, TBrush(kBlack));
      }
      const QmField& info = file_.FieldGetInfo(column.field);
      const record_grid::TAlignment alignment = record_grid::FieldAlignment(info);
      std::string value = GetCellText(column.field);
      if (alignment == record_grid::kRight) {
        // The blank holds right-aligned text a little away from the cell's right line.
        value += ' ';
      }
      TRect text = GetCellTextRect(column, top);
      // Always a single line here, and without DT_NOCLIP a longer text is cut at the text
      // rectangle.
      dc.DrawText(value, text, record_grid::AlignmentFormat(alignment) | DT_NOPREFIX | DT_EXPANDTABS | DT_SINGLELINE);
    }
  }
  dc.RestoreObjects();
}
