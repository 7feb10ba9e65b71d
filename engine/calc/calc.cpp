#include "engine/calc/calc.h"

#include "engine/calc/calc_search.h"
#include "library/core/qm_exception.h"
#include "library/drivers/cbf_codec.h"

namespace {

constexpr const char* kClassName = "TCalc";

}  // namespace

TCalc::TCalc(const TSession* session, TCalcProgressSink* window) try
    : progress_(std::make_unique<QmCalcProgress>(window)),
      session_(session != nullptr ? *session : TSession()),
      search_(&GetDefaultCalcSearch()) {
  // A variable of another dimension would be left out of the table without a word.
  for (const std::unique_ptr<TSessionVar>& variable : session_.GetVariables()) {
    const int32_t dimension = variable->GetDimension();
    if (dimension < TSessionVar::kRow || dimension > TSessionVar::kAltColumn) {
      QmException::ThrowFormatted(
          "The session's variable \"%s\" has the dimension code %d: the dimensions are %d to %d", kClassName,
          variable->GetName(), dimension, TSessionVar::kRow, TSessionVar::kAltColumn);
    }
  }
}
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

// One variable's pass over a chunk: the entry of each record's value (value(record bytes, row)) added to the
// record's sum (the first variable's pass sets the sums). With kClamp a value at or above the row count takes the entry
// of the row count; without, the table has an entry for every value.
template <bool kFirst, bool kClamp, class Value>
void AddEntries(const uint8_t* records, size_t stride, size_t rows, const uint64_t* table, uint32_t rowCount,
                uint64_t* sums, Value value) {
  for (size_t row = 0; row < rows; ++row) {
    const auto entry = static_cast<uint32_t>(value(records + row * stride, row));
    const uint64_t added = table[kClamp && entry >= rowCount ? rowCount : entry];
    sums[row] = kFirst ? added : sums[row] + added;
  }
}

template <bool kFirst>
void AddVariable(const CBFIntegerField& field, const int32_t* column, const uint8_t* records, size_t stride,
                 size_t rows, const uint64_t* table, uint32_t rowCount, uint32_t size, uint64_t* sums) {
  if (column != nullptr) {
    AddEntries<kFirst, true>(records, stride, rows, table, rowCount, sums,
                             [column](const uint8_t*, size_t row) { return column[row]; });
    return;
  }
  const uint8_t* bytes = records + field.offset;
  switch (field.kind) {
    case CBFIntegerField::Kind::kWord:
      AddEntries<kFirst, true>(bytes, stride, rows, table, rowCount, sums,
                               [](const uint8_t* at, size_t) { return CBFReadWord32(at); });
      break;
    case CBFIntegerField::Kind::kSignedMagnitude:
      AddEntries<kFirst, true>(bytes, stride, rows, table, rowCount, sums,
                               [](const uint8_t* at, size_t) { return CBFSignedMagnitude(CBFReadWord32(at)); });
      break;
    case CBFIntegerField::Kind::kBits: {
      const uint32_t shift = field.bitShift;
      const uint32_t mask = field.bitMask;
      const auto bits = [shift, mask](const uint8_t* at, size_t) { return (CBFReadWord16(at) >> shift) & mask; };
      if (mask < size) {
        AddEntries<kFirst, false>(bytes, stride, rows, table, rowCount, sums, bits);
      } else {
        AddEntries<kFirst, true>(bytes, stride, rows, table, rowCount, sums, bits);
      }
      break;
    }
  }
}

}  // namespace

// The tables hold for a whole walk: only merged variables' rows change during one, and they are not in the tables.
bool TCalc::PrepareBatchCells(int16_t n) {
  if (recordSource_ == nullptr || n < 1) {
    return false;
  }
  batchVars_.resize(static_cast<size_t>(n));
  for (int16_t i = 0; i < n; ++i) {
    BatchVar& batchVar = batchVars_[static_cast<size_t>(i)];
    const void* target = &currentValues_[static_cast<size_t>(i)];
    batchVar.column = nullptr;
    if (!recordSource_->GetBatchField(target, batchVar.field)) {
      batchVar.column = recordSource_->GetBatchColumn(target);
      if (batchVar.column == nullptr) {
        return false;
      }
    }
  }
  if (batchSource_ != recordSource_ || batchWalk_ != recordSource_->GetWalkNumber() || batchVarCount_ != n ||
      batchFirstVar_ != firstVar_) {
    batchSource_ = recordSource_;
    batchWalk_ = recordSource_->GetWalkNumber();
    batchVarCount_ = n;
    batchFirstVar_ = firstVar_;
    batchTablesUsable_ = true;
    batchTables_.clear();
    batchTableSpans_.clear();
    for (int16_t i = 0; i < n; ++i) {
      const TCalcVar& var = *vars_[static_cast<size_t>(firstVar_ + i)];
      batchTablesUsable_ = !var.IsMerged() && var.GetRowCount() >= 1;
      if (!batchTablesUsable_) {
        break;
      }
      const BatchVar& batchVar = batchVars_[static_cast<size_t>(i)];
      const auto rowCount = static_cast<uint32_t>(var.GetRowCount());
      const bool bits = batchVar.column == nullptr && batchVar.field.kind == CBFIntegerField::Kind::kBits;
      const uint32_t size = std::max(rowCount + 1, bits ? batchVar.field.bitMask + 1u : 0u);
      batchTableSpans_.push_back({batchTables_.size(), rowCount, size});
      const int32_t* table = var.GetRowData() + var.GetPosition();
      const auto length = static_cast<size_t>(var.GetRowLength());
      const bool several = var.HasSeveralGroups();
      for (uint32_t value = 0; value < rowCount; ++value) {
        const int32_t* entries = table + static_cast<size_t>(value) * length;
        const bool own = entries[0] != -1 && !(several && entries[1] != -1);
        batchTables_.push_back(own ? static_cast<uint32_t>(entries[0]) : kRecordLoop);
      }
      batchTables_.resize(batchTables_.size() + (size - rowCount), kRecordLoop);
    }
  }
  batchSums_.resize(static_cast<size_t>(kBatchChunk));
  return batchTablesUsable_;
}

void TCalc::ComputeBatchCells(int16_t n, int32_t first, int32_t rows) {
  const auto stride = static_cast<size_t>(recordSource_->GetBatchRecordLength());
  const uint8_t* records = recordSource_->GetBatchRecords() + static_cast<size_t>(first) * stride;
  for (int16_t i = 0; i < n; ++i) {
    const BatchVar& batchVar = batchVars_[static_cast<size_t>(i)];
    const int32_t* column = batchVar.column != nullptr ? batchVar.column + first : nullptr;
    const BatchTable& span = batchTableSpans_[static_cast<size_t>(i)];
    const uint64_t* table = batchTables_.data() + span.start;
    if (i == 0) {
      AddVariable<true>(batchVar.field, column, records, stride, static_cast<size_t>(rows), table, span.rowCount,
                        span.size, batchSums_.data());
    } else {
      AddVariable<false>(batchVar.field, column, records, stride, static_cast<size_t>(rows), table, span.rowCount,
                         span.size, batchSums_.data());
    }
  }
}

void TCalc::LoadBatchValues(int16_t n, int32_t row) {
  const auto stride = static_cast<size_t>(recordSource_->GetBatchRecordLength());
  const uint8_t* record = recordSource_->GetBatchRecords() + static_cast<size_t>(row) * stride;
  for (int16_t i = 0; i < n; ++i) {
    const BatchVar& batchVar = batchVars_[static_cast<size_t>(i)];
    currentValues_[static_cast<size_t>(i)] =
        batchVar.column != nullptr ? batchVar.column[row] : batchVar.field.Read(record);
  }
}
