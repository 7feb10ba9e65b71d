// QmInverseIndex: the record-to-key map of a secondary index. Entry r (r = 0..N) is the number of the key that record
// r holds, or -1 when none is set; entry 0 stands for no record and stays -1.
#pragma once

#include <cstdint>

#include "library/core/qm_vector.h"

class QmInputStreamInterface;
class QmOutputStreamInterface;

class QmInverseIndex {
 public:
  // recordCount + 1 entries, all -1.
  explicit QmInverseIndex(int32_t recordCount);
  virtual ~QmInverseIndex() = default;

  // Entry r; r outside 0..N raises "Index %d out of range; array is from %d to %d", a record without a key "No key
  // set for record %d".
  int32_t GetKeyNumber(int32_t record) const;
  // Entry r as it is, -1 for a record without a key; r must lie in 0..N.
  int32_t GetEntry(int32_t record) const noexcept { return entries_[static_cast<size_t>(record)]; }
  void SetKey(int32_t record, int32_t key);
  // A new entry key at position r; later entries move up.
  void InsertRecord(int32_t record, int32_t key);
  // Removes entry r; later entries move down.
  void RemoveRecord(int32_t record);
  // Every entry from 1 on that is at least key grows by one.
  void AddKeyNumber(int32_t key);
  // Every entry from 1 on that is above key falls by one.
  void RemoveKeyNumber(int32_t key);
  int32_t GetNumRecords() const noexcept { return static_cast<int32_t>(entries_.size()) - 1; }

  // The entries in the vector array form (Write), or as bare 32-bit integers (WriteV420). The readers refuse a map
  // that is not of recordCount + 1 entries, whose entry 0 is not -1, or whose entries lie outside -1..keyCount - 1.
  void Write(QmOutputStreamInterface& stream) const;
  void WriteV420(QmOutputStreamInterface& stream) const;
  void Read(QmInputStreamInterface& stream, int32_t keyCount);
  void ReadV420(QmInputStreamInterface& stream, int32_t keyCount);

 private:
  void CheckRecord(int32_t record, int32_t last) const;
  void CheckEntries(QmInputStreamInterface& stream, const QmVector<int32_t>& entries, int32_t keyCount) const;

  QmVector<int32_t> entries_;
};
