// The grid window over a result matrix: its set-up with the real default font, paging that keeps the scroll
// position between pages of one kind, the footnote switch in the matrix's flags, and the notifications its parent
// hears.
#include "client/results/data_mtx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/win_values.h"
#include "tests/client/results/grid_test_support.h"
#include "tests/support/ui/ui_test_support.h"
#include "tests/support/ui/window_driver.h"

namespace {

using grid_test::Matrix;
using grid_test::TNotedParent;
using ui_test::SamePixels;

// The fixture shows page 0 of a three-page matrix in a grid, under a parent that records the
// notifications it receives. Tests then act on the grid by scrolling, keys, focus changes, paging,
// locking or hiding, and read the outcome from Layout(), Scroller(), the matrix or
// parent.commands. Set-up already moves the focus, so tests that compare notifications clear the
// recorded list first. The grid works on the fixture's matrix itself, which is why changes made
// through one are visible in the other.
class DataMtxTest : public ::testing::Test {
 protected:
  // One flag value per page: the first two are equal and the third differs, which the paging test
  // uses as two pages of one kind and one of another.
  explicit DataMtxTest(std::vector<uint16_t> flags = {0x40, 0x40, 0x80}) : matrix_(Matrix(flags)) {
    parent.Create();
    parent.MoveWindow(0, 0, 800, 600);
    grid = std::make_unique<TDataMtx>(&parent, TSession(statistic_codes::kAgeAdjustedRates), *matrix_, 0);
    grid->Create();
    grid->MoveWindow(0, 0, 500, 300);
    parent.ShowWindow(SW_SHOW);
    ui_runtime::PumpWaitingMessages();
  }

  // The grid is declared last and so destroyed first, while the matrix and the parent it was built
  // with still exist.
  TNotedParent parent;
  std::unique_ptr<VellMatrix3> matrix_;
  std::unique_ptr<TDataMtx> grid;
};

TEST_F(DataMtxTest, TheDefaultFontGivesRowsOf16AndColumnsOf99) {
  EXPECT_GT(grid->GetClientRect().right, 400);
  const QmMatrix2& page = grid->GetPage();
  EXPECT_EQ(page.GetRowLabel(5)->GetPixelSize(0), 16);
  EXPECT_EQ(page.GetColLevels()->GetPixelSize(0), 16);
  EXPECT_EQ(page.GetColLabel(7)->GetPixelSize(0), 99);
  EXPECT_EQ(grid->GetFlagCharWidth(), 8);
  EXPECT_EQ(grid->GetClassName(), std::string("TDataMtx"));
  // Thirty columns of 99 pixels need 2970, far more than the 500 wide window, so there must be
  // something to scroll.
  EXPECT_GT(grid->Scroller().XRange, 0);
}

TEST_F(DataMtxTest, PagingKeepsTheScrollBetweenPagesOfOneKind) {
  grid->Scroller().ScrollToCol(3);
  grid->Scroller().ScrollToRow(2);
  // records[0] is the first slot on screen, and its index tells which column it shows.
  EXPECT_EQ(grid->Layout().Cols().records[0].index, 3);
  EXPECT_EQ(grid->MatrixReplace(1), 0);
  EXPECT_EQ(grid->Scroller().XPos, 3);
  EXPECT_EQ(grid->Scroller().YPos, 2);
  EXPECT_EQ(grid->Layout().Cols().records[0].index, 3);
  // The lock moves with paging: the page that was left is released and the one now shown holds it.
  EXPECT_EQ(matrix_->GetPage(0)->GetLockCount(), 0);
  EXPECT_EQ(matrix_->GetPage(1)->GetLockCount(), 1);
  // Page 2 carries the other flag value, so the scroll position is not kept and both directions
  // return to 0.
  EXPECT_EQ(grid->MatrixReplace(2), 0);
  EXPECT_EQ(grid->Scroller().XPos, 0);
  EXPECT_EQ(grid->Scroller().YPos, 0);
  EXPECT_EQ(grid->Layout().Cols().records[0].index, 0);
}

TEST_F(DataMtxTest, TheFootnoteSwitchLivesInTheMatrixFlags) {
  EXPECT_TRUE(grid->GetShowFlags());
  EXPECT_FALSE(grid->IsModified());
  grid->SetShowFlags(false);
  // The bit has the opposite sense of the switch: set means the symbols are hidden, clear means
  // they are shown.
  EXPECT_EQ(matrix_->GetFlags() & 0x8, 0x8);
  EXPECT_FALSE(grid->GetShowFlags());
  EXPECT_TRUE(grid->IsModified());
  grid->SetShowFlags(true);
  EXPECT_EQ(matrix_->GetFlags() & 0x8, 0);
}

TEST_F(DataMtxTest, PrintingVisitsPagesAndReturnsToTheShownOne) {
  matrix_->SetInformation("Footnote");
  parent.commands.clear();
  grid->BeginPrintLayout();
  // The order matters: choose the page, then its origin, then lay out, since LayoutSlots works
  // from both.
  grid->SelectPrintPage(2, 0);
  grid->SetPrintOrigin(4, 0);
  const TRect area{0, 0, 1000, 700};
  grid->LayoutSlots(&area);
  EXPECT_EQ(grid->Layout().Cols().records[0].index, 4);
  EXPECT_EQ(grid->GetPrintInformation(), "Footnote");
  // Equality of the whole list also fixes the order and rules out further notifications during the
  // print set-up.
  EXPECT_EQ(parent.commands, (std::vector<std::pair<uint32_t, uint32_t>>{{500, 1280}, {500, 1287}}))
      << "the focus goes with the page";
  grid->EndPrintLayout();
  // The test never asks for page 0 again; EndPrintLayout has to bring back the page shown before
  // printing.
  EXPECT_EQ(grid->GetPageIndex(), 0);
  EXPECT_FALSE(grid->Layout().IsPrinting());
}

TEST_F(DataMtxTest, KeysMoveTheFocusAndRefuseAtTheEdges) {
  struct Case {
    const char* name;
    int32_t row;
    int32_t col;
    uint32_t key;
    int32_t toRow;
    int32_t toCol;
  };
  // Left and right wrap to the neighbouring row, so right from (0, 29) lands on (1, 0), but they
  // stop at the first and last cell. Up and down stop at the edge rows, and page down from row 17
  // ends at 19.
  const std::vector<Case> cases = {
      {"right at a row's end", 0, 29, VK_RIGHT, 1, 0},
      {"left at a row's start", 1, 0, VK_LEFT, 0, 29},
      {"left at the first cell", 0, 0, VK_LEFT, 0, 0},
      {"right at the last cell", 19, 29, VK_RIGHT, 19, 29},
      {"up in row 0", 0, 5, VK_UP, 0, 5},
      {"down in the last row", 19, 5, VK_DOWN, 19, 5},
      {"down", 3, 5, VK_DOWN, 4, 5},
      {"end", 3, 4, VK_END, 19, 4},
      {"home", 12, 4, VK_HOME, 0, 4},
      {"page down near the end", 17, 2, VK_NEXT, 19, 2},
  };
  for (const Case& c : cases) {
    // Each case sets its own starting cell, so none depends on where the previous one left the
    // focus.
    grid->ChangeFocus(c.row, c.col, true);
    ASSERT_EQ(grid->GetFocusRow(), c.row) << c.name;
    grid->EvKeyDown(c.key, 1, 0);
    EXPECT_EQ(grid->GetFocusRow(), c.toRow) << c.name;
    EXPECT_EQ(grid->GetFocusCol(), c.toCol) << c.name;
    const int32_t rowSlot = grid->Layout().FindSlot(false, c.toRow);
    const int32_t colSlot = grid->Layout().FindSlot(true, c.toCol);
    // kNone would mean the focused row has no slot on screen; a move such as End from row 3 must
    // therefore scroll as well.
    EXPECT_NE(rowSlot, TMtxSlot::kNone) << "the focus is in view: " << c.name;
    EXPECT_NE(colSlot, TMtxSlot::kNone) << "the focus is in view: " << c.name;
  }
}

TEST_F(DataMtxTest, TheWheelScrollsWholeNotches) {
  grid->Scroller().ScrollToRow(2);
  // The wheel steps reach row 3, and a shorter range would cut that off and hide a wrong step.
  ASSERT_GE(grid->Scroller().YRange, 3);
  // From row 2, 120 goes up to 1 and -240 goes down two to 3. A half notch of 60 moves nothing,
  // and the -60 after it brings the sum back to zero.
  const std::vector<std::pair<int, int>> wheel = {{120, 1}, {-240, 3}, {60, 3}, {-60, 3}};
  for (const auto& [delta, row] : wheel) {
    grid->EvMouseWheel(0, delta, TPoint{10, 10});
    EXPECT_EQ(grid->Scroller().YPos, row) << delta;
  }
}

TEST_F(DataMtxTest, ScrollingByOneMovesThePixelsToWhatARepaintShowsAndKeepsTheLockedColumns) {
  grid->LockCol(0);
  grid->RefreshFocusCell(false);
  grid->Invalidate(true);
  grid->UpdateWindow();
  TWindowDriver driver(*grid);
  const TBitmap start = driver.RetainedImage();
  // The scrolling area starts where the locked column ends, so pixels left of this must stay put.
  const int locked = grid->Scroller().ScrollArea(true).left;
  // Each position differs from the one before, starting at (0, 0), by a single step in one
  // direction, so the path covers right, down, left and up.
  for (const auto& scroll : std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 0}, {0, 0}}) {
    grid->Scroller().ScrollToCol(scroll.first);
    grid->Scroller().ScrollToRow(scroll.second);
    // Taken before the grid is invalidated, so it holds what scrolling itself left on screen; the
    // forced repaint below gives the picture to compare with.
    const TBitmap scrolled = driver.RetainedImage();
    grid->Invalidate(true);
    grid->UpdateWindow();
    EXPECT_TRUE(SamePixels(scrolled, driver.RetainedImage())) << scroll.first << "," << scroll.second;
    for (int y = 0; y < grid->Layout().Cols().headerSize; y += 3) {
      for (int x = 0; x < locked - 1; x += 5) {
        ASSERT_EQ(scrolled.GetPixel(x, y), start.GetPixel(x, y)) << "locked area moved at " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(grid->Layout().Cols().scroll, 0);
}

TEST_F(DataMtxTest, FocusChangesAndRemovalAreNotified) {
  EXPECT_EQ(grid->GetFocusRow(), 0) << "the grid took the keyboard focus and the first cell";
  parent.commands.clear();
  grid->ChangeFocus(2, 3, false);
  grid->MatrixReplace(1);
  EXPECT_FALSE(grid->HasFocus());
  // The three notifications come in the order of the calls, the focus change to (2, 3) first. The
  // new page leaves the grid without a focus cell, as HasFocus shows.
  EXPECT_EQ(parent.commands, (std::vector<std::pair<uint32_t, uint32_t>>{{500, 30}, {500, 257}, {500, 1280}}));
}

TEST_F(DataMtxTest, HidingAndLockingMoveTheFocusAndMarkTheGridModified) {
  grid->ChangeFocus(1, 3, true);
  QmMatrix2& page = grid->GetPage();
  for (const int32_t c : {0, 2}) {
    page.GetColLabel(c)->SetFlags(0x4);
  }
  grid->SetModified(false);
  EXPECT_EQ(grid->HideCols(0x4), 0);
  EXPECT_TRUE(grid->IsModified());
  // The focus column counts shown columns only. With 0 and 2 hidden, column 1 is at position 0 and
  // column 3 at position 1, so the focus is still on the same column and reads 3 again once all
  // are shown.
  EXPECT_EQ(grid->GetFocusCol(), 1);
  EXPECT_EQ(grid->Layout().Cols().visible, 28);
  EXPECT_EQ(grid->ShowAllHiddenCols(-1, 0x2), 0);
  EXPECT_EQ(grid->Layout().Cols().visible, 30);
  EXPECT_EQ(grid->GetFocusCol(), 3);

  grid->SetModified(false);
  grid->Scroller().ScrollToCol(4);
  EXPECT_EQ(grid->LockCol(2), 0);
  // Locking column 2 locks everything up to and including it, hence 3, even though the grid was
  // scrolled to column 4.
  EXPECT_EQ(grid->Layout().Cols().locked, 3);
  EXPECT_TRUE(grid->IsModified());
  // The same call on the last locked column works as a toggle and releases the lock.
  EXPECT_EQ(grid->LockCol(2), 0);
  EXPECT_EQ(grid->Layout().Cols().locked, 0);
  EXPECT_EQ(grid->Scroller().XPos, 0) << "unlocking scrolls back to the first column";
  EXPECT_EQ(grid->Layout().Cols().records[0].index, 0);
}

TEST_F(DataMtxTest, CopyingTakesTheFocusCellAndAPage) {
  grid->ChangeFocus(2, 3, true);
  ASSERT_EQ(grid->EditCopyFocusCell(), 0);
  EXPECT_EQ(TClipboard::GetText(), "0.00");
  std::ostringstream out;
  grid->EditCopyPage(out, "\t", "\n", true, 2);
  const std::string text = out.str();
  // The header line opens with a tab because the row level's field is empty there, and it ends
  // with one because a tab follows every field, the last included.
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "\tC0\tC1\tC2\tC3\tC4\tC5\tC6\tC7\tC8\tC9\tC10\tC11\tC12\tC13\tC14\tC15\tC16\tC17\tC18\tC19\tC20\tC21\tC22"
            "\tC23\tC24\tC25\tC26\tC27\tC28\tC29\t");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 21) << "one header line and 20 rows";
}

}  // namespace
