// TDataMtx: the child window that shows one page of a result matrix as a grid (control id 500): the page's cells in
// the body, its column labels as header rows above, its row labels as header columns at the left. The layout
// arithmetic is TMatrixGridLayout's; this window keeps the page, the fonts, the scroll positions (through
// TDataMtxScroller, whose positions count scrolled columns and rows), the modified flag and the printing state, and
// tells its parent what happens with a WM_COMMAND of its id and a notification code.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "client/results/grid_fonts.h"
#include "client/results/matrix_grid_layout.h"
#include "engine/session/session.h"
#include "platform/ui/dc.h"
#include "platform/ui/scroller.h"
#include "platform/ui/window.h"

class QmMatrix2;
class TDataMtx;
class VellMatrix3;

// Scrolls a grid by whole columns and rows past its locked ones.
class TDataMtxScroller : public TScroller {
 public:
  explicit TDataMtxScroller(TDataMtx& grid, int xRange, int yRange);

  // The ranges from the visible column and row counts: rows first, then columns. Each range leaves the last
  // columns (rows) in view (TMatrixGridLayout::ScrollRange over the client area) and clamps the position.
  void SetRange(int columns, int rows) override;
  void SetColRange(int columns);
  void SetRowRange(int rows);
  // The pages: the client's width (height) + 1 in units, less 1, at least 1.
  void SetPageSize() override;
  // One pass of the automatic scrolling while a selection is dragged.
  void AutoScroll() override;
  // Lines are columns (rows); a page steps over the columns that fit right of the locked ones; the thumb's
  // track only moves the thumb.
  void HScroll(uint32_t scrollEvent, int thumbPos) override;
  void VScroll(uint32_t scrollEvent, int thumbPos) override;
  // Clamped to the ranges; the locked columns (rows) and the headers stay in place.
  void ScrollTo(int x, int y) override;
  void ScrollToCol(int position);
  void ScrollToRow(int position);
  // Right of the row headers and the locked columns (below the column headers and the locked rows).
  TRect ScrollArea(bool columns) const;

 private:
  void ScrollAxis(bool columns, int position);
  void ScrollBar(bool columns, uint32_t scrollEvent, int thumbPos);
  int PageStep(bool columns, bool forward) const;

  TDataMtx& grid_;
};

class TDataMtx : public TWindow {
 public:
  static constexpr int kId = 500;
  // Notification codes sent to the parent.
  static constexpr uint16_t kFocusChanged = 30;
  static constexpr uint16_t kMouseDown = 257;
  static constexpr uint16_t kColumnHeaderClick = 258;
  static constexpr uint16_t kRowHeaderClick = 259;
  static constexpr uint16_t kFocusRemoved = 1280;
  static constexpr uint16_t kPrintInformation = 1287;
  // Mouse modes: over an edge or a select zone, then sizing (over-mode + 100) or dragging a selection.
  static constexpr int16_t kNoMouseMode = 0;
  static constexpr int16_t kOverColEdge = 1;
  static constexpr int16_t kOverColLevelEdge = 2;
  static constexpr int16_t kOverRowLevelEdge = 3;
  static constexpr int16_t kOverRowEdge = 4;
  static constexpr int16_t kOverColSelect = 5;
  static constexpr int16_t kOverRowSelect = 6;
  static constexpr int16_t kSizingOffset = 100;
  static constexpr int16_t kSizingColEdge = 101;
  static constexpr int16_t kSizingColLevelEdge = 102;
  static constexpr int16_t kSizingRowLevelEdge = 103;
  static constexpr int16_t kSizingRowEdge = 104;
  static constexpr int16_t kDraggingColSelect = 200;
  static constexpr int16_t kDraggingRowSelect = 201;
  // The matrix flag bit that hides the footnote symbols in the cells.
  static constexpr uint16_t kHideFlagsBit = 0x8;

  // Over page of matrix (not owned; the page is locked in memory while shown).
  TDataMtx(TWindow* parent, const TSession& session, VellMatrix3& matrix, int32_t page);
  ~TDataMtx() override;

  bool CanClose() override { return true; }
  const char* GetClassName() const override { return "TDataMtx"; }

  // The matrix's stored font, when its face name is not empty.
  void UseMatrixFont(const LOGFONTA& record);
  // Both fonts from record (whose weight becomes 700 for the label font), then a new layout and a repaint.
  void SetMatrixFont(LOGFONTA& record);
  const TGridFonts& GetFonts() const { return fonts_; }

  // 0, or 1 after a library exception (shown).
  int MatrixReplace(int32_t page);
  int MatrixReset(bool resetScroll);
  int32_t GetPageIndex() const { return page_; }
  QmMatrix2& GetPage() const;
  VellMatrix3& GetMatrix() const { return matrix_; }

  bool GetShowFlags() const;
  void SetShowFlags(bool show);
  bool IsModified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }

  TMatrixGridLayout& Layout() { return *layout_; }
  const TMatrixGridLayout& Layout() const { return *layout_; }
  int16_t GetFlagCharWidth() const { return flagCharWidth_; }
  // The layout over the client area, or over printArea while printing.
  void LayoutSlots(const TRect* printArea = nullptr);
  void UpdateScrollRange();
  TDataMtxScroller& Scroller() const;

  // The printouts' hooks, in the order they call them. Between the first and the last the layout is the paper's:
  // the window leaves the screen unpainted (a printout lets the screen repaint between pages) and paints it again
  // once the layout is back.
  void BeginPrintLayout();
  void SelectPrintPage(int32_t page, uint16_t rowBits);
  void SetPrintOrigin(int32_t col, int32_t row);
  std::string GetPrintInformation();
  void EndPrintLayout();

  // The focus cell (visible indexes; -99 for none).
  bool HasFocus() const { return focusRow_ != TMtxSlot::kNone && focusCol_ != TMtxSlot::kNone; }
  int32_t GetFocusRow() const { return focusRow_; }
  int32_t GetFocusCol() const { return focusCol_; }
  // Moves the focus (limited to the visible cells), deselecting everything; 0, or 1 after an exception (shown).
  int ChangeFocus(int32_t row, int32_t col, bool scroll);
  // Repaints the focus cell; without keep the focus is removed (notification 1280).
  int RefreshFocusCell(bool keep);
  void ScrollFocusIntoView();
  // Selects or deselects every visible column (row); selecting columns deselects the rows first, and the reverse.
  int EditSelectAllCols(bool select);
  int EditSelectAllRows(bool select);

  // The focus cell's text onto the clipboard (without footnote symbols); 0, or 1 after an exception (shown).
  int EditCopyFocusCell();
  // The text of a page (negative: the shown one) with the grid's footnote switch.
  void EditCopyPage(std::ostream& out, const std::string& separator, const std::string& lineEnd, bool repeat,
                    int32_t page);

  // Hiding, showing and locking columns and rows (the grid is marked modified); 0, or 1 after an exception.
  int HideCols(uint32_t mask) { return Hide(true, mask); }
  int HideRows(uint32_t mask) { return Hide(false, mask); }
  // Shows every hidden page column whose flags share a bit with mask; position is not used (-1).
  int ShowAllHiddenCols(int32_t position, uint32_t mask);
  int ShowHiddenCol(int32_t position, int32_t col, bool redraw);
  int LockCol(int32_t col) { return Lock(true, col); }
  int LockRow(int32_t row) { return Lock(false, row); }
  // Fills the shown page's total column and row (the grid is marked modified); 0.
  virtual int CalcTotals();

  // Mouse: hit tests (the slot under a point, or with header the header level as level - levels; -99 for none),
  // the mode with its cursor, selection by the mouse, and automatic sizing (0, or 1 after an exception).
  int32_t GetColNumber(const TPoint& point, bool header) const;
  int32_t GetRowNumber(const TPoint& point, bool header) const;
  int16_t GetMouseMode() const { return mouseMode_; }
  int32_t GetHitCol() const { return hitCol_; }
  int32_t GetHitRow() const { return hitRow_; }
  const TPoint& GetRightClickPoint() const { return rightClick_; }
  void ResetMouseMode();
  void FocusCellAt(const TPoint& point);
  int SelectColsAt(uint32_t modKeys, const TPoint& point);
  int AutoSizeCols(bool all, int32_t col);
  int AutoSizeRows(bool all);
  void AutoScrollPass();
  // The exclusive-or sizing line of the current drag at coordinate; drawn twice it is gone.
  void DrawSizingLine(int coordinate);

  void EvMouseMove(uint32_t modKeys, const TPoint& point) override;
  void EvLButtonDown(uint32_t modKeys, const TPoint& point) override;
  void EvLButtonUp(uint32_t modKeys, const TPoint& point) override;
  void EvLButtonDblClk(uint32_t modKeys, const TPoint& point) override;
  void EvRButtonDown(uint32_t modKeys, const TPoint& point) override;
  void EvKeyDown(uint32_t key, uint32_t repeatCount, uint32_t flags) override;
  void EvSetFocus(HWND lostFocus) override;
  // One notch (120) away from the user scrolls one row up.
  void EvMouseWheel(uint32_t modKeys, int delta, const TPoint& point) override;

  // A WM_COMMAND of the grid's id and code to the parent.
  void Notify(uint16_t code);

  // Paints the invalid part of the client area, or while printing the printed section rect of the page (the
  // section centred between rect's sides with the center-printout default).
  void Paint(TDC& dc, bool erase, TRect& rect) override;
  // Inverts the band of a selected column (row) slot, cut to clip when given, so that a second inversion restores
  // it; the cell-rectangle code (16 or 19 for a slot that is not laid out), else 0.
  int InvertColSelection(int32_t slot, const TRect* clip = nullptr);
  int InvertRowSelection(int32_t slot, const TRect* clip = nullptr);

 protected:
  void SetupWindow() override;
  void EvSize(uint32_t sizeType, const TSize& size) override;
  void EvPaint() override;

 private:
  // The slots a paint touches.
  struct TPaintRange {
    int32_t firstCol = 0;
    int32_t lastCol = 0;
    int32_t firstRow = 0;
    int32_t lastRow = 0;
  };

  TPen GridPen() const;
  void PaintGridlines(TDC& dc, const TRect& area, const TPaintRange& range);
  // The body cells of the range: text, footnote symbols, the focus outline.
  void PaintDrawData(TDC& dc, const TPaintRange& range);
  // The header cells of the column (row) slots of the range, with their merged outer labels.
  void PaintHeaders(TDC& dc, bool columns, const TPaintRange& range);
  void PaintHeaderCell(TDC& dc, const TRect& cell, const std::string& text, uint32_t format);
  int InvertSelection(TDC& dc, bool columns, int32_t slot, const TRect* clip);
  void EnterMode(int16_t mode);
  // The hover tests; true when they entered their mode.
  bool TestAxisSizing(bool columns, const TPoint& point);
  bool TestLevelSizing(bool columns, const TPoint& point);
  bool InSelectZone(bool columns, const TPoint& point) const;
  void TestSelect(bool columns, const TPoint& point);
  // The size the current drag changes, and storing it (within 1..32767).
  int DraggedSize() const;
  void SetDraggedSize(int size);
  void EndSizing();
  // Selects one visible column (row), inverting its band when it changed; true when it did.
  bool SetSelected(bool columns, int32_t visible, bool select);
  void SelectAt(bool columns, uint32_t modKeys, const TPoint& point);
  void ExtendSelection(bool columns, const TPoint& point, bool autoscroll);
  int EditSelectAll(bool columns, bool select);
  int Hide(bool columns, uint32_t mask);
  int ShowAllHidden(bool columns, uint32_t mask);
  int Lock(bool columns, int32_t n);
  // After the visible columns or rows changed: new ranges, layout and a full repaint.
  void Relayout();

  TSession session_;
  VellMatrix3& matrix_;
  int32_t page_;
  int32_t savedPage_ = 0;
  TGridFonts fonts_;
  TScreenDC measureDc_;
  TDcGridMeasure measure_{measureDc_, fonts_};
  int16_t flagCharWidth_ = 0;
  bool modified_ = false;
  int32_t focusRow_ = TMtxSlot::kNone;
  int32_t focusCol_ = TMtxSlot::kNone;
  std::unique_ptr<TMatrixGridLayout> layout_;
  int16_t mouseMode_ = kNoMouseMode;
  int dragCoord_ = 0;
  int dragOrigin_ = 0;
  int sizeBefore_ = 0;
  // The slot (or header level) whose edge the mouse is over or drags.
  int32_t sizeTarget_ = 0;
  int32_t hitRow_ = TMtxSlot::kNone;
  int32_t hitCol_ = TMtxSlot::kNone;
  int32_t anchorRow_ = TMtxSlot::kNone;
  int32_t anchorCol_ = TMtxSlot::kNone;
  TPoint rightClick_;
};
