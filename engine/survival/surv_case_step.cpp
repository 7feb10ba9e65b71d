// The worker's step of the survival record pass: the values a lane reads from a batch, the rules over its rows and
// each case the rules take, counted (lane sums) or handed on (the case order); and the same rules for one case whose
// values stand in the case values (the case listing and the tests).
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/calc/calc_walk.h"
#include "engine/survival/surv_calc.h"
#include "engine/survival/surv_case_lane.h"
#include "engine/survival/surv_case_rules.h"
#include "library/core/qm_exception.h"
#include "library/drivers/cbf_column_decoder.h"

namespace {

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

}  // namespace

SurvCalc::CaseFields SurvCalc::CaseFields::Load(const int32_t* values) noexcept {
  return {values[kVital],
          values[kBeginMonth],
          values[kBeginYear],
          values[kEndMonth],
          values[kEndYear],
          values[kAge],
          values[kAgeCalcMonth],
          values[kAgeCalcYear],
          values[kSurvivalYears],
          values[kSurvivalMonths],
          0,
          false};
}

void SurvCalc::CaseFields::Store(int32_t* values) const noexcept {
  values[kVital] = code;
  values[kBeginMonth] = beginMonth;
  values[kBeginYear] = beginYear;
  values[kEndMonth] = endMonth;
  values[kEndYear] = endYear;
  values[kAge] = age;
  values[kAgeCalcMonth] = ageMonth;
  values[kAgeCalcYear] = ageYear;
  values[kSurvivalYears] = years;
  values[kSurvivalMonths] = months;
}

SurvCalc::CaseRules SurvCalc::Rules() const noexcept {
  return {statistic_,
          cutoffYear_,
          cutoffMonth_,
          lostYear_,
          lostMonth_,
          monthsPerInterval_,
          numIntervals_,
          expRates_ != nullptr ? expRates_->GetMaxAge() : 0,
          deadOtherSet_ != nullptr,
          censorUnknownCause_,
          excludeUnknownCause_,
          separateAgeDate_,
          UsesExpectedRates()};
}

// The values a lane reads: the begin and end dates always; the age with the expected rates or a separate
// age-calculation date, that date's month and year with the latter; the other expected-rate variables with the
// expected rates; the calculation variables that are not merged. The vital status field is not read: a case's
// outcome comes from the file's sets.
void SurvCalc::PrepareLane(CaseLane& lane) const {
  const size_t valueCount = caseValues_.size();
  const auto want = [&lane](const int32_t* target, size_t place) {
    lane.targets.push_back(target);
    lane.places.push_back(place);
  };
  for (const size_t i : {kBeginMonth, kBeginYear, kEndMonth, kEndYear}) {
    want(&caseValues_[i], i);
  }
  if (UsesExpectedRates() || separateAgeDate_) {
    want(&caseValues_[kAge], kAge);
  }
  if (separateAgeDate_) {
    want(&caseValues_[kAgeCalcMonth], kAgeCalcMonth);
    want(&caseValues_[kAgeCalcYear], kAgeCalcYear);
  }
  if (UsesExpectedRates()) {
    const size_t others = static_cast<size_t>(kFirstOtherValue) + static_cast<size_t>(GetNumOtherExpRateVars());
    for (size_t i = static_cast<size_t>(kFirstOtherValue); i < others; ++i) {
      want(&caseValues_[i], i);
    }
    lane.otherColumns.assign(static_cast<size_t>(GetNumOtherExpRateVars()), nullptr);
  }
  const int16_t n = CellVarCount();
  size_t merged = 0;
  lane.tableCells = true;
  for (int16_t p = 0; p < n; ++p) {
    const TCalcVar& var = *vars_[static_cast<size_t>(p)];
    lane.cellStarts.push_back(lane.cellTables.size());
    if (var.IsMerged()) {
      merged += static_cast<size_t>(var.GetGroupCount()) + 1;
      lane.tableCells = false;
      continue;
    }
    want(&currentValues_[static_cast<size_t>(p)], valueCount + static_cast<size_t>(p));
    const TValueRows& rows = var.GetValueRows();
    if (!rows.IsByValue()) {
      // Rows of ranges of values: each case finds its rows as the record loop does.
      lane.tableCells = false;
      continue;
    }
    const auto length = static_cast<size_t>(rows.GetLength());
    for (int32_t row = 0; row < rows.GetRowCount(); ++row) {
      const int32_t* list = rows.Row(row);
      lane.cellTables.push_back(list[0] != -1 && length > 1 && list[1] == -1 ? list[0] : kNoCell);
    }
  }
  lane.cellStarts.push_back(lane.cellTables.size());
  lane.columns.assign(valueCount + static_cast<size_t>(n), nullptr);
  lane.read.resize(lane.targets.size());
  lane.fields.resize(lane.targets.size());
  lane.cellValues.assign(static_cast<size_t>(n), 0);
  lane.lists.assign(static_cast<size_t>(n), nullptr);
  lane.positions.assign(static_cast<size_t>(n), 0);
  lane.merged.assign(merged, 0);
}

void SurvCalc::ReadLaneColumns(CaseLane& lane, TCalcWalk& walk, int32_t count) const try {
  const TObBatchWalk& records = walk.GetRecords();
  const uint8_t* bytes = records.GetRecords();
  const auto length = static_cast<size_t>(records.GetRecordLength());
  for (size_t k = 0; k < lane.targets.size(); ++k) {
    const int32_t*& place = lane.columns[lane.places[k]];
    CBFIntegerField field{};
    if (bytes != nullptr && records.GetField(lane.targets[k], field)) {
      // A field another value reads (a calculation variable that is also an expected-rate variable) is read once.
      const auto same = std::find_if(lane.fields.begin(), lane.fields.begin() + static_cast<std::ptrdiff_t>(k),
                                     [&field](const std::optional<CBFIntegerField>& read) { return read == field; });
      lane.fields[k] = field;
      if (same != lane.fields.begin() + static_cast<std::ptrdiff_t>(k)) {
        place = lane.read[static_cast<size_t>(same - lane.fields.begin())].data();
        continue;
      }
      std::vector<int32_t>& column = lane.read[k];
      column.resize(static_cast<size_t>(count));
      if (field.kind == CBFIntegerField::Kind::kBits) {
        ReadBitColumn(count, bytes, length, field, column.data());
      } else {
        CBFReadIntegerColumn(field, bytes, length, count, column.data());
      }
      place = column.data();
      continue;
    }
    lane.fields[k].reset();
    place = walk.GetColumn(lane.targets[k]);
    if (place == nullptr) {
      QmException::Throw("A field of the survival record pass has no values in the batch", kClassName);
    }
  }
}
QM_TRAIL("ReadLaneColumns()", kClassName)

void SurvCalc::DecideLaneRows(CaseLane& lane, TCalcWalk& walk, int32_t count, bool ages) const {
  const auto rows = static_cast<size_t>(count);
  // The record numbers rise: a batch whose last is its first + count - 1 holds one run of records, whose sets lie
  // together.
  const int32_t first = walk.GetRecordNumber(0);
  const uint8_t* sets = caseSets_.data() + first;
  if (walk.GetRecordNumber(count - 1) - first != count - 1 || static_cast<size_t>(first) + rows > caseSets_.size()) {
    lane.sets.resize(rows);
    for (size_t r = 0; r < rows; ++r) {
      lane.sets[r] = SetsOf(walk.GetRecordNumber(static_cast<int32_t>(r)));
    }
    sets = lane.sets.data();
  }
  if (lane.zeros.size() < rows) {
    lane.zeros.resize(rows);
  }
  for (std::vector<int32_t>* column :
       {&lane.verdicts, &lane.ages, &lane.ageMonths, &lane.ageYears, &lane.potentials, &lane.cells}) {
    column->resize(rows);
  }
  const auto column = [&lane](size_t i) { return lane.columns[i]; };
  const auto orZeros = [&lane](const int32_t* values) { return values != nullptr ? values : lane.zeros.data(); };
  DecideRows(Rules(), count,
             {sets, column(kBeginMonth), column(kBeginYear), column(kEndMonth), column(kEndYear), orZeros(column(kAge)),
              orZeros(column(kAgeCalcMonth)), orZeros(column(kAgeCalcYear))},
             ages ? RowVerdicts{lane.verdicts.data(), lane.ages.data(), lane.ageMonths.data(), lane.ageYears.data(),
                                lane.potentials.data()}
                  : RowVerdicts{lane.verdicts.data(), nullptr, nullptr, nullptr, nullptr});
  if (ages && !lane.otherColumns.empty()) {
    for (size_t k = 0; k < lane.otherColumns.size(); ++k) {
      lane.otherColumns[k] = column(static_cast<size_t>(kFirstOtherValue) + k);
    }
    lane.bases.resize(rows);
    expRates_->GetBaseOffsets(count, lane.otherColumns.data(), lane.bases.data());
  }
  int32_t* const cells = lane.cells.data();
  std::fill_n(cells, rows, lane.tableCells ? 0 : kNoCell);
  if (!lane.tableCells) {
    return;
  }
  const int32_t* const* const cellColumns = lane.columns.data() + caseValues_.size();
  for (size_t p = 0; p + 1 < lane.cellStarts.size(); ++p) {
    AddCellOffsets(count, cellColumns[p], lane.cellTables.data() + lane.cellStarts[p],
                   static_cast<uint32_t>(lane.cellStarts[p + 1] - lane.cellStarts[p]), cells);
  }
}

// The batch's cases: the rules over the lane's columns, then one case after another its cell (or its cells from its
// lists of groups) and where its expected survival starts.
void SurvCalc::DecideLaneCases(CaseLane& lane, TCalcWalk& walk, int32_t count) const {
  lane.cases.clear();
  DecideLaneRows(lane, walk, count, true);
  const auto keep = [&lane](const DecidedCase& c) { lane.cases.push_back(c); };
  for (size_t r = 0; r < static_cast<size_t>(count); ++r) {
    TakeLaneRow(lane, walk, r, keep);
  }
}

template <class Take>
void SurvCalc::TakeLaneRow(CaseLane& lane, TCalcWalk& walk, size_t r, Take&& take) const {
  const int32_t verdict = lane.verdicts[r];
  if (verdict < 0) {
    ++lane.exclusions[static_cast<size_t>(-verdict)];
    return;
  }
  const int32_t cell = lane.cells[r];
  const auto row = static_cast<int32_t>(r);
  if (cell == kNoCell && !FindLaneCaseCells(lane, row, walk.GetRecordNumber(row))) {
    ++lane.withoutCell;
    return;
  }
  constexpr int32_t kOutcomes = (1 << kOutcomeBits) - 1;
  DecidedCase c{cell,
                lane.otherColumns.empty() ? 0 : lane.bases[r],
                lane.ages[r],
                lane.ageMonths[r],
                lane.ageYears[r],
                lane.potentials[r],
                static_cast<int16_t>(verdict >> kOutcomeBits),
                static_cast<int16_t>(verdict & kOutcomes)};
  if (cell != kNoCell) {
    take(c);
    return;
  }
  for (const int32_t caseCell : lane.caseCells) {
    c.cell = caseCell;
    take(c);
  }
}

// Each case of the batch counts one at its block's stop row under its outcome (the cases entering are their block's
// sum) and, with the expected rates, is taken with its start and stop interval: the counts' places of the rows with
// one cell, and with placed those of their starts in the box, are worked out in loops of their own, so that the loop
// that counts does little more than add; the other rows go the general way.
size_t SurvCalc::CountLaneCases(CaseLane& lane, TCalcWalk& walk, int32_t count, const StartBox* starts,
                                bool placed) const {
  DecideLaneRows(lane, walk, count, starts != nullptr);
  const auto rows = static_cast<size_t>(count);
  lane.countPlaces.resize(rows);
  const int32_t blockRows = GetRowsPerBlock();
  FindCountPlaces(count, lane.verdicts.data(), lane.cells.data(), blockRows, lane.countPlaces.data());
  const int32_t* const places = lane.countPlaces.data();
  int32_t* const counts = lane.counts.data();
  if (starts == nullptr) {
    const auto add = [counts, blockRows](const DecidedCase& c) {
      ++counts[CountPlace(c.cell, c.stop, c.outcome, blockRows)];
    };
    for (size_t r = 0; r < rows; ++r) {
      const int32_t place = places[r];
      if (place >= 0) [[likely]] {
        ++counts[place];
      } else {
        TakeLaneRow(lane, walk, r, add);
      }
    }
    return 0;
  }
  const StartBox& box = *starts;
  if (lane.taken.size() < rows) {
    lane.taken.resize(rows);
  }
  // A row of one cell takes one start; a row of several cells may take more.
  size_t taken = 0;
  const auto put = [&](int32_t cell, int32_t base, int32_t age, int32_t ageMonth, int32_t ageYear, int32_t stop) {
    if (taken == lane.taken.size()) [[unlikely]] {
      lane.taken.resize(2 * taken);
    }
    lane.taken[taken++] = {{cell, base, box.Age(age), box.Time(ageYear, ageMonth)}, stop};
  };
  const auto add = [&](const DecidedCase& c) {
    ++counts[CountPlace(c.cell, c.stop, c.outcome, blockRows)];
    put(c.cell, c.base, c.age, c.ageMonth, c.ageYear, c.stop);
  };
  const int32_t* const verdicts = lane.verdicts.data();
  const int32_t* const cells = lane.cells.data();
  const int32_t* const bases = lane.otherColumns.empty() ? lane.zeros.data() : lane.bases.data();
  const int32_t* const ages = lane.ages.data();
  const int32_t* const ageMonths = lane.ageMonths.data();
  const int32_t* const ageYears = lane.ageYears.data();
  lane.startPlaces.resize(rows);
  int32_t* const startPlaces = lane.startPlaces.data();
  if (placed) {
    FindStartPlaces(count, {places, cells, bases, ages, ageMonths, ageYears}, box, startPlaces);
  } else {
    std::fill_n(startPlaces, rows, -1);
  }
  for (size_t r = 0; r < rows; ++r) {
    const int32_t place = places[r];
    if (place >= 0) [[likely]] {
      ++counts[place];
      if (startPlaces[r] < 0) {
        put(cells[r], bases[r], ages[r], ageMonths[r], ageYears[r], verdicts[r] >> kOutcomeBits);
      }
    } else {
      TakeLaneRow(lane, walk, r, add);
    }
  }
  return taken;
}

bool SurvCalc::FindLaneCaseCells(CaseLane& lane, int32_t row, int32_t record) const {
  const int16_t n = CellVarCount();
  const size_t first = caseValues_.size();
  for (size_t p = 0; p < static_cast<size_t>(n); ++p) {
    const int32_t* values = lane.columns[first + p];
    lane.cellValues[p] = values != nullptr ? values[row] : 0;
  }
  const int32_t* cellValues = lane.cellValues.data();
  lane.caseCells.clear();
  if (!FindGroupLists(
          n, record, [cellValues](int16_t i) { return cellValues[i]; }, lane.lists.data(), lane.positions.data(),
          lane.merged.data(), lane.invalid)) {
    return false;
  }
  VisitGroupLists(lane.lists.data(), lane.positions.data(), n,
                  [&lane](int32_t cell) { lane.caseCells.push_back(cell); });
  return true;
}

void SurvCalc::AddExclusions(const CaseState& state) {
  for (size_t k = 0; k < state.exclusions.size(); ++k) {
    if (state.exclusions[k] != 0) {
      stmts_->IncrExclusion(static_cast<int32_t>(k), state.exclusions[k]);
    }
  }
}

SurvCalc::DecidedCase SurvCalc::Decided(const int32_t* values, int16_t stopInterval) const noexcept {
  return {0,
          UsesExpectedRates() ? expRates_->GetBaseOffset(values, kFirstOtherValue) : 0,
          values[kAge],
          values[kAgeCalcMonth],
          values[kAgeCalcYear],
          PotentialFollowUp(values),
          stopInterval,
          static_cast<int16_t>(values[kVital])};
}

inline uint8_t SurvCalc::SetsOf(int32_t record) const noexcept {
  return static_cast<size_t>(record) < caseSets_.size() ? caseSets_[static_cast<size_t>(record)] : uint8_t{0};
}

bool SurvCalc::DecideCase(CaseState& state, int32_t record, int16_t& stopInterval) const {
  CaseFields f = CaseFields::Load(state.values);
  int32_t stop = 0;
  const int32_t excluded = Rules().Decide(f, SetsOf(record), stop);
  stopInterval = static_cast<int16_t>(stop);
  return Keep(state, f, excluded);
}

bool SurvCalc::CalculateSurvival() {
  CaseState state{caseValues_.data()};
  const bool taken = CalculateSurvival(state, 0);
  censoredAtCutoff_ = state.censoredAtCutoff;
  AddExclusions(state);
  return taken;
}

bool SurvCalc::CalculateSurvival(CaseState& state, int32_t record) const {
  CaseFields f = CaseFields::Load(state.values);
  const CaseRules rules = Rules();
  return Keep(state, f, rules.CheckSurvivalTime(f, SetsOf(record), rules.CheckDates(f)));
}

bool SurvCalc::RecodeDates() {
  CaseState state{caseValues_.data()};
  const bool valid = RecodeDates(state);
  censoredAtCutoff_ = state.censoredAtCutoff;
  AddExclusions(state);
  return valid;
}

bool SurvCalc::RecodeDates(CaseState& state) const {
  CaseFields f = CaseFields::Load(state.values);
  return Keep(state, f, Rules().CheckDates(f));
}

bool SurvCalc::Keep(CaseState& state, const CaseFields& f, int32_t excluded) {
  f.Store(state.values);
  state.censoredAtCutoff = f.censoredAtCutoff;
  if (excluded != kTaken) {
    ++state.exclusions[static_cast<size_t>(excluded)];
    return false;
  }
  return true;
}

int32_t SurvCalc::PotentialFollowUp(const int32_t* values) const noexcept {
  return Rules().PotentialFollowUp(values[kBeginYear], values[kBeginMonth]);
}

bool SurvCalc::LaneCountsFit() const noexcept {
  constexpr double kMostLaneCounts = 1 << 22;
  return static_cast<double>(numCohortCells_) * GetRowsPerBlock() * 5 <= kMostLaneCounts;
}
