// The referent rates of every cell of a referent-rate table in one contiguous block, addressed by a cell offset
// (0 to the number of cells, one spare entry included), with a zero flag per cell. A cell no table row reached
// holds -1.0; rows that reach the same cell add their rates, and the cell's flag is set when any of them had a zero
// count over a zero population.
#pragma once

#include <cstdint>
#include <vector>

class MPSIRRateArray {
 public:
  // The rate of a cell that no table row reached.
  static constexpr double kNoRate = -1.0;
  // The array may not reach this many bytes.
  static constexpr int64_t kSizeLimit = 2147483647;

  // Room for numRates + 1 cells, every rate kNoRate and every flag 0. The size is checked in 64 bits before
  // anything is allocated.
  void SetupRateArray(int32_t numRates);
  int32_t GetNumRates() const noexcept { return numRates_; }

  // The referent rate of a table row: count / population per person-year, 0 for a zero population; under historic
  // compatibility a positive rate is rounded to 9 decimals.
  static double RowRate(int32_t count, int32_t population, bool historic);

  // Adds a table row's rate to the cell at the offset (a cell at kNoRate starts from 0) and ORs its zero flag in. An
  // offset outside 0 .. number of rates (a damaged table) is refused.
  void AddRate(int64_t offset, double rate, bool zeroFlag);
  // The cell's rate (kNoRate when no row reached it) and zero flag; an offset outside 0 .. number of rates raises.
  void GetRate(int64_t offset, double& rate, uint8_t& zeroFlag) const;

 private:
  int32_t numRates_ = 0;
  std::vector<double> rates_;
  std::vector<uint8_t> zeroFlags_;
};
