#include "library/drivers/cbf_batch_reader.h"

#include <algorithm>
#include <cstring>

#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_file.h"

namespace {

constexpr const char* kClassName = "CBFBatchReader";
constexpr int32_t kBatchBytes = 262144;
constexpr int32_t kMinimumCapacity = 16;
// Runs of selected records fewer than kGatherGap records apart are read in one span with the records between them.
// A span that begins with a run shorter than kShortRun so close to the next (a scattered selection) reads on across
// gaps of any length within its reach.
constexpr int32_t kGatherGap = 16;
constexpr int32_t kShortRun = 8;
// A gathered record is copied kCopyBytes at a time, so the batch and the span hold that many bytes more.
constexpr size_t kCopyBytes = 16;

}  // namespace

int32_t CBFBatchReader::DefaultCapacity(int32_t recordLength) noexcept {
  return std::max(kMinimumCapacity, kBatchBytes / std::max(recordLength, 1));
}

std::vector<std::pair<int32_t, int32_t>> CBFBatchReader::CutRuns(QmSet& records, int32_t recordCount, int32_t runs,
                                                                 int32_t minimum) try {
  std::vector<std::pair<int32_t, int32_t>> ranges;
  const int64_t total = records.GetNumInSet();
  const int64_t each = std::max<int64_t>({minimum, 1, (total + std::max(runs, 1) - 1) / std::max(runs, 1)});
  int32_t first = 1;
  int64_t taken = 0;
  int32_t knownRecord = 0;
  while (first <= recordCount) {
    if (total - taken <= each) {
      ranges.emplace_back(first, recordCount);
      break;
    }
    const int32_t last =
        records.GetNthInSet(static_cast<int32_t>(taken + each), knownRecord, static_cast<int32_t>(taken));
    const auto end = static_cast<int32_t>(std::min<int64_t>(recordCount, (int64_t{last} + 63) / 64 * 64));
    ranges.emplace_back(first, end);
    if (end < recordCount) {
      // The set's records up to the end of the range: the last of them is at or after last.
      knownRecord = records.GetPreviousInSet(end + 1);
      taken = records.GetOrdinalInSet(knownRecord, last, static_cast<int32_t>(taken + each));
    }
    first = end + 1;
  }
  if (ranges.empty()) {
    ranges.emplace_back(1, recordCount);
  }
  return ranges;
}
QM_TRAIL_STD("CutRuns()", kClassName)

CBFBatchReader::CBFBatchReader(CBFFile& file, int32_t capacity) try
    : CBFBatchReader(file, file.GetSystemSet(), 1, file.GetNumRecords(), capacity) {}
QM_TRAIL_STD("CBFBatchReader()", kClassName)

CBFBatchReader::CBFBatchReader(CBFFile& file, QmSet& records, int32_t first, int32_t last, int32_t capacity) try
    : file_(file),
      records_(records),
      recordLength_(file.GetRecordLength()),
      capacity_(capacity > 0 ? capacity : DefaultCapacity(file.GetRecordLength())),
      first_(std::max(first, 1)),
      last_(std::min(last, file.GetNumRecords())),
      next_(first_) {
  buffers_ = std::move(spare_);
  buffers_.bytes.resize(static_cast<size_t>(capacity_) * static_cast<size_t>(recordLength_) + kCopyBytes);
  buffers_.numbers.resize(static_cast<size_t>(capacity_));
}
QM_TRAIL_STD("CBFBatchReader()", kClassName)

CBFBatchReader::~CBFBatchReader() {
  if (spare_.bytes.capacity() + spare_.span.capacity() <= buffers_.bytes.capacity() + buffers_.span.capacity()) {
    spare_ = std::move(buffers_);
  }
}

thread_local CBFBatchReader::Buffers CBFBatchReader::spare_;

int32_t CBFBatchReader::Next() try {
  int32_t filled = 0;
  runs_.clear();
  numbered_ = false;
  while (filled < capacity_ && next_ <= last_) {
    const int32_t first = records_.GetNextInSet(next_ - 1);
    if (first == 0 || first > last_) {
      next_ = last_ + 1;
      break;
    }
    filled = ReadSpan(first, filled);
  }
  runs_.emplace_back(filled, 0);
  return filled;
}
QM_TRAIL("Next()", kClassName)

void CBFBatchReader::NumberRecords() const noexcept {
  for (size_t r = 0; r + 1 < runs_.size(); ++r) {
    const auto [row, first] = runs_[r];
    for (int32_t i = row; i < runs_[r + 1].first && first != 0; ++i) {
      buffers_.numbers[static_cast<size_t>(i)] = first + (i - row);
    }
  }
  numbered_ = true;
}

int32_t CBFBatchReader::ReadSpan(int32_t first, int32_t filled) {
  const int32_t room = capacity_ - filled;
  const auto spanLast = static_cast<int32_t>(std::min<int64_t>(first + SpanCapacity() - 1, last_));
  spanRuns_.clear();
  int32_t taken = 0;
  for (int32_t record = first;;) {
    // The run is looked at no further than the batch has room for and the span reaches.
    const auto limit = static_cast<int32_t>(std::min<int64_t>(int64_t{record} + (room - taken) - 1, spanLast));
    const int32_t afterRun = records_.GetNextNotInSet(record, limit);
    const int32_t count = (afterRun == 0 ? limit : afterRun - 1) - record + 1;
    if (afterRun == 0) {
      spanRuns_.emplace_back(record, count);
      break;
    }
    const int32_t following = records_.GetNextInSet(afterRun);
    const bool close = following != 0 && following <= spanLast && following - afterRun < kGatherGap;
    if (close && record == first && count < kShortRun) {
      // A scattered selection: the span takes every selected record within its reach while the batch has room.
      return GatherSpan(first, filled);
    }
    spanRuns_.emplace_back(record, count);
    taken += count;
    if (!close) {
      break;
    }
    record = following;
  }
  const auto length = static_cast<size_t>(recordLength_);
  const auto [lastRecord, lastCount] = spanRuns_.back();
  const int32_t end = lastRecord + lastCount - 1;
  uint8_t* target = buffers_.bytes.data() + static_cast<size_t>(filled) * length;
  if (spanRuns_.size() == 1) {
    file_.ReadRecords(first, end - first + 1, target);
  } else {
    const uint8_t* span = ReadIntoSpan(first, end);
    for (const auto& [record, count] : spanRuns_) {
      std::memcpy(target, span + static_cast<size_t>(record - first) * length, static_cast<size_t>(count) * length);
      target += static_cast<size_t>(count) * length;
    }
  }
  for (const auto& [record, count] : spanRuns_) {
    runs_.emplace_back(filled, record);
    filled += count;
  }
  next_ = end + 1;
  return filled;
}

int32_t CBFBatchReader::GatherSpan(int32_t first, int32_t filled) {
  const auto spanLast = static_cast<int32_t>(std::min<int64_t>(first + SpanCapacity() - 1, last_));
  int32_t* numbers = buffers_.numbers.data() + filled;
  const int32_t count = records_.GetMembers(first, spanLast, capacity_ - filled, numbers);
  const int32_t end = numbers[count - 1];
  const uint8_t* span = ReadIntoSpan(first, end);
  const auto length = static_cast<size_t>(recordLength_);
  uint8_t* target = buffers_.bytes.data() + static_cast<size_t>(filled) * length;
  // Each record is copied in whole blocks of kCopyBytes: a block running past the record is overwritten by the next
  // record's copy, or falls in the room kept behind the batch.
  for (int32_t i = 0; i < count; ++i, target += length) {
    const uint8_t* from = span + static_cast<size_t>(numbers[i] - first) * length;
    for (size_t b = 0; b < length; b += kCopyBytes) {
      std::memcpy(target + b, from + b, kCopyBytes);
    }
  }
  runs_.emplace_back(filled, 0);
  next_ = end + 1;
  return filled + count;
}

const uint8_t* CBFBatchReader::ReadIntoSpan(int32_t first, int32_t last) {
  std::vector<uint8_t, QmUninitializedAllocator<uint8_t>>& span = buffers_.span;
  span.resize(static_cast<size_t>(SpanCapacity()) * static_cast<size_t>(recordLength_) + kCopyBytes);
  file_.ReadRecords(first, last - first + 1, span.data());
  return span.data();
}
