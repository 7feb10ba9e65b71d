#include "engine/calc/calc.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <map>
#include <utility>

#include "engine/calc/calc_search.h"
#include "engine/calc/calc_walk.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_parallel_runs.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_batch_reader.h"
#include "library/drivers/cbf_codec.h"
#include "library/drivers/cbf_file.h"

namespace {

constexpr const char* kClassName = "TCalc";
// The runs of a pass per worker, so that a worker whose runs go faster takes more of them and the last runs leave the
// other workers little time idle, and the fewest selected records a run holds.
constexpr int32_t kRunsPerWorker = 16;
constexpr int32_t kMinimumRunRecords = 4096;
// The records read at once while runs are moved to keep each person's records together.
constexpr int32_t kPersonWindow = 64;
// The bytes the blocks of a pass's workers may take together.
constexpr int64_t kWorkerBlockBudget = int64_t{256} << 20;
// The most cells the blocks of a pass that counts by value may have.
constexpr int64_t kMostFoldedCells = int64_t{1} << 19;

}  // namespace

TCalc::TCalc(const TSession* session, TCalcProgressSink* window) try
    : progress_(std::make_unique<QmCalcProgress>(window)),
      session_(session != nullptr ? *session : TSession()),
      search_(&GetDefaultCalcSearch()),
      minimumRunRecords_(kMinimumRunRecords) {
  // A variable of another dimension would be left out of the table without a word; the session readers refuse it.
  assert(std::all_of(session_.GetVariables().begin(), session_.GetVariables().end(), [](const auto& variable) {
    return variable->GetDimension() >= TSessionVar::kRow && variable->GetDimension() <= TSessionVar::kAltColumn;
  }));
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

int32_t TCalc::EndCalculation(int32_t result, ErrorTextFunction errorText, const char* endText) {
  if (!IsRunning()) {
    result = kUserCancel;
  }
  if (result == kNoError) {
    progress_->SetCurrentStep(progress_->GetNumSteps());
    UpdateProgress(endText, 100);
    return result;
  }
  // A run that failed or was cancelled says why, its progress where it stopped.
  QmString text;
  UpdateProgress(errorText(result, text), progress_->GetRecord().stepPercent);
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

// One variable's pass over a chunk: the entry of each record's value (value(record bytes, row)), at the place index
// gives it in the table, added to the record's sum (the first variable's pass sets the sums).
template <bool kFirst, class Value, class Index>
void AddEntries(const uint8_t* records, size_t stride, size_t rows, const uint64_t* table, uint64_t* sums, Value value,
                Index index) {
  for (size_t row = 0; row < rows; ++row) {
    const uint64_t added = table[index(static_cast<uint32_t>(value(records + row * stride, row)))];
    sums[row] = kFirst ? added : sums[row] + added;
  }
}

// Where a value's entry lies in a variable's table: with a row per value the value itself, a value at or above the
// value count taking the entry after the rows (kClamp; without, the table has an entry for every value); with rows
// of ranges of values the value's row, found among the rows' first values, a value without a row taking the entry
// after the rows.
template <bool kClamp>
struct ByValue {
  uint32_t valueCount;
  uint32_t operator()(uint32_t value) const noexcept { return kClamp && value >= valueCount ? valueCount : value; }
};
struct ByRange {
  const uint32_t* starts;
  size_t count;
  uint32_t valueCount;
  uint32_t operator()(uint32_t value) const noexcept {
    return value >= valueCount ? static_cast<uint32_t>(count)
                               : static_cast<uint32_t>(TValueRows::RowAmong(starts, count, value));
  }
};

// The places of a variable's values whose rows' first values lie in starts from at on (count of them; none: a row
// per value).
ByRange PlacesOf(const std::vector<uint32_t>& starts, size_t at, size_t count, uint32_t valueCount) {
  return {count > 0 ? starts.data() + at : nullptr, count, valueCount};
}

template <bool kFirst, class Index, class BitsIndex>
void AddVariableBy(const CBFIntegerField& field, const int32_t* column, const uint8_t* records, size_t stride,
                   size_t rows, const uint64_t* table, uint64_t* sums, Index index, BitsIndex bitsIndex) {
  if (column != nullptr) {
    AddEntries<kFirst>(
        records, stride, rows, table, sums, [column](const uint8_t*, size_t row) { return column[row]; }, index);
    return;
  }
  const uint8_t* bytes = records + field.offset;
  switch (field.kind) {
    case CBFIntegerField::Kind::kWord:
      AddEntries<kFirst>(
          bytes, stride, rows, table, sums, [](const uint8_t* at, size_t) { return CBFReadWord32(at); }, index);
      break;
    case CBFIntegerField::Kind::kSignedMagnitude:
      AddEntries<kFirst>(
          bytes, stride, rows, table, sums,
          [](const uint8_t* at, size_t) { return CBFSignedMagnitude(CBFReadWord32(at)); }, index);
      break;
    case CBFIntegerField::Kind::kBits: {
      // A bit string across the bytes of its big-endian word (the others are byte fields).
      const uint32_t shift = field.bitShift;
      const uint32_t mask = field.bitMask;
      AddEntries<kFirst>(
          bytes, stride, rows, table, sums,
          [shift, mask](const uint8_t* at, size_t) { return (CBFReadWord16(at) >> shift) & mask; }, bitsIndex);
      break;
    }
  }
}

// With a row per value the table has an entry for every masked value of a bit string.
template <bool kFirst>
void AddVariable(const CBFIntegerField& field, const int32_t* column, const uint8_t* records, size_t stride,
                 size_t rows, const uint64_t* table, const ByRange& ranges, uint64_t* sums) {
  if (ranges.starts != nullptr) {
    AddVariableBy<kFirst>(field, column, records, stride, rows, table, sums, ranges, ranges);
    return;
  }
  AddVariableBy<kFirst>(field, column, records, stride, rows, table, sums, ByValue<true>{ranges.valueCount},
                        ByValue<false>{ranges.valueCount});
}

// A variable read from one byte of the records, through a table of an entry for each byte value.
struct ByteField {
  const uint64_t* table;
  size_t offset;
};

// The entries of several byte fields added up for each row at once, so that the row's sum stays in a register (the
// first pass sets the sums).
template <bool kFirst, size_t... kFields>
void AddByteFields(const uint8_t* records, size_t stride, size_t rows, const ByteField* fields, uint64_t* sums,
                   std::index_sequence<kFields...>) {
  const std::array<const uint64_t*, sizeof...(kFields)> tables{fields[kFields].table...};
  const std::array<const uint8_t*, sizeof...(kFields)> bytes{(records + fields[kFields].offset)...};
  for (size_t row = 0; row < rows; ++row) {
    const size_t at = row * stride;
    const uint64_t sum = (tables[kFields][bytes[kFields][at]] + ...);
    sums[row] = kFirst ? sum : sums[row] + sum;
  }
}

// The byte fields added into the sums kMostByteFields at a time.
constexpr size_t kMostByteFields = 6;

template <bool kFirst, size_t... kCounts>
void AddByteFieldsOf(size_t count, const uint8_t* records, size_t stride, size_t rows, const ByteField* fields,
                     uint64_t* sums, std::index_sequence<kCounts...>) {
  ((count == kCounts + 1
        ? AddByteFields<kFirst>(records, stride, rows, fields, sums, std::make_index_sequence<kCounts + 1>())
        : void()),
   ...);
}

}  // namespace

// The rows are listed without a branch on each outcome, which would be mispredicted as often as a selection leaves
// records out.
int32_t TCalc::SelectChunk(BatchLane& lane, const TObBatchWalk& walk, int32_t first, int32_t rows) const {
  if (batchSelection_ == nullptr) {
    return -1;
  }
  lane.kept.resize(static_cast<size_t>(kBatchChunk));
  lane.keptRows.resize(static_cast<size_t>(kBatchChunk));
  batchSelection_->Select(walk.GetRecords() + static_cast<size_t>(first) * static_cast<size_t>(walk.GetRecordLength()),
                          rows, lane.kept.data(), lane.selection);
  int32_t kept = 0;
  for (int32_t i = 0; i < rows; ++i) {
    lane.keptRows[static_cast<size_t>(kept)] = i;
    kept += lane.kept[static_cast<size_t>(i)];
  }
  return kept;
}

bool TCalc::PrepareLane(BatchLane& lane, TObBatchWalk& walk, int16_t n) {
  if (n < 1) {
    return false;
  }
  lane.vars.resize(static_cast<size_t>(n));
  size_t merged = 0;
  for (int16_t i = 0; i < n; ++i) {
    const TCalcVar& var = *vars_[static_cast<size_t>(firstVar_ + i)];
    BatchVar& batchVar = lane.vars[static_cast<size_t>(i)];
    batchVar.column = nullptr;
    if (var.IsMerged()) {
      merged += static_cast<size_t>(var.GetGroupCount()) + 1;
      continue;
    }
    const void* target = &currentValues_[static_cast<size_t>(i)];
    if (!walk.GetField(target, batchVar.field)) {
      batchVar.column = walk.GetColumn(target);
      if (batchVar.column == nullptr) {
        return false;
      }
    }
  }
  if (!lane.passTables) {
    PrepareBatchTables(lane, walk, n);
  }
  lane.sums.resize(static_cast<size_t>(kBatchChunk));
  lane.lists.resize(static_cast<size_t>(n));
  lane.positions.resize(static_cast<size_t>(n));
  lane.merged.resize(merged);
  return true;
}

// The tables hold for a whole walk, and for a whole pass: only merged variables' rows change during one, and they
// are not in the tables.
void TCalc::PrepareBatchTables(const BatchLane& lane, const TObBatchWalk& walk, int16_t n) {
  if (batchWalk_ == walk.GetNumber() && batchVarCount_ == n && batchFirstVar_ == firstVar_) {
    return;
  }
  batchWalk_ = walk.GetNumber();
  batchVarCount_ = n;
  batchFirstVar_ = firstVar_;
  batchMerged_ = false;
  batchTables_.clear();
  batchTableSpans_.clear();
  severalVars_.clear();
  batchRowStarts_.clear();
  for (int16_t i = 0; i < n; ++i) {
    const TCalcVar& var = *vars_[static_cast<size_t>(firstVar_ + i)];
    if (var.IsMerged() || var.GetValueCount() < 1) {
      // The record loop's steps decide every record; a variable without rows leaves each one out.
      batchMerged_ = true;
      continue;
    }
    const BatchVar& batchVar = lane.vars[static_cast<size_t>(i)];
    const TValueRows& rows = var.GetValueRows();
    const auto valueCount = static_cast<uint32_t>(rows.GetValueCount());
    const bool bits = batchVar.column == nullptr && batchVar.field.kind == CBFIntegerField::Kind::kBits;
    const size_t size = rows.IsByValue() ? std::max(valueCount + 1, bits ? batchVar.field.bitMask + 1u : 0u)
                                         : static_cast<size_t>(rows.GetRowCount()) + 1;
    batchTableSpans_.push_back({batchTables_.size(), valueCount, kNoByteTable, 0, batchRowStarts_.size(),
                                rows.IsByValue() ? 0 : rows.GetStarts().size()});
    batchRowStarts_.insert(batchRowStarts_.end(), rows.GetStarts().begin(), rows.GetStarts().end());
    const bool several = var.HasSeveralGroups();
    if (several) {
      severalVars_.push_back(i);
    }
    for (int32_t row = 0; row < rows.GetRowCount(); ++row) {
      const int32_t* entries = rows.Row(row);
      if (entries[0] == -1) {
        batchTables_.push_back(kRecordLoop);
      } else {
        const bool more = several && entries[1] != -1;
        batchTables_.push_back(static_cast<uint32_t>(entries[0]) | (more ? kSeveral : 0));
      }
    }
    batchTables_.resize(batchTables_.size() + (size - static_cast<size_t>(rows.GetRowCount())), kRecordLoop);
  }
  foldOffsets_.clear();
  foldStarts_.clear();
  if (severalVars_.size() == 1 && !batchMerged_ && additiveCells_ > 0) {
    // Every variable has its table, in order.
    PrepareValueBlocks(*vars_[static_cast<size_t>(firstVar_ + severalVars_[0])],
                       batchTableSpans_[static_cast<size_t>(severalVars_[0])].start);
    if (!foldStarts_.empty()) {
      severalVars_.clear();
    }
  }
  if (!batchMerged_) {
    // Every variable has its table, in order; a bit string within one byte gets a table by the byte's value too.
    for (int16_t i = 0; i < n; ++i) {
      BatchTable& span = batchTableSpans_[static_cast<size_t>(i)];
      const BatchVar& batchVar = lane.vars[static_cast<size_t>(i)];
      size_t offset = 0;
      uint32_t shift = 0;
      const uint32_t mask = batchVar.field.bitMask;
      if (batchVar.column == nullptr && batchVar.field.FindByte(offset, shift)) {
        span.byteTable = batchTables_.size();
        span.byteOffset = offset;
        batchTables_.resize(span.byteTable + 256);
        const ByRange place = PlacesOf(batchRowStarts_, span.rowStarts, span.startCount, span.valueCount);
        for (uint32_t byte = 0; byte < 256; ++byte) {
          const uint32_t value = (byte >> shift) & mask;
          batchTables_[span.byteTable + byte] =
              batchTables_[span.start + (place.starts != nullptr ? place(value) : value)];
        }
      }
    }
  }
  severalDeltas_.clear();
  severalStarts_.clear();
  severalRows_ = nullptr;
  if (severalVars_.size() == 1) {
    const TValueRows& rows = vars_[static_cast<size_t>(firstVar_ + severalVars_[0])]->GetValueRows();
    severalRows_ = &rows;
    for (int32_t row = 0; row < rows.GetRowCount(); ++row) {
      severalStarts_.push_back(static_cast<uint32_t>(severalDeltas_.size()));
      const int32_t* entries = rows.Row(row);
      for (const int32_t* entry = entries + 1; entries[0] != -1 && *entry != -1; ++entry) {
        severalDeltas_.push_back(*entry - entries[0]);
      }
    }
    severalStarts_.push_back(static_cast<uint32_t>(severalDeltas_.size()));
  }
}

// The values with the same list of groups share a block; a value in no group keeps its entry (the record loop's).
// The entries of the other values hold no flag, so that each record is visited once.
void TCalc::PrepareValueBlocks(const TCalcVar& var, size_t start) {
  const TValueRows& rows = var.GetValueRows();
  std::map<std::vector<int32_t>, uint32_t> blocks;
  std::vector<std::pair<int32_t, uint32_t>> rowBlocks;
  for (int32_t row = 0; row < rows.GetRowCount(); ++row) {
    const int32_t* entries = rows.Row(row);
    if (entries[0] == -1) {
      continue;
    }
    std::vector<int32_t> groups;
    for (const int32_t* entry = entries; *entry != -1; ++entry) {
      groups.push_back(*entry);
    }
    const auto found = blocks.emplace(std::move(groups), static_cast<uint32_t>(blocks.size())).first;
    rowBlocks.emplace_back(row, found->second);
  }
  if (blocks.empty() || static_cast<int64_t>(blocks.size()) * additiveCells_ > kMostFoldedCells) {
    return;
  }
  std::vector<const std::vector<int32_t>*> groupsOf(blocks.size());
  for (const auto& [groups, block] : blocks) {
    groupsOf[block] = &groups;
  }
  for (const std::vector<int32_t>* groups : groupsOf) {
    foldStarts_.push_back(static_cast<uint32_t>(foldOffsets_.size()));
    foldOffsets_.insert(foldOffsets_.end(), groups->begin(), groups->end());
  }
  foldStarts_.push_back(static_cast<uint32_t>(foldOffsets_.size()));
  for (const auto& [row, block] : rowBlocks) {
    batchTables_[start + static_cast<size_t>(row)] = uint64_t{block} * static_cast<uint64_t>(additiveCells_);
  }
}

void TCalc::SetAdditiveCells(int32_t cells) noexcept {
  additiveCells_ = std::max(cells, 0);
  foldOffsets_.clear();
  foldStarts_.clear();
  // The tables are made again for the next walk.
  batchWalk_ = -1;
}

void TCalc::ComputeBatchCells(BatchLane& lane, const TObBatchWalk& walk, int16_t n, int32_t first, int32_t rows) {
  const auto stride = static_cast<size_t>(walk.GetRecordLength());
  const uint8_t* records = walk.GetRecords() + static_cast<size_t>(first) * stride;
  const auto count = static_cast<size_t>(rows);
  uint64_t* sums = lane.sums.data();
  // The byte fields first, several at a time, then the other variables one at a time.
  std::array<ByteField, kMostByteFields> byteFields;
  size_t held = 0;
  bool set = false;
  const auto addByteFields = [&] {
    if (set) {
      AddByteFieldsOf<false>(held, records, stride, count, byteFields.data(), sums,
                             std::make_index_sequence<kMostByteFields>());
    } else {
      AddByteFieldsOf<true>(held, records, stride, count, byteFields.data(), sums,
                            std::make_index_sequence<kMostByteFields>());
    }
    set = true;
    held = 0;
  };
  for (int16_t i = 0; i < n; ++i) {
    const BatchTable& span = batchTableSpans_[static_cast<size_t>(i)];
    if (lane.vars[static_cast<size_t>(i)].column == nullptr && span.byteTable != kNoByteTable) {
      byteFields[held] = {batchTables_.data() + span.byteTable, span.byteOffset};
      if (++held == kMostByteFields) {
        addByteFields();
      }
    }
  }
  if (held > 0) {
    addByteFields();
  }
  for (int16_t i = 0; i < n; ++i) {
    const BatchVar& batchVar = lane.vars[static_cast<size_t>(i)];
    const BatchTable& span = batchTableSpans_[static_cast<size_t>(i)];
    if (batchVar.column == nullptr && span.byteTable != kNoByteTable) {
      continue;
    }
    const uint64_t* table = batchTables_.data() + span.start;
    const int32_t* column = batchVar.column != nullptr ? batchVar.column + first : nullptr;
    if (set) {
      AddVariable<false>(batchVar.field, column, records, stride, count, table,
                         PlacesOf(batchRowStarts_, span.rowStarts, span.startCount, span.valueCount), sums);
    } else {
      AddVariable<true>(batchVar.field, column, records, stride, count, table,
                        PlacesOf(batchRowStarts_, span.rowStarts, span.startCount, span.valueCount), sums);
      set = true;
    }
  }
}

int32_t TCalc::GetWorkerCount() const noexcept {
  return workerCount_ > 0 ? workerCount_ : QmGetWorkerThreads();
}

int32_t TCalc::GetBlockWorkers(int64_t bytesPerWorker) const noexcept {
  const int64_t fit = kWorkerBlockBudget / std::max<int64_t>(bytesPerWorker, 1);
  return static_cast<int32_t>(std::max<int64_t>(1, std::min<int64_t>(GetWorkerCount(), fit)));
}

bool TCalc::WalkSelectedRecords(int16_t n, int32_t workers,
                                const std::function<void(TCalcWalk& walk, int32_t worker)>& work,
                                const std::function<void(int64_t records)>& progress, int32_t mostPerRun,
                                std::span<const std::string> personFields) try {
  CBFFile& file = *recordSource_->GetFile();
  const int32_t recordCount = file.GetNumRecords();
  workers = std::max(workers, 1);
  std::vector<std::pair<int32_t, int32_t>> runs = {{1, recordCount}};
  if (workers > 1 || mostPerRun > 0) {
    const int64_t selected = file.GetSystemSet().GetNumInSet();
    const int64_t wanted = std::max<int64_t>(workers > 1 ? workers * kRunsPerWorker : 1,
                                             mostPerRun > 0 ? (selected + mostPerRun - 1) / mostPerRun : 1);
    runs = CBFBatchReader::CutRuns(file.GetSystemSet(), recordCount,
                                   static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX)),
                                   workers > 1 ? minimumRunRecords_ : 1);
    KeepPersonsTogether(runs, personFields);
  }
  std::unique_ptr<TObBatchWalk> firstWalk = recordSource_->NewWalk(runs[0].first, runs[0].second);
  std::vector<BatchLane> lanes(static_cast<size_t>(workers));
  // The tables serve every walk of the pass; a batch that must be delivered into the current values cannot be
  // shared out.
  const bool batches = n > 0 && PrepareLane(lanes[0], *firstWalk, n);
  if (!batches) {
    // The visits reach the cells themselves.
    foldOffsets_.clear();
    foldStarts_.clear();
  }
  if (n > 0 && !batches) {
    runs.assign(1, {1, recordCount});
    firstWalk = recordSource_->NewWalk(1, recordCount);
    lanes.resize(1);
  }
  for (const std::unique_ptr<TCalcVar>& var : vars_) {
    var->ExpandMergedVarSets();
  }
  for (BatchLane& lane : lanes) {
    lane.passTables = true;
  }
  // The selected records before each run.
  QmSet& selection = file.GetSystemSet();
  std::vector<int64_t> ordinals(runs.size(), 0);
  int32_t knownRecord = 0;
  int32_t knownOrdinal = 0;
  for (size_t r = 0; r < runs.size(); ++r) {
    ordinals[r] = knownOrdinal;
    const int32_t last = selection.GetPreviousInSet(runs[r].second + 1);
    if (last >= runs[r].first) {
      knownOrdinal = selection.GetOrdinalInSet(last, knownRecord, knownOrdinal);
      knownRecord = last;
    }
  }
  QmParallelRuns parallel(static_cast<int32_t>(runs.size()), static_cast<int32_t>(lanes.size()));
  std::atomic<int64_t> records{0};
  parallel.Run([&](int32_t run, int32_t worker) {
    std::unique_ptr<TObBatchWalk> walk =
        run == 0 ? std::move(firstWalk)
                 : recordSource_->NewWalk(runs[static_cast<size_t>(run)].first, runs[static_cast<size_t>(run)].second);
    TCalcWalk calcWalk(*this, std::move(walk), lanes[static_cast<size_t>(worker)], parallel, run,
                       static_cast<int32_t>(runs.size()), ordinals[static_cast<size_t>(run)], records,
                       worker == 0 ? &progress : nullptr);
    work(calcWalk, worker);
  });
  for (const BatchLane& lane : lanes) {
    invalidRecords_ += lane.invalid;
  }
  return IsRunning();
}
QM_TRAIL("WalkSelectedRecords()", kClassName)

// Each run's start moves to the first selected record after the selected record before it whose person differs
// from that record's: the records' person fields are read a few records at a time (a person has few records). The
// starts only move forward, each no further than the next person's first record, so they stay in order; each moves
// from the original starts alone, so the workers share them out.
void TCalc::KeepPersonsTogether(std::vector<std::pair<int32_t, int32_t>>& runs,
                                std::span<const std::string> personFields) try {
  if (runs.size() < 2 || personFields.empty()) {
    return;
  }
  CBFFile& file = *recordSource_->GetFile();
  QmSet& selection = file.GetSystemSet();
  std::vector<CBFColumn> fields;
  for (const std::string& name : personFields) {
    fields.push_back({static_cast<uint16_t>(file.GetFieldNumber(name.c_str())), CBFColumnType::kInt32});
  }
  const CBFColumnDecoder decoder(file, fields);
  const auto length = static_cast<size_t>(file.GetRecordLength());
  const auto boundaries = static_cast<int32_t>(runs.size()) - 1;
  const int32_t parts = std::min(GetWorkerCount(), boundaries);
  QmParallelRuns parallel(parts, parts);
  parallel.Run([&](int32_t part, int32_t) {
    // The records are read kPersonWindow at a time: the records a start is looked for among lie together.
    std::vector<uint8_t> window(static_cast<size_t>(kPersonWindow) * length);
    int32_t windowFirst = 0;
    int32_t windowCount = 0;
    const auto readPerson = [&](int32_t record, std::vector<int32_t>& person) {
      if (record < windowFirst || record >= windowFirst + windowCount) {
        windowFirst = record;
        windowCount = std::min(kPersonWindow, file.GetNumRecords() - record + 1);
        file.ReadRecords(record, windowCount, window.data());
      }
      person.resize(fields.size());
      std::vector<void*> outputs;
      for (int32_t& value : person) {
        outputs.push_back(&value);
      }
      decoder.Decode(window.data() + static_cast<size_t>(record - windowFirst) * length, 1, outputs.data());
    };
    std::vector<int32_t> before;
    std::vector<int32_t> next;
    const size_t from = 1 + static_cast<size_t>(int64_t{boundaries} * part / parts);
    const size_t to = 1 + static_cast<size_t>(int64_t{boundaries} * (part + 1) / parts);
    for (size_t r = from; r < to; ++r) {
      const int32_t last = selection.GetPreviousInSet(runs[r].first);
      if (last <= 0) {
        continue;
      }
      readPerson(last, before);
      int32_t start = selection.GetNextInSet(last);
      for (; start != 0; start = selection.GetNextInSet(start)) {
        readPerson(start, next);
        if (next != before) {
          break;
        }
      }
      if (start == 0) {
        start = file.GetNumRecords() + 1;
      }
      runs[r - 1].second = start - 1;
      runs[r].first = start;
    }
  });
}
QM_TRAIL("KeepPersonsTogether()", kClassName)
