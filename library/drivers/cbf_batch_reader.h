// CBFBatchReader: the record loop's walk over the selected records of an open CBF file, in record-number order, a
// batch at a time. The selection is taken as runs of consecutive selected records, found a machine word at a time
// in the selection set. Runs that lie close together (a few unselected records apart, as in a selection of nearly
// every record) are read as one span with one positioned read, the records between them included, and the selected
// ones kept (the unselected ones read with them are dropped); a run far from the next is read alone. A scattered
// selection, whose short runs lie close together, would still cost a read for every few records: a span that
// begins with a short run close to the next reads on across longer gaps too, and its selected records are taken
// one by one from the set's words, not run by run. So a selected walk costs about what a plain read of the same
// records costs. A span reaches no further than the batch has room for and twice its capacity. A batch holds the
// records' bytes back to back with their record numbers, ready for CBFColumnDecoder: every batch but the last holds
// the capacity, whatever the spans were.
//
// A walk may cover a range of record numbers only, and take another set than the file's selection. Walks of one
// file may run on several threads at once while nothing else uses the file and nobody changes the set: a walk
// reads through CBFFile::ReadRecords and only reads the set (which must not be compressed).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "library/core/qm_vector.h"

class CBFFile;
class QmSet;

class CBFBatchReader {
 public:
  // The batch a reader holds when none is asked for: about 256 KB of records, at least 16.
  static int32_t DefaultCapacity(int32_t recordLength) noexcept;
  // Records 1 to recordCount cut into ranges (first, last) for walks on several threads: about runs of them, each
  // holding as many of the set's records (at least minimum, but the last), every range but the first beginning at a
  // record number 64k + 1, so that no two ranges share a 64-record word of a set. An empty set gives one range.
  static std::vector<std::pair<int32_t, int32_t>> CutRuns(QmSet& records, int32_t recordCount, int32_t runs,
                                                          int32_t minimum);

  // Over the open file; capacity records at most per batch (0: the default). The file's selection is read as the
  // walk goes, so it must not change during the walk.
  explicit CBFBatchReader(CBFFile& file, int32_t capacity = 0);
  // Over the records first to last (cut to the file) that the set holds; the set covers the file's records.
  CBFBatchReader(CBFFile& file, QmSet& records, int32_t first, int32_t last, int32_t capacity = 0);
  CBFBatchReader(const CBFBatchReader&) = delete;
  CBFBatchReader& operator=(const CBFBatchReader&) = delete;
  ~CBFBatchReader();

  // Back to the first selected record.
  void Rewind() noexcept { next_ = first_; }
  // Reads the next selected records, at most the capacity; returns their count, 0 once the walk is done.
  int32_t Next();

  int32_t GetCapacity() const noexcept { return capacity_; }
  int32_t GetRecordLength() const noexcept { return recordLength_; }
  // The batch's records, count x record length bytes, and their record numbers in ascending order (written out when
  // first asked for: a pass that only counts never needs them).
  const uint8_t* GetRecords() const noexcept { return buffers_.bytes.data(); }
  const int32_t* GetRecordNumbers() const noexcept {
    if (!numbered_) {
      NumberRecords();
    }
    return buffers_.numbers.data();
  }
  int32_t GetRecordNumber(int32_t row) const noexcept {
    return runs_.size() == 2 && runs_[0].second != 0 ? runs_[0].second + row : GetRecordNumbers()[row];
  }

 private:
  CBFFile& file_;
  QmSet& records_;
  int32_t recordLength_;
  int32_t capacity_;
  int32_t first_;
  int32_t last_;
  // The records a span reaches at most.
  int64_t SpanCapacity() const noexcept { return int64_t{capacity_} * 2; }
  // Reads the runs from the selected record first on that lie close together, while the batch has room, into the
  // batch from row filled on; returns the batch's new count.
  int32_t ReadSpan(int32_t first, int32_t filled);
  // Reads a scattered selection's records from the selected record first on, as many as the batch has room for
  // within the span's reach, with their record numbers; returns the batch's new count.
  int32_t GatherSpan(int32_t first, int32_t filled);
  // Reads records first to last into the span's records.
  const uint8_t* ReadIntoSpan(int32_t first, int32_t last);
  // Writes out the record numbers of the batch's runs.
  void NumberRecords() const noexcept;

  // The first record number the walk has not yet passed.
  int32_t next_;
  // The batch's runs of consecutive records: the row of each run's first record and its record number (0 for rows
  // gathered from a scattered selection, whose numbers are written out as they are read), the batch's count last.
  std::vector<std::pair<int32_t, int32_t>> runs_;
  mutable bool numbered_ = false;
  // The runs of the span being read (first record, count).
  std::vector<std::pair<int32_t, int32_t>> spanRuns_;
  // The batch's records and their record numbers once written out; the records a span of several runs reads,
  // selected or not (made on the first such read). Each holds room for a record's copy to run over by a few bytes.
  // A pass makes a reader for every walk: the buffers of the last reader to end on a thread serve the next one made
  // there, so that their memory is not made afresh each time.
  struct Buffers {
    std::vector<uint8_t, QmUninitializedAllocator<uint8_t>> bytes;
    std::vector<int32_t, QmUninitializedAllocator<int32_t>> numbers;
    std::vector<uint8_t, QmUninitializedAllocator<uint8_t>> span;
  };
  mutable Buffers buffers_;
  static thread_local Buffers spare_;
};
