// The totals of a matrix page: the last column (row) whose label carries both total bits 0x8 and 0x20 receives the
// sums of the other cells of its row (column), and their corner the sum of all. Missing cells are left out of every
// sum, and a sum of no cells is missing. Hidden columns and rows are summed as well.
#pragma once

#include <cstdint>

class QmMatrix2;

constexpr uint32_t kLabelTotal = 0x8 | 0x20;

struct TPageTotals {
  int32_t col = -99;  // the page's total column, or -99
  int32_t row = -99;  // the page's total row, or -99
};

// Fills the total column and row of page and tells which they are.
TPageTotals CalcPageTotals(QmMatrix2& page);
