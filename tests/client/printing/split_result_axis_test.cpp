// Cutting a matrix page's rows and columns into segments that fit the paper, each repeating the other axis's header.
#include "client/printing/split_result_axis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/results/matrix_grid_layout.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/qm_table_desc.h"

namespace {

// A page with a row header of rowHeader (one level) over the columns of widths, a column header of two levels of
// 20 and 30 over the rows of heights.
QmTableDesc Page(int rowHeader, const std::vector<int>& widths, const std::vector<int>& heights) {
  // The constructor takes rows before columns, the reverse of this helper's parameters. The two
  // column levels add up to the header of 50 that row pieces repeat.
  QmTableDesc page(static_cast<int32_t>(heights.size()), static_cast<int32_t>(widths.size()));
  page.GetRowLevels()->AddLabel(-1, "Year", 0, static_cast<int16_t>(rowHeader));
  page.GetColLevels()->AddLabel(-1, "Sex", 0, 20);
  page.GetColLevels()->AddLabel(-1, "Race", 0, 30);
  for (size_t c = 0; c < widths.size(); ++c) {
    page.GetColLabel(static_cast<int32_t>(c))->AddLabel(-1, "C", 0, static_cast<int16_t>(widths[c]));
  }
  for (size_t r = 0; r < heights.size(); ++r) {
    page.GetRowLabel(static_cast<int32_t>(r))->AddLabel(-1, "R", 0, static_cast<int16_t>(heights[r]));
  }
  return page;
}

TEST(SplitResultAxisTest, TwentyColumnsOf99InAPageOf1008GiveThreePiecesRepeatingTheRowHeader) {
  const QmTableDesc page = Page(100, std::vector<int>(20, 99), {15});
  // The false cuts columns, true cuts rows. Beside the header of 100, nine columns make 991 and a
  // tenth would make 1090. The last two columns make 298. The total counts the header once, 100 +
  // 20 x 99, so it is less than the sum of the sizes.
  const TAxisSplit split = SplitResultAxis(page, false, 1008);
  EXPECT_TRUE(split.fits);
  EXPECT_EQ(split.starts, (std::vector<int32_t>{0, 9, 18}));
  EXPECT_EQ(split.sizes, (std::vector<int>{991, 991, 298}));
  EXPECT_EQ(split.total, 2080);
}

TEST(SplitResultAxisTest, RowsSplitUnderTheColumnHeaderAndHiddenOnesTakeNoRoom) {
  // Column header 50; rows of 20: 50 + 7 x 20 = 190 fit in 200.
  QmTableDesc page = Page(100, {99}, std::vector<int>(10, 20));
  TAxisSplit split = SplitResultAxis(page, true, 200);
  EXPECT_EQ(split.starts, (std::vector<int32_t>{0, 7}));
  EXPECT_EQ(split.sizes, (std::vector<int>{190, 110}));
  EXPECT_EQ(split.total, 250);
  // Seven visible rows remain, 50 + 7 x 20 = 190, so a single piece is enough. In the first split
  // the rest was three rows, 50 + 60 = 110.
  page.GetRowLabel(1)->SetFlags(kLabelHidden);
  page.GetRowLabel(2)->SetFlags(kLabelHidden);
  page.GetRowLabel(3)->SetFlags(kLabelHidden);
  split = SplitResultAxis(page, true, 200);
  EXPECT_EQ(split.starts, (std::vector<int32_t>{0}));
  EXPECT_EQ(split.sizes, (std::vector<int>{190}));
  EXPECT_EQ(split.total, 190);
}

TEST(SplitResultAxisTest, AnItemOrHeaderTooLargeForThePageDoesNotFit) {
  struct Case {
    const char* name;
    int rowHeader;
    std::vector<int> widths;
  };
  // One item that cannot stand beside the header spoils the whole split: 100 + 950 is 1050 against
  // 1008. The total is then 0, even where earlier columns would have fitted.
  const Case cases[] = {
      {"a column of 950 after the row header", 100, {99, 950, 99}},
      {"the first column", 100, {950}},
      {"a row header without columns", 1100, {}},
  };
  for (const Case& c : cases) {
    const TAxisSplit split = SplitResultAxis(Page(c.rowHeader, c.widths, {15}), false, 1008);
    EXPECT_FALSE(split.fits) << c.name;
    EXPECT_EQ(split.total, 0) << c.name;
  }
  // Without columns the header alone decides: 1100 fails above, 100 fits here.
  const TAxisSplit header = SplitResultAxis(Page(100, {}, {15}), false, 1008);
  EXPECT_TRUE(header.fits) << "a page without columns is its row header";
  EXPECT_EQ(header.total, 100);
}

}  // namespace
