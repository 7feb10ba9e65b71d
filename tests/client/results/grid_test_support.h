// What the grid tests share: a parent that notes the grid's notifications, a matrix of plain pages and a cell written
// with its flags.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/window.h"

class VellMatrix2;
class VellMatrix3;

namespace grid_test {

// A parent that notes the commands it hears as (id, code).
class TNotedParent : public TWindow {
 public:
  TNotedParent() : TWindow(nullptr) {}
  TResult EvCommand(uint32_t id, HWND control, uint32_t code) override;
  // The codes heard, in order.
  std::vector<uint32_t> Codes() const;

  std::vector<std::pair<uint32_t, uint32_t>> commands;
};

// Pages of 20 rows ("1990" on) and 30 columns ("C0" on) under one column level and one row level; page i has the
// descriptor flags flags[i].
std::unique_ptr<VellMatrix3> Matrix(const std::vector<uint16_t>& flags);

// The cell's value and flag word.
void SetCell(VellMatrix2& page, int32_t row, int32_t col, double value, uint16_t flags);

}  // namespace grid_test
