// The grid's layout with a measure of 6 pixels per character and text height 13: default sizes, "~" header lines,
// the share of an outer label, cell rectangles, merged header runs and the slots of a scrolled or locked grid.
#include "client/results/matrix_grid_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/qm_table_desc.h"

namespace {

// Ignores the weight and gives each character 6 pixels, so that expected sizes can be worked out
// by hand without a real font.
class FixedMeasure : public TGridMeasure {
 public:
  int TextHeight() const override { return 13; }
  int AverageWidth(bool) const override { return 6; }
  int TextWidth(std::string_view text, bool) const override { return 6 * static_cast<int>(text.size()); }
};

// A page whose columns carry the label texts of each level (index i+1 for a text differing from the previous one at
// that level) and whose rows carry one text per row level; sizes 0 (missing) unless given.
struct PageSpec {
  std::vector<std::vector<std::string>> cols;  // per column, the texts of levels 0, 1, ...
  std::vector<std::vector<std::string>> rows;  // per row, the texts of the row levels
  std::vector<int16_t> colLevelSizes;
  std::vector<int16_t> rowLevelSizes;
};

QmTableDesc MakePage(const PageSpec& spec) {
  QmTableDesc page(static_cast<int32_t>(spec.rows.size()), static_cast<int32_t>(spec.cols.size()));
  for (const int16_t size : spec.colLevelSizes) {
    page.GetColLevels()->AddLabel(-1, "", 0, size);
  }
  for (const int16_t size : spec.rowLevelSizes) {
    page.GetRowLevels()->AddLabel(-1, "", 0, size);
  }
  const auto fill = [](const std::vector<std::vector<std::string>>& texts, auto label) {
    // One running index per level, for at most 16 levels. Texts "Rate", "Rate", "Count" get 1, 1,
    // 2, while a text that returns after another one gets a new index.
    std::vector<int32_t> index(16, 0);
    for (size_t i = 0; i < texts.size(); ++i) {
      for (size_t level = 0; level < texts[i].size(); ++level) {
        // Compares with the neighbour at the same level only, so equal inner texts share an index
        // even where the outer text changes. All entries need the same number of levels, since the
        // previous entry is read at this level too.
        if (i == 0 || texts[i][level] != texts[i - 1][level]) {
          ++index[level];
        }
        label(static_cast<int32_t>(i))->AddLabel(-1, texts[i][level].c_str(), index[level], 0);
      }
    }
  };
  fill(spec.cols, [&page](int32_t i) { return page.GetColLabel(i); });
  fill(spec.rows, [&page](int32_t i) { return page.GetRowLabel(i); });
  return page;
}

PageSpec Plain(int32_t rows, int32_t cols, std::vector<int16_t> rowLevels = {0}) {
  PageSpec spec;
  for (int32_t c = 0; c < cols; ++c) {
    spec.cols.push_back({"C" + std::to_string(c)});
  }
  for (int32_t r = 0; r < rows; ++r) {
    // The same text stands at each row level, and it differs from row to row, so these rows never
    // form a run.
    spec.rows.push_back(std::vector<std::string>(rowLevels.size(), "R" + std::to_string(r)));
  }
  spec.colLevelSizes = {0};
  spec.rowLevelSizes = std::move(rowLevels);
  return spec;
}

// The layout works on the page and the measure held here, so both are declared before it and are
// built first. LayoutSlots is left to the tests, because it needs an area and has to run again
// after a change of scroll or locks.
struct Grid {
  explicit Grid(const PageSpec& spec, bool survival = false) : page(MakePage(spec)), layout(page, measure, survival) {
    layout.SetupRows();
    layout.SetupCols();
    layout.ResetOffsetArrays();
  }
  FixedMeasure measure;
  QmTableDesc page;
  TMatrixGridLayout layout;
};

TEST(MatrixGridLayoutTest, MissingSizesComeFromTheLabelsAndTheFont) {
  Grid plain(Plain(3, 2));
  // The text height of 13 and 3 more pixels.
  EXPECT_EQ(plain.layout.GetDefaultRowHeight(), 16);
  EXPECT_EQ(plain.page.GetColLevels()->GetPixelSize(0), 16) << "one header line";
  EXPECT_EQ(plain.page.GetRowLabel(2)->GetPixelSize(0), 16);
  EXPECT_EQ(plain.page.GetColLabel(1)->GetPixelSize(0), 99) << "16 characters of 6 and 3";
  EXPECT_EQ(plain.page.GetRowLevels()->GetPixelSize(0), 22) << "\"R0\" and 10";

  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> cols;
    bool survival;
    std::vector<int16_t> widths;
  };
  // 25 characters give 25 * 6 + 10 = 160, and the short neighbour "b" gets the same width. 40
  // characters are held to 30 * 6 = 180. Survival's 75 equals 12 characters and 3. Two columns
  // under one outer label would have 90 each of its 180, which is below the usual 99, so they stay
  // at 99.
  const std::vector<Case> cases = {
      {"25 characters", {{std::string(25, 'a')}, {"b"}}, false, {160, 160}},
      {"40 characters, held to 30", {{std::string(40, 'a')}}, false, {180}},
      {"survival", {{"a"}}, true, {75}},
      {"an outer label's share", {{std::string(40, 'o'), "in"}}, false, {180}},
      {"two inner labels share it", {{std::string(40, 'o'), "x"}, {std::string(40, 'o'), "y"}}, false, {99, 99}},
  };
  for (const Case& c : cases) {
    PageSpec spec;
    spec.cols = c.cols;
    spec.rows = {{"r"}};
    spec.colLevelSizes = std::vector<int16_t>(c.cols[0].size(), 0);
    spec.rowLevelSizes = {0};
    Grid grid(spec, c.survival);
    for (size_t i = 0; i < c.widths.size(); ++i) {
      EXPECT_EQ(grid.page.GetColLabel(static_cast<int32_t>(i))->GetPixelSize(0), c.widths[i]) << c.name << " " << i;
    }
  }
}

TEST(MatrixGridLayoutTest, ATildeMakesTwoHeaderLinesAndSizesItsColumn) {
  PageSpec spec;
  spec.cols = {{"Both~Sexes"}, {"Male"}};
  spec.rows = {{"1990"}};
  spec.colLevelSizes = {0};
  spec.rowLevelSizes = {0};
  Grid grid(spec);
  // Two lines of 16 pixels, for both columns, although only one label has the "~".
  EXPECT_EQ(grid.page.GetColLevels()->GetPixelSize(0), 32);
  // Setting up the layout also rewrites the label in the page, with a space for the "~".
  EXPECT_STREQ(grid.page.GetColLabel(0)->GetLabel(0), "Both Sexes");
  // The longer part, "Sexes", would need only 30 pixels, so the least width of 16 * 6 applies.
  EXPECT_EQ(grid.page.GetColLabel(0)->GetPixelSize(0), 96) << "at least 16 characters";
  EXPECT_EQ(grid.layout.Cols().headerSize, 32);
}

TEST(MatrixGridLayoutTest, RowHeadersAreMeasuredOverTheFirstThousandRows) {
  PageSpec spec = Plain(1002, 1);
  // The long label is in row 1001, the last one; measuring it would give 25 * 6 + 10 = 160.
  spec.rows[1001][0] = std::string(25, 'x');
  Grid grid(spec);
  // Row 1000 is left out as well, since "R1000" would give 40 and not 34.
  EXPECT_EQ(grid.page.GetRowLevels()->GetPixelSize(0), 6 * 4 + 10) << "\"R999\" is the longest measured";
}

TEST(MatrixGridLayoutTest, ALevelWithoutColumnsKeepsTheOuterWidth) {
  // No columns at all, but two column levels: there is no label to measure, and the default width
  // still has to come out as 99.
  PageSpec spec;
  spec.rows = {{"r"}};
  spec.colLevelSizes = {16, 16};
  spec.rowLevelSizes = {0};
  Grid grid(spec);
  EXPECT_EQ(grid.layout.GetDefaultColumnWidth(), 99);
  EXPECT_EQ(grid.layout.Cols().visible, 0);
}

TEST(MatrixGridLayoutTest, CellRectanglesFollowTheSlotsAndTheHeaderLevels) {
  // Row levels of 40 and 60 put the first column at x 100, and the header of 32 puts the first row
  // at y 32.
  PageSpec spec = Plain(3, 10, {40, 60});
  spec.colLevelSizes = {32};
  Grid grid(spec);
  grid.layout.LayoutSlots(TRect{0, 0, 800, 600});
  struct Case {
    int32_t row;
    int32_t col;
    TRect rect;
  };
  // Cell ends are inclusive: 99 pixels from 100 end at 198 and the next column starts at 199.
  // Negative columns are row header levels, with -1 the innermost, and row -1 is the column
  // header. Header cells end on the shared edge instead, such as 40 between the two row levels.
  const std::vector<Case> cases = {
      {0, 0, TRect{100, 32, 198, 47}}, {1, 1, TRect{199, 48, 297, 63}}, {0, -2, TRect{0, 32, 40, 47}},
      {0, -1, TRect{40, 32, 100, 47}}, {-1, 0, TRect{100, 0, 198, 32}},
  };
  for (const Case& c : cases) {
    TRect rect;
    ASSERT_EQ(grid.layout.GetCellRect(c.row, c.col, rect), 0) << c.row << "," << c.col;
    EXPECT_EQ(rect, c.rect) << c.row << "," << c.col;
  }
  TRect rect;
  // A column outside the page or the header levels gives 16, a row past the end gives 19.
  EXPECT_EQ(grid.layout.GetCellRect(0, 10, rect), 16);
  EXPECT_EQ(grid.layout.GetCellRect(0, -9, rect), 16);
  EXPECT_EQ(grid.layout.GetCellRect(3, 0, rect), 19);

  // A flag set directly on a label takes effect after SetupCols has counted the locks again and
  // LayoutSlots has placed the slots.
  grid.page.GetColLabel(0)->SetFlags(kLabelLocked);
  grid.layout.SetupCols();
  grid.layout.LayoutSlots(TRect{0, 0, 800, 600});
  ASSERT_EQ(grid.layout.GetCellRect(0, 0, rect), 0);
  // One less than the 198 of the same column without a lock.
  EXPECT_EQ(rect.right, 197) << "the last locked column ends one pixel early";
}

std::vector<int16_t> Spans(const TMatrixGridLayout& layout, int16_t level, int32_t count) {
  std::vector<int16_t> spans;
  for (int32_t i = 0; i < count; ++i) {
    // Records are read by slot, which is the position on screen; with a lock or a scroll this
    // differs from the column number.
    spans.push_back(layout.Cols().records[static_cast<size_t>(i)].span[static_cast<size_t>(level)]);
  }
  return spans;
}

TEST(MatrixGridLayoutTest, EqualOuterLabelsMergeIntoRuns) {
  PageSpec spec;
  spec.cols = {{"Rate", "Male"}, {"Rate", "Male"}, {"Rate", "Female"}, {"Count", "Female"}};
  spec.rows = {{"1990"}};
  spec.colLevelSizes = {0, 0};
  spec.rowLevelSizes = {0};
  Grid grid(spec);
  grid.layout.LayoutSlots(TRect{0, 0, 800, 600});
  // The first slot of a run holds how many follow, the others their distance back to it: "Rate"
  // over three columns is 2, -1, -2, and "Count" alone is 0.
  EXPECT_EQ(Spans(grid.layout, 0, 4), (std::vector<int16_t>{2, -1, -2, 0}));
  EXPECT_EQ(Spans(grid.layout, 1, 4), (std::vector<int16_t>{0, 0, 0, 0})) << "the innermost level never merges";
  TRect rect;
  // Asked for the middle column of the run, the outer header level (row -2) still returns the
  // whole run, from the row header to the end of slot 2.
  ASSERT_EQ(grid.layout.GetCellRect(-2, 1, rect), 0);
  EXPECT_EQ(rect, (TRect{grid.layout.Rows().headerSize, 0, grid.layout.Cols().records[2].farEdge, 16}))
      << "a header cell covers its run";

  grid.page.GetColLabel(0)->SetFlags(kLabelLocked);
  grid.layout.SetupCols();
  grid.layout.LayoutSlots(TRect{0, 0, 800, 600});
  // Column 0 still says "Rate", but the run breaks at the edge of the locked part, because the
  // columns behind it can scroll away.
  EXPECT_EQ(Spans(grid.layout, 0, 4), (std::vector<int16_t>{0, 1, -1, 0})) << "the first scrolling slot starts a run";
  // The scroll passes over unlocked columns only: slot 0 keeps column 0, slot 1 moves on to column
  // 2, and no column is left for slot 3.
  grid.layout.Cols().scroll = 1;
  grid.layout.LayoutSlots(TRect{0, 0, 800, 600});
  EXPECT_EQ(grid.layout.Cols().records[1].index, 2);
  EXPECT_EQ(grid.layout.Cols().records[2].index, 3);
  EXPECT_EQ(grid.layout.Cols().records[3].index, TMtxSlot::kNone);
}

TEST(MatrixGridLayoutTest, OnlySlotsStartingInsideTheAreaAreLaidOut) {
  Grid grid(Plain(3, 10));
  grid.layout.LayoutSlots(TRect{0, 0, 300, 600});
  const TGridAxis& cols = grid.layout.Cols();
  EXPECT_EQ(cols.lastStartingSlot, 2) << "edges 22+99=120, 219, 318";
  EXPECT_EQ(cols.records[3].index, 3) << "the next column follows without width";
  EXPECT_EQ(cols.records[3].farEdge, cols.records[2].farEdge);
  EXPECT_EQ(cols.records[4].index, TMtxSlot::kNone);
  // Slot 2 would end at 318, so the used width is cut to the area's 300.
  EXPECT_EQ(cols.used, 300);
  int32_t firstCol = 0;
  int32_t lastCol = 0;
  int32_t firstRow = 0;
  int32_t lastRow = 0;
  // x 130 lies in slot 1 (121 to 219) and 250 in slot 2; y 20 lies in row 0 (16 to 31) and 40 in
  // row 1.
  grid.layout.GetVisibleRange(TRect{130, 20, 250, 40}, firstCol, lastCol, firstRow, lastRow);
  EXPECT_EQ(firstCol, 1);
  EXPECT_EQ(lastCol, 2);
  EXPECT_EQ(firstRow, 0);
  EXPECT_EQ(lastRow, 1);
}

TEST(MatrixGridLayoutTest, NineRowLevelsAreLaidOutWithoutMerging) {
  PageSpec spec = Plain(4, 2, std::vector<int16_t>(9, 20));
  for (int32_t r = 0; r < 4; ++r) {
    // Levels 0 to 7 are equal in all four rows, and the innermost level 8 then gets a text of its
    // own per row.
    spec.rows[static_cast<size_t>(r)] = std::vector<std::string>(9, "Same");
    spec.rows[static_cast<size_t>(r)][8] = "R" + std::to_string(r);
  }
  Grid grid(spec);
  grid.layout.LayoutSlots(TRect{0, 0, 800, 600});
  // Row 0 heads a run with three more rows after it.
  EXPECT_EQ(grid.layout.Rows().records[0].span[0], 3);
  EXPECT_EQ(grid.layout.Rows().records[1].span[7], -1) << "level 7 of 9 merges equal labels";
  TRect rect;
  // With nine levels -9 would be the outermost one, yet it is refused with 16 just as with two
  // levels.
  EXPECT_EQ(grid.layout.GetCellRect(1, -9, rect), 16);
  ASSERT_EQ(grid.layout.GetCellRect(1, -1, rect), 0);
  // The innermost level starts after eight levels of 20 pixels.
  EXPECT_EQ(rect.left, 160);
  EXPECT_EQ(rect.right, 180);
}

TEST(MatrixGridLayoutTest, TheScrollRangeLeavesTheLastColumnsInView) {
  PageSpec spec = Plain(3, 10, {100});
  Grid grid(spec);
  // Behind the header of 100 there are 400 pixels, enough for four columns of 99, so the first of
  // ten can move on by 6.
  EXPECT_EQ(grid.layout.ScrollRange(true, 500), 6);
  grid.layout.Cols().scroll = 6;
  grid.layout.LayoutSlots(TRect{0, 0, 500, 300});
  EXPECT_EQ(grid.layout.Cols().records[3].index, 9);
  // Four columns after the header end at 100 + 396 - 1 = 495.
  EXPECT_LT(grid.layout.Cols().records[3].farEdge, 500) << "the last column ends inside the client";
  // All ten columns need 100 + 990 = 1090 pixels and fit, so there is nothing to scroll.
  EXPECT_EQ(grid.layout.ScrollRange(true, 1200), 0);
  // Scrolling on by two columns moves the contents left by 2 * 99, hence the minus sign.
  EXPECT_EQ(grid.layout.ScrollExtent(true, 1, 3), -198);
  EXPECT_EQ(grid.layout.ScrollExtent(true, 3, 1), 198);
  // The target 12 is held to 10, which leaves two columns from 8.
  EXPECT_EQ(grid.layout.ScrollExtent(true, 8, 12), -198) << "held to the visible columns";
}

TEST(MatrixGridLayoutTest, HidingShowingAndLockingKeepTheCountsAndTheFocus) {
  Grid grid(Plain(2, 5));
  TMatrixGridLayout& layout = grid.layout;
  grid.page.GetColLabel(0)->SetFlags(kLabelSelected);
  grid.page.GetColLabel(2)->SetFlags(kLabelSelected);
  // The focus counts visible columns, not page columns. Hiding columns 0 and 2, both before it,
  // moves it from 3 to 1.
  int32_t focus = 3;
  EXPECT_EQ(layout.Hide(true, kLabelSelected, focus), 2);
  EXPECT_EQ(focus, 1) << "the same column, now at index 1";
  EXPECT_EQ(layout.Cols().visible, 3);
  // Maps each visible position to its page column, with kNone closing the list.
  EXPECT_EQ(layout.Cols().offsets, (std::vector<int32_t>{1, 3, 4, TMtxSlot::kNone}));
  EXPECT_EQ(grid.page.GetColLabel(2)->GetFlags(), kLabelHidden) << "hidden and no longer selected";

  // Page column 3 is at visible position 1, where the focus now is.
  grid.page.GetColLabel(3)->SetFlags(kLabelSelected);
  EXPECT_EQ(layout.Hide(true, kLabelSelected, focus), 1);
  EXPECT_EQ(focus, TMtxSlot::kNone) << "hiding the focus column clears the focus";

  // Columns 1 and 4 were never hidden; asking to show them must not count them twice.
  for (int32_t i = 0; i < 5; ++i) {
    layout.ShowHidden(true, i, focus);
  }
  EXPECT_EQ(layout.Cols().visible, 5);

  // Locks everything up to and including column 2, hence three columns.
  layout.Lock(true, 2);
  EXPECT_EQ(layout.Cols().locked, 3);
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ((grid.page.GetColLabel(i)->GetFlags() & kLabelLocked) != 0, i <= 2) << i;
  }
  layout.Cols().scroll = 1;
  // With three columns locked and a scroll of 1, a Lock at the last column ends with no lock at
  // all and the scroll back at 0.
  layout.Lock(true, 4);
  EXPECT_EQ(layout.Cols().locked, 0);
  EXPECT_EQ(layout.Cols().scroll, 0);
  EXPECT_EQ(grid.page.GetColLabel(1)->GetFlags() & kLabelLocked, 0u);

  layout.Lock(true, 1);
  int32_t none = TMtxSlot::kNone;
  // SetFlags replaces the whole word, so the old flags are added back in; otherwise column 0 would
  // lose its lock here.
  grid.page.GetColLabel(0)->SetFlags(grid.page.GetColLabel(0)->GetFlags() | kLabelSelected);
  layout.Hide(true, kLabelSelected, none);
  // A hidden column is not counted as locked, so one of the two remains.
  EXPECT_EQ(layout.Cols().locked, 1);
  layout.ShowHidden(true, 0, none);
  EXPECT_EQ(layout.Cols().locked, 2) << "a column shown before the locked ones joins them";
}

TEST(MatrixGridLayoutTest, HitTestsFindSlotsAndHeaderLevels) {
  PageSpec spec = Plain(3, 10, {40, 60});
  spec.colLevelSizes = {32};
  Grid grid(spec);
  // Slot 0 now shows column 2, but hits are still reported as slots.
  grid.layout.Cols().scroll = 2;
  grid.layout.LayoutSlots(TRect{0, 0, 400, 300});
  struct Case {
    int x;
    bool header;
    int32_t slot;
  };
  // Columns: slot 0 x 100..198, slot 1 199..297, slot 2 298..396, slot 3 starts at 397 (the last starting one).
  const std::vector<Case> cases = {{150, false, 0}, {198, false, 0}, {199, false, 1}, {399, false, 3},
                                   {10, true, -2},  {40, true, -1},  {99, true, -1},  {10, false, TMtxSlot::kNone}};
  for (const Case& c : cases) {
    EXPECT_EQ(grid.layout.HitSlot(true, c.x, c.header), c.slot) << c.x << " " << c.header;
  }
  EXPECT_EQ(grid.layout.FindSlot(true, 3), 1) << "visible column 3 in slot 1 when scrolled by 2";
  // Column 0 has scrolled off to the left; column 9 would be slot 7, far past the last slot laid
  // out.
  EXPECT_EQ(grid.layout.FindSlot(true, 0), TMtxSlot::kNone);
  EXPECT_EQ(grid.layout.FindSlot(true, 9), TMtxSlot::kNone);
}

}  // namespace
