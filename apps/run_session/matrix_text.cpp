/*
 * Writes a matrix as a readable page or as one line per cell. The page first collects the rows and
 * columns that are not hidden, then finds how many heading levels these need, and only then fills
 * the table line by line. The cell lines leave nothing out and number rows and columns by their
 * place in the matrix, so after a hidden row their numbers differ from the place on the page.
 * ForEachCellLine makes the lines for both the stream and the string form.
 */
#include "apps/run_session/matrix_text.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "apps/run_session/line_output.h"
#include "apps/run_session/text_table.h"
#include "engine/export/export_fields.h"
#include "engine/export/export_statistics.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_missing_value.h"

namespace run_session {

namespace {

constexpr const char* kClassName = "MatrixText";
// The cell text the grid asks for.
constexpr int32_t kCellTextSize = 64;

// The label's text at a level ("~", where the grid breaks a heading's line, shown as a blank), or nothing for a
// label with fewer levels.
std::string LevelText(const QmMatrixLabel& label, int16_t level) {
  std::string text = level < label.GetNumLabels() ? label.GetLabel(level) : "";
  std::replace(text.begin(), text.end(), '~', ' ');
  return text;
}

}  // namespace

std::string MatrixPageText(VellMatrix3& matrix, int32_t page) try {
  // Pages count from 0, and page must name one the matrix has.
  VellMatrix2& cells = *matrix.GetPage(page);
  // The original indexes are kept, since labels, cell texts and flags are all looked up by them.
  std::vector<int32_t> rows;
  for (int32_t row = 0; row < cells.GetNumRowLabels(); ++row) {
    if (!IsHiddenHeading(*cells.GetRowLabel(row))) {
      rows.push_back(row);
    }
  }
  std::vector<int32_t> columns;
  for (int32_t column = 0; column < cells.GetNumColLabels(); ++column) {
    if (!IsHiddenHeading(*cells.GetColLabel(column))) {
      columns.push_back(column);
    }
  }
  const QmMatrixLabel& rowLevels = *cells.GetRowLevels();
  // The row headings get as many columns as the deepest shown row or the level names need; hidden
  // rows do not widen them. One level name and rows with two labels give 2.
  int16_t rowLevelCount = rowLevels.GetNumLabels();
  for (const int32_t row : rows) {
    rowLevelCount = std::max(rowLevelCount, cells.GetRowLabel(row)->GetNumLabels());
  }
  // Starting at 1 keeps one heading line even when no column is shown, as the names of the row
  // levels stand on it.
  int16_t columnLevelCount = 1;
  for (const int32_t column : columns) {
    columnLevelCount = std::max(columnLevelCount, cells.GetColLabel(column)->GetNumLabels());
  }

  TextTable table(rowLevelCount);
  for (int16_t level = 0; level < columnLevelCount; ++level) {
    std::vector<std::string> line;
    for (int16_t rowLevel = 0; rowLevel < rowLevelCount; ++rowLevel) {
      line.push_back(level + 1 == columnLevelCount ? LevelText(rowLevels, rowLevel) : "");
    }
    for (const int32_t column : columns) {
      line.push_back(LevelText(*cells.GetColLabel(column), level));
    }
    table.AddLine(std::move(line));
  }
  const bool symbols = (matrix.GetFlags() & kSymbolsHidden) == 0;
  char text[kCellTextSize];
  for (const int32_t row : rows) {
    std::vector<std::string> line;
    for (int16_t rowLevel = 0; rowLevel < rowLevelCount; ++rowLevel) {
      line.push_back(LevelText(*cells.GetRowLabel(row), rowLevel));
    }
    for (const int32_t column : columns) {
      cells.GetElement(text, kCellTextSize, row, column);
      std::string cell = text;
      // Columns of type 0 get no symbols even when the matrix shows them. The array declared
      // inside hides the switch of the same name, but only after the condition has read it.
      if (symbols && cells.GetColLabel(column)->GetType() != 0) {
        char symbols[9];
        cell += BuildFlagString(cells.GetElementFlags(row, column), symbols);
      }
      line.push_back(std::move(cell));
    }
    table.AddLine(std::move(line));
  }

  std::string title = matrix.GetTitle();
  const std::string name = PageLabelText(*cells.GetNameLabel());
  if (!name.empty()) {
    // The line break is added only before a title that has text, so a page named A without a title
    // gives "Page: A" and no empty line.
    title = "Page: " + name + (title.empty() ? "" : "\n" + title);
  }
  return TextBlock(title) + table.Text() + TextBlock(matrix.GetInformation());
}
QM_TRAIL("MatrixPageText()", kClassName)

namespace {

template <class Emit>
void ForEachCellLine(VellMatrix3& matrix, Emit emit) {
  char line[96];
  for (int32_t page = 0; page < matrix.GetNumPages(); ++page) {
    // The page is fetched once for all its cells, not once per cell.
    const VellMatrix2& cells = *matrix.GetPage(page);
    for (int32_t row = 0; row < cells.GetNumRowLabels(); ++row) {
      for (int32_t column = 0; column < cells.GetNumColLabels(); ++column) {
        const double value = cells.GetNumber(row, column);
        const unsigned flags = cells.GetElementFlags(row, column);
        // A missing value is itself a stored number, so it is tested before printing; otherwise it
        // would come out as an ordinary value.
        if (QmIsMissingValue(value)) {
          std::snprintf(line, sizeof line, "%d\t%d\t%d\t.\t%u\n", page, row, column, flags);
        } else {
          // Page 0, row 2, column 1 with value 0.5 and flags 4 gives 0, 2, 1, 0.5, 4. The three
          // indexes, the number and the flags at their longest still fit the buffer.
          std::snprintf(line, sizeof line, "%d\t%d\t%d\t%.17g\t%u\n", page, row, column, value, flags);
        }
        emit(line);
      }
    }
  }
}

}  // namespace

void WriteMatrixCellLines(VellMatrix3& matrix, QmOutputStreamInterface& stream) try {
  LineOutput output(stream);
  ForEachCellLine(matrix, [&output](const char* line) { output.Put(line); });
  // Put writes only when a full block is held, so a small matrix reaches the stream entirely
  // through this call.
  output.Flush();
}
QM_TRAIL("WriteMatrixCellLines()", kClassName)

std::string MatrixCellLines(VellMatrix3& matrix) try {
  std::string lines;
  ForEachCellLine(matrix, [&lines](const char* line) { lines += line; });
  return lines;
}
QM_TRAIL("MatrixCellLines()", kClassName)

}  // namespace run_session
