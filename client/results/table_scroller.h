// TTableScroller: the record grid's scroller, which scrolls by whole columns and whole rows. The horizontal
// position is the number of scrollable columns scrolled away to the left, the vertical one the number of rows
// scrolled away above the first visible row; the grid paints in client coordinates, so the scroller moves the
// pixels of the rows area or of the scrollable columns itself and the grid repaints what they uncover.
#pragma once

#include <cstdint>

#include "platform/ui/scroller.h"

class TDataTable;

class TTableScroller : public TScroller {
 public:
  // Thumb tracking and the automatic origin off.
  TTableScroller(TDataTable& grid, int xUnit, int yUnit, int xRange, int yRange);

  // Pages from the client area right of the row header and below the header row.
  void SetPageSize() override;
  // Rows first, then columns (xRange is the column count).
  void SetRange(int xRange, int yRange) override;
  void VScroll(uint32_t scrollEvent, int thumbPos) override;
  void HScroll(uint32_t scrollEvent, int thumbPos) override;
  void ScrollTo(int x, int y) override;
  // While a selection is dragged: a column or rows towards the cursor when it lies past the data.
  void AutoScroll() override;

  void ScrollToColumn(int32_t h);
  void ScrollToRow(int32_t top);
  void SetColumnRange(int32_t columnCount);
  void SetRowRange(int32_t range);
  void UpdateScrollBars();
  // The width of the scrollable columns between two horizontal positions.
  int32_t GetColumnsWidth(int32_t from, int32_t to) const;

 private:
  TDataTable& grid_;
};
