// SurvCalc::CaseLane: what one worker of the survival record pass keeps (surv_case_step.cpp), and CaseState: one
// case's values and exclusions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/survival/surv_calc.h"
#include "engine/survival/surv_start_counts.h"
#include "library/drivers/cbf_column_decoder.h"

// What one worker keeps: where each value the record pass reads lies in the current batch (a column of the walk, or
// one read straight from the records' bytes into a column of the lane), the calculation variables' cell tables and
// their values of a case that needs its lists of groups, the cases taken and not yet added to the foundation matrix,
// and its counts of exclusions, of invalid values and of cases in no cell.
struct SurvCalc::CaseLane {
  // The slot targets the lane reads, the columns they fill (the case values' places, then those of the calculation
  // variables) and the columns read from the records' bytes.
  std::vector<const int32_t*> targets;
  std::vector<size_t> places;
  std::vector<const int32_t*> columns;
  std::vector<std::vector<int32_t>> read;
  // The field each column of read holds in this batch (none for a value taken from the walk's columns).
  std::vector<std::optional<CBFIntegerField>> fields;
  // Each calculation variable's offset of its one group by value (kNoCell: none or several), from cellStarts[p];
  // whether every variable has such a table (none is merged or has rows of ranges of values).
  std::vector<int32_t> cellTables;
  std::vector<size_t> cellStarts;
  bool tableCells = false;
  std::vector<int32_t> cellValues;
  std::vector<const int32_t*> lists;
  std::vector<int32_t> positions;
  std::vector<int32_t> merged;
  std::vector<int32_t> caseCells;
  // The columns of the other expected-rate variables, and each row's part of the rate offset from them.
  std::vector<const int32_t*> otherColumns;
  std::vector<int32_t> bases;
  // The batch's rows' sets, a column of zeros for a value not read, and what the rules made of each row.
  std::vector<uint8_t> sets;
  std::vector<int32_t> zeros;
  std::vector<int32_t> verdicts;
  std::vector<int32_t> ages;
  std::vector<int32_t> ageMonths;
  std::vector<int32_t> ageYears;
  std::vector<int32_t> potentials;
  // Each row's cell where its values each lie in one group (else kNoCell), and the place of its count (-1: the
  // row goes the general way).
  std::vector<int32_t> cells;
  std::vector<int32_t> countPlaces;
  std::vector<DecidedCase> cases;
  // With lane sums: the cases of each block's rows by outcome code (the cases that stop there) and, with the expected
  // rates, each row's place of its start in the box (-1: none) and the batch's other cases taken, with their starts,
  // for the counts by start.
  std::vector<int32_t> counts;
  std::vector<int32_t> startPlaces;
  std::vector<StartCounts::Case> taken;
  std::array<int32_t, kOtherNoTimeOrInvalidAge + 1> exclusions{};
  int32_t invalid = 0;
  int32_t withoutCell = 0;
};

struct SurvCalc::CaseState {
  int32_t* values;
  bool censoredAtCutoff = false;
  std::array<int32_t, kOtherNoTimeOrInvalidAge + 1> exclusions{};
};
