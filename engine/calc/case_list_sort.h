// The sort of a case-listing table: its records are written unsorted into a temporary table and then sorted by the
// table's sort keys into the table file by the library's external merge sort (QmSort), through three adapters.
//
// TCaseQmSortCriterion compares raw CBF records, padded to whole 32-bit words, by their keys without decoding a
// field: key i is one 32-bit word of the record and a mask, and the first key whose masked words differ decides,
// comparing the masked bytes as a big-endian unsigned number. So a 32-bit field sorts by its stored big-endian
// value read as unsigned (a negative value after every positive one) and a bit string by its unsigned value; every
// key ascends. Its errors name it "TCaseCNumeric".
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "library/files/qm_sort.h"

class CBFFile;
class QmFile;
class QmFileRecord;
class QmTransaction;

class TCaseQmSortCriterion : public QmSortCriterion {
 public:
  // The keys are the fields of the file named by the field numbers, in order; a field that is not a CBF field or is
  // not a Number, Long, Short or Unsigned Short field is refused.
  TCaseQmSortCriterion(const QmFile& file, std::span<const int16_t> keyFields);
  ~TCaseQmSortCriterion() override = default;

  bool IsEqual(const void* a, const void* b) const override { return FirstDifferentKey(a, b) < 0; }
  bool IsLess(const void* a, const void* b) const override { return Compare(a, b) < 0; }
  bool IsGreater(const void* a, const void* b) const override { return Compare(a, b) > 0; }
  std::unique_ptr<QmSortCriterion> Clone() const override;

  // The mask of a bit string of n bits from start bit s (from 1, the most significant bit of the 16-bit word at byte
  // offset o), over the 32-bit word of that offset in memory order.
  static uint32_t MakeMask(int32_t byteOffset, int32_t startBit, int32_t bits);
  uint32_t GetMask(int32_t key) const { return masks_.at(static_cast<size_t>(key)); }
  uint16_t GetWordIndex(int32_t key) const { return wordIndexes_.at(static_cast<size_t>(key)); }

 private:
  void BuildMaskArrays(const QmFile& file, std::span<const int16_t> keyFields);
  // The first key whose masked words differ, or -1.
  int32_t FirstDifferentKey(const void* a, const void* b) const;
  int32_t Compare(const void* a, const void* b) const;

  std::vector<uint32_t> masks_;
  std::vector<uint16_t> wordIndexes_;
};

// The records of a temporary table, in record order, each padded with zero bytes to whole 32-bit words.
class TCaseQmSortInput : public QmSortInput {
 public:
  // Selects every record of the file and stands on the first.
  explicit TCaseQmSortInput(QmFile& file);
  bool IsAtEnd() override { return atEnd_; }
  void GetNextRecord(void* buffer) override;
  int32_t GetNumRecords() override;
  // The record length rounded up to a multiple of 4.
  int32_t GetRecordLength() override;
  void Rewind() override;

 private:
  QmFile& file_;
  QmFileRecord* record_;
  bool atEnd_;
};

// Appends the sorted records to a table file through one transaction.
class TCaseQmSortOutput : public QmSortOutput {
 public:
  explicit TCaseQmSortOutput(CBFFile& file);
  // Ends the transaction when Finish did not.
  ~TCaseQmSortOutput() override;
  void PutNextRecord(int32_t length, const void* buffer) override;
  // Ends the transaction, flushes the file and reads its record 1.
  void Finish() override;

 private:
  CBFFile& file_;
  QmFileRecord* record_;
  QmTransaction* transaction_;
};
