// The values of the survival cohort pages of a prevalence result: per cohort a monthly Kaplan-Meier life page
// (counts, interval and cumulative observed survival and, with the Profile method, expected and relative survival,
// and how many lost cases' estimates used each month) and one summary row per cohort.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/prevalence/prev_cell_values.h"
#include "engine/prevalence/prev_cohorts.h"
#include "engine/prevalence/prev_expected.h"

struct PrevLifeRow {
  PrevCellValue alive, lost, dead, intervalObserved, cumulativeObserved;
  // With the Profile method only.
  PrevCellValue intervalExpected, cumulativeExpected, intervalRelative, cumulativeRelative;
  PrevCellValue usedInterval, usedLast;
};

struct PrevLifePage {
  std::vector<PrevLifeRow> rows;
  // A month's survival was averaged ("!" from that month on); a value could not be calculated ("~").
  bool averaged = false;
  bool notCalculated = false;
};

// The life page of a cohort; expected is null without the Profile method.
PrevLifePage ComputePrevLifePage(const PrevCohorts& cohorts, const PrevExpectedSurvival* expected, int32_t cohort);

// "1:  < 1 month" for month 0, else "i + 1:  i -< i + 1 months".
std::string PrevLifeRowLabel(int32_t month);

struct PrevSummaryRow {
  // Cases, alive at, lost and dead before the prevalence date, the last used month and the cases at risk in it.
  PrevCellValue cases, alive, lost, dead, lastUsedMonth, aliveLastUsed;
  // Mean at risk over the months the lost cases' estimates used, and over the months where they ended.
  PrevCellValue averageUsed, averageLast;
};

// The summary row of a cohort (the cohorts kept their summary).
PrevSummaryRow ComputePrevSummaryRow(const PrevCohorts& cohorts, int32_t cohort);
