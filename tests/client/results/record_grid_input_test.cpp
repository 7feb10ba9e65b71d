// The record grid's mouse, keyboard and wheel over a small listing with columns of known widths: the hover states
// and cursors, sizing by the borders, header clicks with Ctrl and Shift, drag selection, the keys, the wheel and
// the right clicks that the parent answers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/results/record_grid.h"
#include "client/results/table_scroller.h"
#include "engine/calc/case_list_header.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_field.h"
#include "library/startup/qm_library.h"
#include "platform/ui/win_values.h"
#include "tests/engine/support/case_list_file.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/recording_device.h"
#include "tests/support/ui/window_driver.h"

namespace {

// Given to each column once the window exists, so the tests can compute edges: while nothing is
// scrolled or sized, column p runs from r_ + 100p to r_ + 100(p + 1).
constexpr int32_t kWidth = 100;

// Stands above the grid and keeps its notification codes in the order they arrive, so a test can
// check both which were sent and their sequence.
class NotifiedParent : public TWindow {
 public:
  NotifiedParent() : TWindow(nullptr) {}
  TResult EvCommand(uint32_t, HWND, uint32_t notifyCode) override {
    codes.push_back(notifyCode);
    return 0;
  }
  std::vector<uint32_t> codes;
};

// Eight columns of 100 pixels and seven rows in a grid 500 pixels wide.
class GridInput : public ::testing::Test {
 protected:
  // The order matters. The listing must be open before the grid is built on it, and creating the
  // parent creates the grid, which measures its own columns. Hence the fixed widths come after
  // that, and ResetScroller then works out the scroll ranges from them. The focus is set because
  // the hover tests do nothing without it.
  GridInput() {
    QmInitializeLibrary();
    const TSession listing(statistic_codes::kCaseListing);
    std::vector<cbf_test::FieldShape> shapes;
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H"}) {
      shapes.push_back({name, 'S'});
    }
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= 7; ++r) {
      // Each cell holds its own row number, so a text found in a painting tells which row was
      // read.
      rows.push_back(std::vector<std::string>(8, std::to_string(r)));
    }
    const std::string path = record_test::WriteCaseListFile(dir_.Path(), "input", &listing, shapes, rows);
    EXPECT_EQ(ReadCaseListMatrixHeader(path.c_str(), session_, file_), kCaseListOpened);
    grid_ = std::make_unique<TDataTable>(&parent_, file_);
    parent_.Attr.W = 520;
    parent_.Attr.H = 300;
    grid_->Attr.Id = 500;
    grid_->Attr.W = 500;
    grid_->Attr.H = 260;
    parent_.Create();
    parent_.ShowWindow(SW_SHOW);
    for (int32_t field = 0; field < 8; ++field) {
      record_grid::SetFieldWidth(file_.FieldGetInfo(field), kWidth);
    }
    grid_->ResetScroller();
    grid_->SetFocus();
    driver_ = std::make_unique<TWindowDriver>(*grid_);
    // Taken from the live grid, since the row header, header and row sizes follow from the fonts
    // of the machine.
    r_ = grid_->GetRowHeaderWidth();
    h_ = grid_->GetHeaderHeight();
    unit_ = grid_->GetRowHeight();
  }
  // Goes from user to used: the driver holds the grid, the grid its parent and the file, and the
  // file has to be closed while the library is still up.
  ~GridInput() override {
    driver_.reset();
    grid_.reset();
    parent_.Destroy();
    file_.Close();
    QmShutdownLibrary();
  }

  // The middle of a header cell, counted by place on the screen: after scrolling, place 2 is no
  // longer column 2.
  TPoint Header(int32_t column) const { return {r_ + column * kWidth + kWidth / 2, h_ / 2}; }
  // Rows count from 1, so row 1 lies directly below the header; the column is a place on the
  // screen as in Header.
  TPoint Cell(int32_t row, int32_t column) const {
    return {r_ + column * kWidth + kWidth / 2, h_ + (row - 1) * unit_ + unit_ / 2};
  }
  // The move comes first so that the hover state already belongs to this point when the button
  // goes down.
  void Click(TPoint point, uint32_t modifiers = 0) {
    driver_->Move(point, modifiers);
    driver_->Press(point, modifiers);
    driver_->Release(point, modifiers);
  }
  // Gives positions in the column order, ascending, not field numbers; the two agree only while
  // the order is untouched.
  std::vector<int32_t> SelectedColumns() const {
    std::vector<int32_t> selected;
    for (int32_t p = 0; p < grid_->GetColumnCount(); ++p) {
      if (grid_->IsColumnSelected(p)) {
        selected.push_back(p);
      }
    }
    return selected;
  }
  // sendEvent delivers at once, so the key has been handled when this returns and the result can
  // be checked directly.
  void Key(int qtKey) {
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QCoreApplication::sendEvent(grid_->GetWidget(), &press);
  }

  io_test::TempDir dir_;
  TSession session_;
  CBFFile file_;
  NotifiedParent parent_;
  std::unique_ptr<TDataTable> grid_;
  std::unique_ptr<TWindowDriver> driver_;
  // These three are read once in the constructor and go stale when a test sizes a row or changes
  // the header.
  int32_t r_ = 0;
  int32_t h_ = 0;
  int32_t unit_ = 0;
};

// The sizing zone reaches from 4 pixels left of a column's right edge to 3 pixels right of it. One
// pixel further out on either side, at -5 and +4, the header selects instead.
TEST_F(GridInput, APressJustLeftOfAColumnEdgeSizesItsColumn) {
  const int32_t edge = r_ + kWidth;
  struct Case {
    int32_t x;
    const char* cursor;
  };
  for (const Case& c : {Case{edge - 4, "DtHorzSizeCur"}, Case{edge + 3, "DtHorzSizeCur"},
                        Case{edge + 4, "DtSelectColCur"}, Case{edge - 5, "DtSelectColCur"}}) {
    driver_->Move({c.x, h_ / 2});
    EXPECT_EQ(driver_->Cursor(), c.cursor) << c.x - edge;
  }
  driver_->Move({r_ / 2, h_ + unit_ + unit_ / 2});
  EXPECT_EQ(driver_->Cursor(), "DtSelectRowCur");
  // This is the bottom border of row 1, so the row header offers sizing here, while the middle of
  // row 2 above offered selection.
  driver_->Move({r_ / 2, h_ + unit_});
  EXPECT_EQ(driver_->Cursor(), "DtVertSizeCur");
  driver_->Move(Cell(2, 2));
  EXPECT_EQ(driver_->Cursor(), "arrow");

  // The pointer travels 34 pixels, from edge - 4 to edge + 30, but the column grows by 30: the end
  // point counts, not the distance from the press.
  driver_->Move({edge - 4, h_ / 2});
  driver_->Press({edge - 4, h_ / 2});
  EXPECT_EQ(grid_->GetMouseState(), TDataTable::kSizingColumn);
  driver_->Move({edge + 30, h_ / 2});
  driver_->Release({edge + 30, h_ / 2});
  EXPECT_EQ(grid_->GetFieldWidth(0), kWidth + 30) << "the drag counts from the border";
  EXPECT_TRUE(grid_->IsLayoutModified());
  EXPECT_EQ(grid_->GetMouseState(), TDataTable::kIdle);

  // The border has moved with the column to edge + 30, so the second drag has to take hold there.
  // Its end at x = 0 lies left of the column's own start, which would make the width negative
  // without the lower limit.
  driver_->Move({edge + 30 - 2, h_ / 2});
  driver_->Press({edge + 30 - 2, h_ / 2});
  driver_->Move({0, h_ / 2});
  driver_->Release({0, h_ / 2});
  EXPECT_EQ(grid_->GetFieldWidth(0), 20) << "a column keeps 20 pixels";

  driver_->Move({r_ / 2, h_ + unit_ - 1});
  driver_->Press({r_ / 2, h_ + unit_ - 1});
  EXPECT_EQ(grid_->GetMouseState(), TDataTable::kSizingRow);
  // The end point lies above the top of row 1, so the height too would be negative without its
  // limit.
  driver_->Move({r_ / 2, h_ - 200});
  driver_->Release({r_ / 2, h_ - 200});
  EXPECT_EQ(grid_->GetRowHeight(), 8) << "a row keeps 8 pixels";
}

// The same border point gives three answers in turn: idle without the focus, the header state when
// only sizing is switched off, and idle again when selecting is off too. 63 is the full set of
// options, from which single bits are taken out.
TEST_F(GridInput, TheHoverTestsNeedTheFocusAndTheirOptionBits) {
  const TPoint border{r_ + kWidth - 2, h_ / 2};
  parent_.SetFocus();
  driver_->Move(border);
  EXPECT_EQ(grid_->GetMouseState(), TDataTable::kIdle);
  grid_->SetFocus();
  grid_->SetOptions(63 & ~TDataTable::kSizeColumns);
  driver_->Move(border);
  EXPECT_EQ(grid_->GetMouseState(), TDataTable::kOverColumnHeader);
  grid_->SetOptions(63 & ~(TDataTable::kSizeColumns | TDataTable::kSelectColumns));
  driver_->Move({border.x + 1, border.y});
  EXPECT_EQ(grid_->GetMouseState(), TDataTable::kIdle);
}

TEST_F(GridInput, WideningOneOfThreeSelectedColumnsWidensAllThree) {
  Click(Header(0));
  Click(Header(1), MK_CONTROL);
  Click(Header(2), MK_CONTROL);
  ASSERT_EQ(SelectedColumns(), (std::vector<int32_t>{0, 1, 2}));
  // The right edge of column 1, the middle one of the three. Pressing in the sizing zone must
  // leave the selection alone, or only this column would grow to 115.
  const TPoint border{r_ + 2 * kWidth, h_ / 2};
  driver_->Move(border);
  driver_->Press(border);
  driver_->Move({border.x + 15, border.y});
  driver_->Release({border.x + 15, border.y});
  for (const int32_t field : {0, 1, 2}) {
    EXPECT_EQ(grid_->GetFieldWidth(field), kWidth + 15) << field;
  }
  EXPECT_EQ(grid_->GetFieldWidth(3), kWidth);
}

TEST_F(GridInput, HeaderClicksSelectWithCtrlAndShift) {
  Click(Header(1));
  EXPECT_EQ(SelectedColumns(), std::vector<int32_t>{1});
  // Selecting a column leaves no current cell, which row 0 stands for.
  EXPECT_EQ(grid_->GetCurrentRow(), 0);
  Click(Header(3), MK_CONTROL);
  EXPECT_EQ(SelectedColumns(), (std::vector<int32_t>{1, 3}));
  // The Ctrl click on 3 made it the anchor, so Shift selects 2 to 3, and column 1 from before
  // stays selected.
  Click(Header(2), MK_SHIFT);
  EXPECT_EQ(SelectedColumns(), (std::vector<int32_t>{1, 2, 3})) << "from the anchor, column 3";
  // Without a key, a click on one of several selected columns reduces the selection to it; only
  // the next click, on a sole selected column, clears it.
  Click(Header(2));
  EXPECT_EQ(SelectedColumns(), std::vector<int32_t>{2});
  Click(Header(2));
  EXPECT_TRUE(SelectedColumns().empty()) << "a click on the only selected column clears it";

  Click({r_ / 2, Cell(3, 0).y});
  EXPECT_TRUE(grid_->IsRowSelected(3));
  // Shift takes the range from the anchor row 3 to row 5, so rows 3, 4 and 5 make the three.
  Click({r_ / 2, Cell(5, 0).y}, MK_SHIFT);
  EXPECT_EQ(grid_->GetRowSet().GetNumInSet(), 3);
  Click(Header(0));
  EXPECT_FALSE(grid_->HasSelectedRows()) << "rows and columns are never selected together";
}

TEST_F(GridInput, ShiftFromALockedColumnSkipsTheScrolledAwayColumns) {
  // ToggleLock works on the selected columns, so column 0 has to be selected before it can be
  // locked.
  Click(Header(0));
  grid_->ToggleLock();
  grid_->GetTableScroller().ScrollToColumn(2);
  ASSERT_EQ(grid_->GetHorizontalPosition(), 2);
  // Locking keeps the selection, and a click on the only selected column would clear it; without
  // this line the next click would leave nothing selected.
  grid_->ClearSelection();
  Click(Header(0));
  ASSERT_EQ(SelectedColumns(), std::vector<int32_t>{0});
  // On screen: the locked column 0, then columns 3, 4, ...
  Click(Header(2), MK_SHIFT);
  EXPECT_EQ(SelectedColumns(), (std::vector<int32_t>{0, 3, 4}));
}

// The selection is rebuilt from the anchor at each move: from column 1 the pointer at 3 gives 1 to
// 3, back at 2 gives 1 and 2, and past the anchor at 0 gives 0 and 1. Rows follow the same rule
// from row 2.
TEST_F(GridInput, DraggingAcrossTheHeadersSelectsForthAndBack) {
  driver_->Move(Header(1));
  driver_->Press(Header(1));
  EXPECT_EQ(grid_->GetMouseState(), TDataTable::kSelectingColumns);
  driver_->Move(Header(3));
  EXPECT_EQ(SelectedColumns(), (std::vector<int32_t>{1, 2, 3}));
  driver_->Move(Header(2));
  EXPECT_EQ(SelectedColumns(), (std::vector<int32_t>{1, 2}));
  driver_->Move(Header(0));
  EXPECT_EQ(SelectedColumns(), (std::vector<int32_t>{0, 1}));
  driver_->Release(Header(0));

  driver_->Move({r_ / 2, Cell(2, 0).y});
  driver_->Press({r_ / 2, Cell(2, 0).y});
  driver_->Move({r_ / 2, Cell(4, 0).y});
  EXPECT_EQ(grid_->GetRowSet().GetNumInSet(), 3);
  driver_->Move({r_ / 2, Cell(3, 0).y});
  EXPECT_FALSE(grid_->IsRowSelected(4));
  EXPECT_TRUE(grid_->IsRowSelected(3));
  driver_->Release({r_ / 2, Cell(3, 0).y});
}

TEST_F(GridInput, DraggingPastTheRightEdgeScrollsAColumnAPass) {
  driver_->Move(Header(1));
  driver_->Press(Header(1));
  // Ten pixels beyond the client area, still at header height, with the button held.
  const TPoint outside{grid_->GetClientRect().right + 10, h_ / 2};
  driver_->Move(outside);
  // Each pass scrolls by one column and reports that it did something, so the position goes from 0
  // to 1 and then to 2.
  ASSERT_TRUE(driver_->AutoScrollPass());
  EXPECT_EQ(grid_->GetHorizontalPosition(), 1);
  ASSERT_TRUE(driver_->AutoScrollPass());
  EXPECT_EQ(grid_->GetHorizontalPosition(), 2);
  driver_->Release(outside);
}

// Left and Right run on across rows: from (5, 0) Left goes to the last column of row 4, and from
// (2, 7) Right goes to the first column of row 3. At the two corners the cell stays. Home and End
// go to the first and last row and keep the column.
TEST_F(GridInput, KeysMoveTheCurrentCell) {
  struct Case {
    int32_t row;
    int32_t column;
    int key;
    int32_t wantRow;
    int32_t wantColumn;
  };
  for (const Case& c : {Case{7, 7, Qt::Key_Right, 7, 7}, Case{5, 0, Qt::Key_Left, 4, 7}, Case{1, 0, Qt::Key_Left, 1, 0},
                        Case{2, 7, Qt::Key_Right, 3, 0}, Case{2, 3, Qt::Key_Down, 3, 3}, Case{1, 3, Qt::Key_Up, 1, 3},
                        Case{4, 2, Qt::Key_End, 7, 2}, Case{4, 2, Qt::Key_Home, 1, 2}}) {
    grid_->SetCurrentCell(c.row, c.column, true);
    Key(c.key);
    EXPECT_EQ(grid_->GetCurrentRow(), c.wantRow) << c.row << "," << c.column << " key " << c.key;
    EXPECT_EQ(grid_->GetCurrentColumn(), c.wantColumn) << c.row << "," << c.column << " key " << c.key;
  }
}

TEST_F(GridInput, TheWheelScrollsARowANotchAndRightClicksNotifyWithTheFocus) {
  // Leaves room for about three rows, so that there is something to scroll; the range must exceed
  // 1 for the two notches below.
  grid_->MoveWindow(0, 0, 500, h_ + 3 * unit_ + 20);
  ASSERT_GT(grid_->GetTableScroller().YRange, 1);
  driver_->Wheel(Cell(1, 1), -120);
  EXPECT_EQ(grid_->GetTopRow(), 1);
  // Half of the 120 units of a notch scrolls nothing yet, but is kept and completed by the next
  // half.
  driver_->Wheel(Cell(1, 1), -60);
  EXPECT_EQ(grid_->GetTopRow(), 1);
  driver_->Wheel(Cell(1, 1), -60);
  EXPECT_EQ(grid_->GetTopRow(), 2) << "two half notches make one";

  parent_.codes.clear();
  // A right click on the header sends 0x102 and one on the row header 0x103. The click beside the
  // first visible row gives row 3, because the top row is 2 by now.
  driver_->Press(Header(2), 0, true);
  driver_->Release(Header(2), 0, true);
  driver_->Press({r_ / 2, h_ + unit_ / 2}, 0, true);
  driver_->Release({r_ / 2, h_ + unit_ / 2}, 0, true);
  EXPECT_EQ(parent_.codes, (std::vector<uint32_t>{0x102, 0x103}));
  EXPECT_EQ(grid_->GetPendingColumn(), 2);
  EXPECT_EQ(grid_->GetPendingRow(), 3);
  // With the focus elsewhere the same click sends nothing.
  parent_.SetFocus();
  parent_.codes.clear();
  driver_->Press(Header(2), 0, true);
  driver_->Release(Header(2), 0, true);
  EXPECT_TRUE(parent_.codes.empty());
}

TEST_F(GridInput, ScrollBarsScrollByColumnsAndRows) {
  TTableScroller& scroller = grid_->GetTableScroller();
  // The whole columns that fit beside the row header. With, say, a 40-pixel row header and a
  // client 500 wide this is 4, so the range is 8 - 4 = 4.
  const int32_t visible = (grid_->GetClientRect().right - r_) / kWidth;
  EXPECT_EQ(scroller.XRange, 8 - visible);
  driver_->ScrollBar(SB_HORZ, SB_PAGERIGHT);
  EXPECT_EQ(grid_->GetHorizontalPosition(), std::min(visible, scroller.XRange));
  driver_->ScrollBar(SB_HORZ, SB_PAGERIGHT);
  EXPECT_EQ(grid_->GetHorizontalPosition(), scroller.XRange) << "fully right stays";
  // Paging left makes the first visible column the last one in view: with 4 columns visible,
  // position 4 becomes 4 - 4 + 1 = 1, and the line scroll below then reaches 0.
  driver_->ScrollBar(SB_HORZ, SB_PAGELEFT);
  EXPECT_EQ(grid_->GetHorizontalPosition(), scroller.XRange - visible + 1)
      << "the columns that fit beside the first visible one";
  driver_->ScrollBar(SB_HORZ, SB_LINELEFT);
  EXPECT_EQ(grid_->GetHorizontalPosition(), scroller.XRange - visible);
  EXPECT_EQ(grid_->ColumnAt(r_ + 1), scroller.XRange - visible);

  grid_->MoveWindow(0, 0, 500, h_ + 3 * unit_ + 20);
  EXPECT_EQ(scroller.YPage, (grid_->GetClientRect().Height() - h_ + 1) / unit_);
  // The range goes one row further than needed to show the last row: with a page of 3 it is 5,
  // though a top row of 4 already shows rows 5 to 7.
  EXPECT_EQ(scroller.YRange, 7 - scroller.YPage + 1);
  driver_->ScrollBar(SB_VERT, SB_BOTTOM);
  EXPECT_EQ(grid_->GetTopRow(), scroller.YRange);
  // The top row counts the rows scrolled away, so the first row shown is one more.
  EXPECT_EQ(grid_->RowAt(h_ + 1), scroller.YRange + 1);
}

// Keeps the rectangles it is asked to paint.
class PaintCountingGrid : public TDataTable {
 public:
  using TDataTable::TDataTable;
  std::vector<TRect> painted;

 protected:
  void Paint(TDC& dc, bool erase, TRect& rect) override {
    // Copied before the base class paints, since it receives the rectangle by reference and could
    // change it.
    painted.push_back(rect);
    TDataTable::Paint(dc, erase, rect);
  }
};

TEST_F(GridInput, ScrollingByLessThanAPageRepaintsOnlyTheUncoveredRows) {
  grid_.reset();
  // The parent's window already exists here, so this grid needs its own Create, and the test
  // destroys it at the end.
  auto counting = std::make_unique<PaintCountingGrid>(&parent_, file_);
  PaintCountingGrid& grid = *counting;
  grid.Attr.W = 500;
  grid.Attr.H = h_ + 4 * unit_ + 1;
  grid.Create();
  grid.ResetScroller();
  // Carries out the paint still due from creation; otherwise it would run during the scroll and
  // its full rectangle would fail the check.
  grid.UpdateWindow();
  ASSERT_GE(grid.GetTableScroller().YPage, 3);
  grid.painted.clear();
  grid.GetTableScroller().ScrollToRow(1);
  ASSERT_FALSE(grid.painted.empty());
  // Scrolling by one row may uncover that row and complete a cut one, so each rectangle has to
  // start within the last two row heights.
  for (const TRect& rect : grid.painted) {
    EXPECT_GE(rect.top, grid.GetClientRect().bottom - 2 * unit_) << "only the rows uncovered at the bottom";
  }
  grid.Destroy();
}

TEST_F(GridInput, APaintReadsTheVisibleRowsOnly) {
  grid_->MoveWindow(0, 0, 500, h_ + 3 * unit_ + 20);
  grid_->GetTableScroller().ScrollToRow(2);
  // Puts the file on the last record first, so the record number checked below comes from the
  // painting.
  file_.GotoSelectedRecord(7);
  const ui_test::TRecordedPage page = ui_test::RecordPaint(*grid_);
  // Counts a partly shown row too. With 50 pixels below the header and rows of 16 it is 49 / 16 +
  // 1 = 4, so reading starts at row 3 and ends at 2 + 4 = 6.
  const int32_t visible = (grid_->GetClientRect().Height() - h_ - 1) / unit_ + 1;
  EXPECT_EQ(grid_->GetFirstPaintedRow(), 3);
  EXPECT_EQ(file_.GetSelectedRecordNumber(), std::min(2 + visible, 7)) << "the reading stops at the last row shown";
  EXPECT_EQ(page.FindText("1"), nullptr) << "rows 1 and 2 are not read";
}

}  // namespace
