// The statistics of one rate cell: the crude rate with its exact Poisson interval, and the directly age-adjusted
// rate with the gamma interval of Fay and Feuer (1997) or its modification by Tiwari, Clegg and Zou (2006). Both
// also give the inputs of the rate-ratio interval (rate_ratio.h): x, V and x2 of the cell, unscaled.
#pragma once

#include <cstdint>

#include "library/core/qm_missing_value.h"

struct TRateOptions {
  // rate_parameters::kPLevelRate: the limits are 100 (1 - alpha) percent limits.
  double alpha = 0.05;
  // kRatesAsCasesPer; 100000 when the parameter is 0.
  int32_t scale = 100000;
  // kStdErrorsAndIntervals: compute the confidence limits.
  bool limits = false;
  // kModifiedGamma: the modified (Tiwari) upper limit of age-adjusted rates.
  bool modifiedGamma = false;
};

// What one cell's rate routine produces; every value not computed is missing.
struct TRateStatistics {
  double rate = kMissingValue;
  double standardError = kMissingValue;
  double lower = kMissingValue;
  double upper = kMissingValue;
  // The rate-ratio inputs: the upper-limit addend x, the variance V and x2, all per person (unscaled).
  double ratioX = kMissingValue;
  double ratioV = kMissingValue;
  double ratioX2 = kMissingValue;
  // An age group with cases but a zero population counted its cases as its population.
  bool populationSetToCount = false;
};

// The rate scale of rate_parameters::kRatesAsCasesPer: the parameter truncated, 100000 when that is 0.
int32_t RateScale(double parameter30) noexcept;

// The crude rate of count cases in population (the standard error is always computed, the limits with
// options.limits).
TRateStatistics CalcCrudeRate(double count, double population, const TRateOptions& options);

// The age-adjusted rate of one table cell, fed one age group at a time.
class TAgeAdjustedRate {
 public:
  // Clears the accumulators for the next cell.
  void Start() noexcept { *this = TAgeAdjustedRate(); }
  // One age group: count cases in population (as stored), whose age group has standard population standard within a
  // cell whose standard-population denominator is denominator. An age group with a positive population and a
  // denominator of 0 raises "Standard population denominator = 0".
  void AddAgeGroup(double count, double population, int64_t standard, int64_t denominator);
  // The cell's statistics once all its age groups are in.
  TRateStatistics Finish(const TRateOptions& options) const;
  // The cell's total count and total stored population.
  double GetTotalCount() const noexcept { return static_cast<double>(count_); }
  double GetTotalPopulation() const noexcept { return static_cast<double>(population_); }
  bool IsPopulationSetToCount() const noexcept { return populationSetToCount_; }

 private:
  long double count_ = 0;
  long double population_ = 0;
  long double rate_ = 0;
  long double variance_ = 0;
  long double largestRatio_ = 0;
  long double ratioSum_ = 0;
  long double ratioSquareSum_ = 0;
  int32_t usedGroups_ = 0;
  bool notCalculable_ = false;
  bool populationSetToCount_ = false;
};
