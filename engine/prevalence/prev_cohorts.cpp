/*
 * Turns monthly counts of cases into interval survival, and gives each lost case its probability
 * of being alive at the prevalence date. The order is fixed: cases are counted and sets merged
 * with AddCounts, ComputeSurvival runs on the total, and only then may ObservedSurvival be asked.
 * Lost-case usage counted on the way is merged with AddLostCounts. All cohorts share one flat
 * array of cells, so a month beyond a cohort's range would land in its neighbour, which
 * CheckEstimateMonths prevents.
 */
#include "engine/prevalence/prev_cohorts.h"

#include <algorithm>

#include "engine/prevalence/prev_calc_parameters.h"
#include "engine/prevalence/prev_layout.h"
#include "library/core/qm_exception.h"

PrevCohorts::PrevCohorts(int32_t cohorts, int32_t intervals, int32_t prevalence, bool summary) try
    : cohorts_(cohorts), intervals_(intervals), prevalence_(prevalence) {
  if (cohorts < 1 || intervals < 1) {
    QmException::Throw("Survival cohorts need at least one cohort and one interval", prev_calc::kClassName);
  }
  // Multiplied in 64 bits, since 100000 cohorts of 50000 intervals would overflow 32. The size
  // check comes before the allocation.
  const int64_t cellCount = static_cast<int64_t>(cohorts) * intervals;
  prev_layout::CheckedArrayBytes(cellCount, static_cast<int64_t>(sizeof(PrevCohortCell)));
  cells_.assign(static_cast<size_t>(cellCount), PrevCohortCell{});
  maxMonths_.assign(static_cast<size_t>(cohorts), 0);
  if (summary) {
    summaries_.assign(static_cast<size_t>(cohorts), PrevCohortSummary{});
  }
}
QM_TRAIL("SetupCohortReference()", prev_calc::kClassName)

void PrevCohorts::AddCounts(const PrevCohorts& other) {
  // Belongs before ComputeSurvival, because survival is not recomputed here and would lack the
  // added cases.
  for (size_t c = 0; c < cells_.size(); ++c) {
    cells_[c].atRisk += other.cells_[c].atRisk;
    cells_[c].withdrawn += other.cells_[c].withdrawn;
    cells_[c].died += other.cells_[c].died;
  }
  for (size_t k = 0; k < maxMonths_.size(); ++k) {
    maxMonths_[k] = std::max(maxMonths_[k], other.maxMonths_[k]);
  }
  for (size_t k = 0; k < summaries_.size(); ++k) {
    summaries_[k].cases += other.summaries_[k].cases;
    summaries_[k].alive += other.summaries_[k].alive;
    summaries_[k].dead += other.summaries_[k].dead;
    summaries_[k].lost += other.summaries_[k].lost;
  }
}

void PrevCohorts::AddLostCounts(const PrevCohorts& other) {
  for (size_t c = 0; c < cells_.size(); ++c) {
    cells_[c].lostPassing += other.cells_[c].lostPassing;
    cells_[c].lostEnding += other.cells_[c].lostEnding;
  }
  for (size_t k = 0; k < summaries_.size(); ++k) {
    PrevCohortSummary& summary = summaries_[k];
    // The longest time is a maximum, not a sum, so the cases at risk must be looked up again for
    // the merged value. With 60 intervals, cohort 2 and 14 months this is cell 120 + 14 - 1 = 133.
    summary.longestMonths = std::max(summary.longestMonths, other.summaries_[k].longestMonths);
    if (summary.longestMonths > 0) {
      summary.atRiskLastMonth =
          cells_[k * static_cast<size_t>(intervals_) + static_cast<size_t>(summary.longestMonths) - 1].atRisk;
    }
  }
}

void PrevCohorts::ComputeSurvival(bool survivalSelection) {
  for (int32_t k = 0; k < cohorts_; ++k) {
    PrevCohortCell* cells = &cells_[static_cast<size_t>(k) * static_cast<size_t>(intervals_)];
    // With a survival selection the limit is never passed, so no month is marked -1.
    const int32_t limit = survivalSelection ? intervals_ : maxMonths_[static_cast<size_t>(k)];
    bool averaging = false;
    bool averaged = false;
    double average = 0.0;
    for (int32_t s = 0; s < intervals_; ++s) {
      PrevCohortCell& cell = cells[s];
      if (s > 0) {
        const PrevCohortCell& before = cells[s - 1];
        // Derived from the month before, so months go in order, and -1 carries on to the end. 100
        // at risk with 5 withdrawn and 10 died leave 85.
        cell.atRisk = before.atRisk < 0 ? -1 : before.atRisk - before.withdrawn - before.died;
      }
      if (cell.atRisk > 0) {
        // Withdrawn cases stay in the denominator: 100 at risk and 10 died give 0.9, however many
        // withdrew.
        cell.survival = static_cast<double>(cell.atRisk - cell.died) / cell.atRisk;
      } else if (s == 0) {
        // An empty cohort has no earlier month to average, so its first month counts as full
        // survival.
        cell.survival = 1.0;
      } else if (limit < s) {
        cell.atRisk = -1;
        cell.survival = 0.0;
      } else {
        // Averaging begins only if someone withdrew in the month before, or with a selection. If
        // deaths alone emptied the cohort, the month keeps the 0.0 it was created with.
        averaging = averaging || cells[s - 1].withdrawn > 0 || survivalSelection;
        if (averaging) {
          // The mean is taken once and reused, so filled-in months do not feed into it. At month
          // 3, after 0.9, 0.8 and 1.0, it is 0.9; s is at least 1 here, so span is not zero.
          if (!averaged) {
            const int32_t span = std::min(s, 12);
            double sum = 0.0;
            for (int32_t t = s - span; t < s; ++t) {
              sum += cells[t].survival;
            }
            average = sum / span;
            averaged = true;
          }
          cell.survival = average;
        }
      }
    }
  }
  // Last, because the products are built from the final survival values.
  ComputeProducts();
}

// Each product is made as ObservedSurvival's loop makes it, month after month from its first month, so a look-up
// gives the loop's value to the bit.
void PrevCohorts::ComputeProducts() {
  // Emptied first, so returning at the size limit leaves no old products and ObservedSurvival
  // multiplies month by month.
  products_.clear();
  const auto intervals = static_cast<size_t>(intervals_);
  // The table takes cohorts x intervals x intervals entries: with 60 intervals, 291 cohorts fit in
  // 1048576 and 292 do not.
  if (static_cast<int64_t>(cells_.size()) * intervals_ > kMostProducts) {
    return;
  }
  products_.resize(cells_.size() * intervals);
  for (size_t k = 0; k < static_cast<size_t>(cohorts_); ++k) {
    for (size_t from = 0; from < intervals; ++from) {
      double survival = 1.0;
      double* row = &products_[(k * intervals + from) * intervals];
      for (size_t to = from; to < intervals; ++to) {
        survival *= cells_[k * intervals + to].survival;
        row[to] = survival;
      }
    }
  }
}

// Diagnosis at month count 100, last contact 105 and prevalence 112 give months 5 to 11. An end
// one below the start is allowed and means no month; firstCell must be the first cell of an
// existing cohort.
void PrevCohorts::CheckEstimateMonths(int32_t firstCell, const prev_dates::CaseMonths& months) const try {
  const int32_t from = FirstEstimateMonth(months);
  const int32_t to = LastEstimateMonth(months);
  // A last contact (or a diagnosis) in an unknown month (13) of the year before the prevalence year counts as the
  // prevalence month: the case is lost by its calendar year, and its estimate covers no month (survival 1).
  if (firstCell < 0 || firstCell % intervals_ != 0 || firstCell / intervals_ >= cohorts_ || from < 0 || to < from - 1 ||
      to >= intervals_) {
    QmException::ThrowFormatted(
        "A lost case's follow-up (months %d to %d after diagnosis) lies outside its survival cohort's %d months",
        prev_calc::kClassName, from, to, intervals_);
  }
}
QM_TRAIL("CalcIndividualSurvival()", prev_calc::kClassName)

void PrevCohorts::CountLostCase(int32_t firstCell, const prev_dates::CaseMonths& months) {
  // Indexes cells without a check, so the caller must have run CheckEstimateMonths. Months 5 to 11
  // add one to lostPassing in seven cells and one to lostEnding in cell 11.
  const int32_t from = FirstEstimateMonth(months);
  const int32_t to = LastEstimateMonth(months);
  for (int32_t i = from; i <= to; ++i) {
    ++cells_[static_cast<size_t>(firstCell + i)].lostPassing;
  }
  // A case diagnosed in the prevalence month by month count uses no month.
  if (to >= 0) {
    ++cells_[static_cast<size_t>(firstCell + to)].lostEnding;
  }
  if (!summaries_.empty()) {
    PrevCohortSummary& summary = summaries_[static_cast<size_t>(firstCell / intervals_)];
    // This is the last estimate month plus one, which the earlier check keeps within the interval
    // count.
    summary.longestMonths =
        static_cast<int16_t>(std::max<int32_t>(summary.longestMonths, prevalence_ - months.diagnosis));
    if (summary.longestMonths > 0) {
      // Reads the at-risk count that ComputeSurvival derived, so that must have run on these
      // cells.
      summary.atRiskLastMonth = cells_[static_cast<size_t>(firstCell + summary.longestMonths - 1)].atRisk;
    }
  }
}

double PrevCohorts::ObservedSurvival(int32_t firstCell, const prev_dates::CaseMonths& months, bool first) try {
  // Checked before counting, so a case that raises leaves the counts unchanged.
  CheckEstimateMonths(firstCell, months);
  if (first) {
    CountLostCase(firstCell, months);
  }
  const int32_t from = FirstEstimateMonth(months);
  const int32_t to = LastEstimateMonth(months);
  if (!products_.empty()) {
    // An estimate without months must be caught before the look-up, since entries with to below
    // from are not filled. Otherwise firstCell 60, 60 intervals and months 5 to 11 read entry 65 x
    // 60 + 11 = 3911.
    return to < from ? 1.0
                     : products_[static_cast<size_t>(firstCell + from) * static_cast<size_t>(intervals_) +
                                 static_cast<size_t>(to)];
  }
  double survival = 1.0;
  for (int32_t i = from; i <= to; ++i) {
    survival *= cells_[static_cast<size_t>(firstCell + i)].survival;
  }
  return survival;
}
QM_TRAIL("CalcIndividualSurvival()", prev_calc::kClassName)
