// The texts of a result heading as the end-to-end tests hand them to the checking scripts.
#pragma once

#include <string>

#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"

namespace run_session_test {

// The heading's texts joined by "|"; with indexes, each text followed by "=" and its index.
inline std::string Joined(const QmMatrixLabel& label, bool indexes = false) {
  std::string text;
  for (int16_t i = 0; i < label.GetNumLabels(); ++i) {
    text += (i == 0 ? "" : "|") + std::string(label.GetLabel(i));
    if (indexes) {
      text += "=" + std::to_string(label.GetIndex(i));
    }
  }
  return text;
}

// The headings of every cell, a line each: page, row and column, the row heading's and the column heading's texts,
// the column heading's flags, separated by tabs (what check_cells.py reads beside the cells).
inline std::string CellHeadings(VellMatrix3& matrix) {
  std::string lines;
  for (int32_t page = 0; page < matrix.GetNumPages(); ++page) {
    const VellMatrix2& cells = *matrix.GetPage(page);
    for (int32_t row = 0; row < cells.GetNumRowLabels(); ++row) {
      for (int32_t column = 0; column < cells.GetNumColLabels(); ++column) {
        lines += std::to_string(page) + "\t" + std::to_string(row) + "\t" + std::to_string(column) + "\t" +
                 Joined(*cells.GetRowLabel(row)) + "\t" + Joined(*cells.GetColLabel(column)) + "\t" +
                 std::to_string(cells.GetColLabel(column)->GetFlags()) + "\n";
      }
    }
  }
  return lines;
}

}  // namespace run_session_test
