// TObBatchWalk: one walk over the selected records of the record source's open data file (ob_calc_database.h), a
// batch at a time: each batch is read with one positioned read per run of consecutive selected records, and the
// registered fields are decoded column by column as they are asked for, or read straight from the records' bytes.
//
// A walk covers a range of record numbers. Walks of one record source over disjoint ranges may run on several
// threads at once: each has its own batch, columns and related rows, and shares only what the record source
// prepared before the first walk began (the compiled fields, the related file's key index or rows). Delivering a
// record into the slots' targets is for a walk that runs alone: the targets are the calculation's.
//
// The related join. When the related file's keys ascend strictly, each walk reads the related records alongside
// its data records, a block at a time: a data record's key is looked for from the related row found last onward
// (the data records of a registry follow the related file's order), and a key behind it, or far ahead, from the
// block whose first key the record source's key index names. So the related file is read about once per walk and
// never held whole. When the keys of one link variable also lie close together, the record source knows the row of
// every key (ob_calc_database.h): each record's row is then found on its own, not from the row found before it, and
// only the registered fields other than the link are decoded from the blocks (the link values are the record's own).
// Otherwise every walk searches the related rows the record source holds, as FillFields does.
// Either way a record gets the related row whose link values equal its own, or "Related record not found!".
#pragma once

#include <cstdint>
#include <vector>

#include "engine/catalog/ob_calc_database.h"
#include "library/drivers/cbf_batch_reader.h"

class TObBatchWalk {
 public:
  // Over the selected records first to last of the source's open data file; made by TObCalcDatabase::NewWalk.
  TObBatchWalk(TObCalcDatabase& source, int32_t first, int32_t last);
  TObBatchWalk(const TObBatchWalk&) = delete;
  TObBatchWalk& operator=(const TObBatchWalk&) = delete;
  ~TObBatchWalk();

  // Reads the next selected records and joins their related rows; returns their count, 0 once the walk is done.
  int32_t Read();
  int32_t GetCount() const noexcept { return count_; }
  // The record number of row i of the batch.
  int32_t GetRecordNumber(int32_t row) const noexcept { return reader_.GetRecordNumber(row); }
  // Delivers row i of the batch into the slots' targets, as FillFields would deliver that record.
  void Deliver(int32_t row);
  // The batch's values of the registered variable whose slot has this 32-bit target, one per row; null when no slot
  // of a 32-bit target has it. A data column is decoded when it is first asked for.
  const int32_t* GetColumn(const void* target);
  // The batch's records as they lie in the file, record length bytes each.
  const uint8_t* GetRecords() const noexcept { return reader_.GetRecords(); }
  int32_t GetRecordLength() const noexcept { return reader_.GetRecordLength(); }
  // Whether the data field of the slot with this 32-bit target can be read straight from the records, and how.
  bool GetField(const void* target, CBFIntegerField& field) const noexcept;
  // A number no other walk of any record source has had.
  int64_t GetNumber() const noexcept { return number_; }

 private:
  using Columns = TObCalcDatabase::Columns;

  void DecodeColumn(size_t c);
  // The related row of every record of the batch, and their related values gathered into columns.
  void Join();
  // The same by the record source's rows of the keys.
  void JoinByKey();
  // The related row of the key: by the record source's rows, or from the blocks read by the walk.
  int32_t FindRelatedRow(const int32_t* key);
  int32_t SeekRelatedRow(const int32_t* key);
  // Reads related block b into the block columns.
  void LoadBlock(int32_t block);
  // The order of a row of the block held against a key.
  int32_t CompareBlockRow(int32_t row, const int32_t* key) const noexcept;
  // Copies the related values of the rows noted for the records from the first not yet gathered up to end.
  void GatherRows(int32_t end);

  TObCalcDatabase& source_;
  CBFBatchReader reader_;
  int64_t number_;
  Columns columns_;
  std::vector<uint8_t> decoded_;
  bool allDecoded_ = false;
  int32_t count_ = 0;

  // The related values gathered for each record of the batch; the related row noted for each (in the block held, or
  // among the record source's rows), the records joined and those whose values were gathered.
  Columns related_;
  std::vector<int32_t> rows_;
  int32_t joined_ = 0;
  int32_t gathered_ = 0;
  int32_t linkCount_;
  // Whether the rows are found by key, and the related columns the blocks decode: all, or all but the link.
  bool keyed_;
  size_t firstDecoded_;
  // Found by key: the related fields of 32-bit columns that are read straight from the block's records for the rows
  // joined (read_[c] 1), not decoded for the whole block.
  std::vector<CBFIntegerField> fields_;
  std::vector<uint8_t> read_;
  // The key of the record being joined and the key of the related row found last.
  std::vector<int32_t> key_;
  std::vector<int32_t> foundKey_;
  // The related row found last (from 0), -1 before the first.
  int32_t foundRow_ = -1;
  // The related block held: its number (-1: none), first row and rows, its records and their columns.
  int32_t block_ = -1;
  int32_t blockFirst_ = 0;
  int32_t blockRows_ = 0;
  std::vector<uint8_t, QmAllocator<uint8_t>> blockBytes_;
  Columns blockColumns_;
  // The first link values of the block.
  const int32_t* blockKeys_ = nullptr;
  int64_t lookups_ = 0;
};
