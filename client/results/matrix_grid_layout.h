// The layout of a matrix page grid, apart from its window: the sizes a page's labels carry (a column label's first
// string holds the column's width, a row label's its height, the column levels' strings the header rows' heights,
// the row levels' strings the header columns' widths), the defaults that fill sizes still missing, the visible
// (not hidden) columns and rows, and the slots: the columns and rows that start inside the shown area, with their
// far edges and the runs of equal outer header labels merged over adjacent slots.
//
// Grid coordinates: the row headers take x 0 to the row-header width - 1, the column headers y 0 to the
// column-header height - 1; a slot's far edge is its last pixel. The locked leading columns (rows) stay in the first
// slots while the rest scroll, except when printing, which starts at the print origin and locks nothing. Sizes are
// 16-bit and kept within 1..32767.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ui/ui_types.h"

class QmMatrixLabel;
class QmTableDesc;

// Label flag bits that the grid reads and writes.
constexpr uint32_t kLabelLocked = 0x1;
constexpr uint32_t kLabelHidden = 0x2;
constexpr uint32_t kLabelSelected = 0x4;

// What the layout measures: the data font's line height, and the average character width and text widths of the
// data font or of the label font (its bold form).
class TGridMeasure {
 public:
  virtual ~TGridMeasure() = default;
  virtual int TextHeight() const = 0;
  virtual int AverageWidth(bool label) const = 0;
  virtual int TextWidth(std::string_view text, bool label) const = 0;
};

// A label's text at a header level; empty past its strings.
const char* LevelText(const QmMatrixLabel& label, int16_t level);

// One laid-out visible column or row.
struct TMtxSlot {
  static constexpr int kLevels = 8;
  static constexpr int32_t kNone = -99;

  int16_t justification = 0;
  int16_t justifyPriority = 0;
  int32_t index = kNone;
  int16_t farEdge = kNone;
  // Per header level: for the first slot of a merged run the number of further slots, for a later slot the
  // negative distance back to the first, else 0.
  std::array<int16_t, kLevels> span{};
};

// The layout of one axis: columns, or rows.
struct TGridAxis {
  std::vector<int32_t> offsets;   // visible index to the page's index, then kNone
  std::vector<TMtxSlot> records;  // one per page column (row) and one more
  int32_t visible = 0;
  int32_t locked = 0;
  int16_t headerSize = 0;  // the column-header height (row-header width)
  int32_t scroll = 0;
  int32_t printFirst = 0;
  int32_t lastStartingSlot = 0;
  int16_t used = 0;  // the far edge of the last laid-out slot, within the area
};

class TMatrixGridLayout {
 public:
  static constexpr int16_t kLargestSize = 32767;

  // The page is the caller's and must outlive the layout (or be replaced by SetPage).
  TMatrixGridLayout(QmTableDesc& page, const TGridMeasure& measure, bool survival);

  void SetPage(QmTableDesc& page) { page_ = &page; }
  QmTableDesc& GetPage() const { return *page_; }

  // Fill the missing sizes, count the visible and locked columns (rows) and make room for the slots.
  void SetupRows();
  void SetupCols();
  // The visible columns and rows in page order.
  void ResetOffsetArrays();
  // Lays the slots out over area (the client area, or the printed area when printing).
  void LayoutSlots(const TRect& area);

  // The data font's text height plus 3.
  int16_t GetDefaultRowHeight() const;
  // The width of every column without one: at least 16 average characters (12 for survival) plus 3, enough for the
  // header labels of each level up to 30 characters, and an inner level sharing its outer label's width.
  int16_t GetDefaultColumnWidth() const;
  // The width of a row level without one: its labels over the first 1000 rows, from 2 to 30 average characters.
  int16_t GetDefaultRowWidth(int16_t level) const;
  // The number of text lines of a column level: labels with "~" become lines (the marks turn into spaces in the
  // page) and size their columns to their longest line.
  int16_t CountColLevelLines(int16_t level);

  // The page's label of a visible column (row); an index outside the visible ones raises.
  QmMatrixLabel* GetColLabel(int32_t col) const;
  QmMatrixLabel* GetRowLabel(int32_t row) const;
  int16_t GetColWidth(int32_t col) const;
  int16_t GetRowHeight(int32_t row) const;
  int16_t GetLockColWidth() const;
  int16_t GetLockRowHeight() const;
  // The pixels the whole page takes unscrolled, so that nothing is left to scroll: the headers, every visible column
  // and row, and one more.
  TSize GetExtent() const;

  // 0 and the cell's rectangle (edges inclusive); 16 for a column slot below -8 or past the visible columns, 19 for
  // such a row slot. A slot -k is the header level (levels - k) of the other axis.
  int GetCellRect(int32_t rowSlot, int32_t colSlot, TRect& rect) const;
  // The first and last column slot and row slot that rect touches.
  void GetVisibleRange(const TRect& rect, int32_t& firstCol, int32_t& lastCol, int32_t& firstRow,
                       int32_t& lastRow) const;

  // The slot showing a visible column (row), or -99.
  int32_t FindSlot(bool columns, int32_t visible) const;
  // The column (row) slot under a point's x (y): a laid-out slot (one past the last starting slot counts as it), or
  // with header set and the point in the row headers (column headers) the header level as level - levels; -99
  // for none.
  int32_t HitSlot(bool columns, int coordinate, bool header) const;

  // The scroll range of the columns (rows) over an area ending at end (the client's right or bottom): the scrollable
  // columns less those that fit whole at the end, one more when the last one taken does not fit whole.
  int32_t ScrollRange(bool columns, int end) const;
  // The pixels between two scroll positions: the sizes of the scrollable columns (rows) from the smaller up to the
  // larger; positive when to is less than from (the content moves right or down).
  int ScrollExtent(bool columns, int32_t from, int32_t to) const;

  // Hides the visible columns (rows) whose flags share a bit with mask (bit 0x2 set, 0x4 cleared); the locked count,
  // the visible count and focus (a visible index, or -99) follow, a hidden focus becoming -99. Returns the number
  // hidden.
  int32_t Hide(bool columns, uint32_t mask, int32_t& focus);
  // Shows the hidden page column (row) i; below the locked count it joins the locked ones. A focus at or past i
  // moves on by one.
  void ShowHidden(bool columns, int32_t i, int32_t& focus);
  // With columns (rows) locked, unlocks them all and scrolls back to the first; else locks visible 0 to n.
  void Lock(bool columns, int32_t n);

  int16_t LevelCount(bool columns) const;
  int16_t LevelSize(bool columns, int16_t level) const;
  // The edges of header level level of an axis, from its start: the sum of the levels before it.
  void LevelEdges(bool columns, int16_t level, int& from, int& to) const;
  // The first and last slot of the run that slot belongs to at level.
  static void RunOf(const TGridAxis& axis, int32_t slot, int16_t level, int32_t& first, int32_t& last);
  // The pixel before a slot: the far edge of the slot before it, or the header's last pixel.
  int SlotStart(bool columns, int32_t slot) const;

  TGridAxis& Cols() { return cols_; }
  TGridAxis& Rows() { return rows_; }
  const TGridAxis& Cols() const { return cols_; }
  const TGridAxis& Rows() const { return rows_; }
  bool IsPrinting() const { return printing_; }
  void SetPrinting(bool printing) { printing_ = printing; }

 private:
  void LayoutAxis(TGridAxis& axis, bool columns, int16_t start, int area);
  QmMatrixLabel* Label(bool columns, int32_t visible) const;

  QmTableDesc* page_;
  const TGridMeasure& measure_;
  bool survival_;
  bool printing_ = false;
  TGridAxis cols_;
  TGridAxis rows_;
};
