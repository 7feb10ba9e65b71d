// The values and flag words of one prevalence table cell (a row and column group of a page, over its age-adjustment
// groups): the estimated count with its standard error and limits, the percent of the population (crude or
// age-adjusted) with its own, the population and the known alive, lost, lost estimated alive and dead tallies; small
// numbers suppressed, and the cohort marks "*", "#" and "!" set where the percent stands.
#pragma once

#include <cstdint>

class QmSet;

// The per-cell arrays of the counting passes (a null array: not kept) and the cell's standard population.
struct PrevCellArrays {
  const int32_t* alive = nullptr;
  const int32_t* lost = nullptr;
  const int32_t* dead = nullptr;
  const double* lostSurvival = nullptr;
  // Null on a page without populations.
  const double* population = nullptr;
  bool twoYearPopulations = false;
  // Age adjustment: the standard population per age-adjustment group (null: crude) and of the cell's User Age group.
  const int32_t* stdPopNums = nullptr;
  double stdPopDens = 0.0;
  const int32_t* minFirstInt = nullptr;
  const int32_t* minLastInt = nullptr;
  QmSet* estLastInt = nullptr;
};

struct PrevCellSettings {
  // 0: no minimum.
  int32_t minimumCases = 0;
  double minimumPopulation = 0.0;
  int32_t minimumFirstInterval = 0;
  int32_t minimumLastInterval = 0;
  double halfAlpha = 0.025;
};

struct PrevCellValue {
  double value = 0.0;
  uint32_t flags = 0;
};

struct PrevCellValues {
  PrevCellValue percent, percentError, percentLower, percentUpper;
  PrevCellValue count, countError, countLower, countUpper;
  PrevCellValue population, knownAlive, lost, lostEstimated, dead;
  // A survival of the cell was estimated by averaging.
  bool averaged = false;
};

// The cell whose age-adjustment groups are the cells first to first + groups - 1.
PrevCellValues ComputePrevCell(const PrevCellArrays& arrays, int32_t first, int32_t groups,
                               const PrevCellSettings& settings);
