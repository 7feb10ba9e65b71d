// PrevCalc: what the survival-cohort pass and the prevalence pass do with one case whose values stand in the case
// values, the cohort variables' values and the calculation variables' values.
#include <algorithm>
#include <cmath>

#include "engine/survival/prev_calc.h"
#include "engine/survival/prev_calc_parameters.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"

namespace {

using namespace prev_calc;

// The last calendar month code the expected rates are looked up for.
constexpr int32_t kLastRateMonth = 3060;

}  // namespace

prev_dates::CaseMonths PrevCalc::CurrentCaseMonths() const noexcept {
  return prev_dates::MakeCaseMonths(caseValues_[kBeginYear], caseValues_[kBeginMonth], caseValues_[kEndYear],
                                    caseValues_[kEndMonth]);
}

// The offsets of all cohort variables add up to the cohort's first cell, so a single variable
// without a group for the case refuses the whole case with -1. Without cohort variables the loop
// does not run and the result is 0, one cohort for all cases. A merged variable reads row 0, which
// SetSurvMergedVarOffsets must have filled for the current record beforehand.
int32_t PrevCalc::GetSurvCohortIndex() const noexcept {
  int32_t cell = 0;
  for (size_t v = 0; v < survVars_.size(); ++v) {
    const TCalcVar& var = *survVars_[v];
    const int32_t row = var.IsMerged() ? 0 : survVarOffsets_[v];
    // The range is tested before OffsetAt, so a value outside the variable's rows means no cohort
    // and is not used as an index.
    if (row < 0 || row >= var.GetRowCount()) {
      return -1;
    }
    const int32_t offset = var.OffsetAt(row);
    if (offset < 0) {
      return -1;
    }
    cell += offset;
  }
  return cell;
}

// Age and calendar time are both counted in months and advance together, so each changes its year
// at its own month. With year code 100, month 11, age 60 and fromMonth 3, the calendar month is
// 1200 + 10 + 3 = 1213, year code 101, while the age is 723 months, still 60.
void PrevCalc::FillCaseRates(int32_t fromMonth, int32_t count, std::vector<double>& rates) const {
  rates.resize(static_cast<size_t>(count));
  const int32_t base = expRates_->GetBaseOffset(caseValues_.data(), kFirstRateValue);
  int32_t age = caseValues_[kAgeAtDiagnosis] * 12 + fromMonth;
  int32_t month = caseValues_[kBeginYear] * 12 + caseValues_[kBeginMonth] - 1 + fromMonth;
  const int32_t maxAge = 12 * expRates_->GetMaxAge();
  for (int32_t i = 0; i < count; ++i) {
    // The limit is applied again in each round because the age has grown by one since the last;
    // from the highest age on, that age's rates repeat instead of the index running past the
    // table.
    age = std::min(age, maxAge);
    month = std::min(month, kLastRateMonth);
    // The month limit of 3060 is 255 x 12, so the year code stops at 255 and later months reuse
    // that year.
    const auto yearCode = static_cast<int16_t>(std::min(month / 12, 255));
    // Within the rates from base, the year groups lie together for each single year of age, hence
    // the age is multiplied by the number of year groups.
    rates[static_cast<size_t>(i)] =
        expRates_->GetRate(base + expRates_->GetNumYearGroups() * (age / 12) + expRates_->GetYearOffset(yearCode));
    ++age;
    ++month;
  }
}

void PrevCalc::AddSurvivalCase(int32_t firstCell) try {
  const prev_dates::CaseMonths months = CurrentCaseMonths();
  const bool aliveStatus = caseValues_[kVitalStatus] == aliveCode_;
  cohorts_->AddCase(firstCell, months, aliveStatus);
  if (profile_) {
    // Expected survival follows the case only to the earlier of last contact and prevalence date:
    // diagnosis in month 1000, last contact in 1030 and prevalence in 1024 give 24 months. The
    // rates are nevertheless filled for all numIntervals_ months from diagnosis.
    const int32_t prevalence = prev_dates::MonthCount(prevYear_, prevMonth_);
    FillCaseRates(0, numIntervals_, caseRates_);
    expected_->AddCase(firstCell, std::min(months.lastContact, prevalence) - months.diagnosis, caseRates_.data());
  }
}
QM_TRAIL("CalculateSurvival()", kClassName)

void PrevCalc::SetAgeAtPrevalence() {
  const int32_t age = prev_dates::AgeAtPrevalence(caseValues_[kBirthYear], caseValues_[kBirthMonth],
                                                  caseValues_[kBeginYear], caseValues_[kBeginMonth],
                                                  caseValues_[kAgeAtDiagnosis], prevYear_, prevMonth_);
  // An age past the map's highest takes the highest's value (the open top group).
  prevAge_ = static_cast<int16_t>(std::min<int32_t>(age, ageValues_->GetMaxAge()));
  ApplyPrevAge();
}

// Kept apart from the age calculation so that a later tumour of the same person can receive the
// age already held in prevAge_. Either variable index may be -1, when the session has no such
// variable.
void PrevCalc::ApplyPrevAge() noexcept {
  const int16_t value = ageValues_->GetValue(prevAge_);
  for (const int16_t var : {ageVar_, stdAgeVar_}) {
    if (var >= 0) {
      currentValues_[static_cast<size_t>(var)] = value;
    }
  }
}

// Needs the cohorts as FinishCohorts leaves them. The Profile method combines the cohort with the
// case's own expected rates; otherwise the cohort's observed survival alone decides.
double PrevCalc::LostCaseSurvival(int32_t firstCell, const prev_dates::CaseMonths& months) try {
  double survival = 0.0;
  if (profile_) {
    const int32_t from = cohorts_->FirstEstimateMonth(months);
    // Both end months are included, hence the + 1: months 5 to 11 are 7 rates.
    const int32_t count = cohorts_->LastEstimateMonth(months) - from + 1;
    // Stands outside the inner try, so an exception raised here keeps its own message and is not
    // reported as missing expected rates.
    cohorts_->CheckEstimateMonths(firstCell, months);
    try {
      FillCaseRates(from, count, caseRates_);
    } catch (const QmException&) {
      QmException::Throw("Lost cases with no matching expected rates.  Exclude these cases on the selection tab.",
                         kClassName);
    }
    survival = expected_->ProfileSurvival(*cohorts_, firstCell, months, true, caseRates_.data());
  } else {
    survival = cohorts_->ObservedSurvival(firstCell, months, true);
  }
  // The test is written as a negation so that a NaN, for which both comparisons are false, is
  // refused too and cannot spread into the cell sums.
  if (!(survival >= 0.0 && survival <= 1.0)) {
    QmException::Throw("Invalid survival rate.  Please contact technical support.", kClassName);
  }
  return survival;
}
QM_TRAIL("CalcIndividualSurvival()", kClassName)

void PrevCalc::AddPrevalenceCase(int32_t recordNumber) try {
  const prev_dates::CaseMonths months = CurrentCaseMonths();
  const int32_t prevalence = prev_dates::MonthCount(prevYear_, prevMonth_);
  // Must be read before the identifiers are copied into prevPersonId_ below; afterwards every
  // record would look like the same person.
  const bool samePerson = IsSamePerson();
  if (ageAtPrev_) {
    // Another tumour of the same person keeps the person's age.
    if (allTumors_ && samePerson) {
      ApplyPrevAge();
    } else {
      SetAgeAtPrevalence();
    }
    // This return comes before the identifiers are copied, so the next tumour of a refused person
    // is treated as a new person again and has its age worked out afresh.
    if (!ageSet_.empty() && !ageSet_[static_cast<size_t>(prevAge_)]) {
      return;
    }
  }
  if (priorVar_ >= 0) {
    // The prior variable's value is the months from diagnosis to the prevalence date: 1200 - 1176
    // = 24.
    currentValues_[static_cast<size_t>(priorVar_)] = prevalence - months.diagnosis;
  }
  const int32_t lastYear =
      months.lastContactFromDiagnosis ? prev_dates::ReducedYear(caseValues_[kBeginYear])
                                      : prev_dates::ReducedYear(caseValues_[kEndYear]);
  const int32_t lastMonth = months.lastContactFromDiagnosis ? caseValues_[kBeginMonth] : caseValues_[kEndMonth];
  // Vital status is not part of this test, so a case recorded as dead still counts as alive if its
  // last contact qualifies. Only the remaining cases are divided by vital status into lost and
  // dead.
  const bool knownAlive = prev_dates::IsKnownAlive(lastYear, lastMonth, prevYear_, prevMonth_);
  const bool lost = !knownAlive && caseValues_[kVitalStatus] == aliveCode_;
  if (allTumors_ && !samePerson) {
    // The set holds the cells of one person at a time, which requires the records of a person to
    // follow each other.
    personCells_->ClearAllRecords();
  }
  std::copy(personId_.begin(), personId_.end(), prevPersonId_.begin());
  SetMergedVarOffsets(recordNumber, numMatrixVars_);
  bool first = true;
  int32_t firstCell = -1;
  double survival = 0.0;
  VisitCells(numMatrixVars_, [&](int32_t cell) {
    // Cells count from 0 but records in a set from 1, so cell 0 is record 1. A person with several
    // tumours is counted once in a cell.
    if (allTumors_ && personCells_->GetIsInSet(cell + 1)) {
      return;
    }
    const auto x = static_cast<size_t>(cell);
    if (knownAlive) {
      ++aliveCount_[x];
    } else if (!lost) {
      ++deadCount_[x];
    } else {
      ++lostCount_[x];
      // Cohort and survival are the same for every cell of the case and are worked out once, at
      // the first cell that counts. A cell skipped above leaves first true, so the work moves on
      // to the next one.
      if (first) {
        SetSurvMergedVarOffsets(recordNumber);
        firstCell = GetSurvCohortIndex();
        if (firstCell < 0) {
          QmException::Throw("Lost cases with no matching survival cohort.", kClassName);
        }
        survival = LostCaseSurvival(firstCell, months);
      }
      lostSurv_[x] += survival;
      if (!minFirstInt_.empty()) {
        // Keeps the smallest number at risk in the first month among the cohorts that contribute
        // to the cell: cohorts with 40 and 12 leave 12.
        minFirstInt_[x] = std::min(minFirstInt_[x], cohorts_->GetCell(firstCell).atRisk);
      }
      // A case diagnosed in the prevalence month by month count (an unknown month of the year before) has no last
      // month.
      const int32_t lastMonth = cohorts_->LastEstimateMonth(months);
      if (lastMonth >= 0) {
        const PrevCohortCell& last = cohorts_->GetCell(firstCell + lastMonth);
        if (!minLastInt_.empty()) {
          minLastInt_[x] = std::min(minLastInt_[x], last.atRisk);
        }
        // Marks the cell when a cohort has a non-zero survival in the last month although nobody
        // was at risk in it.
        if (last.atRisk == 0 && last.survival != 0.0) {
          estLastInt_->SelectRecord(cell + 1, true);
        }
      }
    }
    if (allTumors_) {
      // Marked only after counting, since a marked cell is passed over.
      MarkPersonCells(cell);
    }
    first = false;
  });
}
QM_TRAIL("ProcessMatrixAnalysis()", kClassName)

// The person counts in the cell and, for age-adjusted prevalence, in the cells of the other standard age groups of
// the same row, column and page.
void PrevCalc::MarkPersonCells(int32_t cell) {
  personCells_->SelectRecord(cell + 1, true);
  if (stdAgeVar_ < 0) {
    return;
  }
  const TCalcVar& var = *vars_[static_cast<size_t>(stdAgeVar_)];
  // Taking off the case's own group offset gives the cell of the first age group, from which the
  // multiplier steps through the others. Cell 17 with offset 2, multiplier 1 and 3 groups marks
  // cells 15, 16 and 17. The current values must still be those that led to the cell.
  const int32_t base = cell - var.OffsetAt(currentValues_[static_cast<size_t>(stdAgeVar_)]);
  for (int32_t g = 0; g < var.GetGroupCount(); ++g) {
    personCells_->SelectRecord(base + g * var.GetMultiplier() + 1, true);
  }
}

void PrevCalc::FinishCohorts() try {
  // Runs once all cases have joined their cohorts and before any lost case is estimated. Normalize
  // receives the cohorts with their survival already computed, so the order must stay.
  cohorts_->ComputeSurvival(survSelection_);
  if (profile_) {
    expected_->Normalize(*cohorts_);
  }
}
QM_TRAIL("ProcessCaseFiles()", kClassName)
