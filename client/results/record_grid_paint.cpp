// TDataTable's screen painting: the header row, the row header, the grid lines, the cells of the visible rows,
// the current cell's frame and the selection shown inverted.
#include <algorithm>
#include <string>

#include "client/results/record_grid.h"
#include "client/results/record_grid_defaults.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi_objects.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/text_layout.h"

namespace {

constexpr TColor kGridLineColour{192, 192, 192};
constexpr TColor kBlack{0, 0, 0};
constexpr TColor kWhite{255, 255, 255};

// A header cell: black frame, button-face fill, white highlight on the inner left and top edges.
void DrawRaisedCell(TDC& dc, const TRect& cell) {
  // Fill, frame and highlight must follow in this order, as each paints over part of the one
  // before.
  dc.FillRect(cell, TBrush(GetSysColor(COLOR_BTNFACE)));
  dc.FrameRect(cell, TBrush(kBlack));
  dc.SelectObject(TPen(kWhite));
  // The rectangle's right and bottom lie just outside the cell, so bottom - 2 is the last pixel
  // above the frame. LineTo leaves out its end point, which keeps the highlight off the right
  // frame.
  dc.MoveTo(cell.left + 1, cell.bottom - 2);
  dc.LineTo(cell.left + 1, cell.top + 1);
  dc.LineTo(cell.right - 1, cell.top + 1);
  dc.RestorePen();
}

// The current-row marker: five vertical lines 9, 7, 5, 3 and 1 pixels long, one pixel lower each, centred.
void DrawRowArrow(TDC& dc, const TRect& cell) {
  // In a cell 20 wide and 17 high the marker starts at x = 7, y = 4. The first line runs from 4 to
  // 12 and the fifth is the single pixel 8, since LineTo omits the end point.
  const int x = (cell.left + cell.right - 5) / 2;
  const int y = (cell.top + cell.bottom - 9) / 2;
  dc.SelectObject(TPen(kBlack));
  for (int k = 0; k < 5; ++k) {
    dc.MoveTo(x + k, y + k);
    dc.LineTo(x + k, y + 9 - k);
  }
  dc.RestorePen();
}

}  // namespace

// Finds the columns that touch the span from left to right, with their pixel edges. With 5
// columns, 1 locked and h = 2 it walks the positions 0, 3 and 4; 1 and 2 are scrolled away.
std::vector<TDataTable::TPaintedColumn> TDataTable::GetPaintedColumns(int32_t left, int32_t right) const {
  std::vector<TPaintedColumn> columns;
  const int32_t h = GetHorizontalPosition();
  const int32_t locked = std::min(layout_.locked, GetColumnCount());
  int32_t edge = rowHeaderWidth_;
  for (int32_t p = h; p < GetColumnCount() + h; ++p) {
    // The locked columns first, then the scrollable ones from the first visible on.
    const int32_t position = p < h + locked ? p - h : p;
    if (position >= GetColumnCount()) {
      break;
    }
    const int32_t field = layout_.order[static_cast<size_t>(position)];
    const int32_t columnLeft = edge;
    edge += GetFieldWidth(field);
    // The edge has already advanced, so skipped columns still shift the later ones. A column
    // ending exactly at left is kept, because its grid line is drawn on that pixel.
    if (edge < left) {
      continue;
    }
    columns.push_back({position, field, columnLeft, edge});
    if (edge >= right || edge >= dataRight_) {
      break;
    }
  }
  return columns;
}

// The insets keep the text off the grid lines: column 100 to 180, row top 50 and height 20 give
// {104, 52, 178, 69}. The current cell's frame and the printed cells are derived from it too.
TRect TDataTable::GetCellTextRect(const TPaintedColumn& column, int32_t rowTop) const {
  return {column.left + 4, rowTop + 2, column.right - 2, rowTop + rowHeight_ - 1};
}

// Header, lines, row header, cells and frame are painted first and the selection last, because the
// selection inverts whatever pixels it finds.
void TDataTable::Paint(TDC& dc, bool, TRect& rect) {
  if (normalFont_ == nullptr) {
    return;
  }
  if (printMode_) {
    PaintPrint(dc, rect);
    return;
  }
  dc.SetBkMode(TRANSPARENT);
  dc.SetROP2(R2_COPYPEN);
  dc.SelectObject(*normalFont_);
  const TRect client = GetClientRect();
  const std::vector<TPaintedColumn> columns = GetPaintedColumns(rect.left, rect.right);
  const record_grid::TRowGeometry rows{headerHeight_, rowHeight_, GetTopRow()};
  // Starting no higher than just below the header keeps the result from falling above the first
  // visible row: header 20, height 16 and top 10 give row 11 for a rectangle from 0.
  const int32_t first = rows.RowAt(std::max(rect.top, headerHeight_ + 1));
  const int32_t last = std::min(rowCount_, rows.RowAt(rect.bottom));
  firstPaintedRow_ = first;
  const int32_t columnsRight = columns.empty() ? rowHeaderWidth_ : columns.back().right;

  // The header is painted only when the rectangle reaches it.
  if (rect.top <= headerHeight_) {
    if ((options_ & kRowHeader) != 0) {
      DrawRaisedCell(dc, {0, 0, rowHeaderWidth_, headerHeight_ + 1});
    }
    dc.SelectObject(*boldFont_);
    // DT_VCENTER works only together with DT_SINGLELINE, so a wrapped name is set from the top
    // instead.
    const bool wrapped = headerHeight_ > rowHeight_;
    for (const TPaintedColumn& column : columns) {
      // The extra pixel lets neighbouring cells share one black frame line at column.right.
      const TRect cell{column.left, 0, column.right + 1, headerHeight_ + 1};
      DrawRaisedCell(dc, cell);
      TRect text{cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 1};
      dc.DrawText(file_.FieldGetInfo(column.field).GetName().GetCString(), text,
                  DT_CENTER | DT_NOPREFIX | (wrapped ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER));
    }
    if (columnsRight < client.right) {
      DrawRaisedCell(dc, {columnsRight, 0, client.right, headerHeight_ + 1});
    }
    dc.SelectObject(*normalFont_);
  }

  // Without rows the vertical lines end at the header.
  const int32_t lastBottom = last >= first ? rows.RowTop(last) + rowHeight_ : headerHeight_;
  dc.SelectObject(TPen(kGridLineColour));
  for (int32_t row = first; row <= last; ++row) {
    // A row's bottom line is the next row's top pixel: header 20, height 16 and top 0 put row 1's
    // line at 36, where row 2 starts.
    const int32_t y = rows.RowTop(row) + rowHeight_;
    dc.MoveTo(std::max(rowHeaderWidth_, rect.left), y);
    dc.LineTo(std::min(rect.right, dataRight_), y);
  }
  for (const TPaintedColumn& column : columns) {
    dc.MoveTo(column.right, std::max(headerHeight_ + 1, rect.top));
    dc.LineTo(column.right, lastBottom);
  }
  dc.RestorePen();
  if (layout_.locked > 0) {
    const int32_t fixedRight = GetFixedRight();
    dc.SelectObject(TPen(kBlack));
    // Two black lines one pixel apart close the locked block. They come after the gray ones so
    // that black stays on top where they meet.
    for (const int32_t x : {fixedRight - 2, fixedRight}) {
      dc.MoveTo(x, std::max(headerHeight_ + 1, rect.top));
      dc.LineTo(x, lastBottom);
    }
    dc.RestorePen();
  }
  if ((options_ & kRowHeader) != 0) {
    for (int32_t row = first; row <= last; ++row) {
      const TRect cell{0, rows.RowTop(row), rowHeaderWidth_, rows.RowTop(row) + rowHeight_ + 1};
      DrawRaisedCell(dc, cell);
      // With row numbers on, the current-row marker is not drawn.
      if (showRowNumbers_) {
        TRect text = cell;
        dc.DrawText(std::to_string(row), text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      } else if (row == currentRow_) {
        DrawRowArrow(dc, cell);
      }
    }
    if (lastBottom < client.bottom) {
      DrawRaisedCell(dc, {0, lastBottom, rowHeaderWidth_, client.bottom});
    }
  }

  PaintCells(dc, columns, first, last);

  if (currentRow_ >= first && currentRow_ <= last) {
    for (const TPaintedColumn& column : columns) {
      if (column.position == currentColumn_) {
        const TRect text = GetCellTextRect(column, rows.RowTop(currentRow_));
        // Growing the text rectangle puts the frame just inside the grid lines: a cell at 100, 50
        // gets its frame from 101, 51.
        const TRect frame{text.left - 3, text.top - 1, text.right + 1, text.bottom + 1};
        dc.FrameRect(frame, TBrush(kBlack));
        // DrawFocusRect XORs with the screen, so its look depends on the black frame drawn just
        // before.
        dc.DrawFocusRect(frame);
      }
    }
  }

  // Black under R2_NOTXORPEN inverts the pixels. Where a selected row and a selected column cross,
  // two inversions cancel out and the cell looks normal again.
  dc.SelectStockObject(NULL_PEN);
  dc.SelectStockObject(BLACK_BRUSH);
  dc.SetROP2(R2_NOTXORPEN);
  for (int32_t row = first; row <= last; ++row) {
    if (selectedRows_.GetIsInSet(row)) {
      // Without a pen, Rectangle fills one pixel less to the right and below. A row top of 36 with
      // height 16 inverts 37 to 51 and leaves the grid line at 52.
      dc.Rectangle(0, rows.RowTop(row) + 1, columnsRight + 1, rows.RowTop(row) + rowHeight_ + 1);
    }
  }
  for (const TPaintedColumn& column : columns) {
    if (IsFieldSelected(column.field)) {
      dc.Rectangle(column.left + 1, 0, column.right + 1, std::max(lastBottom, headerHeight_) + 1);
    }
  }
  // Later drawing on this device context would invert too if the mode stayed.
  dc.SetROP2(R2_COPYPEN);
  dc.RestoreObjects();
}

void TDataTable::PaintCells(TDC& dc, const std::vector<TPaintedColumn>& columns, int32_t first, int32_t last) {
  // With no rows there is no record to go to, so the file's position is left alone.
  if (first > last || columns.empty()) {
    return;
  }
  TEXTMETRIC metrics;
  dc.GetTextMetrics(metrics);
  // Text wraps only when the row is more than 3 pixels taller than a text line: at a text height
  // of 13, from row height 17 on.
  const bool wrapped = rowHeight_ > metrics.tmHeight + 3;
  const CBFBits* shading = GetShadingBits();
  const record_grid::TRowGeometry rows{headerHeight_, rowHeight_, GetTopRow()};
  file_.GotoSelectedRecord(first);
  for (int32_t row = first; row <= last; ++row) {
    // Stepping at the start of a pass keeps record and row together and avoids a step beyond the
    // last row. The cell texts and the shading come from the file's current record.
    if (row > first) {
      file_.NextRecord();
    }
    const bool shaded = IsCurrentRecordShaded(shading);
    for (const TPaintedColumn& column : columns) {
      TRect text = GetCellTextRect(column, rows.RowTop(row));
      if (shaded) {
        // The fill spares the grid lines around the cell and must come before the text.
        dc.FillRect({column.left + 1, rows.RowTop(row) + 1, column.right, rows.RowTop(row) + rowHeight_},
                    RecordGridShadingBrush());
      }
      const QmField& info = file_.FieldGetInfo(column.field);
      std::string value = GetCellText(column.field);
      const bool wide = dc.GetTextExtent(value).cx > text.Width();
      // Asterisks fill the cell instead of a value with its end cut off. The flag wide stays true,
      // so they are clipped below.
      if (wide && (record_grid::FieldDisplayBits(info) & record_grid::kUnformatted) != 0) {
        value.assign(512, '*');
      }
      // Clipping is switched off only for text measured to fit; a wide one would otherwise run
      // into the next column.
      dc.DrawText(value, text,
                  record_grid::AlignmentFormat(record_grid::FieldAlignment(info)) | DT_NOPREFIX | DT_EXPANDTABS |
                      (wrapped ? DT_WORDBREAK : DT_SINGLELINE) | (wide ? 0 : DT_NOCLIP));
    }
  }
}
