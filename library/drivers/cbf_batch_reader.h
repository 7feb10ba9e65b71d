// CBFBatchReader: the record loop's walk over the selected records of an open CBF file, in record-number order, a
// batch at a time. The selection is taken as runs of consecutive selected records, found a machine word at a time
// in the selection set, and each run (or the part of it that fits the batch) is read with one positioned read; so a
// selected walk costs what a plain read of the same records costs, and an unselected record is never read. A batch
// holds the records' bytes back to back with their record numbers, ready for CBFColumnDecoder.
#pragma once

#include <cstdint>
#include <vector>

#include "library/core/qm_vector.h"

class CBFFile;

class CBFBatchReader {
 public:
  // The batch a reader holds when none is asked for: about 64 KB of records, at least 16.
  static int32_t DefaultCapacity(int32_t recordLength) noexcept;

  // Over the open file; capacity records at most per batch (0: the default). The file's selection is read as the
  // walk goes, so it must not change during the walk.
  explicit CBFBatchReader(CBFFile& file, int32_t capacity = 0);
  CBFBatchReader(const CBFBatchReader&) = delete;
  CBFBatchReader& operator=(const CBFBatchReader&) = delete;

  // Back to the first selected record.
  void Rewind() noexcept { next_ = 1; }
  // Reads the next selected records, at most the capacity; returns their count, 0 once the walk is done.
  int32_t Next();

  int32_t GetCapacity() const noexcept { return capacity_; }
  int32_t GetRecordLength() const noexcept { return recordLength_; }
  // The batch's records, count x record length bytes, and their record numbers in ascending order.
  const uint8_t* GetRecords() const noexcept { return records_.data(); }
  const int32_t* GetRecordNumbers() const noexcept { return numbers_.data(); }

 private:
  CBFFile& file_;
  int32_t recordLength_;
  int32_t capacity_;
  // The first record number the walk has not yet passed.
  int32_t next_ = 1;
  std::vector<uint8_t, QmAllocator<uint8_t>> records_;
  std::vector<int32_t, QmAllocator<int32_t>> numbers_;
};
