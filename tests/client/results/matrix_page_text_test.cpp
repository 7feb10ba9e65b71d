// The clipboard texts: a cell without its footnote symbols, a page with its header lines, hidden columns and rows
// left out and the symbols only while they show.
#include "client/results/matrix_page_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "client/results/matrix_grid_layout.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "library/formats/qm_number_filter.h"
#include "tests/client/results/grid_test_support.h"

namespace {

using grid_test::SetCell;

// Rates of 1990 and 1991 (hidden) for Male, Female and a hidden Both, under an outer label Rate.
VellMatrix2 Page() {
  VellMatrix2 page(nullptr, 0, 2, 3);
  page.GetColLevels()->AddLabel(-1, "Statistic", 0, 0);
  page.GetColLevels()->AddLabel(-1, "Sex", 1, 0);
  page.GetRowLevels()->AddLabel(-1, "Year", 0, 0);
  const char* sexes[] = {"Male", "Female", "Both"};
  for (int32_t c = 0; c < 3; ++c) {
    page.GetColLabel(c)->AddLabel(-1, "Rate", 1, 0);
    page.GetColLabel(c)->AddLabel(-1, sexes[c], c + 1, 0);
  }
  page.GetColLabel(2)->SetFlags(kLabelHidden);
  page.GetRowLabel(0)->AddLabel(-1, "1990", 1, 0);
  page.GetRowLabel(1)->AddLabel(-1, "1991", 2, 0);
  page.GetRowLabel(1)->SetFlags(kLabelHidden);
  QmNumberFilter oneDecimal;
  oneDecimal.SetDecimalPlaces(1);
  oneDecimal.SetRoundingVars(-1);
  for (int32_t c = 0; c < 3; ++c) {
    page.SetColFilter(oneDecimal, c);
  }
  SetCell(page, 0, 0, 12.5, 0x80);
  SetCell(page, 0, 1, 13.1, 0);
  SetCell(page, 0, 2, 25.6, 0);
  SetCell(page, 1, 0, 11.0, 0);
  return page;
}

std::string Text(const QmMatrix2& page, bool repeat, bool showFlags) {
  std::ostringstream out;
  WritePageText(out, page, "\t", "\n", repeat, showFlags);
  return out.str();
}

TEST(MatrixPageTextTest, ACellIsItsNumberAlone) {
  EXPECT_EQ(CellText(Page(), 0, 0), "12.5");
}

TEST(MatrixPageTextTest, APageIsItsHeaderLinesAndItsVisibleRows) {
  const VellMatrix2 page = Page();
  EXPECT_EQ(Text(page, true, true), "\tRate\tRate\t\n\tMale\tFemale\t\n1990\t12.5*\t13.1\t\n");
  EXPECT_EQ(Text(page, true, false), "\tRate\tRate\t\n\tMale\tFemale\t\n1990\t12.5\t13.1\t\n");
  EXPECT_EQ(Text(page, false, false), "\tRate\t\t\n\tMale\tFemale\t\n1990\t12.5\t13.1\t\n")
      << "a label repeated from the column before is left out";
}

}  // namespace
