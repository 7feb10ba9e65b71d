// The grid worked with the mouse through the window driver: the sizing cursor near a column edge, width drags with
// their smallest width and the selected columns following, clicks with shift and control in the column-select zone,
// a selection drag past the window's right with automatic scrolling, and right clicks with their notifications.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/results/data_mtx.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/win_values.h"
#include "tests/client/results/grid_test_support.h"
#include "tests/support/ui/window_driver.h"

namespace {

using grid_test::TNotedParent;

// Sets up a shown, focused grid of 500 by 300 inside a larger parent that records its
// notifications. The tests take their points from the current layout instead of fixed coordinates.
class DataMtxMouseTest : public ::testing::Test {
 protected:
  DataMtxMouseTest() : matrix_(grid_test::Matrix({0})) {
    parent.Create();
    parent.MoveWindow(0, 0, 800, 600);
    grid = std::make_unique<TDataMtx>(&parent, TSession(statistic_codes::kAgeAdjustedRates), *matrix_, 0);
    grid->Create();
    grid->MoveWindow(0, 0, 500, 300);
    parent.ShowWindow(SW_SHOW);
    // Handles the messages waiting after the window is shown, before a test reads edges from the
    // layout.
    ui_runtime::PumpWaitingMessages();
    grid->SetFocus();
    driver = std::make_unique<TWindowDriver>(*grid);
  }

  // Selection is a flag on the column's label, so it can be read for columns that are scrolled out
  // of view as well.
  bool Selected(int32_t col) const { return (grid->Layout().GetColLabel(col)->GetFlags() & kLabelSelected) != 0; }
  std::vector<int32_t> SelectedCols() const {
    std::vector<int32_t> cols;
    for (int32_t c = 0; c < grid->Layout().Cols().visible; ++c) {
      if (Selected(c)) {
        cols.push_back(c);
      }
    }
    return cols;
  }
  // The right edge of a laid-out column slot, and a point in the column-select zone over it.
  int Edge(int32_t slot) const { return grid->Layout().Cols().records[static_cast<size_t>(slot)].farEdge + 1; }
  // Lies 20 pixels left of the edge and 3 below the top, so the slot must be wider than 20 for the
  // point to fall in its own column.
  TPoint Zone(int32_t slot) const { return {Edge(slot) - 20, 3}; }
  int Header() const { return grid->Layout().Cols().headerSize; }

  // Members are destroyed in reverse order: the driver goes before the grid it drives, and the
  // grid before its matrix and its parent.
  TNotedParent parent;
  std::unique_ptr<VellMatrix3> matrix_;
  std::unique_ptr<TDataMtx> grid;
  std::unique_ptr<TWindowDriver> driver;
};

TEST_F(DataMtxMouseTest, AColumnEdgeDragStopsAt20AndSelectedColumnsTakeTheNewWidth) {
  // Two pixels past the edge still counts as on it, while 40 pixels past does not.
  driver->Move({Edge(0) + 2, Header() - 4});
  EXPECT_EQ(driver->Cursor(), "MtxHorzSizeCur");
  EXPECT_EQ(grid->GetMouseMode(), TDataMtx::kOverColEdge);
  driver->Move({Edge(0) + 40, Header() - 4});
  EXPECT_EQ(driver->Cursor(), "arrow");

  // Taken before the drag, as the untouched columns are compared with it afterwards.
  const int16_t width = grid->Layout().GetColWidth(0);
  driver->Move({Edge(0) - 1, Header() - 4});
  driver->Press({Edge(0) - 1, Header() - 4});
  // At x = 5 the column would be narrower than the minimum, so its width stops at 20.
  driver->Move({5, Header() - 4});
  driver->Release({5, Header() - 4});
  EXPECT_EQ(grid->Layout().GetColWidth(0), 20);
  EXPECT_EQ(grid->Layout().GetColWidth(1), width) << "an unselected column changes alone";
  EXPECT_TRUE(grid->IsModified());
  EXPECT_EQ(grid->GetMouseMode(), TDataMtx::kNoMouseMode);

  grid->SelectColsAt(0, Zone(1));
  // Control adds column 3 to column 1 and leaves column 2 between them unselected, to show that
  // the new width goes by selection and not by range.
  grid->SelectColsAt(MK_CONTROL, Zone(3));
  grid->ResetMouseMode();
  driver->Move({Edge(1), Header() - 4});
  ASSERT_EQ(grid->GetMouseMode(), TDataMtx::kOverColEdge);
  driver->Press({Edge(1), Header() - 4});
  driver->Move({Edge(1) + 30, Header() - 4});
  // Edge(1) is worked out again here, after the move. The release falls 30 pixels from the old
  // edge only because the layout keeps its old width until the button is let go.
  driver->Release({Edge(1) + 30, Header() - 4});
  EXPECT_EQ(grid->Layout().GetColWidth(1), width + 30);
  EXPECT_EQ(grid->Layout().GetColWidth(3), width + 30);
  EXPECT_EQ(grid->Layout().GetColWidth(2), width);
}

TEST_F(DataMtxMouseTest, RowsStopAt7AndAColumnLevelDragMovesTheHeaderEdge) {
  const TGridAxis& rows = grid->Layout().Rows();
  // The point is copied from the layout, so it stays where it was when the row shrinks. It lies 4
  // pixels inside the row header, just under the first row.
  const TPoint rowEdge{rows.headerSize - 4, rows.records[0].farEdge + 1};
  driver->Move(rowEdge);
  EXPECT_EQ(driver->Cursor(), "MtxVertSizeCur");
  ASSERT_EQ(grid->GetMouseMode(), TDataMtx::kOverRowEdge);
  driver->Press(rowEdge);
  // Dragging to the very top asks for less than the minimum height, so row 0 stops at 7 and row 1
  // keeps its 16.
  driver->Move({rowEdge.x, 0});
  driver->Release({rowEdge.x, 0});
  EXPECT_EQ(grid->Layout().GetRowHeight(0), 7);
  EXPECT_EQ(grid->Layout().GetRowHeight(1), 16);

  // Thirty pixels right of a column edge keeps the point clear of the column sizing zone, so the
  // bottom of the header is what it hits.
  const TPoint levelEdge{Edge(0) + 30, Header()};
  driver->Move(levelEdge);
  ASSERT_EQ(grid->GetMouseMode(), TDataMtx::kOverColLevelEdge);
  EXPECT_EQ(driver->Cursor(), "MtxVertSizeCur");
  driver->Press(levelEdge);
  driver->Move({levelEdge.x, 40});
  driver->Release({levelEdge.x, 40});
  EXPECT_EQ(Header(), 40);
  EXPECT_EQ(grid->GetPage().GetColLevels()->GetPixelSize(0), 40);
  // The far edge is the row's last pixel, so a row 7 high starting at 40 ends at 46.
  EXPECT_EQ(grid->Layout().Rows().records[0].farEdge, 40 + 7 - 1) << "the body starts under the taller header";
}

TEST_F(DataMtxMouseTest, ClicksInTheSelectZoneSelectExtendAndToggle) {
  driver->Move(Zone(1));
  EXPECT_EQ(driver->Cursor(), "MtxSelectColumnCur");
  driver->Press(Zone(1));
  EXPECT_EQ(grid->GetMouseMode(), TDataMtx::kDraggingColSelect);
  driver->Release(Zone(1));
  EXPECT_EQ(grid->GetMouseMode(), TDataMtx::kOverColSelect);
  EXPECT_EQ(SelectedCols(), (std::vector<int32_t>{1}));
  EXPECT_FALSE(grid->HasFocus()) << "selecting removes the focus cell";

  // Shift extends from the column clicked before, so 1 to 3 are selected.
  driver->Press(Zone(3), MK_SHIFT);
  EXPECT_EQ(grid->GetMouseMode(), TDataMtx::kNoMouseMode) << "no drag";
  driver->Release(Zone(3), MK_SHIFT);
  EXPECT_EQ(SelectedCols(), (std::vector<int32_t>{1, 2, 3}));

  // The shift click left no mouse mode, so the pointer has to move over the zone again before the
  // next press.
  driver->Move(Zone(2));
  // Control toggles one column, so 2 drops out and its neighbours stay selected.
  driver->Press(Zone(2), MK_CONTROL);
  driver->Release(Zone(2), MK_CONTROL);
  EXPECT_EQ(SelectedCols(), (std::vector<int32_t>{1, 3}));
}

TEST_F(DataMtxMouseTest, ASelectionDragRightOfTheWindowScrollsAColumnAPass) {
  driver->Move(Zone(0));
  driver->Press(Zone(0));
  const TPoint outside{grid->GetClientRect().right + 30, 3};
  driver->Move(outside);
  // Each pass is run by hand, so the test waits for no timer. Three passes of one column each
  // bring the scroll position to 3.
  for (int pass = 0; pass < 3; ++pass) {
    ASSERT_TRUE(driver->AutoScrollPass());
  }
  EXPECT_EQ(grid->Scroller().XPos, 3);
  const TGridAxis& cols = grid->Layout().Cols();
  // The last column that starts in the window after scrolling is as far as the drag has reached.
  const int32_t reached = cols.records[static_cast<size_t>(cols.lastStartingSlot)].index;
  EXPECT_GE(reached, 3);
  std::vector<int32_t> expected;
  // The selection must run from column 0, where the drag began, including the columns that have
  // scrolled off to the left.
  for (int32_t c = 0; c <= reached; ++c) {
    expected.push_back(c);
  }
  EXPECT_EQ(SelectedCols(), expected);
  driver->Release(outside);
  // The release ends the drag, so there is no more scrolling to do.
  EXPECT_FALSE(driver->AutoScrollPass());
}

TEST_F(DataMtxMouseTest, RightClicksKeepASelectedColumnsSelectionAndReplaceAnother) {
  driver->Move(Zone(1));
  driver->Press(Zone(1));
  driver->Release(Zone(1));
  driver->Press(Zone(2), MK_SHIFT);
  driver->Release(Zone(2), MK_SHIFT);
  // Drops the notifications of the left clicks, so the codes below come from the right click
  // alone.
  parent.commands.clear();
  // The last argument makes this the right button. Column 2 is already selected, so the selection
  // of 1 and 2 stays.
  driver->Press(Zone(2), 0, true);
  driver->Release(Zone(2), 0, true);
  EXPECT_EQ(SelectedCols(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(parent.Codes(), (std::vector<uint32_t>{TDataMtx::kMouseDown, TDataMtx::kColumnHeaderClick}));
  EXPECT_EQ(grid->GetHitCol(), 2);
  EXPECT_EQ(grid->GetHitRow(), -1) << "the column level under the point";
  EXPECT_EQ(grid->GetRightClickPoint(), Zone(2));

  // Column 3 lies outside the selection, so the right click selects it alone.
  driver->Press(Zone(3), 0, true);
  driver->Release(Zone(3), 0, true);
  EXPECT_EQ(SelectedCols(), (std::vector<int32_t>{3}));
  EXPECT_EQ(grid->GetMouseMode(), TDataMtx::kNoMouseMode);
}

}  // namespace
