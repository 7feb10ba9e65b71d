#include "engine/calc/calc.h"

#include "engine/calc/calc_search.h"
#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClassName = "TCalc";

}  // namespace

TCalc::TCalc(const TSession* session, TCalcProgressSink* window) try
    : progress_(std::make_unique<QmCalcProgress>(window)),
      session_(session != nullptr ? *session : TSession()),
      search_(&GetDefaultCalcSearch()) {}
QM_TRAIL_STD("TCalc(const TSession *pSession, HWND hWindow)", kClassName)

TCalc::~TCalc() = default;

void TCalc::Cancel() noexcept {
  if (progress_ != nullptr) {
    progress_->Cancel();
  }
}

void TCalc::UpdateProgress(const char* text, int16_t percent) {
  progress_->Update(text, percent);
}

int32_t TCalc::EndCalculation(int32_t result, ErrorTextFunction errorText) {
  progress_->SetCurrentStep(progress_->GetNumSteps());
  UpdateProgress("Matrix creation ended", 100);
  if (!IsRunning()) {
    result = kUserCancel;
  }
  if (result != kNoError) {
    QmString text;
    UpdateProgress(errorText(result, text), 100);
  }
  return result;
}

TCalcVar& TCalc::GetVar(int32_t index) const try {
  if (index < 0 || index >= static_cast<int32_t>(vars_.size())) {
    QmException::ThrowFormatted("Calculation variable %d does not exist", kClassName, index);
  }
  return *vars_[static_cast<size_t>(index)];
}
QM_TRAIL("GetVar()", kClassName)

int32_t TCalc::GetVarMultiplier(int16_t n) const try { return GetVar(n).GetMultiplier(); }
QM_TRAIL("GetVarMultiplier()", kClassName)

void TCalc::ScaleVarOffsets() {
  for (const std::unique_ptr<TCalcVar>& var : vars_) {
    var->ScaleOffsets();
  }
}

namespace {

// One variable's pass over a batch: a value outside the rows excludes the record and counts it as invalid unless an
// earlier variable excluded it, a value in no group excludes it, and otherwise the offset of its first group is added
// to the record's cell (the first variable's pass sets the cells). Written without branches on the values, so that a
// pass costs the same whatever the data.
template <bool kFirst, bool kSeveral>
int32_t CellPass(const int32_t* values, const int32_t* table, size_t length, uint32_t rowCount, size_t rows,
                 int32_t* cells, uint8_t* states) {
  int32_t invalid = 0;
  for (size_t row = 0; row < rows; ++row) {
    const auto value = static_cast<uint32_t>(values[row]);
    const bool inRange = value < rowCount;
    const int32_t* entries = table + (inRange ? value : 0) * length;
    const int32_t offset = entries[0];
    const bool excluded = !inRange || offset == -1;
    const uint8_t before = kFirst ? 0 : states[row];
    invalid += static_cast<int32_t>(!inRange && before == 0);
    const int32_t added = excluded ? 0 : offset;
    cells[row] = kFirst ? added : cells[row] + added;
    uint8_t state = before | static_cast<uint8_t>(excluded);
    if constexpr (kSeveral) {
      state |= static_cast<uint8_t>((!excluded && entries[1] != -1) << 1);
    }
    states[row] = state;
  }
  return invalid;
}

}  // namespace

// Steps 3 and 4 variable by variable over all the batch's records; the first exclusion of a record ends its test, as
// in IsRecordExcluded.
bool TCalc::ComputeBatchCells(int16_t n, int32_t count) {
  if (recordSource_ == nullptr || n < 1) {
    return false;
  }
  batchColumns_.assign(static_cast<size_t>(n), nullptr);
  for (int16_t i = 0; i < n; ++i) {
    const TCalcVar& var = *vars_[static_cast<size_t>(firstVar_ + i)];
    batchColumns_[static_cast<size_t>(i)] = recordSource_->GetBatchColumn(&currentValues_[static_cast<size_t>(i)]);
    if (batchColumns_[static_cast<size_t>(i)] == nullptr || var.IsMerged() || var.GetRowCount() < 1) {
      return false;
    }
  }
  const auto rows = static_cast<size_t>(count);
  if (batchCells_.size() < rows) {
    batchCells_.resize(rows);
    batchStates_.resize(rows);
  }
  for (int16_t i = 0; i < n; ++i) {
    const TCalcVar& var = *vars_[static_cast<size_t>(firstVar_ + i)];
    const int32_t* values = batchColumns_[static_cast<size_t>(i)];
    const int32_t* table = var.GetRowData() + var.GetPosition();
    const auto length = static_cast<size_t>(var.GetRowLength());
    const auto rowCount = static_cast<uint32_t>(var.GetRowCount());
    const bool several = var.HasSeveralGroups();
    int32_t* cells = batchCells_.data();
    uint8_t* states = batchStates_.data();
    if (i == 0) {
      invalidRecords_ += several ? CellPass<true, true>(values, table, length, rowCount, rows, cells, states)
                                 : CellPass<true, false>(values, table, length, rowCount, rows, cells, states);
    } else {
      invalidRecords_ += several ? CellPass<false, true>(values, table, length, rowCount, rows, cells, states)
                                 : CellPass<false, false>(values, table, length, rowCount, rows, cells, states);
    }
  }
  return true;
}

void TCalc::LoadBatchValues(int16_t n, int32_t row) {
  for (int16_t i = 0; i < n; ++i) {
    currentValues_[static_cast<size_t>(i)] = batchColumns_[static_cast<size_t>(i)][row];
  }
}
