// QmSet: a set of record numbers 1..record count held as a bitmap, one bit per record. Record r is bit
// 0x80 >> ((r - 1) mod 8) of byte (r - 1) / 8, the most significant bit first. The set may instead hold the
// bitmap's run-length form (stored sets, index entries); every operation that reads or changes bits expands it
// first. A set that Reset, AllRecords or ClearAllRecords left with every record selected or none (a file's record sets
// when it opens) holds no bitmap until an operation changes some of its bits: the queries answer it from its counts,
// so that opening a file of n records costs nothing in n, and the set may be read by several threads at once.
//
// Invariants of the expanded form: every bit beyond the record count is 0, and the byte store holds at least
// byte count + 8 bytes, every byte after the bitmap being 0, so that the algebra, the counts and the scans work on
// whole 8-byte words up to word byte count / 8 inclusive.
//
// Run-length form: the bitmap's bytes in order; a byte other than 0x00 and 0xFF stands for itself, a 0x00 or 0xFF
// byte is followed by a count byte n (1..255) and stands for n copies of itself.
//
// Stream form: object header (tag 11, version 400), record count, byte count, member count (-1 when not counted),
// then the run-length form up to the byte count, with no length field.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "library/core/qm_memory.h"

class QmInputStreamInterface;
class QmOutputStreamInterface;

class QmSet {
 public:
  // recordCount records, all selected or none.
  explicit QmSet(int32_t recordCount = 0, bool allSelected = false);
  QmSet(const QmSet& other);
  QmSet& operator=(const QmSet& other);
  virtual ~QmSet() = default;

  // A copy as it is: counts, compressed flag and byte store.
  virtual std::unique_ptr<QmSet> Clone() const;
  void Copy(const QmSet& other);

  // recordCount records, none selected; meant to be followed by a copy.
  void Init(int32_t recordCount);
  // recordCount records, all selected or none, without a bitmap; the byte store keeps what it holds (a bitmap made
  // later grows it when needed, it never shrinks).
  void Reset(int32_t recordCount, bool allSelected);

  int32_t GetNumRecords() const noexcept { return recordCount_; }
  int32_t GetNumBytes() const noexcept { return byteCount_; }
  bool GetIsCompressed() const noexcept { return form_ == Form::kRunLength; }

  // The queries below may expand a compressed set and cache the member count.
  int32_t GetNumInSet();
  bool GetAllRecordsClear();
  // record must lie in 1..record count.
  bool GetIsInSet(int32_t record);
  // The smallest selected (unselected) record above record, 0 when there is none.
  int32_t GetNextInSet(int32_t record);
  int32_t GetNextNotInSet(int32_t record);
  // The same, looking no further than record last: 0 when records record + 1 to last are all selected.
  int32_t GetNextNotInSet(int32_t record, int32_t last);
  // The greatest selected (unselected) record below record, 0 when there is none.
  int32_t GetPreviousInSet(int32_t record);
  int32_t GetPreviousNotInSet(int32_t record);
  // The selected records from record first to record last, at most most of them, written in ascending order to
  // records; returns their count. The bitmap is read a word of 64 records at a time.
  int32_t GetMembers(int32_t first, int32_t last, int32_t most, int32_t* records);
  // The n-th selected record (from 1), reached from a known selected record and its ordinal (knownRecord <= 0:
  // from the first selected record as ordinal 1); 0 when the walk runs out of records.
  int32_t GetNthInSet(int32_t n, int32_t knownRecord, int32_t knownOrdinal);
  // The ordinal of record among the selected records, counted from a known selected record and its ordinal
  // (knownRecord <= 0: from the first selected record as ordinal 1); 0 when record is not selected.
  int32_t GetOrdinalInSet(int32_t record, int32_t knownRecord, int32_t knownOrdinal);

  void SelectRecord(int32_t record, bool selected);
  void AllRecords();
  void ClearAllRecords();
  void NotSet();
  // The other sets must have this set's record count; the member count becomes uncounted.
  void AndSet(const QmSet& other);
  void OrSet(const QmSet& other);
  // this and not other.
  void RemoveSet(const QmSet& other);
  // this or (other and mask).
  void MaskedOrSet(const QmSet& other, const QmSet& mask);

  // The bitmap as words of 64 records: word k holds records 64k + 1 to 64k + 64, record 64k + 1 + j in bit 63 - j;
  // (record count + 63) / 64 words, the bits past the record count 0.
  std::vector<uint64_t> GetRecordWords();
  // Replaces the bitmap by words of that form, as many as GetRecordWords gives; bits past the record count are
  // dropped and the member count becomes uncounted.
  void SetRecordWords(std::span<const uint64_t> words);

  // Inserts an unselected position at record (1..record count + 1), moving later records up by one; then selects
  // it when select is true.
  void AddToSet(int32_t record, bool select);
  // Removes position record (1..record count), moving later records down by one.
  void DeleteFromSet(int32_t record);
  // Copies the bits of records first..last to first - distance..last - distance.
  void LeftShiftBlock(int32_t first, int32_t last, int32_t distance);
  // Copies the bits of records first..last to first + distance..last + distance.
  void RightShiftBlock(int32_t first, int32_t last, int32_t distance);
  // Keeps the first recordCount records; a count not below the current one does nothing.
  void Truncate(int32_t recordCount);
  // Appends other's records after this set's, whose record count must be a multiple of 8.
  void ByteAppend(const QmSet& other);

  // Replaces the bitmap by its run-length form.
  void PrivateCompress();
  // Rebuilds the bitmap from the run-length form.
  void PrivateExpand();

  // Writes the stream form; the set stays compressed.
  void Write(QmOutputStreamInterface& stream);
  // Reads the stream form; the set stays compressed until it is used. A malformed stream raises and leaves the set
  // as it was.
  void Read(QmInputStreamInterface& stream);

 private:
  unsigned char* Bits() noexcept { return reinterpret_cast<unsigned char*>(bytes_.GetData()); }
  // Words 0..byte count / 8: the bitmap and the zero bytes after it, in 8-byte words.
  int32_t WordCount() const noexcept { return byteCount_ / 8 + 1; }
  uint64_t LoadWord(int64_t index);
  void StoreWord(int64_t index, uint64_t word);
  // What the byte store holds: the bitmap, its run-length form, or nothing of a set whose records are all selected or
  // none (UniformSelected).
  enum class Form : uint8_t { kBitmap, kRunLength, kUniform };

  void ExpandIfCompressed();
  // For a query: whether the set holds its bitmap, expanded from the run-length form when it held that; false for a
  // set without one, which the query answers from its counts (UniformSelected).
  bool HasBitmap();
  // The set given its bitmap, before an operation changes bits: expanded from the run-length form, or made for a set
  // without one.
  void MakeBitmap();
  // A set without a bitmap: every record selected or none.
  void MakeUniform(bool allSelected);
  // Whether a set without a bitmap holds its records (its member count is above 0).
  bool UniformSelected() const noexcept { return memberCount_ > 0; }
  // The set's bitmap words: its own bytes, or its run-length form or its uniform bits made into scratch.
  static const unsigned char* ExpandedBits(const QmSet& set, QmResizableChunk& scratch);
  [[noreturn]] void RaiseRecordValue(int64_t record);
  void CheckSameSize(const QmSet& other) const;
  void ClearBeyondRecords();
  bool GetBit(int64_t position);
  void SetBit(int64_t position, bool selected);
  // The first position from from on (and before end) whose bit is selected, -1 when there is none.
  int64_t ScanForward(int64_t from, bool selected, int64_t end = INT64_MAX);
  int64_t ScanBackward(int64_t from, bool selected);
  int64_t CountRange(int64_t first, int64_t last);
  // The steps-th selected record above (below) record, 0 when there are fewer.
  int32_t StepForward(int64_t record, int64_t steps);
  int32_t StepBackward(int64_t record, int64_t steps);
  uint64_t GetBits64(int64_t position);
  void PutBits(int64_t position, uint64_t bits, int32_t count);
  void MoveBits(int64_t from, int64_t to, int64_t count);

  int32_t memberCount_ = 0;
  int32_t byteCount_ = 0;
  int32_t recordCount_ = 0;
  Form form_ = Form::kBitmap;
  QmResizableChunk bytes_;
};
