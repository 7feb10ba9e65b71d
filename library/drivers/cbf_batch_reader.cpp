#include "library/drivers/cbf_batch_reader.h"

#include <algorithm>

#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_file.h"

namespace {

constexpr const char* kClassName = "CBFBatchReader";
constexpr int32_t kBatchBytes = 262144;
constexpr int32_t kMinimumCapacity = 16;

}  // namespace

int32_t CBFBatchReader::DefaultCapacity(int32_t recordLength) noexcept {
  return std::max(kMinimumCapacity, kBatchBytes / std::max(recordLength, 1));
}

CBFBatchReader::CBFBatchReader(CBFFile& file, int32_t capacity) try
    : file_(file),
      recordLength_(file.GetRecordLength()),
      capacity_(capacity > 0 ? capacity : DefaultCapacity(file.GetRecordLength())) {
  records_.resize(static_cast<size_t>(capacity_) * static_cast<size_t>(recordLength_));
  numbers_.resize(static_cast<size_t>(capacity_));
}
QM_TRAIL_STD("CBFBatchReader()", kClassName)

int32_t CBFBatchReader::Next() try {
  QmSet& selection = file_.GetSystemSet();
  const int32_t recordCount = file_.GetNumRecords();
  int32_t filled = 0;
  while (filled < capacity_ && next_ <= recordCount) {
    // The run of selected records that begins at the first selected record from next_ on.
    const int32_t first = selection.GetNextInSet(next_ - 1);
    if (first == 0) {
      next_ = recordCount + 1;
      break;
    }
    // The run is looked at no further than the batch has room for.
    const auto limit = static_cast<int32_t>(std::min<int64_t>(int64_t{first} + (capacity_ - filled) - 1, recordCount));
    const int32_t afterRun = selection.GetNextNotInSet(first, limit);
    const int32_t count = (afterRun == 0 ? limit : afterRun - 1) - first + 1;
    file_.ReadRecords(first, count, records_.data() + static_cast<size_t>(filled) * recordLength_);
    for (int32_t i = 0; i < count; ++i) {
      numbers_[static_cast<size_t>(filled + i)] = first + i;
    }
    filled += count;
    next_ = first + count;
  }
  return filled;
}
QM_TRAIL("Next()", kClassName)
