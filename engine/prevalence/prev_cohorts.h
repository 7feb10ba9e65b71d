// The survival cohorts of a prevalence calculation: per cohort one monthly Kaplan-Meier life table of nIntervals
// cells (cell m = month m after diagnosis, cohort k's cells from k x nIntervals on), the longest time from diagnosis
// to the prevalence date among its cases, and with the survival summary its counts at the prevalence date.
//
// The survival-cohort pass adds each case (AddCase); ComputeSurvival then turns the counts into interval survival;
// the prevalence pass asks for each lost case the probability that it is alive at the prevalence date
// (ObservedSurvival), noting on the way which months the lost cases' estimates pass through and end in.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/prevalence/prev_dates.h"
#include "library/core/qm_memory.h"
#include "library/core/qm_vector.h"

struct PrevCohortCell {
  // Cases alive at the start of the month; -1 marks a month beyond any need of its cohort.
  int32_t atRisk = 0;
  int32_t withdrawn = 0;
  int32_t died = 0;
  // Lost cases whose estimate runs through the month, and those whose estimate ends in it.
  int32_t lostPassing = 0;
  int32_t lostEnding = 0;
  double survival = 0.0;
};

struct PrevCohortSummary {
  int32_t cases = 0;
  int32_t alive = 0;
  int32_t dead = 0;
  int32_t lost = 0;
  // The longest months to the prevalence date among its lost cases, and the cases at risk at the start of that
  // last used month.
  int16_t longestMonths = 0;
  int32_t atRiskLastMonth = 0;
};

// A worker of a case pass counts into cohorts of its own at every case: they lie on cache lines of their own.
class alignas(kQmCacheLine) PrevCohorts {
 public:
  // prevalence: the prevalence date's month count. Sizes are checked against the 2-gigabyte limit.
  PrevCohorts(int32_t cohorts, int32_t intervals, int32_t prevalence, bool summary);

  int32_t GetNumCohorts() const noexcept { return cohorts_; }
  int32_t GetNumIntervals() const noexcept { return intervals_; }
  const PrevCohortCell& GetCell(int32_t cell) const { return cells_.at(static_cast<size_t>(cell)); }
  const QmLineVector<PrevCohortCell>& GetCells() const noexcept { return cells_; }
  int16_t GetMaxMonths(int32_t cohort) const { return maxMonths_.at(static_cast<size_t>(cohort)); }
  // Empty without the survival summary.
  const QmLineVector<PrevCohortSummary>& GetSummaries() const noexcept { return summaries_; }

  // Survival-cohort pass: a case of cohort k (from 0); aliveStatus when its vital status is the alive code. A last
  // contact after the prevalence date is cut to it and the case withdrawn; a case followed past the last interval
  // stays at risk in every month. Inline, and counted without a branch on the case's outcome: the record pass adds
  // every case of the cohorts.
  void AddCase(int32_t k, const prev_dates::CaseMonths& months, bool aliveStatus) {
    const auto cohort = static_cast<size_t>(k);
    PrevCohortCell* cells = &cells_[cohort * static_cast<size_t>(intervals_)];
    ++cells[0].atRisk;
    const int32_t last = std::min(months.lastContact, prevalence_);
    const bool withdrawn = (months.lastContact > prevalence_) | aliveStatus;
    const int32_t month = last - months.diagnosis;
    if (month < intervals_) {
      cells[month].withdrawn += withdrawn ? 1 : 0;
      cells[month].died += withdrawn ? 0 : 1;
    }
    maxMonths_[cohort] = static_cast<int16_t>(std::max<int32_t>(maxMonths_[cohort], prevalence_ - months.diagnosis));
    if (!summaries_.empty()) {
      PrevCohortSummary& summary = summaries_[cohort];
      const bool ended = last < prevalence_;
      ++summary.cases;
      summary.lost += (ended & aliveStatus) ? 1 : 0;
      summary.dead += (ended & !aliveStatus) ? 1 : 0;
      summary.alive += ended ? 0 : 1;
    }
  }
  // Adds what another set of the same cohorts counted in its survival-cohort pass (the cases, and each cohort's
  // longest need): integers, so the order of adding makes no difference.
  void AddCounts(const PrevCohorts& other);
  // Adds what another set of the same cohorts counted of the lost cases in the prevalence pass (CountLostCase): the
  // months passed and ended, each cohort's longest months, and from these the cases at risk in its last used month.
  void AddLostCounts(const PrevCohorts& other);
  // Kaplan-Meier interval survival of every cell, withdrawals not taken from those at risk; a month with nobody at
  // risk after earlier withdrawals (or in every later month with an additional survival selection) takes the mean
  // survival of up to 12 months before the first such month, a month past the cohort's longest need at risk -1.
  void ComputeSurvival(bool survivalSelection);
  // Prevalence pass: the probability that a lost case of the cohort whose first cell is firstCell is alive at the
  // prevalence date, the product of its cohort's survival from the month of last contact to the month before the
  // prevalence date. With first (the first prevalence cell the case counts in) the months are counted as passed and
  // ended, and the summary notes its longest months. A case whose months lie outside its cohort's cells raises.
  double ObservedSurvival(int32_t firstCell, const prev_dates::CaseMonths& months, bool first);
  // The months of a lost case's estimate: from its month of last contact to the month before the prevalence date.
  int32_t FirstEstimateMonth(const prev_dates::CaseMonths& months) const noexcept {
    return months.lastContact - months.diagnosis;
  }
  int32_t LastEstimateMonth(const prev_dates::CaseMonths& months) const noexcept {
    return prevalence_ - months.diagnosis - 1;
  }
  // Raises unless the lost case's months lie within its cohort's cells.
  void CheckEstimateMonths(int32_t firstCell, const prev_dates::CaseMonths& months) const;
  // Counts the lost case's months as passed and ended, and notes its longest months in the summary.
  void CountLostCase(int32_t firstCell, const prev_dates::CaseMonths& months);

 private:
  // The most survival products kept (8 MB); beyond it each lost case multiplies its months.
  static constexpr int64_t kMostProducts = int64_t{1} << 20;

  // The products of every cohort's survival from each month to each later month, when they fit in kMostProducts.
  void ComputeProducts();

  int32_t cohorts_;
  int32_t intervals_;
  int32_t prevalence_;
  QmLineVector<PrevCohortCell> cells_;
  QmLineVector<int16_t> maxMonths_;
  QmLineVector<PrevCohortSummary> summaries_;
  // Cohort k's product of the survival of months from to to (from <= to) at (k x intervals + from) x intervals + to;
  // empty when not kept.
  std::vector<double> products_;
};
