// TCaseListRecords: the records of a case-listing table held in memory while they are written, in chunks of whole
// records, so that a table that fits in memory is sorted there and written out once, in large writes. Records are
// appended, or room is made for a number of them that workers then fill in place.
//
// The sort order is the sort keys' (case_list_sort.h): each key is a masked 32-bit word of the record compared as a
// big-endian unsigned number, the first key that differs deciding, so a record's keys together compare as one string
// of bytes. Records with equal keys keep the order they were written in. The sort takes the records' own order into
// account: records written in order are written out as they are, a few ordered runs (case files each in the
// listing's order) are merged as they are written out, and any other order is sorted by the keys' bytes from the
// last to the first (a radix sort, which needs no comparison at all).
#pragma once

#include <cstdint>
#include <vector>

#include "library/core/qm_vector.h"

class CBFBits;
class CBFFile;
class QmProgressInterface;
class TCaseQmSortCriterion;

class TCaseListRecords {
 public:
  explicit TCaseListRecords(int32_t recordLength);

  int32_t GetRecordLength() const noexcept { return recordLength_; }
  int64_t GetCount() const noexcept { return count_; }
  // The bytes count more records and the sort of them all would take, to be held against a memory limit.
  int64_t GetSortBytes(int64_t more) const noexcept;
  // Copies count records (count x record length bytes) after the others.
  void Append(const uint8_t* records, int64_t count);
  // Makes room for count records after the others, to be written before they are read, and returns the number
  // (from 0) of the first.
  int64_t Reserve(int64_t count);
  // Sets every byte of count records from the number first to 0, a whole stretch of records at a time.
  void Zero(int64_t first, int64_t count) noexcept;
  uint8_t* GetRecord(int64_t index) noexcept {
    return chunks_[static_cast<size_t>(index >> chunkShift_)].data() +
           static_cast<size_t>(index & (chunkRecords_ - 1)) * static_cast<size_t>(recordLength_);
  }
  // Appends every record to the file in the order they were written, then holds none.
  void WriteTo(CBFFile& file);
  // Appends the records to the file in the order of the criterion's keys, then holds none. With a bit, each record's
  // bit is made the running value that flips at each record whose bit is set (the first record of a group). The
  // progress polls for a cancel (QmSortCanceledException).
  void WriteSorted(CBFFile& file, const TCaseQmSortCriterion& criterion, int32_t keyCount, const CBFBits* bit,
                   QmProgressInterface& progress);
  void Clear() noexcept;

 private:
  // A key of up to two words, with the record's number after it.
  struct Entry {
    uint64_t key;
    uint32_t record;
  };
  class Writer;
  // Where the words of a key of up to two words lie and their masks, taken from the criterion once; a missing second
  // word has mask 0.
  struct KeyWords {
    uint16_t index[2];
    uint32_t mask[2];
  };

  static KeyWords WordsOf(const TCaseQmSortCriterion& criterion, int32_t keyCount);
  uint64_t Key(const uint8_t* record, const KeyWords& words) const noexcept;
  // The records' numbers in key order, for keys of any length.
  std::vector<uint32_t> SortByWords(const TCaseQmSortCriterion& criterion, int32_t keyCount);
  // The entries sorted by key a byte at a time, ties in record order.
  static void RadixSort(std::vector<Entry, QmAllocator<Entry>>& entries);

  int32_t recordLength_;
  // A power of two, so that finding a record takes no division.
  int32_t chunkShift_;
  int64_t chunkRecords_;
  int64_t count_ = 0;
  std::vector<std::vector<uint8_t, QmUninitializedAllocator<uint8_t>>> chunks_;
};
