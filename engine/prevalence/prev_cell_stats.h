// The statistics of one prevalence table cell: the crude prevalence percent with exact Poisson (Garwood) limits for a
// count that need not be whole, the age-adjusted percent by direct standardisation with the gamma limits of Fay and
// Feuer (1997), and the limits of the estimated count. Limits come from the chi-square quantile; a missing quantile
// (an argument it cannot take) stands in the limit as the missing value -1e30.
#pragma once

#include <cstdint>

struct PrevPercent {
  bool missing = true;
  double percent = 0.0;
  double standardError = 0.0;
  double lower = 0.0;
  double upper = 0.0;
};

struct PrevCountStats {
  double standardError = 0.0;
  double lower = 0.0;
  double upper = 0.0;
};

// halfAlpha: (100 - confidence limit) / 200. Missing when the population is not above 0.
PrevPercent CrudePrevalence(double count, double population, double halfAlpha);

// One age-adjustment group of a cell: its estimated count, its population and its standard population.
struct PrevAgeGroup {
  double count = 0.0;
  double population = 0.0;
  double standardPopulation = 0.0;
};
// The groups of one cell; userAgeStandard: the standard population of the cell's User Age group (the weights are
// each group's standard population over it). Missing when that is not above 0 while a group has population, when a
// group with cases has no population, or when the cell has no population.
PrevPercent AgeAdjustedPrevalence(const PrevAgeGroup* groups, int32_t count, double userAgeStandard, double halfAlpha);

// Standard error sqrt(N) and the Garwood limits of an estimated count N.
PrevCountStats CountStatistics(double count, double halfAlpha);
