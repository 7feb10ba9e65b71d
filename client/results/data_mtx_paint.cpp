// The grid's painting: gridlines, the body cells with their footnote symbols, the header cells with merged outer
// labels, the separators after locked columns and rows, the focus cell and the selection bands.
#include <algorithm>
#include <array>
#include <string>

#include "client/results/data_mtx.h"
#include "client/results/matrix_grid_defaults.h"
#include "client/shell/exception_dialog.h"
#include "engine/export/export_fields.h"
#include "engine/matrix/qm_matrix2.h"
#include "engine/matrix/qm_matrix_label.h"
#include "library/core/qm_exception.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/text_layout.h"

namespace {

// Paints the grid for both the screen and the printer, with Paint directing the steps. It finds
// the range of slots touched by the area, then draws gridlines, cells and headers, and on the
// screen inverts the selected bands last. That order matters, because inverting works on the
// pixels already there. The same inversion serves selection changes between repaints, through a
// window DC instead of the one being painted. Helpers take a columns flag and swap coordinates, so
// one routine handles both axes.
constexpr TColor kBlack{0, 0, 0};
constexpr TColor kWhite{255, 255, 255};
constexpr TColor kGridGrey{192, 192, 192};
constexpr TColor kFlagRed{255, 0, 0};
// The longest cell text shown, and the marks shown instead of a number wider than its cell.
constexpr int32_t kCellTextLength = 64;
constexpr int kStarCount = 63;

// Reads the system colour on each call, so a changed colour scheme shows at the next paint.
TBrush HeaderBrush() {
  return TBrush(GetSysColor(COLOR_BTNFACE));
}

uint32_t JustificationFormat(int16_t justification) {
  switch (justification) {
    case QmMatrixLabel::kAlignCentre:
      return DT_CENTER;
    case QmMatrixLabel::kAlignRight:
      return DT_RIGHT;
    default:
      return DT_LEFT;
  }
}

// A rectangle of an axis's own coordinates (along the axis, across it) in grid coordinates.
TRect AxisRect(bool columns, int alongFrom, int acrossFrom, int alongTo, int acrossTo) {
  // For rows the pairs trade places: along 10 to 50 and across 0 to 20 become left 0, top 10,
  // right 20, bottom 50.
  return columns ? TRect{alongFrom, acrossFrom, alongTo, acrossTo} : TRect{acrossFrom, alongFrom, acrossTo, alongTo};
}

// For columns the line is vertical at x = along, for rows horizontal at y = along. LineTo leaves
// out its end point, so acrossTo itself is not drawn.
void AxisLine(TDC& dc, bool columns, int along, int acrossFrom, int acrossTo) {
  if (columns) {
    dc.MoveTo(along, acrossFrom);
    dc.LineTo(along, acrossTo);
  } else {
    dc.MoveTo(acrossFrom, along);
    dc.LineTo(acrossTo, along);
  }
}

}  // namespace

void TDataMtx::Paint(TDC& dc, bool /*erase*/, TRect& rect) {
  const bool printing = layout_->IsPrinting();
  const TMatrixGridDefaults& defaults = MatrixGridDefaults();
  // The saved state covers the fonts, pens, brushes and window origin selected from here on; the
  // helpers leave their own selections behind and rely on the restore at the end.
  const int saved = dc.SaveDC();
  dc.SetBkMode(TRANSPARENT);
  dc.SetROP2(R2_COPYPEN);
  dc.SelectObject(fonts_.data);
  dc.SelectObject(GridPen());
  TRect area = rect;
  if (printing) {
    // The printed section moves to its place on the page: the grid draws in its own coordinates from (0, 0).
    const int dx = defaults.centerPrintout ? (rect.left + rect.right - layout_->Cols().used) / 2 : rect.left;
    const int dy = rect.top;
    const TPoint origin = dc.GetWindowOrg();
    // Lowering the window origin by dx and dy moves all later drawing right and down by as much,
    // so the area must be restated in the grid's own coordinates.
    dc.SetWindowOrg({origin.x - dx, origin.y - dy});
    area = TRect{0, 0, rect.right - dx, rect.bottom - rect.top - 1};
  }
  TPaintRange range;
  layout_->GetVisibleRange(area, range.firstCol, range.lastCol, range.firstRow, range.lastRow);
  if (layout_->Cols().visible > 0 && layout_->Rows().visible > 0) {
    if (!printing || defaults.printGridlines) {
      PaintGridlines(dc, area, range);
    }
    PaintDrawData(dc, range);
  }
  if (layout_->Cols().headerSize >= area.top) {
    PaintHeaders(dc, true, range);
  }
  if (layout_->Rows().headerSize >= area.left) {
    PaintHeaders(dc, false, range);
  }
  if (!printing && layout_->Cols().visible > 0 && layout_->Rows().visible > 0) {
    // The clip keeps the inversion to what was just repainted. Pixels outside still show their
    // inverted state, and inverting them again would turn it off. The extra pixel makes up for the
    // one that Rectangle leaves out with a null pen.
    const TRect clip{area.left, area.top, area.right + 1, area.bottom + 1};
    for (const bool columns : {true, false}) {
      const int32_t first = columns ? range.firstCol : range.firstRow;
      const int32_t last = columns ? range.lastCol : range.lastRow;
      const TGridAxis& axis = columns ? layout_->Cols() : layout_->Rows();
      for (int32_t slot = first; slot <= last; ++slot) {
        const int32_t index = axis.records[static_cast<size_t>(slot)].index;
        const QmMatrixLabel& label = columns ? *layout_->GetColLabel(index) : *layout_->GetRowLabel(index);
        if ((label.GetFlags() & kLabelSelected) != 0) {
          InvertSelection(dc, columns, slot, &clip);
        }
      }
    }
  }
  dc.RestoreDC(saved);
}

TPen TDataMtx::GridPen() const {
  return TPen(layout_->IsPrinting() ? kBlack : kGridGrey);
}

// Draws a line at the far edge of each slot in the range, from the header's border to the end of
// the used area, so that no lines run into the empty space behind the last slot. Printing ends
// before the thick separators, which belong to the screen.
void TDataMtx::PaintGridlines(TDC& dc, const TRect& area, const TPaintRange& range) {
  const TGridAxis& cols = layout_->Cols();
  const TGridAxis& rows = layout_->Rows();
  const int left = std::max(rows.headerSize - 1, area.left);
  const int right = std::min<int>(area.right, cols.used);
  const int top = std::max(cols.headerSize - 1, area.top);
  const int bottom = std::min<int>(area.bottom, rows.used);
  for (int32_t r = range.firstRow; r <= range.lastRow; ++r) {
    AxisLine(dc, false, rows.records[static_cast<size_t>(r)].farEdge, left, right);
  }
  for (int32_t c = range.firstCol; c <= range.lastCol; ++c) {
    AxisLine(dc, true, cols.records[static_cast<size_t>(c)].farEdge, top, bottom);
  }
  if (layout_->IsPrinting()) {
    return;
  }
  dc.SelectObject(TPen(kBlack));
  if (cols.locked > 0) {
    // The separator covers two pixels: a row header of 40 and locked columns of 100 put it at 139
    // and 138.
    const int x = layout_->GetLockColWidth() + rows.headerSize - 1;
    AxisLine(dc, true, x, top, bottom);
    AxisLine(dc, true, x - 1, top, bottom);
  }
  if (rows.locked > 0) {
    const int y = layout_->GetLockRowHeight() + cols.headerSize - 1;
    AxisLine(dc, false, y, left, right);
    AxisLine(dc, false, y - 1, left, right);
  }
  dc.SelectObject(GridPen());
}

// Draws the cells of the range, each with its text, its footnote symbols and, on the screen, the
// focus outline. A QmException is caught here, so the remaining cells are given up but Paint still
// draws the headers and restores the DC.
void TDataMtx::PaintDrawData(TDC& dc, const TPaintRange& range) try {
  const bool printing = layout_->IsPrinting();
  const bool showFlags = GetShowFlags();
  const QmMatrix2& page = GetPage();
  const TGridAxis& cols = layout_->Cols();
  const TGridAxis& rows = layout_->Rows();
  std::array<char, kCellTextLength> buffer{};
  std::array<char, 16> flagText{};
  for (int32_t r = range.firstRow; r <= range.lastRow; ++r) {
    const TMtxSlot& row = rows.records[static_cast<size_t>(r)];
    // Three numberings meet here: the slot on the screen, the index among visible labels, and the
    // page's own row, which offsets supplies.
    const int32_t pageRow = rows.offsets[static_cast<size_t>(row.index)];
    const int rowHeight = layout_->GetRowHeight(row.index);
    for (int32_t c = range.firstCol; c <= range.lastCol; ++c) {
      const TMtxSlot& col = cols.records[static_cast<size_t>(c)];
      const int32_t pageCol = cols.offsets[static_cast<size_t>(col.index)];
      // The rectangle stays clear of the gridlines. A far edge of 139 and a width of 100 give a
      // left side of 41 and a right side of 137.
      TRect cell{col.farEdge - layout_->GetColWidth(col.index) + 2, row.farEdge - rowHeight + 2, col.farEdge - 2,
                 row.farEdge - 1};
      // The last locked row has the two pixel separator below it, so its cell gives up one more
      // pixel; the last locked column does the same on its right.
      if (!printing && r == rows.locked - 1) {
        --cell.bottom;
      }
      if (!printing && c == cols.locked - 1) {
        --cell.right;
      }
      // The axis with the higher priority decides the alignment, and a tie goes to the column.
      const int16_t justification = row.justifyPriority > col.justifyPriority ? row.justification : col.justification;
      TRect text = cell;
      if (!printing && justification == QmMatrixLabel::kAlignLeft) {
        text.left += 2;
      }
      // The column label's type is used as the number of symbol positions to reserve. Every cell
      // of the column gives up the same strip on its right, so the numbers stay aligned: two
      // positions of 6 pixels take 12.
      const auto flagCount = static_cast<int16_t>(layout_->GetColLabel(col.index)->GetType());
      if (showFlags && flagCount > 0) {
        TRect flags{text.right - flagCount * flagCharWidth_, text.top, text.right, text.bottom};
        text.right = flags.left;
        dc.SetTextColor(kFlagRed);
        dc.DrawText(BuildFlagString(page.GetElementFlags(pageRow, pageCol), flagText.data()), flags,
                    DT_LEFT | DT_NOPREFIX);
        dc.SetTextColor(kBlack);
      }
      if (text.Width() > 0) {
        page.GetElement(buffer.data(), kCellTextLength, pageRow, pageCol);
        std::string shown = buffer.data();
        int width = dc.GetTextExtent(shown).cx;
        if (printing) {
          // Printed text may exceed its space by two pixels before it is replaced. The trailing
          // space is added after measuring, so it cannot cause the replacement itself.
          width -= 2;
          if (justification == QmMatrixLabel::kAlignRight && !shown.empty()) {
            shown += ' ';
          }
        }
        if (width > text.Width()) {
          // Without DT_NOCLIP the stars are cut off at the cell's border, so one long run suits
          // any width. The other branch can do without clipping because its width has been
          // checked.
          dc.DrawText(std::string(kStarCount, '*'), text, DT_WORDBREAK | DT_NOPREFIX);
        } else {
          dc.DrawText(shown, text, JustificationFormat(justification) | DT_WORDBREAK | DT_NOPREFIX | DT_NOCLIP);
        }
      }
      // The focus is compared by label index and not by slot, so the outline stays with its cell
      // when the grid scrolls.
      if (!printing && row.index == focusRow_ && col.index == focusCol_) {
        const TRect outline{cell.left - 1, cell.top - 1, cell.right + 2, cell.bottom + 1};
        dc.SelectObject(TBrush::Hollow());
        dc.Rectangle(outline);
        dc.DrawFocusRect(outline);
      }
    }
  }
} catch (QmException& exception) {
  exception.AddCallpath("PaintDrawData()", "TDataMtx");
  ShowExceptionDialog(this, exception);
}

// Draws one header box and its text; an empty text gives a blank filler. In print the box appears
// only along with the gridlines and is filled only if grey headers are chosen. On the screen the
// white line along the left and top makes the box look raised.
void TDataMtx::PaintHeaderCell(TDC& dc, const TRect& cell, const std::string& text, uint32_t format) {
  const TMatrixGridDefaults& defaults = MatrixGridDefaults();
  TRect inside;
  if (layout_->IsPrinting()) {
    if (defaults.printGridlines) {
      dc.SelectObject(TPen(kBlack));
      dc.SelectObject(defaults.printGrayHeaders ? HeaderBrush() : TBrush::Hollow());
      dc.Rectangle(cell.left, cell.top, cell.right - 1, cell.bottom - 1);
    }
    inside = TRect{cell.left + 2, cell.top + 2, cell.right - 3, cell.bottom - 3};
  } else {
    dc.SelectObject(TPen(kBlack));
    dc.SelectObject(HeaderBrush());
    dc.Rectangle(cell);
    dc.SelectObject(TPen(kWhite));
    dc.MoveTo(cell.left + 1, cell.bottom - 2);
    dc.LineTo(cell.left + 1, cell.top + 1);
    dc.LineTo(cell.right - 1, cell.top + 1);
    inside = TRect{cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2};
    // Text that is not centred would otherwise touch the white line.
    if ((format & DT_CENTER) == 0) {
      inside.left += 3;
    }
  }
  if (!text.empty() && inside.Width() > 0) {
    dc.DrawText(text, inside, format);
  }
}

// Draws one axis's header level by level, giving each run of slots that shares an outer label a
// single cell. On the screen it also fills the corner, the separator after locked slots and the
// space behind the last slot.
void TDataMtx::PaintHeaders(TDC& dc, bool columns, const TPaintRange& range) {
  const bool printing = layout_->IsPrinting();
  const TGridAxis& axis = columns ? layout_->Cols() : layout_->Rows();
  const TGridAxis& other = columns ? layout_->Rows() : layout_->Cols();
  const int16_t levels = layout_->LevelCount(columns);
  const TRect client = GetClientRect();
  const int clientEnd = columns ? client.right : client.bottom;
  dc.SelectObject(fonts_.label);
  if (!printing && columns) {
    PaintHeaderCell(dc, TRect{0, 0, other.headerSize, axis.headerSize}, {}, 0);
  }
  const int32_t firstInRange = columns ? range.firstCol : range.firstRow;
  const int32_t last = columns ? range.lastCol : range.lastRow;
  if (axis.visible > 0 && levels > 0) {
    int32_t first = firstInRange;
    int32_t unused = 0;
    // The range may begin in the middle of a merged label, so drawing steps back to the start of
    // its outermost run.
    TMatrixGridLayout::RunOf(axis, firstInRange, 0, first, unused);
    uint32_t format = DT_NOPREFIX | (columns ? DT_CENTER : DT_LEFT);
    if (printing) {
      // Keeps a last line that fits only partly from being printed.
      format |= DT_EDITCONTROL;
    }
    const int lastEdge = axis.records[static_cast<size_t>(last)].farEdge;
    for (int32_t s = first; s <= last; ++s) {
      const TMtxSlot& slot = axis.records[static_cast<size_t>(s)];
      const QmMatrixLabel& label = columns ? *layout_->GetColLabel(slot.index) : *layout_->GetRowLabel(slot.index);
      const int start = layout_->SlotStart(columns, s);
      int across = 0;
      for (int16_t level = 0; level < levels; ++level) {
        const int size = layout_->LevelSize(columns, level);
        // A negative span marks a slot that continues a run begun earlier, whose cell has already
        // been drawn.
        const bool continues = level < TMtxSlot::kLevels && slot.span[static_cast<size_t>(level)] < 0;
        // The first slot is drawn even if it continues a run, as no earlier slot in this loop has
        // drawn that label.
        if (s == first || !continues) {
          int32_t runFirst = s;
          int32_t runLast = s;
          TMatrixGridLayout::RunOf(axis, s, level, runFirst, runLast);
          // One pixel past the far edge, so neighbouring cells share a border line instead of
          // showing two.
          int end = axis.records[static_cast<size_t>(runLast)].farEdge + 1;
          if (printing && !columns) {
            // A printed run of rows ends with the last row of this section, even if the label goes
            // on behind it.
            end = std::min(end, lastEdge + 1);
          }
          const TRect cell = AxisRect(columns, start, across, end, across + size);
          const std::string text = LevelText(label, level);
          const uint32_t lines = size <= layout_->GetDefaultRowHeight() ? DT_SINGLELINE : DT_WORDBREAK;
          if (printing && axis.visible == 1 && text.empty()) {
            dc.SelectObject(TPen(kBlack));
            if (columns) {
              AxisLine(dc, false, cell.bottom - 1, cell.left, cell.right);
            } else {
              AxisLine(dc, true, cell.right - 1, cell.top, cell.bottom);
            }
          } else if (printing || end > other.headerSize) {
            // On the screen this is reached only by cells that extend past the other header; those
            // scrolled wholly beneath it are skipped.
            PaintHeaderCell(dc, cell, text, format | lines);
          }
        }
        across += size;
      }
    }
    if (!printing && axis.locked > 0) {
      dc.SelectObject(TPen(kBlack));
      const int edge = axis.records[static_cast<size_t>(axis.locked) - 1].farEdge;
      AxisLine(dc, columns, edge, 0, axis.headerSize);
      AxisLine(dc, columns, edge - 1, 0, axis.headerSize);
    }
  }
  if (!printing && axis.used < clientEnd) {
    PaintHeaderCell(dc, AxisRect(columns, axis.used, 0, clientEnd, axis.headerSize), {}, 0);
  }
  dc.SelectObject(fonts_.data);
  dc.SelectObject(GridPen());
}

// Inverts the band of one column or row, header included, by stretching the rectangle of its first
// cell over the whole grid. A second call with the same band restores the picture. A nonzero code
// from GetCellRect is handed back with nothing drawn, while a band wholly outside the clip counts
// as success.
int TDataMtx::InvertSelection(TDC& dc, bool columns, int32_t slot, const TRect* clip) {
  TRect band;
  const int code = columns ? layout_->GetCellRect(0, slot, band) : layout_->GetCellRect(slot, 0, band);
  if (code != 0) {
    return code;
  }
  if (columns) {
    band.top = 0;
    band.bottom = layout_->Rows().used + 1;
    band.right += 2;
  } else {
    band.left = 0;
    band.right = layout_->Cols().used + 1;
    band.bottom += 2;
  }
  if (clip != nullptr) {
    band = TRect{std::max(band.left, clip->left), std::max(band.top, clip->top), std::min(band.right, clip->right),
                 std::min(band.bottom, clip->bottom)};
    if (band.IsEmpty()) {
      return 0;
    }
  }
  const int saved = dc.SaveDC();
  // With a black brush this mode reverses each pixel, and without a pen no border is reversed
  // separately.
  dc.SetROP2(R2_NOTXORPEN);
  dc.SelectStockObject(NULL_PEN);
  dc.SelectStockObject(BLACK_BRUSH);
  dc.Rectangle(band);
  dc.RestoreDC(saved);
  return 0;
}

// Used when a selection changes between paints. Without a window it returns 0 and draws nothing;
// the label's flag is enough for the next Paint to show the band.
int TDataMtx::InvertColSelection(int32_t slot, const TRect* clip) {
  if (GetHandle() == nullptr) {
    return 0;
  }
  TClientDC dc(*this);
  return InvertSelection(dc, true, slot, clip);
}

int TDataMtx::InvertRowSelection(int32_t slot, const TRect* clip) {
  if (GetHandle() == nullptr) {
    return 0;
  }
  TClientDC dc(*this);
  return InvertSelection(dc, false, slot, clip);
}
