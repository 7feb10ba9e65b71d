// PrevCalc: what the survival-cohort pass and the prevalence pass do with one case whose values stand in a lane: the
// case values, the cohort variables' values and the calculation variables' values.
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/prevalence/prev_calc.h"
#include "engine/prevalence/prev_calc_parameters.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"

namespace {

using namespace prev_calc;

// The last calendar month code the expected rates are looked up for.
constexpr int32_t kLastRateMonth = 3060;

// A person is named by one field or a few: compared and copied value by value, without a call into the C library's
// block routines for each case.
bool SameValues(const int32_t* values, const int32_t* before, size_t count) noexcept {
  for (size_t i = 0; i < count; ++i) {
    if (values[i] != before[i]) {
      return false;
    }
  }
  return true;
}

void CopyValues(const int32_t* values, int32_t* into, size_t count) noexcept {
  if (count == 1) {
    into[0] = values[0];
  } else {
    std::copy(values, values + count, into);
  }
}

}  // namespace

// A cohort variable's offset is that of the first group of its row (of the record's groups when it is merged).
int32_t PrevCalc::GetSurvCohortIndex(CaseLane& lane, int32_t recordNumber) const {
  int32_t cell = 0;
  for (size_t v = 0; v < survVars_.size(); ++v) {
    const TCalcVar& var = *survVars_[v];
    int32_t offset = -1;
    if (var.IsMerged()) {
      lane.survGroups.resize(std::max(lane.survGroups.size(), static_cast<size_t>(var.GetGroupCount()) + 1));
      var.GetMergedOffsets(recordNumber, lane.survGroups.data());
      offset = lane.survGroups[0];
    } else {
      const int32_t row = lane.surv[v];
      if (row < 0 || row >= var.GetRowCount()) {
        return -1;
      }
      offset = var.GetRowData()[static_cast<size_t>(row) * static_cast<size_t>(var.GetRowLength())];
    }
    if (offset < 0) {
      return -1;
    }
    cell += offset;
  }
  return cell;
}

PrevCalc::RateStart PrevCalc::CaseRateStart(const CaseLane& lane, int32_t fromMonth) const noexcept {
  return RateStart{expRates_->GetBaseOffset(lane.cases, kFirstRateValue), lane.cases[kAgeAtDiagnosis] * 12 + fromMonth,
                   lane.cases[kBeginYear] * 12 + lane.cases[kBeginMonth] - 1 + fromMonth};
}

// The entry changes only with the year of age or the calendar year (each held at its last): it is looked up once for
// each stretch of months between such changes (month by month while a value is negative).
void PrevCalc::FillRates(const RateStart& start, int32_t count, std::vector<double>& rates) const {
  rates.resize(static_cast<size_t>(std::max(count, 0)));
  int32_t age = start.age;
  int32_t month = start.month;
  const int32_t maxAge = 12 * expRates_->GetMaxAge();
  for (int32_t i = 0; i < count;) {
    age = std::min(age, maxAge);
    month = std::min(month, kLastRateMonth);
    const auto yearCode = static_cast<int16_t>(std::min(month / 12, 255));
    const double rate = expRates_->GetRate(start.base + expRates_->GetNumYearGroups() * (age / 12) +
                                           expRates_->GetYearOffset(yearCode));
    int32_t stretch = count - i;
    if (age < 0 || month < 0) {
      stretch = 1;
    } else {
      stretch = age < maxAge ? std::min(stretch, 12 - age % 12) : stretch;
      stretch = month < kLastRateMonth ? std::min(stretch, 12 - month % 12) : stretch;
    }
    std::fill_n(rates.begin() + i, stretch, rate);
    i += stretch;
    age += stretch;
    month += stretch;
  }
}

void PrevCalc::AddSurvivalCase(CaseLane& lane, int32_t firstCell) try {
  const prev_dates::CaseMonths months = CurrentCaseMonths(lane);
  const bool aliveStatus = lane.cases[kVitalStatus] == aliveCode_;
  lane.cohorts->AddCase(firstCell, months, aliveStatus);
  if (profile_) {
    const int32_t prevalence = prev_dates::MonthCount(prevYear_, prevMonth_);
    const int32_t followed = std::min(months.lastContact, prevalence) - months.diagnosis;
    if (lane.deferExpected) {
      lane.expectedCases.push_back(ExpectedCase{firstCell, followed, CaseRateStart(lane, 0)});
    } else {
      FillCaseRates(lane, 0, numIntervals_, lane.rates);
      expected_->AddCase(firstCell, followed, lane.rates.data());
    }
  }
}
QM_TRAIL("CalculateSurvival()", kClassName)

void PrevCalc::SetAgeAtPrevalence(CaseLane& lane) const {
  const int32_t* cases = lane.cases;
  const int32_t age = prev_dates::AgeAtPrevalence(cases[kBirthYear], cases[kBirthMonth], cases[kBeginYear],
                                                  cases[kBeginMonth], cases[kAgeAtDiagnosis], prevYear_, prevMonth_);
  // An age past the map's highest takes the highest's value (the open top group).
  lane.prevAge = static_cast<int16_t>(std::min<int32_t>(age, ageValues_->GetMaxAge()));
  ApplyPrevAge(lane);
}

void PrevCalc::ApplyPrevAge(CaseLane& lane) const noexcept {
  const int16_t value = ageValues_->GetValue(lane.prevAge);
  for (const int16_t var : {ageVar_, stdAgeVar_}) {
    if (var >= 0) {
      lane.matrix[var] = value;
    }
  }
}

bool PrevCalc::IsSamePerson(const CaseLane& lane) const noexcept {
  return !lane.newRun && !patientIdFields_.empty() &&
         SameValues(lane.person, lane.prevPerson.data(), patientIdFields_.size());
}

bool PrevCalc::IsAgeAdmitted(CaseLane& lane, bool samePerson) const {
  if (ageSet_.empty()) {
    return true;
  }
  if (!(allTumors_ && samePerson)) {
    SetAgeAtPrevalence(lane);
  }
  return ageSet_[static_cast<size_t>(lane.prevAge)];
}

// The lost case's estimate only reads its cohort's cells; the caller counts the months it passes through.
double PrevCalc::LostCaseSurvival(CaseLane& lane, int32_t firstCell, const prev_dates::CaseMonths& months) const try {
  double survival = 0.0;
  if (profile_) {
    const int32_t from = cohorts_->FirstEstimateMonth(months);
    const int32_t count = cohorts_->LastEstimateMonth(months) - from + 1;
    cohorts_->CheckEstimateMonths(firstCell, months);
    try {
      FillCaseRates(lane, from, count, lane.rates);
    } catch (const QmException&) {
      QmException::Throw("Lost cases with no matching expected rates.  Exclude these cases on the selection tab.",
                         kClassName);
    }
    survival = expected_->ProfileSurvival(*cohorts_, firstCell, months, false, lane.rates.data());
  } else {
    survival = cohorts_->ObservedSurvival(firstCell, months, false);
  }
  if (!(survival >= 0.0 && survival <= 1.0)) {
    QmException::Throw("Invalid survival rate.  Please contact technical support.", kClassName);
  }
  return survival;
}
QM_TRAIL("CalcIndividualSurvival()", kClassName)

void PrevCalc::AddSurvivalRecord(CaseLane& lane, int32_t recordNumber) {
  const bool samePerson = IsSamePerson(lane);
  if (!IsAgeAdmitted(lane, samePerson)) {
    return;
  }
  if (allTumors_ && !samePerson) {
    lane.personCohorts.Clear();
  }
  CopyValues(lane.person, lane.prevPerson.data(), patientIdFields_.size());
  lane.newRun = false;
  const int32_t firstCell = GetSurvCohortIndex(lane, recordNumber);
  if (firstCell < 0) {
    return;
  }
  const int32_t cohort = firstCell / numIntervals_;
  if (allTumors_ && lane.personCohorts.Has(cohort)) {
    return;
  }
  AddSurvivalCase(lane, firstCell);
  if (allTumors_) {
    lane.personCohorts.Mark(cohort);
  }
}

template <class Visit>
void PrevCalc::VisitCaseCells(CaseLane& lane, int32_t recordNumber, Visit&& visit) const {
  if (FindGroupLists(
          numMatrixVars_, recordNumber, [&lane](int16_t i) { return lane.matrix[i]; }, lane.lists.data(),
          lane.positions.data(), lane.merged.data(), lane.invalid)) {
    VisitGroupLists(lane.lists.data(), lane.positions.data(), numMatrixVars_, visit);
  }
}

void PrevCalc::AddPrevalenceCase(int32_t recordNumber) {
  AddPrevalenceRecord(mainLane_, recordNumber);
  AddLostSurvival(mainLane_.lostCells, mainLane_.lostSurvival);
  AddCellCounts(mainLane_);
  invalidRecords_ += std::exchange(mainLane_.invalid, 0);
}

// The counting method (Gail, Kessler, Midthune and Scoppa 1999): a lost case adds its probability of being alive.
// A lost case counts its months in its cohort once, and in each of its cells it counts as lost, adds its probability
// of being alive (in record order, see AddLostSurvival), and the cell notes the fewest cases at risk in its cohort's
// first month and in its last month, and whether that last month had nobody at risk but a survival.
void PrevCalc::AddPrevalenceRecord(CaseLane& lane, int32_t recordNumber) const try {
  const prev_dates::CaseMonths months = CurrentCaseMonths(lane);
  const int32_t prevalence = prev_dates::MonthCount(prevYear_, prevMonth_);
  const bool samePerson = IsSamePerson(lane);
  if (ageAtPrev_) {
    // Another tumour of the same person keeps the person's age.
    if (allTumors_ && samePerson) {
      ApplyPrevAge(lane);
    } else {
      SetAgeAtPrevalence(lane);
    }
    if (!ageSet_.empty() && !ageSet_[static_cast<size_t>(lane.prevAge)]) {
      return;
    }
  }
  if (priorVar_ >= 0) {
    lane.matrix[priorVar_] = prevalence - months.diagnosis;
  }
  const int32_t* cases = lane.cases;
  const int32_t lastYear = months.lastContactFromDiagnosis ? prev_dates::ReducedYear(cases[kBeginYear])
                                                           : prev_dates::ReducedYear(cases[kEndYear]);
  const int32_t lastMonth = months.lastContactFromDiagnosis ? cases[kBeginMonth] : cases[kEndMonth];
  const bool knownAlive = prev_dates::IsKnownAlive(lastYear, lastMonth, prevYear_, prevMonth_);
  const bool lost = !knownAlive && cases[kVitalStatus] == aliveCode_;
  const bool dead = !knownAlive && !lost;
  if (allTumors_ && !samePerson) {
    lane.personCells.Clear();
  }
  CopyValues(lane.person, lane.prevPerson.data(), patientIdFields_.size());
  lane.newRun = false;
  bool first = true;
  double survival = 0.0;
  int32_t atRiskFirst = 0;
  const PrevCohortCell* last = nullptr;
  VisitCaseCells(lane, recordNumber, [&](int32_t cell) {
    if (allTumors_ && lane.personCells.Has(cell)) {
      return;
    }
    const auto x = static_cast<size_t>(cell);
    // Known alive and dead are counted without a branch on the case's status.
    lane.alive[x] += knownAlive ? 1 : 0;
    lane.dead[x] += dead ? 1 : 0;
    if (lost) {
      if (first) {
        const int32_t firstCell = GetSurvCohortIndex(lane, recordNumber);
        if (firstCell < 0) {
          QmException::Throw("Lost cases with no matching survival cohort.", kClassName);
        }
        survival = LostCaseSurvival(lane, firstCell, months);
        lane.cohorts->CountLostCase(firstCell, months);
        atRiskFirst = cohorts_->GetCell(firstCell).atRisk;
        // A case diagnosed in the prevalence month by month count (an unknown month of the year before) has no
        // last month.
        const int32_t lastEstimate = cohorts_->LastEstimateMonth(months);
        last = lastEstimate >= 0 ? &cohorts_->GetCell(firstCell + lastEstimate) : nullptr;
      }
      ++lane.lost[x];
      lane.lostCells.push_back(cell);
      lane.lostSurvival.push_back(survival);
      if (!lane.minFirst.empty()) {
        lane.minFirst[x] = std::min(lane.minFirst[x], atRiskFirst);
      }
      if (last != nullptr) {
        if (!lane.minLast.empty()) {
          lane.minLast[x] = std::min(lane.minLast[x], last->atRisk);
        }
        if (last->atRisk == 0 && last->survival != 0.0) {
          lane.estimated[x] = 1;
        }
      }
    }
    if (allTumors_) {
      lane.personCells.Mark(cell);
      if (stdAgeVar_ >= 0) {
        MarkStdAgeCells(lane, cell);
      }
    }
    first = false;
  });
}
QM_TRAIL("ProcessMatrixAnalysis()", kClassName)

void PrevCalc::AddLostSurvival(std::vector<int32_t>& cells, std::vector<double>& survival) {
  for (size_t i = 0; i < cells.size(); ++i) {
    lostSurv_[static_cast<size_t>(cells[i])] += survival[i];
  }
  cells.clear();
  survival.clear();
}

void PrevCalc::SizeCellCounts(CaseLane& lane) const {
  const auto cells = static_cast<size_t>(numPrevCells_);
  lane.alive.assign(cells, 0);
  lane.dead.assign(cells, 0);
  lane.lost.assign(cells, 0);
  lane.minFirst.assign(minFirstInt_.empty() ? 0 : cells, INT32_MAX);
  lane.minLast.assign(minLastInt_.empty() ? 0 : cells, INT32_MAX);
  lane.estimated.assign(cells, 0);
}

void PrevCalc::AddCellCounts(CaseLane& lane) try {
  for (size_t x = 0; x < lane.alive.size(); ++x) {
    aliveCount_[x] += lane.alive[x];
    deadCount_[x] += lane.dead[x];
    lostCount_[x] += lane.lost[x];
    if (!lane.minFirst.empty()) {
      minFirstInt_[x] = std::min(minFirstInt_[x], lane.minFirst[x]);
    }
    if (!lane.minLast.empty()) {
      minLastInt_[x] = std::min(minLastInt_[x], lane.minLast[x]);
    }
    if (lane.estimated[x] != 0) {
      estLastInt_->SelectRecord(static_cast<int32_t>(x) + 1, true);
    }
  }
  if (lane.cohorts != cohorts_.get()) {
    cohorts_->AddLostCounts(*lane.cohorts);
  }
  SizeCellCounts(lane);
}
QM_TRAIL("ProcessMatrixAnalysis()", kClassName)

void PrevCalc::MarkStdAgeCells(CaseLane& lane, int32_t cell) const {
  const TCalcVar& var = *vars_[static_cast<size_t>(stdAgeVar_)];
  const auto i = static_cast<size_t>(stdAgeVar_);
  const int32_t base = cell - lane.lists[i][lane.positions[i]];
  for (int32_t g = 0; g < var.GetGroupCount(); ++g) {
    lane.personCells.Mark(base + g * var.GetMultiplier());
  }
}

void PrevCalc::FinishCohorts() try {
  cohorts_->ComputeSurvival(survSelection_);
  if (profile_) {
    expected_->Normalize(*cohorts_);
  }
}
QM_TRAIL("ProcessCaseFiles()", kClassName)
