// Page totals: the last column and row with both total bits take the sums of the others; missing cells are left out
// and a sum of none is missing; cells keep their flags.
#include "client/results/matrix_totals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "library/core/qm_missing_value.h"

namespace {

void SetCell(VellMatrix2& page, int32_t row, int32_t col, double value, uint16_t flags = 0) {
  char cell[VellMatrix2::kCellSize] = {};
  std::memcpy(cell, &value, sizeof value);
  std::memcpy(cell + VellMatrix2::kFlagOffset, &flags, sizeof flags);
  page.SetElement(cell, row, col, false);
}

TEST(MatrixTotalsTest, TotalsSkipMissingCellsAndKeepFlags) {
  constexpr double M = kMissingValue;
  // Rows 0-2 and columns 0-2 hold values; row 3 and column 3 are the totals.
  const std::vector<std::vector<double>> values = {{1, 2, M, 0}, {4, M, 6, 0}, {M, M, M, 0}, {0, 0, 0, 0}};
  VellMatrix2 page(nullptr, 0, 4, 4);
  for (int32_t i = 0; i < 4; ++i) {
    page.GetRowLabel(i)->AddLabel(-1, "r", i, 0);
    page.GetColLabel(i)->AddLabel(-1, "c", i, 0);
    for (int32_t j = 0; j < 4; ++j) {
      SetCell(page, i, j, values[static_cast<size_t>(i)][static_cast<size_t>(j)], 0x80);
    }
  }
  page.GetRowLabel(3)->SetFlags(kLabelTotal);
  page.GetColLabel(3)->SetFlags(kLabelTotal);
  page.GetColLabel(1)->SetFlags(0x8);  // one of the two bits is no total

  const TPageTotals totals = CalcPageTotals(page);
  EXPECT_EQ(totals.col, 3);
  EXPECT_EQ(totals.row, 3);
  const std::vector<std::vector<double>> expected = {{1, 2, M, 3}, {4, M, 6, 10}, {M, M, M, M}, {5, 2, 6, 13}};
  for (int32_t r = 0; r < 4; ++r) {
    for (int32_t c = 0; c < 4; ++c) {
      EXPECT_EQ(page.GetNumber(r, c), expected[static_cast<size_t>(r)][static_cast<size_t>(c)]) << r << "," << c;
      EXPECT_EQ(page.GetElementFlags(r, c), 0x80) << r << "," << c;
    }
  }
}

TEST(MatrixTotalsTest, APageWithoutTotalsIsLeftAlone) {
  VellMatrix2 page(nullptr, 0, 1, 2);
  page.GetRowLabel(0)->AddLabel(-1, "r", 0, 0);
  page.GetColLabel(0)->AddLabel(-1, "a", 0, 0);
  page.GetColLabel(1)->AddLabel(-1, "b", 1, 0);
  SetCell(page, 0, 1, 7);
  const TPageTotals totals = CalcPageTotals(page);
  EXPECT_EQ(totals.col, -99);
  EXPECT_EQ(totals.row, -99);
  EXPECT_EQ(page.GetNumber(0, 1), 7);
}

}  // namespace
