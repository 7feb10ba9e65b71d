/*
 * Turns a matrix page, or one cell of it, into plain text. The page writer goes through the column
 * levels first and the visible rows after them and streams each field straight into the caller's
 * stream, fetching cell text through one fixed buffer that is reused. The index of the last label
 * met at a level is carried from field to field, and this is how a repeated label becomes an empty
 * field.
 */
#include "client/results/matrix_page_text.h"

#include <array>
#include <vector>

#include "client/results/matrix_grid_layout.h"
#include "engine/export/export_fields.h"
#include "engine/matrix/qm_matrix2.h"
#include "engine/matrix/qm_matrix_label.h"

namespace {

constexpr int32_t kCellTextSize = 512;
constexpr int32_t kPageCellTextSize = 150;

bool IsHidden(const QmMatrixLabel& label) {
  return (label.GetFlags() & kLabelHidden) != 0;
}

// The label's text at level when it is to be written, else empty; remembers its index.
std::string LevelField(const QmMatrixLabel& label, int16_t level, bool repeat, int32_t& previous) {
  // A label can have fewer levels than the page; the field is then empty and the remembered index
  // stays.
  if (level >= label.GetNumLabels()) {
    return {};
  }
  const int32_t index = label.GetIndex(level);
  // With repeat off, the indices 3, 3, 5 give text, an empty field, text.
  const bool write = repeat || index != previous;
  previous = index;
  return write ? label.GetLabel(level) : std::string();
}

}  // namespace

std::string CellText(const QmMatrix2& page, int32_t row, int32_t col) {
  std::array<char, kCellTextSize> buffer{};
  page.GetElement(buffer.data(), kCellTextSize, row, col);
  return buffer.data();
}

void WritePageText(std::ostream& out, const QmMatrix2& page, const std::string& separator, const std::string& lineEnd,
                   bool repeat, bool showFlags) {
  const int16_t colLevels = page.GetColLevels()->GetNumLabels();
  const int16_t rowLevels = page.GetRowLevels()->GetNumLabels();
  const int32_t cols = page.GetNumColLabels();
  const int32_t rows = page.GetNumRowLabels();
  for (int16_t level = 0; level < colLevels; ++level) {
    // These empty fields stand above the row labels, so that the column labels line up with the
    // cells below.
    for (int16_t l = 0; l < rowLevels; ++l) {
      out << separator;
    }
    int32_t previous = -1;
    for (int32_t c = 0; c < cols; ++c) {
      const QmMatrixLabel& label = *page.GetColLabel(c);
      if (!IsHidden(label)) {
        out << LevelField(label, level, repeat, previous) << separator;
      }
    }
    out << lineEnd;
  }
  // One index per row level, kept across rows. A hidden row is skipped before it can change them,
  // so a visible row is compared with the visible row before it.
  std::vector<int32_t> previous(static_cast<size_t>(rowLevels), -1);
  std::array<char, kPageCellTextSize> cell{};
  std::array<char, 16> flags{};
  for (int32_t r = 0; r < rows; ++r) {
    const QmMatrixLabel& label = *page.GetRowLabel(r);
    if (IsHidden(label)) {
      continue;
    }
    for (int16_t level = 0; level < rowLevels; ++level) {
      out << LevelField(label, level, repeat, previous[static_cast<size_t>(level)]) << separator;
    }
    for (int32_t c = 0; c < cols; ++c) {
      if (IsHidden(*page.GetColLabel(c))) {
        continue;
      }
      page.GetElement(cell.data(), kPageCellTextSize, r, c);
      out << cell.data();
      if (showFlags) {
        out << BuildFlagString(page.GetElementFlags(r, c), flags.data());
      }
      out << separator;
    }
    out << lineEnd;
  }
}
