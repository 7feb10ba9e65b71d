// TDataTable: the grid window that shows the records of one open record file as rows (the members of the file's
// selection set, in record order, numbered from 1) and its shown fields as columns. The layout of each column lives
// in its field's user-flag word and the column order in the fields' UserDefined texts (record_grid_model.h,
// case_list_column_order.h), so that saving the file's structure keeps the layout. The grid reads the file only
// through QmFile and QmField, so any registered file type shows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/results/record_grid_model.h"
#include "engine/calc/case_list_var.h"
#include "library/core/qm_set.h"
#include "platform/ui/font.h"
#include "platform/ui/window.h"

class CBFBits;
class QmFile;
class TDC;
class QmProgressInterface;
class TSession;
class TTableScroller;

class TDataTable : public TWindow {
 public:
  // The options bits, 63 at construction.
  static constexpr uint32_t kSizeColumns = 0x1;
  static constexpr uint32_t kSizeRows = 0x2;
  static constexpr uint32_t kRowHeader = 0x4;
  static constexpr uint32_t kSelectRows = 0x8;
  static constexpr uint32_t kSelectColumns = 0x10;
  static constexpr uint32_t kHeaderRightClicks = 0x20;

  // The notification codes sent to the parent in WM_COMMAND (the grid's id in the low word, the code in the high
  // word, its window as the second parameter).
  static constexpr uint16_t kCellChanged = 0x1e;
  static constexpr uint16_t kCurrentCellChanging = 0x100;
  static constexpr uint16_t kCurrentCellChanged = 0x101;
  static constexpr uint16_t kColumnHeaderMenu = 0x102;
  static constexpr uint16_t kRowHeaderMenu = 0x103;
  static constexpr uint16_t kColumnsSized = 0x300;
  static constexpr uint16_t kSetupStarting = 0x501;
  static constexpr uint16_t kCurrentCellCleared = 0x502;

  // The mouse states: idle, over a column border, a row border, a column header or a row header; dragging a
  // column border, a row border, a column selection or a row selection.
  enum TMouseState : int32_t {
    kIdle = 0,
    kOverColumnBorder = 1,
    kOverRowBorder = 2,
    kOverColumnHeader = 3,
    kOverRowHeader = 4,
    kSizingColumn = 11,
    kSizingRow = 12,
    kSelectingColumns = 20,
    kSelectingRows = 21,
  };

  // The file is not owned and stays open while the grid lives.
  TDataTable(TWindow* parent, QmFile& file);
  ~TDataTable() override;

  const char* GetClassName() const override { return "TDataTable"; }

  // The session that produced the listing (not owned; may stay null), and the converters built from it: one per
  // field, nothing without a session.
  void SetSession(TSession* session) noexcept { session_ = session; }
  TSession* GetSession() const noexcept { return session_; }
  void BuildConverters();
  bool HasConverters() const noexcept { return !converters_.empty(); }
  const std::vector<TCaseListVar>& GetConverters() const noexcept { return converters_; }
  // The field's converter, or null without converters.
  const TCaseListVar* GetConverter(int32_t field) const;

  // Set-up: the fonts when absent (from the grid defaults), the row and header heights, the row-header width, the
  // width of every field not yet sized from its contents and header name (a width saved with the file is kept, its
  // name wrapped into it), then the first cell current.
  void InitTable();
  // Sizes one field's column from the texts of the sampled rows and the words of its name; with growHeader the
  // name may take 4 header lines and the header grows to hold them. A library error is shown, the width kept.
  void SetColumnWidth(TDC& dc, int32_t field, bool growHeader);
  // Sizes the column at position, or (-1) every column that is selected or not yet sized.
  void AutoSizeCols(bool resetHeader, int32_t position);
  // Measures again after the window replaced both fonts.
  void FontChanged();
  // Row numbers, or the arrow at the current row, in the row header.
  void SetRowNumbers(bool show);
  bool IsShowRowNumbers() const noexcept { return showRowNumbers_; }
  // The fonts, which the window may replace (then FontChanged).
  const TFont* GetNormalFont() const noexcept { return normalFont_.get(); }
  const TFont* GetBoldFont() const noexcept { return boldFont_.get(); }
  void SetFonts(const TFont& normal, const TFont& bold);
  int32_t GetRowHeight() const noexcept { return rowHeight_; }
  int32_t GetHeaderHeight() const noexcept { return headerHeight_; }
  int32_t GetRowHeaderWidth() const noexcept { return rowHeaderWidth_; }
  int32_t GetFirstPaintedRow() const noexcept { return firstPaintedRow_; }

  // The scroller, made with the grid: its horizontal position is the scrollable columns scrolled away, its
  // vertical one the rows above the first visible row.
  TTableScroller& GetTableScroller() const;
  int32_t GetTopRow() const;
  int32_t GetHorizontalPosition() const;
  // The painted data area's right and bottom edges (not in print mode).
  void RecalcExtents();
  int32_t GetDataRight() const noexcept { return dataRight_; }
  int32_t GetDataBottom() const noexcept { return dataBottom_; }
  // The pixels the whole listing takes unscrolled: the headers, every column and every row with their lines, and
  // the room of one row below the last that the vertical scroll range leaves.
  TSize GetExtent() const;
  // The scroller's pages and ranges.
  void ResetScroller();
  // The widths of the scrollable columns (after the locked ones), in column order, and the right edge of the row
  // header and the locked columns.
  std::vector<int32_t> GetScrollableWidths() const;
  int32_t GetFixedRight() const;
  // The right edge of the column at position on screen, or -1 when it is scrolled away.
  int32_t GetColumnRight(int32_t position) const;

  // Print mode (record_grid_print.cpp): between BeginPrint and EndPrint the paint operation prints the section
  // from the origin (first column, row before the first) into the rectangle it is given. With selectedOnly the
  // file's selection becomes the records of the selected rows; EndPrint gives it back.
  void BeginPrint(bool selectedOnly);
  void SetPrintOrigin(int32_t column, int32_t row);
  void EndPrint();
  bool IsPrintMode() const noexcept { return printMode_; }
  // The width of the printed row-number column: its largest number (the file's record count, which neither a row
  // nor a record number passes) whole in the bold font, and never below the narrowest column; 0 while row numbers
  // are not printed.
  int32_t GetPrintNumberWidth() const;
  // Parks the selected columns that are on screen, unmarked (restore: marks them again), around print preview.
  void SaveColumnSelection(bool restore);

  // Input (record_grid_input.cpp).
  TMouseState GetMouseState() const noexcept { return mouseState_; }
  // State 0 and the arrow, whenever the window's frame becomes active.
  void ResetMouseState();
  // The column position at x (a locked column's index, a scrollable one's position), -1 beyond the columns; the
  // row at y.
  int32_t ColumnAt(int32_t x) const;
  int32_t RowAt(int32_t y) const;
  // One pass of the automatic scrolling while a selection is dragged.
  void AutoScrollPass();
  void SetOptions(uint32_t options) noexcept { options_ = options; }

  // Moves the current cell (row clamped to 1..row count, position to the columns); a listing without rows keeps
  // none.
  void SetCurrentCell(int32_t row, int32_t position, bool scroll);
  void ClearCurrentCell();
  int32_t GetPendingRow() const noexcept { return pendingRow_; }
  // Where the last right click on the grid was, in the grid's client coordinates.
  const TPoint& GetLastRightClick() const noexcept { return lastRightClick_; }
  int32_t GetPendingColumn() const noexcept { return pendingColumn_; }

  QmFile& GetFile() const noexcept { return file_; }
  int32_t GetRowCount() const noexcept { return rowCount_; }
  const std::vector<int32_t>& GetColumnOrder() const noexcept { return layout_.order; }
  int32_t GetColumnCount() const noexcept { return static_cast<int32_t>(layout_.order.size()); }
  int32_t GetLockedCount() const noexcept { return layout_.locked; }
  uint32_t GetOptions() const noexcept { return options_; }
  int32_t GetCurrentRow() const noexcept { return currentRow_; }
  int32_t GetCurrentColumn() const noexcept { return currentColumn_; }
  bool IsLayoutModified() const noexcept { return layoutModified_; }
  void SetLayoutModified(bool modified) noexcept { layoutModified_ = modified; }
  // The user bit field that shades a person's rows (0), or -1 for none; shading on when the file has one.
  int16_t GetShadingField() const noexcept { return shadingField_; }
  bool IsShadeByPerson() const noexcept { return shadeByPerson_; }
  void SetShadeByPerson(bool shade) noexcept { shadeByPerson_ = shade; }
  bool IsShowTitle() const noexcept { return showTitle_; }
  void SetShowTitle(bool show) noexcept { showTitle_ = show; }
  bool IsShowFootnotes() const noexcept { return showFootnotes_; }
  void SetShowFootnotes(bool show) noexcept { showFootnotes_ = show; }

  int32_t GetFieldWidth(int32_t field) const;
  record_grid::TAlignment GetFieldAlignment(int32_t field) const;
  bool IsFieldSelected(int32_t field) const;
  bool IsColumnSelected(int32_t position) const;
  // A row outside 1..row count raises the set's error.
  bool IsRowSelected(int32_t row);
  int32_t GetSelectedColumnCount() const;
  // The next selected position after position (-1: from the first), -1 when none.
  int32_t GetNextSelectedColumn(int32_t position) const;
  // The title (footnotes) of the file's information text, "~" as CR LF; empty while not shown.
  const char* GetTitle();
  const char* GetFootnotes();

  // Whether every selected shown column whose field has no filter has the display bit (kUnformatted or
  // kConverted); true when there is no such column.
  bool GetIsFieldConv(uint32_t bit) const;

  // Column operations; each but ShowAllColumns and InsertColumn marks the layout modified when it changes it.
  void SetColumnAlignment(record_grid::TAlignment alignment);
  // The display bits (0, kUnformatted or kConverted) of every selected column whose field has no filter, in the
  // field and its converter; right-aligned unless formatted (then left).
  void SetDisplayAs(uint32_t bits);
  void ToggleLock();
  void HideSelectedColumns();
  void ShowAllColumns(int32_t position);
  void InsertColumn(int32_t position, int32_t field);
  // The order from the options dialog: every column unlocked and unselected.
  void SetColumnOrder(const std::vector<int32_t>& order);
  // The order into the fields' UserDefined texts, before the file is saved.
  void StoreColumnOrder();

  // Selection: rows and columns are never selected together; selecting one kind clears the other. Selecting one
  // column (row) makes it the anchor of a Shift range.
  void SelectColumn(int32_t position, bool on);
  void SelectRow(int32_t row, bool on);
  void SelectAllColumns();
  void SelectAllRows();
  void ClearSelection();
  bool HasSelectedRows();
  // The row set, bit r for row r, which the window and the printout also change directly.
  QmSet& GetRowSet() noexcept { return selectedRows_; }

  // The text of the field's cell in the file's current record, as shown: from the field's converter in the display
  // mode of its flags, or, for a field without a session variable, from the record's own text of the field.
  std::string GetCellText(int32_t field);
  // The current cell's text to the clipboard, without a line end; nothing without a current cell or memory.
  void CopyCell();
  // The selected rows with every shown column, else every row with the selected columns, as text to the clipboard:
  // a line of the field names, then a line of cells a row. False, the clipboard untouched, when the progress asks
  // to stop or memory runs out (then an "Alert!" box).
  bool CopySelection(QmProgressInterface& progress);
  int32_t GetRowAnchor() const noexcept { return rowAnchor_; }
  int32_t GetColumnAnchor() const noexcept { return columnAnchor_; }

 protected:
  void SetupWindow() override;
  void Paint(TDC& dc, bool erase, TRect& rect) override;
  void EvLButtonDown(uint32_t modKeys, const TPoint& point) override;
  void EvLButtonUp(uint32_t modKeys, const TPoint& point) override;
  void EvLButtonDblClk(uint32_t modKeys, const TPoint& point) override;
  void EvRButtonDown(uint32_t modKeys, const TPoint& point) override;
  void EvMouseMove(uint32_t modKeys, const TPoint& point) override;
  void EvMouseWheel(uint32_t modKeys, int zDelta, const TPoint& point) override;
  bool EvSetCursor(HWND hWndCursor, uint32_t hitTest, uint32_t mouseMsg) override;
  void EvKeyDown(uint32_t key, uint32_t repeatCount, uint32_t flags) override;
  void EvSize(uint32_t sizeType, const TSize& size) override;

 private:
  void MeasureTable();
  // A column painted: its position in the column order, its field and its pixel edges.
  struct TPaintedColumn {
    int32_t position;
    int32_t field;
    int32_t left;
    int32_t right;
  };
  // The columns on screen whose right edge lies at or right of left, up to the first that reaches right or the
  // data's right edge: the locked ones, then the scrollable ones from the first visible on.
  std::vector<TPaintedColumn> GetPaintedColumns(int32_t left, int32_t right) const;
  // A cell's text rectangle: the column less 4 pixels on the left and 2 on the right, from 2 below the row's top
  // to 1 above its bottom.
  TRect GetCellTextRect(const TPaintedColumn& column, int32_t rowTop) const;
  // The section of the print origin into rect.
  void PaintPrint(TDC& dc, const TRect& rect);
  // The user bit field that shades a person's rows while shading is on, else null.
  const CBFBits* GetShadingBits() const;
  // Whether the file's current record is shaded by the bits.
  bool IsCurrentRecordShaded(const CBFBits* shading) const;
  // The cells of rows first to last, read in turn from the file.
  void PaintCells(TDC& dc, const std::vector<TPaintedColumn>& columns, int32_t first, int32_t last);
  // After columns came, went or moved: the horizontal range, the extents and the picture.
  void ColumnsChanged();
  // The band of a row on screen, its row-header cell included, is to be painted again (the current cell's frame
  // and arrow come or go with it).
  void InvalidateRow(int32_t row);
  // Input helpers (record_grid_input.cpp).
  bool HasFocus() const;
  void SetMouseState(TMouseState state);
  // The hover tests at a point, in order: column border, column header, row border, row header.
  void HitTest(const TPoint& point);
  void ColumnClick(uint32_t modKeys);
  void RowClick(uint32_t modKeys);
  // A drag selection reaching a new column (row): columns passed moving away from the anchor are toggled, those
  // left behind moving back likewise.
  void ExtendColumnSelection(int32_t position);
  void ExtendRowSelection(int32_t row);
  void ToggleColumn(int32_t position);
  void ToggleRow(int32_t row);
  // The dotted sizing line at x (a column border) or y (a row border), drawn exclusive-or.
  void DrawSizingLine(int32_t at);
  void EndColumnSizing();
  void EndRowSizing();
  // The whole grid painted again (once it has a window).
  void Repaint();
  // WM_COMMAND to the parent with the code.
  void Notify(uint16_t code);
  // Scrolls right by the fewest columns that bring the column's right edge inside the data area.
  void BringColumnInside(int32_t position);
  // SetColumnWidth; with keepSaved a field's saved width stays and only the header grows for its name.
  void SizeColumn(TDC& dc, int32_t field, bool growHeader, bool keepSaved);
  // The row-header width in the normal font selected into dc.
  void ComputeRowHeaderWidth(TDC& dc);
  // Every shown column's selection mark cleared.
  void ClearColumnSelection();
  // The copy's text; false when the progress asked to stop.
  bool BuildSelectionText(QmProgressInterface& progress, std::string& text);
  // The current column within the columns after they changed.
  void KeepCurrentColumn();
  void SetLayout(const record_grid::TColumnLayout& layout);

  QmFile& file_;
  TSession* session_ = nullptr;
  std::string text_;
  int16_t shadingField_ = -1;
  bool shadeByPerson_ = false;
  bool showFootnotes_ = false;
  bool showTitle_ = false;
  QmSet selectedRows_;
  int32_t currentRow_ = 0;
  int32_t currentColumn_ = 0;
  int32_t rowAnchor_ = 0;
  int32_t columnAnchor_ = -1;
  uint32_t options_ = 63;
  bool showRowNumbers_ = true;
  std::unique_ptr<TFont> normalFont_;
  std::unique_ptr<TFont> boldFont_;
  int32_t rowHeight_ = 0;
  int32_t headerHeight_ = 0;
  int32_t rowHeaderWidth_ = 0;
  int32_t firstPaintedRow_ = 1;
  int32_t dataRight_ = 0;
  int32_t dataBottom_ = 0;
  bool printMode_ = false;
  int32_t printColumn_ = 0;
  int32_t printRow_ = 0;
  std::unique_ptr<QmSet> savedFileSelection_;
  std::vector<int32_t> savedColumns_;
  TMouseState mouseState_ = kIdle;
  int32_t lastDrag_ = 0;
  int32_t sizedRow_ = 0;
  int32_t sizedColumn_ = 0;
  int32_t sizedEdge_ = 0;
  int32_t startSize_ = 0;
  int32_t wheelDelta_ = 0;
  TPoint lastRightClick_;
  int32_t pendingRow_ = 0;
  int32_t pendingColumn_ = 0;
  std::vector<TCaseListVar> converters_;
  int32_t rowCount_ = 0;
  record_grid::TColumnLayout layout_;
  bool layoutModified_ = false;
};
