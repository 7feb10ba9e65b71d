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

// A cohort variable's offsets are multiples of the intervals (the last one's multiplier): each row's cohort part is
// its first group's offset over the intervals, so that a case's cohort is a sum, with no division.
void PrevCalc::SetupCohortRows() {
  survCohortRows_.assign(survVars_.size(), {});
  for (size_t v = 0; v < survVars_.size(); ++v) {
    const TCalcVar& var = *survVars_[v];
    if (var.IsMerged()) {
      continue;
    }
    std::vector<int32_t>& rows = survCohortRows_[v];
    rows.resize(static_cast<size_t>(var.GetValueRows().GetRowCount()));
    for (size_t r = 0; r < rows.size(); ++r) {
      const int32_t offset = var.GetValueRows().Row(static_cast<int32_t>(r))[0];
      rows[r] = offset < 0 ? -1 : offset / numIntervals_;
    }
  }
}

// A merged cohort variable's part is that of the first of the record's groups.
int32_t PrevCalc::MergedCohortPart(size_t v, int32_t recordNumber, QmLineVector<int32_t>& groups) const {
  const TCalcVar& var = *survVars_[v];
  groups.resize(std::max(groups.size(), static_cast<size_t>(var.GetGroupCount()) + 1));
  var.GetMergedOffsets(recordNumber, groups.data());
  return groups[0] < 0 ? -1 : groups[0] / numIntervals_;
}

int32_t PrevCalc::CaseCohort(CaseLane& lane, int32_t recordNumber) const {
  int32_t cohort = 0;
  for (size_t v = 0; v < survVars_.size(); ++v) {
    const int32_t row = survVars_[v]->GetValueRows().FindRow(lane.surv[v]);
    const int32_t part = survVars_[v]->IsMerged() ? MergedCohortPart(v, recordNumber, lane.survGroups)
                         : row >= 0               ? survCohortRows_[v][static_cast<size_t>(row)]
                                                  : -1;
    if (part < 0) {
      return -1;
    }
    cohort += part;
  }
  return cohort;
}

// The same variable by variable over the rows: a row's cohort turns -1 at the first part below 0.
void PrevCalc::SetRowCohorts(CaseLane& lane, int32_t rows) const {
  int32_t* cohorts = lane.rowCohorts.data();
  std::fill_n(cohorts, rows, 0);
  const size_t stride = lane.rowValues;
  for (size_t v = 0; v < survVars_.size(); ++v) {
    if (survVars_[v]->IsMerged()) {
      for (int32_t row = 0; row < rows; ++row) {
        const int32_t part = MergedCohortPart(v, lane.rowRecords[static_cast<size_t>(row)], lane.survGroups);
        cohorts[row] = (cohorts[row] | part) < 0 ? -1 : cohorts[row] + part;
      }
      continue;
    }
    const int32_t* values = lane.rows.data() + lane.starts[1] + v;
    const int32_t* table = survCohortRows_[v].data();
    const TValueRows& layout = survVars_[v]->GetValueRows();
    for (int32_t row = 0; row < rows; ++row) {
      const int32_t at = layout.FindRow(values[static_cast<size_t>(row) * stride]);
      const int32_t part = at >= 0 ? table[at] : -1;
      cohorts[row] = (cohorts[row] | part) < 0 ? -1 : cohorts[row] + part;
    }
  }
}

void PrevCalc::PointAtRow(CaseLane& lane, int32_t row) noexcept {
  int32_t* values = lane.rows.data() + static_cast<size_t>(row) * lane.rowValues;
  lane.matrix = values + lane.starts[0];
  lane.surv = values + lane.starts[1];
  lane.cases = values + lane.starts[2];
  lane.person = values + lane.starts[3];
}

void PrevCalc::AddSurvivalRows(CaseLane& lane, int32_t rows) {
  SetRowCohorts(lane, rows);
  for (int32_t row = 0; row < rows; ++row) {
    PointAtRow(lane, row);
    AddSurvivalRecord(lane, lane.rowCohorts[static_cast<size_t>(row)]);
  }
}

void PrevCalc::AddPrevalenceRows(CaseLane& lane, int32_t rows) const {
  for (int32_t row = 0; row < rows; ++row) {
    PointAtRow(lane, row);
    AddPrevalenceRecord(lane, lane.rowRecords[static_cast<size_t>(row)]);
  }
}

int32_t PrevCalc::GetSurvCohortIndex(CaseLane& lane, int32_t recordNumber) const {
  const int32_t cohort = CaseCohort(lane, recordNumber);
  return cohort < 0 ? -1 : cohort * numIntervals_;
}

PrevCalc::RateStart PrevCalc::CaseRateStart(const CaseLane& lane, int32_t fromMonth) const noexcept {
  return RateStart{expRates_->GetBaseOffset(lane.cases, kFirstRateValue), lane.cases[kAgeAtDiagnosis] * 12 + fromMonth,
                   lane.cases[kBeginYear] * 12 + lane.cases[kBeginMonth] - 1 + fromMonth};
}

// The entry changes only with the year of age or the calendar year (each held at its last): it is looked up once for
// each stretch of months between such changes (month by month while a value is negative). A month of a negative age
// is of a negative year of age (-1 for months -12 to -1), which the table refuses.
void PrevCalc::FillRates(const RateStart& start, int32_t count, QmLineVector<double>& rates) const {
  rates.resize(static_cast<size_t>(std::max(count, 0)));
  int32_t age = start.age;
  int32_t month = start.month;
  const int32_t maxAge = 12 * expRates_->GetMaxAge();
  for (int32_t i = 0; i < count;) {
    age = std::min(age, maxAge);
    month = std::min(month, SurvExpRates::kLastMonth);
    const auto yearCode = static_cast<int16_t>(std::min(month / 12, 255));
    const int32_t ageYears = age < 0 ? (age - 11) / 12 : age / 12;
    const double rate = expRates_->GetCaseRate(start.base, ageYears, yearCode);
    const int32_t stretch = expRates_->MonthsOfOneRate(age, month, count - i);
    std::fill_n(rates.begin() + i, stretch, rate);
    i += stretch;
    age += stretch;
    month += stretch;
  }
}

void PrevCalc::AddExpectedCase(CaseLane& lane, int32_t cohort, const prev_dates::CaseMonths& months) try {
  const int32_t firstCell = cohort * numIntervals_;
  const int32_t prevalence = prev_dates::MonthCount(prevYear_, prevMonth_);
  const int32_t followed = std::min(months.lastContact, prevalence) - months.diagnosis;
  if (lane.deferExpected) {
    lane.expectedCases.push_back(ExpectedCase{firstCell, followed, CaseRateStart(lane, 0)});
  } else {
    FillCaseRates(lane, 0, numIntervals_, lane.rates);
    expected_->AddCase(firstCell, followed, lane.rates.data());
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

void PrevCalc::AddSurvivalRecord(CaseLane& lane, int32_t cohort) {
  const bool samePerson = IsSamePerson(lane);
  if (!ageSet_.empty() && !IsAgeAdmitted(lane, samePerson)) {
    return;
  }
  if (allTumors_ && !samePerson) {
    lane.personCohorts.Clear();
  }
  CopyValues(lane.person, lane.prevPerson.data(), patientIdFields_.size());
  lane.newRun = false;
  if (cohort < 0) {
    return;
  }
  if (allTumors_ && lane.personCohorts.Has(cohort)) {
    return;
  }
  AddSurvivalCase(lane, cohort);
  if (allTumors_) {
    lane.personCohorts.Mark(cohort);
  }
}

// A row of single groups gives its one cell straight away; other rows, and any row with a merged or an
// age-adjustment variable, go the record loop's way.
void PrevCalc::SetupCellRows() {
  cellRows_.clear();
  if (stdAgeVar_ >= 0) {
    return;
  }
  for (int16_t i = 0; i < numMatrixVars_; ++i) {
    const TCalcVar& var = *vars_[static_cast<size_t>(firstVar_ + i)];
    if (var.IsMerged()) {
      cellRows_.clear();
      return;
    }
    std::vector<int32_t> rows(static_cast<size_t>(var.GetValueRows().GetRowCount()));
    for (size_t r = 0; r < rows.size(); ++r) {
      const int32_t* list = var.GetValueRows().Row(static_cast<int32_t>(r));
      rows[r] = list[0] == -1 || list[1] == -1 ? list[0] : kSeveralGroups;
    }
    cellRows_.push_back(std::move(rows));
  }
}

template <class Visit>
void PrevCalc::VisitCaseCells(CaseLane& lane, int32_t recordNumber, Visit&& visit) const {
  if (!cellRows_.empty()) {
    int32_t cell = 0;
    int16_t i = 0;
    for (; i < numMatrixVars_; ++i) {
      const int32_t row = vars_[static_cast<size_t>(firstVar_ + i)]->GetValueRows().FindRow(lane.matrix[i]);
      if (row < 0) {
        ++lane.invalid;
        return;
      }
      const int32_t offset = cellRows_[static_cast<size_t>(i)][static_cast<size_t>(row)];
      if (offset == -1) {
        return;
      }
      if (offset == kSeveralGroups) {
        break;
      }
      cell += offset;
    }
    if (i == numMatrixVars_) {
      visit(cell);
      return;
    }
  }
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
  const bool fromDiagnosis = months.lastContactFromDiagnosis;
  const int32_t lastYear = prev_dates::ReducedYear(fromDiagnosis ? cases[kBeginYear] : cases[kEndYear]);
  const int32_t lastMonth = fromDiagnosis ? cases[kBeginMonth] : cases[kEndMonth];
  const bool knownAlive = prev_dates::IsKnownAlive(lastYear, lastMonth, prevYear_, prevMonth_);
  const bool lost = !knownAlive & (cases[kVitalStatus] == aliveCode_);
  const bool allTumors = allTumors_;
  if (allTumors && !samePerson) {
    lane.personCells.Clear();
  }
  CopyValues(lane.person, lane.prevPerson.data(), patientIdFields_.size());
  lane.newRun = false;
  bool first = true;
  double survival = 0.0;
  int32_t atRiskFirst = 0;
  const PrevCohortCell* last = nullptr;
  // Known alive and dead are counted without a branch on the case's status.
  const int32_t aliveCount = knownAlive ? 1 : 0;
  const int32_t deadCount = (knownAlive | lost) ? 0 : 1;
  int32_t* const alive = lane.alive.data();
  int32_t* const dead = lane.dead.data();
  VisitCaseCells(
      lane, recordNumber, [&](int32_t cell) __attribute__((always_inline)) {
        if (allTumors && lane.personCells.Has(cell)) {
          return;
        }
        const auto x = static_cast<size_t>(cell);
        alive[x] += aliveCount;
        dead[x] += deadCount;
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
        if (allTumors) {
          lane.personCells.Mark(cell);
          if (stdAgeVar_ >= 0) {
            MarkStdAgeCells(lane, cell);
          }
        }
        first = false;
      });
}
QM_TRAIL("ProcessMatrixAnalysis()", kClassName)

void PrevCalc::AddLostSurvival(QmLineVector<int32_t>& cells, QmLineVector<double>& survival) {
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
