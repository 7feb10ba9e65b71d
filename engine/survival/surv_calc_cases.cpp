// The record pass of the survival calculation: for each selected case of each case file its outcome (from the dead,
// dead-of-other-causes and unknown-cause sets of the file), its dates (checked, completed, censored at the study
// cut-off), its survival time and stop interval and the internal exclusions; each usable case is added interval by
// interval to its cohort's block of the foundation matrix, with the expected-survival sums of relative survival.
//
// Expected survival of interval k of a case (statistics 5 and 7), from the expected-rate table at the offset
// GetBaseOffset(other variables) + year groups x age + year group of the calendar year:
//   annual intervals   m = the rate at the case's age and year of the age-calculation date, both stepped by one per
//                      interval and capped at the table's largest age and at year code 255;
//   other lengths      m = the product of the monthly rates (the table holds twelfth roots) of the interval's months,
//                      age and calendar time stepped in months (age capped at the largest age x 12, calendar months
//                      at 3060) and looked up at their whole years.
// Ederer II sums m and the cumulative product over every interval, also those after the case's stop interval; the
// Hakulinen sums run over the potential follow-up to the study cut-off (cohort_interval_row.h).
#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "engine/calc/case_list_table.h"
#include "engine/calc/math_helpers.h"
#include "engine/calc/number_text.h"
#include "engine/survival/surv_calc.h"
#include "engine/survival/surv_calc_parameters.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_file.h"

namespace {

using namespace surv_calc;

constexpr const char* kClassName = "SurvCalc";
// The case values.
constexpr size_t kVital = 0;
constexpr size_t kBeginMonth = 1;
constexpr size_t kBeginYear = 2;
constexpr size_t kEndMonth = 3;
constexpr size_t kEndYear = 4;
constexpr size_t kAge = 5;
constexpr size_t kAgeCalcMonth = 6;
constexpr size_t kAgeCalcYear = 7;
constexpr size_t kSurvivalMonths = 8;
constexpr size_t kSurvivalYears = 9;
constexpr int16_t kFirstOtherValue = 10;
constexpr int32_t kUnknownMonth = 13;
constexpr int32_t kLastYearCode = 250;
constexpr int32_t kLastRateYear = 255;
constexpr int32_t kLastCalendarMonth = 3060;
constexpr double kLargestBlock = 2147483647.0;
// The begin month of an unknown begin month in the end date's year, by the end month; the end month of an unknown
// end month in the begin date's year, by the begin month.
constexpr int32_t kBeginByEndMonth[13] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};
constexpr int32_t kEndByBeginMonth[13] = {0, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12};

bool ValidMonth(int32_t month) {
  return month >= 1 && month <= kUnknownMonth;
}

bool ValidYear(int32_t year) {
  return year >= 1 && year <= kLastYearCode;
}

}  // namespace

// The lookup state of one case's expected rates: the other variables' part of the offset, the age and the year
// code (annual) or the age and calendar months (monthly).
struct SurvCalc::RateCursor {
  int64_t base;
  int32_t age;
  int32_t time;
};

void SurvCalc::SetupTmpCohortMatrix() try {
  if (numIntervals_ < 1) {
    QmException::Throw("Invalid Number of Survival Intervals", kClassName);
  }
  const auto rows = static_cast<size_t>(GetRowsPerBlock());
  caseRows_.assign(rows, CohortIntervalRow{});
  spIntCaseExpected_.assign(static_cast<size_t>(spInt_->GetNumSpInts()), std::vector<double>(rows, 0.0));
  const double blocks = static_cast<double>(numCohortCells_) + numPeriodCells_;
  tmpCohortMatrix_.clear();
  if (static_cast<double>(rows) * blocks * sizeof(CohortIntervalRow) > kLargestBlock) {
    QmException::Throw("The memory required for the foundation survival pages exceeds the maximum.", kClassName);
  }
  try {
    tmpCohortMatrix_.assign(rows * static_cast<size_t>(blocks), CohortIntervalRow{});
    spIntCumExpected_.assign(static_cast<size_t>(spInt_->GetNumSpInts()),
                             std::vector<double>(rows * static_cast<size_t>(blocks), 0.0));
  } catch (const std::bad_alloc&) {
    tmpCohortMatrix_ = {};
    spIntCumExpected_ = {};
    QmException::Throw("The memory required for the foundation survival pages exceeds the maximum.", kClassName);
  }
}
QM_TRAIL("SetupTmpCohortMatrix()", kClassName)

void SurvCalc::ProcessCaseFiles() try {
  const int16_t files = recordSource_->GetNumFiles();
  for (int16_t i = 0; i < files && IsRunning(); ++i) {
    QmSet* subset = caseSubsets_[static_cast<size_t>(i)].get();
    if (subset == nullptr) {
      progress_->SetCurrentStep(static_cast<int16_t>(progress_->GetCurrentStep() + (hasMergedVars_ ? 2 : 1)));
      continue;
    }
    recordSource_->OpenFile(i);
    CBFFile& file = *recordSource_->GetFile();
    CheckIndexes(file);
    RunDeadSets(file, *subset);
    ProcessSelectCases(files, i);
  }
}
QM_TRAIL("ProcessCaseFiles()", kClassName)

// The dead, dead-of-other-causes and unknown-cause records of the file's subset; the subset is the file's selection
// again afterwards.
void SurvCalc::RunDeadSets(QmFile& file, QmSet& subset) try {
  caseSets_.assign(static_cast<size_t>(file.GetNumRecords()) + 1, 0);
  const auto run = [this, &file, &subset](const SurvStmtLine* line, std::unique_ptr<QmSet>& set, uint8_t bit) {
    set.reset();
    if (line == nullptr) {
      return;
    }
    file.GetSystemSet() = subset;
    file.CheckSystemSet();
    ObExecSimpleSearch(file, line->GetStatement(), progress_.get(), line->GetLabel(), nullptr);
    set = file.GetSystemSet().Clone();
    for (int32_t r = set->GetNextInSet(0); r > 0 && r < static_cast<int32_t>(caseSets_.size());
         r = set->GetNextInSet(r)) {
      caseSets_[static_cast<size_t>(r)] |= bit;
    }
  };
  run(deadLine_.get(), deadSet_, kInDeadSet);
  run(deadOtherLine_.get(), deadOtherSet_, kInDeadOtherSet);
  run(unknownCODLine_.get(), unknownCODSet_, kInUnknownCODSet);
  file.GetSystemSet() = subset;
  file.CheckSystemSet();
}
QM_TRAIL("RunDeadSets()", kClassName)

void SurvCalc::FindBatchValues(int32_t rows, std::vector<BatchValue>& values) {
  values.clear();
  const uint8_t* records = recordSource_->GetBatchRecords();
  const auto length = static_cast<size_t>(recordSource_->GetBatchRecordLength());
  const auto add = [&](int32_t* target) {
    CBFIntegerField field{};
    if (records == nullptr || !recordSource_->GetBatchField(target, field)) {
      const int32_t* column = recordSource_->GetBatchColumn(target);
      values.push_back({target, column});
      return column != nullptr;
    }
    if (batchValues_.size() <= values.size()) {
      batchValues_.resize(values.size() + 1);
    }
    std::vector<int32_t>& column = batchValues_[values.size()];
    column.resize(static_cast<size_t>(rows));
    for (size_t row = 0; row < column.size(); ++row) {
      column[row] = field.Read(records + row * length);
    }
    values.push_back({target, column.data()});
    return true;
  };
  bool complete = true;
  // Entries 0 to 7 and, from 10 on, the other expected-rate variables come from the case file.
  const size_t registered = static_cast<size_t>(kFirstOtherValue) + static_cast<size_t>(GetNumOtherExpRateVars());
  for (size_t i = 0; i < registered; ++i) {
    if (i != kSurvivalMonths && i != kSurvivalYears) {
      complete = add(&caseValues_[i]) && complete;
    }
  }
  for (int32_t p = 0; p < CellVarCount(); ++p) {
    if (!vars_[static_cast<size_t>(p)]->IsMerged()) {
      complete = add(&currentValues_[static_cast<size_t>(p)]) && complete;
    }
  }
  if (!complete) {
    values.clear();
  }
}

// The case's values from the batch's columns, as the record source would deliver them.
void SurvCalc::DeliverRow(const std::vector<BatchValue>& values, int32_t row) {
  if (values.empty()) {
    recordSource_->DeliverBatchRecord(row);
    return;
  }
  for (const BatchValue& value : values) {
    *value.target = value.column[row];
  }
}

void SurvCalc::ProcessSelectCases(int16_t fileCount, int16_t fileIndex) try {
  std::string text = "Processing selected cases (file " + std::to_string(fileIndex + 1) + " of " +
                     std::to_string(fileCount) + ")";
  if (IsCaseListingRun()) {
    QmString total;
    text += "\r\nNumber of Records: " + std::string(FormatThousandSep(totalSelected_, total));
  }
  UpdateProgress(text.c_str(), 0);
  QmFile& file = *recordSource_->GetFile();
  const int16_t n = CellVarCount();
  CreateFormatSets(text.c_str(), n, file);
  const int32_t selected = file.GetRecordsInSelection();
  const auto step = std::max(static_cast<int32_t>(std::ceil(selected * 0.04)), 1);
  int32_t count = 0;
  int32_t untilReport = step;
  const bool listing = IsCaseListingRun();
  // A case listing copies every registered field into its record, so its records are delivered whole.
  std::vector<BatchValue> values;
  recordSource_->BeginSelectedRecords();
  for (int32_t rows; (rows = recordSource_->ReadSelectedRecords()) > 0 && IsRunning();) {
    if (!listing) {
      FindBatchValues(rows, values);
    }
    for (int32_t row = 0; row < rows && IsRunning(); ++row) {
      ++count;
      if (--untilReport == 0) {
        untilReport = step;
        UpdateProgress(text.c_str(), static_cast<int16_t>(static_cast<int64_t>(count) * 100 / selected));
      }
      DeliverRow(values, row);
      currentRecord_ = recordSource_->GetBatchRecordNumber(row);
      if (hasMergedVars_) {
        SetMergedVarOffsets(currentRecord_, n);
      }
      if (listing) {
        caseListTable_->PutFields();
        WriteMergedFields(currentRecord_);
      }
      int16_t stop = 0;
      if (!ProcessIndivCase(stop)) {
        continue;
      }
      if (listing) {
        WriteCaseListRecord(stop);
      } else if (IsRecordExcluded(n)) {
        ++recordsWithoutCell_;
      } else {
        do {
          AddCaseToTmpMatrix(stop);
        } while (NextCombination(n));
      }
    }
  }
  FreeMergedVarSets(n);
  UpdateProgress(text.c_str(), 100);
  progress_->AdvanceStep();
}
QM_TRAIL("ProcessSelectCases(short nFiles, short nFile)", kClassName)

bool SurvCalc::ProcessIndivCase(int16_t& stopInterval) try {
  int32_t& code = caseValues_[kVital];
  const uint8_t sets = caseSets_[static_cast<size_t>(currentRecord_)];
  if (deadOtherSet_ != nullptr) {
    if (censorUnknownCause_ && (sets & kInUnknownCODSet) != 0) {
      code = kAlive;
    } else if ((sets & kInDeadOtherSet) != 0) {
      code = kDiedOther;
    } else {
      code = (sets & kInDeadSet) != 0 ? kDied : kAlive;
    }
  } else {
    code = (sets & kInDeadSet) != 0 ? kDied : kAlive;
  }
  if (!CalculateSurvival()) {
    return false;
  }
  bool truncated = false;
  stopInterval = StopInterval(truncated);
  if (statistic_ == kCauseSpecific && code == kDiedOther) {
    code = kAlive;
  }
  // A case censored at the study cut-off was followed past it: withdrawn alive, also when the lost-to-follow-up date
  // is the cut-off itself (its end date, moved to the cut-off, is then not after that date).
  if (code == kAlive && !truncated) {
    const int32_t endYear = caseValues_[kEndYear];
    code = censoredAtCutoff_ || endYear > lostYear_ || (endYear == lostYear_ && caseValues_[kEndMonth] > lostMonth_)
               ? kWithdrawn
               : kLost;
  } else if (truncated && (code == kDied || code == kDiedOther)) {
    code = kAlive;
  }
  if (separateAgeDate_) {
    const int32_t begin = caseValues_[kBeginYear] * 12 + caseValues_[kBeginMonth];
    const int32_t ageDate = caseValues_[kAgeCalcYear] * 12 + caseValues_[kAgeCalcMonth];
    caseValues_[kAge] += (begin - ageDate) / 12;
    caseValues_[kAgeCalcMonth] = caseValues_[kBeginMonth];
    caseValues_[kAgeCalcYear] = caseValues_[kBeginYear];
    if (caseValues_[kAge] < 0) {
      stmts_->IncrExclusion(kOtherNoTimeOrInvalidAge, 1);
      return false;
    }
    caseValues_[kAge] = std::min<int32_t>(caseValues_[kAge], expRates_->GetMaxAge());
  } else if (UsesExpectedRates()) {
    // The age is given at the begin date: the expected rates start from the completed begin month, not from a
    // recorded unknown month 13 (which would start them a calendar year late).
    caseValues_[kAgeCalcMonth] = caseValues_[kBeginMonth];
    caseValues_[kAgeCalcYear] = caseValues_[kBeginYear];
  }
  AddCase(stopInterval);
  return true;
}
QM_TRAIL("ProcessIndivCase(short *pStopInterval)", kClassName)

int16_t SurvCalc::StopInterval(bool& truncated) const noexcept {
  const int32_t years = caseValues_[kSurvivalYears];
  const int32_t months = caseValues_[kSurvivalMonths];
  int32_t stop = monthsPerInterval_ == 12 ? years + 1 : (years * 12 + months) / monthsPerInterval_ + 1;
  truncated = stop > numIntervals_;
  if (truncated) {
    stop = numIntervals_;
  }
  return static_cast<int16_t>(stop);
}

bool SurvCalc::CalculateSurvival() try {
  censoredAtCutoff_ = false;
  caseValues_[kSurvivalYears] = 127;
  caseValues_[kSurvivalMonths] = 13;
  if (!RecodeDates()) {
    return false;
  }
  const auto time = static_cast<int16_t>((caseValues_[kEndYear] * 12 + caseValues_[kEndMonth]) -
                                         (caseValues_[kBeginYear] * 12 + caseValues_[kBeginMonth]));
  const int32_t years = time / 12;
  const int32_t months = time % 12;
  caseValues_[kSurvivalYears] = years;
  caseValues_[kSurvivalMonths] = months;
  const int32_t code = caseValues_[kVital];
  if (excludeUnknownCause_ && !censoredAtCutoff_ &&
      (caseSets_[static_cast<size_t>(currentRecord_)] & kInUnknownCODSet) != 0) {
    stmts_->IncrExclusion(kUnknownCause, 1);
    return false;
  }
  if (code == kAlive && years == 0 && months == 0) {
    stmts_->IncrExclusion(kAliveNoTime, 1);
    return false;
  }
  if (statistic_ == kCauseSpecific && code == kDiedOther && years == 0 && months == 0) {
    stmts_->IncrExclusion(kOtherNoTimeOrInvalidAge, 1);
    return false;
  }
  if (years < 0 || months < 0) {
    stmts_->IncrExclusion(kInvalidDates, 1);
    return false;
  }
  return true;
}
QM_TRAIL("CalculateSurvival()", kClassName)

bool SurvCalc::RecodeDates() try {
  int32_t& beginMonth = caseValues_[kBeginMonth];
  const int32_t beginYear = caseValues_[kBeginYear];
  int32_t& endMonth = caseValues_[kEndMonth];
  int32_t& endYear = caseValues_[kEndYear];
  const bool valid = ValidMonth(beginMonth) && ValidMonth(endMonth) && ValidYear(beginYear) && ValidYear(endYear);
  const bool unknownMonth = beginMonth == kUnknownMonth || endMonth == kUnknownMonth;
  const bool ordered = unknownMonth ? beginYear <= endYear
                                    : beginYear < endYear || (beginYear == endYear && beginMonth <= endMonth);
  if (!valid || !ordered) {
    stmts_->IncrExclusion(kInvalidDates, 1);
    return false;
  }
  const bool beginCompleted = beginMonth == kUnknownMonth;
  if (beginCompleted) {
    beginMonth = beginYear == endYear && endMonth <= 12 ? kBeginByEndMonth[endMonth] : 6;
  }
  const auto completeEndMonth = [&] {
    if (endMonth == kUnknownMonth) {
      endMonth = endYear > beginYear ? 7 : beginCompleted ? 6 : kEndByBeginMonth[beginMonth];
    }
  };
  const int32_t cutoffYear = cutoffYear_;
  const int32_t cutoffMonth = cutoffMonth_;
  bool censor = endYear > cutoffYear;
  if (endYear == cutoffYear) {
    completeEndMonth();
    censor = endMonth > cutoffMonth;
  } else if (endYear < cutoffYear) {
    completeEndMonth();
  }
  if (censor) {
    caseValues_[kVital] = kAlive;
    endMonth = cutoffMonth;
    endYear = cutoffYear;
    censoredAtCutoff_ = true;
  }
  return true;
}
QM_TRAIL("RecodeDates()", kClassName)

int32_t SurvCalc::GetPotentialFollowUp() const noexcept {
  return static_cast<int16_t>(cutoffYear_ * 12 + cutoffMonth_ -
                              (caseValues_[kBeginYear] * 12 + caseValues_[kBeginMonth]));
}

void SurvCalc::AddCase(int16_t stopInterval) try {
  const auto specialStart = static_cast<size_t>(numIntervals_) + 1;
  const bool expected = UsesExpectedRates();
  // Only what a case writes is cleared: the expected sums of the interval rows (statistics 5 and 7), the counts of
  // row 1 and of the previous case's stop row, and the special rows.
  if (expected) {
    for (size_t k = 1; k < specialStart; ++k) {
      std::fill(std::begin(caseRows_[k].exp), std::end(caseRows_[k].exp), 0.0);
    }
  }
  for (CohortIntervalRow* row : {&caseRows_[1], &caseRows_[static_cast<size_t>(previousStop_)]}) {
    row->nEntered = row->nDied = row->nDiedOther = row->nLost = row->nWithdrawn = 0;
  }
  std::fill(caseRows_.begin() + static_cast<std::ptrdiff_t>(specialStart), caseRows_.end(), CohortIntervalRow{});
  for (std::vector<double>& values : spIntCaseExpected_) {
    std::fill(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(specialStart), 0.0);
  }
  const int16_t spInts = spInt_->GetNumSpInts();
  const bool hakulinen = IsHakulinen();
  if (!hakulinen) {
    for (int16_t i = 1; i <= spInts; ++i) {
      caseRows_[static_cast<size_t>(numIntervals_ + i)].exp[1] = 1.0;
    }
  }
  caseRows_[1].nEntered = 1;
  if (expected) {
    if (!hakulinen) {
      monthsPerInterval_ == 12 ? AddAnnualInterval(stopInterval) : AddNonAnnualInterval(stopInterval);
    } else {
      monthsPerInterval_ == 12 ? AddHakulinenAnnual(stopInterval) : AddHakNonAnnualInterval(stopInterval);
    }
  }
  for (int16_t i = 1; i <= spInts; ++i) {
    if (spInt_->GetSpIntLow(i) > stopInterval) {
      continue;
    }
    // Under the Hakulinen method a special interval's cases enter at its first expanded position, whatever the
    // statistic: that is the row AddCaseToTmpMatrix and the expansions read.
    if (hakulinen) {
      caseRows_[static_cast<size_t>(numIntervals_ + spInt_->GetSpIntStart(static_cast<int16_t>(i - 1)))].nEntered = 1;
    } else {
      CohortIntervalRow& row = caseRows_[static_cast<size_t>(numIntervals_ + i)];
      row.nEntered = 1;
      if (expected) {
        row.exp[0] += row.exp[1];
      }
    }
  }
  CohortIntervalRow& stop = caseRows_[static_cast<size_t>(stopInterval)];
  switch (caseValues_[kVital]) {
    case kDied:
      stop.nDied = 1;
      break;
    case kDiedOther:
      stop.nDiedOther = 1;
      break;
    case kLost:
      stop.nLost = 1;
      break;
    case kWithdrawn:
      stop.nWithdrawn = 1;
      break;
    default:
      break;
  }
  previousStop_ = stopInterval;
}
QM_TRAIL("AddCase(short nStopInterval)", kClassName)

SurvCalc::RateCursor SurvCalc::StartAnnual() const {
  return {expRates_->GetBaseOffset(caseValues_.data(), kFirstOtherValue), caseValues_[kAge], caseValues_[kAgeCalcYear]};
}

SurvCalc::RateCursor SurvCalc::StartMonthly() const {
  return {expRates_->GetBaseOffset(caseValues_.data(), kFirstOtherValue), caseValues_[kAge] * 12,
          caseValues_[kAgeCalcYear] * 12 + caseValues_[kAgeCalcMonth] - 1};
}

namespace {

// The offset of a rate, clamped to 32 bits (GetRate refuses what lies outside the table).
int32_t RateOffset(int64_t base, int32_t age, int32_t yearCode, const SurvExpRates& rates) {
  const int64_t offset = base + static_cast<int64_t>(rates.GetNumYearGroups()) * age +
                         rates.GetYearOffset(static_cast<int16_t>(yearCode));
  return static_cast<int32_t>(std::clamp<int64_t>(offset, INT32_MIN, INT32_MAX));
}

}  // namespace

double SurvCalc::NextAnnual(RateCursor& cursor) const {
  const int32_t age = std::min<int32_t>(cursor.age, expRates_->GetMaxAge());
  const int32_t year = std::min(cursor.time, kLastRateYear);
  ++cursor.age;
  ++cursor.time;
  return expRates_->GetRate(RateOffset(cursor.base, age, year, *expRates_));
}

double SurvCalc::NextNonAnnual(RateCursor& cursor) const {
  double m = 1.0;
  for (int16_t month = 0; month < monthsPerInterval_; ++month) {
    const int32_t age = std::min<int32_t>(cursor.age, expRates_->GetMaxAge() * 12);
    const int32_t calendar = std::min(cursor.time, kLastCalendarMonth);
    m *= expRates_->GetRate(RateOffset(cursor.base, age / 12, calendar / 12, *expRates_));
    ++cursor.age;
    ++cursor.time;
  }
  return m;
}

// Ederer II: exp[0] of each interval the case is followed into sums m, exp[1] of every interval the cumulative
// expected survival to its end; a special row's exp[1] takes the product over all intervals.
void SurvCalc::AddAnnualInterval(int16_t stopInterval) try {
  RateCursor cursor = monthsPerInterval_ == 12 ? StartAnnual() : StartMonthly();
  const int16_t spInts = spInt_->GetNumSpInts();
  double cumulative = 1.0;
  for (int16_t k = 1; k <= numIntervals_; ++k) {
    const double m = monthsPerInterval_ == 12 ? NextAnnual(cursor) : NextNonAnnual(cursor);
    cumulative *= m;
    CohortIntervalRow& row = caseRows_[static_cast<size_t>(k)];
    if (k <= stopInterval) {
      row.exp[0] += m;
    }
    row.exp[1] += cumulative;
    for (int16_t i = 1; i <= spInts; ++i) {
      const int16_t low = spInt_->GetSpIntLow(i);
      if (low > stopInterval) {
        continue;
      }
      caseRows_[static_cast<size_t>(numIntervals_ + i)].exp[1] *= m;
      if (low <= k && k <= spInt_->GetSpIntHigh(i)) {
        spIntCaseExpected_[static_cast<size_t>(i - 1)][static_cast<size_t>(k)] = m;
      }
    }
  }
}
QM_TRAIL("AddAnnualInterval(short nStopInterval)", kClassName)

void SurvCalc::AddNonAnnualInterval(int16_t stopInterval) try { AddAnnualInterval(stopInterval); }
QM_TRAIL("AddNonAnnualInterval(short nStopInterval)", kClassName)

// Hakulinen: complete intervals up to the one holding the study cut-off, which is partial (sqrt(m) over half the
// interval); the expanded special rows sum the same terms with the case's cumulative expected survival inside each
// special interval.
void SurvCalc::AddHakulinenAnnual(int16_t stopInterval) try {
  spInt_->ResetCaseExpCum();
  const int32_t potential = GetPotentialFollowUp();
  const int32_t complete = monthsPerInterval_ == 12 ? potential / 12 : potential / monthsPerInterval_;
  RateCursor cursor = monthsPerInterval_ == 12 ? StartAnnual() : StartMonthly();
  double h = 1.0;
  for (int16_t k = 1; k <= complete + 1 && k <= numIntervals_; ++k) {
    const double m = monthsPerInterval_ == 12 ? NextAnnual(cursor) : NextNonAnnual(cursor);
    const double root = SafeSqrt(m);
    const bool whole = k <= complete;
    const bool followed = k <= stopInterval;
    CohortIntervalRow& row = caseRows_[static_cast<size_t>(k)];
    if (whole) {
      row.exp[1] += h * (1 - m);
      if (followed) {
        row.exp[5] += 1 - m;
      }
    } else {
      row.exp[3] += h * root;
      row.exp[0] += h * (1 - root);
      if (followed) {
        row.exp[7] += root;
        row.exp[4] += 1 - root;
      }
    }
    while (spInt_->NextExpandedOfRow(k)) {
      const auto special = static_cast<int16_t>(spInt_->GetSpIntOfRow(k));
      const double v = spInt_->GetCaseExpCum(special);
      CohortIntervalRow& expandedRow = caseRows_[static_cast<size_t>(numIntervals_ + spInt_->GetExpandedOfRow(k))];
      expandedRow.exp[2] += v;
      if (whole) {
        expandedRow.exp[1] += (1 - m) * v;
      } else {
        expandedRow.exp[3] += root * v;
        expandedRow.exp[0] += (1 - root) * v;
      }
      spInt_->MulCaseExpCum(special, m);
    }
    row.exp[2] += h;
    if (followed) {
      row.exp[6] = 1.0;
    }
    h *= m;
  }
}
QM_TRAIL("AddHakulinenAnnual(short nStopInterval)", kClassName)

void SurvCalc::AddHakNonAnnualInterval(int16_t stopInterval) try { AddHakulinenAnnual(stopInterval); }
QM_TRAIL("AddHakNonAnnualInterval(short nStopInterval)", kClassName)

void SurvCalc::AddCaseToTmpMatrix(int16_t stopInterval) try {
  const int32_t cell = GetCellIndex(static_cast<int16_t>(numCalcVars_));
  const auto rows = static_cast<size_t>(GetRowsPerBlock());
  const size_t block = static_cast<size_t>(numPeriodCells_ + cell) * rows;
  CohortIntervalRow* matrix = &tmpCohortMatrix_[block];
  const CohortIntervalRow& stop = caseRows_[static_cast<size_t>(stopInterval)];
  CohortIntervalRow& target = matrix[stopInterval];
  matrix[1].nEntered += 1;
  target.nDied += stop.nDied;
  target.nDiedOther += stop.nDiedOther;
  target.nLost += stop.nLost;
  target.nWithdrawn += stop.nWithdrawn;
  const bool hakulinen = IsHakulinen();
  int32_t complete = 0;
  if (hakulinen) {
    const int32_t potential = GetPotentialFollowUp();
    complete = monthsPerInterval_ == 12 ? potential / 12 : potential / monthsPerInterval_;
    int32_t& largest = cohortMaxFollowUp_[static_cast<size_t>(cell)];
    largest = std::max(largest, complete);
  }
  if (UsesExpectedRates()) {
    const int32_t last = hakulinen ? std::min<int32_t>(complete + 1, numIntervals_) : numIntervals_;
    const int32_t sums = hakulinen ? 8 : 2;
    for (int32_t i = 1; i <= last; ++i) {
      for (int32_t e = 0; e < sums; ++e) {
        matrix[i].exp[e] += caseRows_[static_cast<size_t>(i)].exp[e];
      }
    }
  }
  const int16_t spInts = spInt_->GetNumSpInts();
  for (int16_t i = 1; i <= spInts; ++i) {
    if (hakulinen) {
      const size_t first = static_cast<size_t>(numIntervals_) + spInt_->GetSpIntStart(static_cast<int16_t>(i - 1));
      if (caseRows_[first].nEntered == 0) {
        continue;
      }
      for (size_t r = first; r < first + static_cast<size_t>(spInt_->GetSpIntLength(i)); ++r) {
        matrix[r].nEntered += caseRows_[r].nEntered;
        for (int32_t e = 0; e < 4; ++e) {
          matrix[r].exp[e] += caseRows_[r].exp[e];
        }
      }
      continue;
    }
    const size_t special = static_cast<size_t>(numIntervals_ + i);
    if (caseRows_[special].nEntered == 0) {
      continue;
    }
    matrix[special].nEntered += caseRows_[special].nEntered;
    matrix[special].exp[0] += caseRows_[special].exp[0];
    matrix[special].exp[1] += caseRows_[special].exp[1];
    const std::vector<double>& caseExpected = spIntCaseExpected_[static_cast<size_t>(i - 1)];
    std::vector<double>& cumulative = spIntCumExpected_[static_cast<size_t>(i - 1)];
    double g = 1.0;
    for (int16_t j = spInt_->GetSpIntLow(i); j <= spInt_->GetSpIntHigh(i); ++j) {
      g *= caseExpected[static_cast<size_t>(j)];
      cumulative[block + static_cast<size_t>(j)] += g;
      if (statistic_ == kCrudeProbSurvival) {
        spInt_->AddToCrudeExp(cell, i, j, g);
      }
    }
  }
}
QM_TRAIL("AddCaseToTmpMatrix(short nStopInterval)", kClassName)
