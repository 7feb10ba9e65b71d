// Trends of a series of single-year rates (or counts): per year range the percent change (PC) between the range's
// end points and the annual percent change (APC) of a least-squares line through the logarithms, with its
// confidence interval, its test against zero and its comparison with the first range's APC.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/calc/rate_cell.h"
#include "library/core/qm_missing_value.h"

struct TTrendOptions {
  // rate_parameters::kPLevelApc, kPLevelApcToZero and kPLevelApcToApc.
  double alphaInterval = 0.05;
  double alphaZero = 0.05;
  double alphaCompare = 0.05;
  // kStdErrorsAndIntervals: the APC's confidence limits.
  bool limits = false;
  // kNonWeightedApcs: every year weighs 1 (else its count, or its rate^2 / SE^2 when standard errors are given).
  bool nonWeighted = false;
  // kOneYearForPc: the PC's end points are single years (else the sums of the two first and two last years).
  bool oneYearEndPoints = false;
};

// The weighted least-squares sums of one range's line (y = ln of the series value, x = year - first year).
struct TrendFit {
  double b = kMissingValue;
  double a = 0;
  double W = 0;
  double Sx = 0;
  double Sy = 0;
  double Sxx = 0;
  double Syy = 0;
  double Sxy = 0;
  uint16_t df = 0;
};

struct TApcResult {
  double apc = kMissingValue;
  bool significant = false;
  double lower = kMissingValue;
  double upper = kMissingValue;
  double pValue = kMissingValue;
  TrendFit fit;
};

// What one range of a series shows.
struct TRangeTrend {
  // The PC (0x40 when missing) and the p-value of the comparison with the first range (missing when none was made).
  TRateCell pc;
  double comparisonP = kMissingValue;
  // The APC with its flags (0x40, or the test marks 0x800 / 0x80 and the comparison marks 0x200 / 0x100), and its
  // p-value and limits (each missing when not computed).
  TRateCell apc;
  double apcP = kMissingValue;
  double lower = kMissingValue;
  double upper = kMissingValue;
};

// a + b, or missing when either is.
double AddEndPoints(double a, double b) noexcept;
// The PC of y over positions start to end; missing outside the series.
double CalcPercentChange(std::span<const double> y, int32_t start, int32_t end, bool oneYearEndPoints);
// The APC of y over positions start to end, weighted by the standard errors e when e is not empty; missing outside
// the series.
TApcResult CalcAPC(std::span<const double> y, std::span<const double> e, int32_t start, int32_t end,
                   const TTrendOptions& options);
// Whether the slopes of fits a and b differ at level alpha; pValue is set when the comparison could be made.
bool CompareAPCs(const TrendFit& a, const TrendFit& b, double alpha, double& pValue);
// Whether two ranges of positions share a position.
bool RangesOverlap(int32_t start1, int32_t end1, int32_t start2, int32_t end2) noexcept;

// The PC and APC of every range k (positions starts[k] to ends[k] of the series y, standard errors e or none), the
// ranges after the first compared with the first when there is more than one.
std::vector<TRangeTrend> CalcRangeTrends(std::span<const double> y, std::span<const double> e,
                                         std::span<const int16_t> starts, std::span<const int16_t> ends,
                                         const TTrendOptions& options);
