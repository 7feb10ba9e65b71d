/*
 * Builds what the grid tests work on: pages with labels and flags but no cell values, single cells
 * written on demand, and a parent window that records commands before the base class handles them.
 */
#include "tests/client/results/grid_test_support.h"

#include <cstring>
#include <string>

#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"

namespace grid_test {

TResult TNotedParent::EvCommand(uint32_t id, HWND control, uint32_t code) {
  commands.emplace_back(id, code);
  return TWindow::EvCommand(id, control, code);
}

std::vector<uint32_t> TNotedParent::Codes() const {
  std::vector<uint32_t> codes;
  for (const auto& command : commands) {
    codes.push_back(command.second);
  }
  return codes;
}

std::unique_ptr<VellMatrix3> Matrix(const std::vector<uint16_t>& flags) {
  auto matrix = std::make_unique<VellMatrix3>("Rates");
  for (const uint16_t pageFlags : flags) {
    auto page = matrix->NewPage(20, 30);
    page->GetColLevels()->AddLabel(-1, "Sex", 0, 0);
    page->GetRowLevels()->AddLabel(-1, "Year", 0, 0);
    for (int32_t c = 0; c < 30; ++c) {
      page->GetColLabel(c)->AddLabel(-1, ("C" + std::to_string(c)).c_str(), c, 0);
    }
    for (int32_t r = 0; r < 20; ++r) {
      page->GetRowLabel(r)->AddLabel(-1, std::to_string(1990 + r).c_str(), r, 0);
    }
    page->SetFlags(pageFlags);
    // The page is moved into the matrix here, so its labels and flags have to be set before.
    matrix->AddPage(std::move(page), -1);
  }
  return matrix;
}

void SetCell(VellMatrix2& page, int32_t row, int32_t col, double value, uint16_t flags) {
  // The cell starts zeroed, so bytes outside the value and the flag word are 0; memcpy places the
  // flags without needing an aligned address.
  char cell[VellMatrix2::kCellSize] = {};
  std::memcpy(cell, &value, sizeof value);
  std::memcpy(cell + VellMatrix2::kFlagOffset, &flags, sizeof flags);
  page.SetElement(cell, row, col, false);
}

}  // namespace grid_test
