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
// A run shorter than this whose next run starts fewer than kGatherGap records after it is read with the records
// around it.
constexpr int32_t kShortRun = 8;
constexpr int32_t kGatherGap = 16;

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
  bytes_.resize(static_cast<size_t>(capacity_) * static_cast<size_t>(recordLength_));
  numbers_.resize(static_cast<size_t>(capacity_));
}
QM_TRAIL_STD("CBFBatchReader()", kClassName)

int32_t CBFBatchReader::Next() try {
  int32_t filled = 0;
  runs_.clear();
  numbered_ = false;
  while (filled < capacity_ && next_ <= last_) {
    // The run of selected records that begins at the first selected record from next_ on.
    const int32_t first = records_.GetNextInSet(next_ - 1);
    if (first == 0 || first > last_) {
      next_ = last_ + 1;
      break;
    }
    // The run is looked at no further than the batch has room for.
    const auto limit = static_cast<int32_t>(std::min<int64_t>(int64_t{first} + (capacity_ - filled) - 1, last_));
    const int32_t afterRun = records_.GetNextNotInSet(first, limit);
    const int32_t count = (afterRun == 0 ? limit : afterRun - 1) - first + 1;
    if (count < kShortRun && count < capacity_ - filled) {
      const int32_t following = records_.GetNextInSet(first + count - 1);
      if (following != 0 && following <= last_ && following - (first + count) < kGatherGap) {
        filled = Gather(first, filled);
        continue;
      }
    }
    file_.ReadRecords(first, count, bytes_.data() + static_cast<size_t>(filled) * recordLength_);
    runs_.emplace_back(filled, first);
    filled += count;
    next_ = first + count;
  }
  runs_.emplace_back(filled, 0);
  return filled;
}
QM_TRAIL("Next()", kClassName)

void CBFBatchReader::NumberRecords() const noexcept {
  for (size_t r = 0; r + 1 < runs_.size(); ++r) {
    const auto [row, first] = runs_[r];
    for (int32_t i = row; i < runs_[r + 1].first; ++i) {
      numbers_[static_cast<size_t>(i)] = first + (i - row);
    }
  }
  numbered_ = true;
}

int32_t CBFBatchReader::Gather(int32_t first, int32_t filled) {
  const auto end = static_cast<int32_t>(std::min<int64_t>(int64_t{first} + capacity_ - 1, last_));
  const auto length = static_cast<size_t>(recordLength_);
  span_.resize(static_cast<size_t>(capacity_) * length);
  file_.ReadRecords(first, end - first + 1, span_.data());
  int32_t record = first;
  while (record != 0 && record <= end && filled < capacity_) {
    std::memcpy(bytes_.data() + static_cast<size_t>(filled) * length,
                span_.data() + static_cast<size_t>(record - first) * length, length);
    runs_.emplace_back(filled++, record);
    record = records_.GetNextInSet(record);
  }
  next_ = record == 0 || record > end ? end + 1 : record;
  return filled;
}
