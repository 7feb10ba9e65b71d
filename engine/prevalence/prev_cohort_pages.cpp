/*
 * Computes the numbers and flags of the survival pages from finished cohort arrays, without
 * touching any page. The cohorts must have gone through ComputeSurvival, and the lost cases must
 * have been counted, before the values mean anything. A life page walks one cohort's months in
 * order, carrying the cumulative product and the flags forward; a summary row copies the stored
 * counts and adds two weighted means.
 */
#include "engine/prevalence/prev_cohort_pages.h"

#include "library/core/qm_missing_value.h"

namespace {

constexpr uint32_t kNotCalculated = 0x40;
constexpr uint32_t kAveraged = 0x200;

}  // namespace

// Cohort k's months start at cell k x intervals: with 60 intervals, cohort 2 begins at cell 120. A
// cohort is empty when nobody is at risk in its first month.
PrevLifePage ComputePrevLifePage(const PrevCohorts& cohorts, const PrevExpectedSurvival* expected, int32_t cohort) {
  PrevLifePage page;
  const int32_t intervals = cohorts.GetNumIntervals();
  const int32_t base = cohort * intervals;
  const bool empty = cohorts.GetCell(base).atRisk == 0;
  double cumulative = 1.0;
  uint32_t observedFlags = 0;
  uint32_t expectedFlags = 0;
  page.rows.resize(static_cast<size_t>(intervals));
  for (int32_t i = 0; i < intervals; ++i) {
    const PrevCohortCell& cell = cohorts.GetCell(base + i);
    PrevLifeRow& row = page.rows[static_cast<size_t>(i)];
    // Nobody at risk yet a survival above zero means a filled-in value. If the last cases at risk
    // all died, survival is 0 and no flag is set. The flag stays on for later months because their
    // cumulative product contains the estimate.
    if (cell.atRisk == 0 && cell.survival != 0.0) {
      page.averaged = true;
      observedFlags |= kAveraged;
    }
    row.alive = {static_cast<double>(cell.atRisk), 0};
    row.lost = {static_cast<double>(cell.withdrawn), 0};
    row.dead = {static_cast<double>(cell.died), 0};
    if (i == 0 && empty) {
      row.intervalObserved = row.cumulativeObserved = {kMissingValue, kNotCalculated};
    } else {
      // Months must be taken in order: 0.9 then 0.8 gives 0.72. A month with survival 0 keeps the
      // product at 0 from there on.
      cumulative *= cell.survival;
      row.intervalObserved = {cell.survival, observedFlags};
      row.cumulativeObserved = {cumulative, observedFlags};
    }
    if (expected != nullptr) {
      if (empty) {
        page.notCalculated = true;
        expectedFlags = kNotCalculated;
        row.intervalExpected = row.cumulativeExpected = row.intervalRelative =
            row.cumulativeRelative = {kMissingValue, expectedFlags};
      } else {
        const PrevCohortExpected& means = expected->GetCohortExpected()[static_cast<size_t>(base + i)];
        // One missing month leaves the flag on the interval columns of all later months, as
        // expectedFlags is not reset.
        if (means.interval == PrevExpectedSurvival::kMissing) {
          page.notCalculated = true;
          expectedFlags = kNotCalculated;
        }
        row.intervalExpected = {means.interval, expectedFlags};
        row.cumulativeExpected = {means.cumulative, 0};
        // Relative survival is observed over expected, 0.72 / 0.9 = 0.8; the test keeps a zero or
        // negative expected value out of the division.
        row.intervalRelative = {means.interval > 0 ? cell.survival / means.interval : kMissingValue, expectedFlags};
        row.cumulativeRelative = {means.cumulative > 0 ? cumulative / means.cumulative : kMissingValue, 0};
      }
    }
    row.usedInterval = {static_cast<double>(cell.lostPassing), 0};
    row.usedLast = {static_cast<double>(cell.lostEnding), 0};
  }
  return page;
}

std::string PrevLifeRowLabel(int32_t month) {
  if (month == 0) {
    return "1:  < 1 month";
  }
  // Month 5 gives "6:  5 -< 6 months": the row number counts from 1, the month from 0.
  return std::to_string(month + 1) + ":  " + std::to_string(month) + " -< " + std::to_string(month + 1) + " months";
}

PrevSummaryRow ComputePrevSummaryRow(const PrevCohorts& cohorts, int32_t cohort) {
  // Needs cohorts built with the summary; otherwise there is no entry to read.
  const PrevCohortSummary& summary = cohorts.GetSummaries().at(static_cast<size_t>(cohort));
  PrevSummaryRow row;
  row.cases = {static_cast<double>(summary.cases), 0};
  row.alive = {static_cast<double>(summary.alive), 0};
  row.lost = {static_cast<double>(summary.lost), 0};
  row.dead = {static_cast<double>(summary.dead), 0};
  row.lastUsedMonth = {static_cast<double>(summary.longestMonths), 0};
  row.aliveLastUsed = {static_cast<double>(summary.atRiskLastMonth), 0};
  const int32_t intervals = cohorts.GetNumIntervals();
  double passing = 0.0;
  double ending = 0.0;
  for (int32_t m = 0; m < intervals; ++m) {
    const PrevCohortCell& cell = cohorts.GetCell(cohort * intervals + m);
    passing += cell.lostPassing;
    ending += cell.lostEnding;
  }
  // A case that passes through a month also ends in one, so passing above 0 means ending is above
  // 0 as well, and both divisions are defined.
  if (passing > 0) {
    double used = 0.0;
    double last = 0.0;
    for (int32_t m = 0; m < intervals; ++m) {
      const PrevCohortCell& cell = cohorts.GetCell(cohort * intervals + m);
      // Weights each month's cases at risk by the lost cases using it: 2 passing with 10 at risk
      // and 1 passing with 7 give (20 + 7) / 3 = 9.
      used += cell.lostPassing * static_cast<double>(cell.atRisk) / passing;
      last += cell.lostEnding * static_cast<double>(cell.atRisk) / ending;
    }
    row.averageUsed = {used, 0};
    row.averageLast = {last, 0};
  } else {
    row.averageUsed = row.averageLast = {kMissingValue, kNotCalculated};
  }
  return row;
}
