// The additions of the MP-SIR passes to their result cells: the frequency counts, the observed events with their
// decimal years and ages, each person's first time in a cell with the age and decimal year at exposure, and the
// person-years and expected events of each piece of person time with its rate flags. An addition carries the values
// it adds to each of a list of cells (the cells of one record or piece of time). The workers of a pass keep theirs
// to be made in record order (sir_run_order.h), so that every sum is the one a single thread makes.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

struct SIRCellAdd {
  enum Kind : uint8_t {
    kCount,  // the frequency count
    kEvent,  // an observed event: its decimal year and age
    kReach,  // the person's first time in the cell: the age and decimal year at exposure
    kTime,   // person-years and expected events, with the borrowed-rate and zero-rate flags
  };
  Kind kind;
  uint8_t borrowedRate;
  uint8_t zeroRate;
  uint32_t cells;
  double first;
  double second;
};

// Additions in their order, each with its cells (the first cellCount of cells, one addition's after another's).
struct SIRCellAdds {
  std::vector<SIRCellAdd> adds;
  std::vector<int32_t> cells;
  size_t cellCount = 0;
  void Add(SIRCellAdd add, std::span<const int32_t> to) {
    add.cells = static_cast<uint32_t>(to.size());
    adds.push_back(add);
    if (cellCount + to.size() > cells.size()) {
      cells.resize(std::max(cellCount + to.size(), 2 * cells.size()));
    }
    int32_t* end = cells.data() + cellCount;
    for (size_t k = 0; k < to.size(); ++k) {
      end[k] = to[k];
    }
    cellCount += to.size();
  }
  bool Empty() const noexcept { return adds.empty(); }
  void Clear() noexcept {
    adds.clear();
    cellCount = 0;
  }
};

// The result cells of a pass, each array with room for every cell (null where the pass adds nothing).
struct SIRCellSums {
  int32_t* counts;
  int32_t* persons;
  std::array<double, 6>* sums;
  uint8_t* borrowedRates;
  uint8_t* zeroRates;

  // Makes an addition to its cells.
  void Add(const SIRCellAdd& add, std::span<const int32_t> to) const noexcept {
    switch (add.kind) {
      case SIRCellAdd::kCount:
        for (const int32_t cell : to) {
          ++counts[cell];
        }
        break;
      case SIRCellAdd::kEvent:
        for (const int32_t cell : to) {
          ++counts[cell];
          std::array<double, 6>& row = sums[cell];
          row[5] += add.first;
          row[4] += add.second;
        }
        break;
      case SIRCellAdd::kReach:
        for (const int32_t cell : to) {
          ++persons[cell];
          std::array<double, 6>& row = sums[cell];
          row[2] += add.first;
          row[3] += add.second;
        }
        break;
      case SIRCellAdd::kTime:
        for (const int32_t cell : to) {
          std::array<double, 6>& row = sums[cell];
          row[0] += add.first;
          row[1] += add.second;
          borrowedRates[cell] |= add.borrowedRate;
          zeroRates[cell] |= add.zeroRate;
        }
        break;
    }
  }
  // Makes the additions in their order.
  void Add(const SIRCellAdds& adds) const noexcept {
    const int32_t* cells = adds.cells.data();
    for (const SIRCellAdd& add : adds.adds) {
      Add(add, std::span(cells, add.cells));
      cells += add.cells;
    }
  }
};
