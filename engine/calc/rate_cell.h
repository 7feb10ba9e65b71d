// One statistic cell of a rate or frequency result as the calculation writes it (a double and its cell flag word,
// the 12-byte cell of a result page), the flag bits those calculations set, and the rule that suppresses or marks a
// cell by its count and population. The rule also remembers which footnotes the cells written so far call for.
#pragma once

#include <cstdint>

#include "library/core/qm_missing_value.h"

class VellMatrix2;

// Cell flag bits of rate and frequency results, each shown as one footnote character.
inline constexpr uint16_t kCellMissing = 0x40;                  // "~" statistic could not be calculated
inline constexpr uint16_t kCellApcSignificant = 0x80;           // "*" APC differs from zero
inline constexpr uint16_t kCellSignificantlyDifferent = 0x100;  // "#" APC or rate ratio differs significantly
inline constexpr uint16_t kCellNotCompared = 0x200;             // "!" APC not compared with the first range's
inline constexpr uint16_t kCellSuppressed = 0x400;              // "^" hidden by the minimum count or population
inline constexpr uint16_t kCellApcNotTested = 0x800;            // "+" APC not compared with zero
inline constexpr uint16_t kCellPopulationSetToCount = 0x2000;   // "&" a zero population was set to its count

struct TRateCell {
  double value = kMissingValue;
  uint16_t flags = 0;

  // The cell at (row, col) of page, by table position.
  static TRateCell Read(const VellMatrix2& page, int32_t row, int32_t col);
  void Write(VellMatrix2& page, int32_t row, int32_t col) const;
  // The cell's bytes (VellMatrix2::kCellSize of them) into cell.
  void Put(unsigned char* cell) const noexcept;
};

class TRateCellFlags {
 public:
  // minCases: rate_parameters::kMinCasesForRate; minPopulation: kMinPopulation when kUseMinPopulation is set,
  // else 0.
  TRateCellFlags(int32_t minCases, double minPopulation) noexcept
      : minCases_(minCases), minPopulation_(minPopulation) {}

  // The flag rule of every statistic cell: a missing value gets 0x40; a cell whose count is below the minimum (and
  // not 0) or whose population (other than -1, the count column's, and 0) is below the minimum population is
  // suppressed (missing, 0x400); else 0x2000 when the population was set to the count, else 0.
  void SetCellFlags(TRateCell& cell, double count, double population, bool populationSetToCount) noexcept;
  // The cell becomes missing with 0x40.
  void SetMissing(TRateCell& cell) noexcept;
  // Whether value is suppressed by the minimum count (the frequency rule: the value is its own count).
  bool IsShortCount(double value) const noexcept { return value < minCases_ && value != 0; }

  // A cell with 0x40 has been written: the footnote "~" is needed.
  void NoteMissingShown() noexcept { missingShown_ = true; }
  bool IsMissingShown() const noexcept { return missingShown_; }
  bool IsPopulationSetToCountShown() const noexcept { return populationSetToCountShown_; }
  int32_t GetMinCases() const noexcept { return minCases_; }

 private:
  int32_t minCases_;
  double minPopulation_;
  bool missingShown_ = false;
  bool populationSetToCountShown_ = false;
};
