/*
 * Finds the total column and row of a page by their label flags, adds up the other cells in one
 * pass, and only then writes the results back. Reading and writing are kept apart so that no
 * freshly written total enters a sum. Cells are handled as raw bytes whose first part is a double.
 */
#include "client/results/matrix_totals.h"

#include <cstring>
#include <optional>
#include <vector>

#include "engine/matrix/qm_matrix2.h"
#include "engine/matrix/qm_matrix_label.h"
#include "library/core/qm_missing_value.h"

namespace {

// A sum of the cells that are not missing; missing while there are none.
struct Sum {
  void Add(double value) {
    if (value != kMissingValue) {
      total = total.value_or(0) + value;
    }
  }
  double Value() const { return total.value_or(kMissingValue); }

  // Empty means that no cell has counted yet, which differs from a sum of 0: missing, 2, 3 gives
  // 5, but missing alone stays missing.
  std::optional<double> total;
};

int32_t LastTotal(int32_t count, const auto& label) {
  int32_t last = -99;
  for (int32_t i = 0; i < count; ++i) {
    // Both bits are needed; a label with just one of them is an ordinary one. A later match
    // replaces an earlier one.
    if ((label(i)->GetFlags() & kLabelTotal) == kLabelTotal) {
      last = i;
    }
  }
  return last;
}

}  // namespace

TPageTotals CalcPageTotals(QmMatrix2& page) {
  const int32_t rows = page.GetNumRowLabels();
  const int32_t cols = page.GetNumColLabels();
  TPageTotals totals;
  totals.col = LastTotal(cols, [&page](int32_t i) { return page.GetColLabel(i); });
  totals.row = LastTotal(rows, [&page](int32_t i) { return page.GetRowLabel(i); });
  // The page is left untouched here, but the result still names a total column or row that was
  // found.
  if (rows == 0 || cols == 0 || (totals.col < 0 && totals.row < 0)) {
    return totals;
  }
  std::vector<char> cell(static_cast<size_t>(page.GetCellSize()));
  const auto value = [&page, &cell](int32_t r, int32_t c) {
    page.GetElement(static_cast<void*>(cell.data()), r, c, false);
    double number = 0;
    std::memcpy(&number, cell.data(), sizeof number);
    return number;
  };
  // The number goes into the cell's first bytes; the rest of the cell (its flags) stays.
  const auto set = [&page, &cell](int32_t r, int32_t c, double number) {
    page.GetElement(static_cast<void*>(cell.data()), r, c, false);
    std::memcpy(cell.data(), &number, sizeof number);
    page.SetElement(cell.data(), r, c, false);
  };
  std::vector<Sum> colSums(static_cast<size_t>(cols));
  std::vector<Sum> rowSums(static_cast<size_t>(rows));
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < cols; ++c) {
      const double number = value(r, c);
      // Old totals are kept out of the sums, so calculating a page again gives the same result.
      if (r != totals.row) {
        colSums[static_cast<size_t>(c)].Add(number);
      }
      if (c != totals.col) {
        rowSums[static_cast<size_t>(r)].Add(number);
      }
    }
  }
  // The row sums already leave out the total column. For the rows 1, 2 and 3, 4 they are 3 and 7,
  // which makes the corner 10; the column sums are 4 and 6.
  if (totals.col >= 0 && totals.row >= 0) {
    Sum corner;
    for (int32_t r = 0; r < rows; ++r) {
      if (r != totals.row) {
        corner.Add(rowSums[static_cast<size_t>(r)].Value());
      }
    }
    set(totals.row, totals.col, corner.Value());
  }
  if (totals.col >= 0) {
    for (int32_t r = 0; r < rows; ++r) {
      if (r != totals.row) {
        set(r, totals.col, rowSums[static_cast<size_t>(r)].Value());
      }
    }
  }
  if (totals.row >= 0) {
    for (int32_t c = 0; c < cols; ++c) {
      if (c != totals.col) {
        set(totals.row, c, colSums[static_cast<size_t>(c)].Value());
      }
    }
  }
  return totals;
}
