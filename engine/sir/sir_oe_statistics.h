// The statistics of one cell of an MP-SIR observed/expected table: the standardized incidence ratio O/E with its
// confidence limits (exact Poisson limits after Garwood, or Byar's approximation as given by Breslow and Day), the
// excess risk per 10,000 person-years, persons, person-years and the means at exposure and at event, with the cell
// flags the page shows.
#pragma once

#include <array>
#include <cstdint>

class SIRConfidence {
 public:
  // level is the confidence level in percent (95 for 95 %); exact chooses the exact Poisson limits.
  SIRConfidence(double level, bool exact);
  double GetLevel() const noexcept { return level_; }
  bool IsExact() const noexcept { return exact_; }
  double GetZ() const noexcept { return z_; }
  // The limits of a ratio of observed to expected events, expected above 0; the missing value where a quantile
  // cannot be computed. Byar's lower limit is never below 0.
  double Lower(int32_t observed, double expected) const;
  double Upper(int32_t observed, double expected) const;

 private:
  double level_;
  bool exact_;
  double z_;
};

// Cell flags of the table.
inline constexpr uint16_t kSIRNotCalculatedFlag = 0x40;  // "~"
inline constexpr uint16_t kSIRZeroReferentFlag = 0x80;   // "*"
inline constexpr uint16_t kSIRExcludesOneFlag = 0x100;   // "#"
inline constexpr uint16_t kSIRClosestFlag = 0x800;       // "+"

struct SIROECell {
  // The per-cell totals of the record pass.
  int32_t observed = 0;
  int32_t persons = 0;
  // Person-years, expected events, sums of ages and dates at exposure (one per person), sums of ages and dates at
  // event (one per event).
  std::array<double, 6> sums{};
  bool closest = false;
  bool zeroReferent = false;
};

struct SIROEStatistics {
  double observed = 0.0;
  double expected = 0.0;
  double ratio = 0.0;
  double lower = 0.0;
  double upper = 0.0;
  double excessRisk = 0.0;
  double persons = 0.0;
  double personYears = 0.0;
  double meanPersonYears = 0.0;
  double meanAgeAtExposure = 0.0;
  double meanDateOfExposure = 0.0;
  double meanAgeAtEvent = 0.0;
  double meanDateOfEvent = 0.0;
  uint16_t expectedFlags = 0;
  uint16_t ratioFlags = 0;
  uint16_t limitFlags = 0;
  bool excludesOne = false;
};

SIROEStatistics ComputeOEStatistics(const SIROECell& cell, const SIRConfidence& confidence);
