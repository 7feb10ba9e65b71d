/*
 * Sorts a listing's records into the final table file by masked 32-bit key words.
 * TCaseListTable::Sort uses the records in memory when they have not spilled; otherwise QmSort
 * draws padded records from TCaseQmSortInput, compares them with TCaseQmSortCriterion and hands
 * them to TCaseQmSortOutput, which appends them in one transaction. When asked to recompute, both
 * ways also turn the bit that marks a group's first record into a value that alternates from group
 * to group.
 */
#include "engine/calc/case_list_sort.h"

#include <cstring>
#include <span>
#include <vector>

#include "engine/calc/case_list_records.h"
#include "engine/calc/case_list_table.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/drivers/cbf_codec.h"
#include "library/drivers/cbf_field.h"
#include "library/drivers/cbf_file.h"
#include "library/drivers/cbf_rec.h"
#include "library/files/qm_file_record.h"
#include "library/files/qm_transaction.h"
#include "library/io/qm_file_name.h"
#include "library/io/qm_io_interface.h"

namespace {

constexpr const char* kCriterionName = "TCaseCNumeric";
constexpr int32_t kRunFiles = 8;
constexpr int32_t kRecordsInMemory = 1024;
constexpr int32_t kReadWrite = QM_IO_READ | QM_IO_WRITE;

// T[k]: every bit below the k most significant ones.
constexpr uint32_t MaskTable(int32_t k) {
  // MaskTable(0) is all ones and MaskTable(8) is 0x00FFFFFF; 32 and above are handled apart
  // because shifting a 32-bit value by 32 is undefined.
  return k >= 32 ? 0u : 0xFFFFFFFFu >> k;
}

// The bytes of a 32-bit word reversed: a big-endian mask in memory order, and back.
constexpr uint32_t Reversed(uint32_t word) {
  return __builtin_bswap32(word);
}

// Copies the bytes, so the record needs no alignment. It reads 4 whole bytes, so the buffer must
// be padded to a multiple of 4 for a key in the last word.
uint32_t WordAt(const void* record, uint16_t wordIndex) {
  uint32_t word;
  std::memcpy(&word, static_cast<const uint8_t*>(record) + 4 * static_cast<size_t>(wordIndex), sizeof word);
  return word;
}

// Rounds up to a multiple of 4: 5 to 8 give 8, and 9 gives 12.
int32_t PaddedLength(int32_t recordLength) {
  return ((recordLength - 1) & ~3) + 4;
}

}  // namespace

TCaseQmSortCriterion::TCaseQmSortCriterion(const QmFile& file, std::span<const int16_t> keyFields) try {
  BuildMaskArrays(file, keyFields);
}
QM_TRAIL("TCaseQmSortCriterion()", "TCaseQmSortCriterion")

uint32_t TCaseQmSortCriterion::MakeMask(int32_t byteOffset, int32_t startBit, int32_t bits) {
  // p is the field's first bit within its word, counted from 1 at the most significant bit of the
  // first byte. Byte offset 5, start bit 3 and 4 bits give p = 11; MaskTable(10) without
  // MaskTable(14) is 0x003C0000, the bytes 00 3C 00 00 in memory. The field must end within the
  // word, as bits past it drop out of the mask.
  const auto p = static_cast<int16_t>(startBit + 8 * (byteOffset % 4));
  return Reversed(MaskTable(p - 1)) & ~Reversed(MaskTable(p + bits - 1));
}

void TCaseQmSortCriterion::BuildMaskArrays(const QmFile& file, std::span<const int16_t> keyFields) try {
  // The order of keyFields is the order of significance, and masks_ and wordIndexes_ grow
  // together, one entry per key.
  for (const int16_t fieldNumber : keyFields) {
    const auto* field = dynamic_cast<const CBFField*>(&file.FieldGetInfo(fieldNumber));
    if (field == nullptr) {
      QmException::ThrowFormatted("Field %d of \"%s\" is not a CBFField", kCriterionName, fieldNumber,
                                  file.GetFullPath().GetCString());
    }
    const int32_t offset = field->GetByteOffset();
    switch (field->GetType()) {
      case 'I':
      case 'N':
        // The mask takes the whole word, so it covers the field exactly when its offset is a
        // multiple of 4.
        masks_.push_back(0xFFFFFFFFu);
        break;
      case 'S':
      case 'U':
        masks_.push_back(MakeMask(offset, field->GetStartingBit(), field->GetNumberOfBits()));
        break;
      default:
        QmException::ThrowFormatted("TCaseCNumeric does not support field type '%c'", kCriterionName, field->GetType());
    }
    // Rounds down to the word that holds the field's first byte: offset 13 gives word 3, and
    // MakeMask accounts for the remaining 1 byte.
    wordIndexes_.push_back(static_cast<uint16_t>(offset / 4));
  }
}
QM_TRAIL("BuildMaskArrays()", kCriterionName)

int32_t TCaseQmSortCriterion::FirstDifferentKey(const void* a, const void* b) const {
  // Tests for equality alone, so no bytes need reversing; -1 means that all keys are equal.
  for (size_t i = 0; i < masks_.size(); ++i) {
    if (((WordAt(a, wordIndexes_[i]) ^ WordAt(b, wordIndexes_[i])) & masks_[i]) != 0) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

// One pass over the keys: the first key whose masked words differ decides, by their bytes read big-endian.
int32_t TCaseQmSortCriterion::Compare(const void* a, const void* b) const {
  for (size_t i = 0; i < masks_.size(); ++i) {
    const uint32_t x = WordAt(a, wordIndexes_[i]) & masks_[i];
    const uint32_t y = WordAt(b, wordIndexes_[i]) & masks_[i];
    if (x != y) {
      // Without the reversal a little-endian machine would weigh the last byte most: the bytes 00
      // 00 01 00 (256) would come before 00 00 00 02 (2).
      return Reversed(x) < Reversed(y) ? -1 : 1;
    }
  }
  return 0;
}

std::unique_ptr<QmSortCriterion> TCaseQmSortCriterion::Clone() const {
  return std::make_unique<TCaseQmSortCriterion>(*this);
}

TCaseQmSortInput::TCaseQmSortInput(QmFile& file) try : file_(file), record_(file.GetCurrentRecord()) {
  file_.AllRecords();
  // The file stands on the record to be delivered next, and atEnd_ tells whether there is one; an
  // empty file is at its end from the start.
  atEnd_ = file_.GotoFirstRecord() == 0;
}
QM_TRAIL("TCaseQmSortInput()", "TCaseQmSortInput")

void TCaseQmSortInput::GetNextRecord(void* buffer) try {
  const int32_t length = record_->GetRecordBufferLength();
  // The buffer must hold the padded length. Clearing it first keeps leftover bytes in the padding
  // from reaching a key comparison.
  std::memset(buffer, 0, static_cast<size_t>(PaddedLength(length)));
  record_->GetRecordBuffer(buffer);
  atEnd_ = file_.NextRecord() == 0;
}
QM_TRAIL("ReadNext()", "TCaseQmSortInput")

int32_t TCaseQmSortInput::GetNumRecords() {
  return file_.GetNumRecords();
}

int32_t TCaseQmSortInput::GetRecordLength() {
  // Reports the padded length, matching what GetNextRecord fills.
  return PaddedLength(record_->GetRecordBufferLength());
}

void TCaseQmSortInput::Rewind() try {
  file_.Flush();
  atEnd_ = file_.GotoFirstRecord() == 0;
}
QM_TRAIL("Rewind()", "TCaseQmSortInput")

TCaseQmSortOutput::TCaseQmSortOutput(CBFFile& file) try
    : file_(file), record_(file.GetCurrentRecord()), transaction_(file.BeginTransaction(false)) {}
QM_TRAIL("TCaseQmSortOutput()", "TCaseQmSortOutput")

TCaseQmSortOutput::~TCaseQmSortOutput() {
  // Still set when Finish has not run, as when the sort throws. An exception leaving the
  // destructor would then end the program, hence the catch.
  if (transaction_ != nullptr) {
    try {
      file_.EndTransaction(*transaction_);
    } catch (const QmException&) {
      // The sort has failed already; its own failure is the one that goes on.
    }
  }
}

void TCaseQmSortOutput::PutNextRecord(int32_t, const void* buffer) try {
  if (transaction_ == nullptr) {
    QmException::Throw("NULL transaction pointer passed to AppendRecord()", "QmFile");
  }
  record_->SetRecordBuffer(buffer);
  file_.AppendRecord(*transaction_, *record_);
}
QM_TRAIL("PutRecord()", "TCaseQmSortOutput")

void TCaseQmSortOutput::Finish() try {
  QmTransaction* transaction = transaction_;
  // Cleared before the transaction is ended, so that if ending it throws, the destructor does not
  // end it a second time.
  transaction_ = nullptr;
  if (transaction != nullptr) {
    file_.EndTransaction(*transaction);
  }
  file_.Flush();
  // An empty table has no record 1 to go to.
  if (file_.GetNumRecords() > 0) {
    file_.GotoRecord(1);
  }
}
QM_TRAIL("Finish()", "TCaseQmSortOutput")

void TCaseListTable::SortInMemory(QmProgressInterface& progress, bool recompute) {
  // The first sortKeyCount_ entries of sortList_ are the keys. Here sortFile_ supplies the field
  // layout; the records themselves come from records_.
  const TCaseQmSortCriterion criterion(*sortFile_, std::span<const int16_t>(sortList_.data(), sortKeyCount_));
  CBFBitsList bits;
  sortFile_->GetUserBitFields(bits);
  records_->WriteSorted(*finalFile_, criterion, sortKeyCount_, recompute ? &bits.at(0) : nullptr, progress);
  finalFile_->Flush();
  finalFile_->Refresh();
}

void TCaseListTable::Sort(QmProgressInterface* progress, bool recompute) try {
  // Without both files there is nothing to sort from or into, so the call just closes up.
  if (sortFile_ == nullptr || finalFile_ == nullptr) {
    CloseForSorting();
    return;
  }
  if (!spilled_) {
    SortInMemory(progress != nullptr ? *progress : QmDefaultProgress, recompute);
    CloseForSorting();
    return;
  }
  const std::string runFolder = RunFolder();
  std::unique_ptr<CBFFile> recomputed;
  QmString recomputedName;
  try {
    CBFFile* output = finalFile_.get();
    // The bits can be recomputed only once the records are in order, so the sort then goes to a
    // temporary table first; otherwise it writes straight to the final file.
    if (recompute) {
      QmIOInterface::GetTempFileName(recomputedName, runFolder.c_str(), "Mts");
      recomputed = std::make_unique<CBFFile>();
      recomputed->Open(recomputedName, kReadWrite | QM_IO_CREATE | QM_IO_TRUNCATE, nullptr, SideFile(".qds").c_str(),
                       nullptr);
      output = recomputed.get();
    }
    {
      // This block ends the input and output, which hold references to the files, before sortFile_
      // is closed and replaced below.
      TCaseQmSortInput input(*sortFile_);
      TCaseQmSortOutput sortOutput(*output);
      const TCaseQmSortCriterion criterion(*sortFile_, std::span<const int16_t>(sortList_.data(), sortKeyCount_));
      QmSort sort(criterion, runFolder.c_str(), kRunFiles, kRecordsInMemory, 0);
      sort.Sort(input, sortOutput, progress != nullptr ? *progress : QmDefaultProgress);
    }
    if (recompute) {
      // The sorted records become the temporary table; their bits are recomputed into the table file: a set bit
      // marks the first record of a group, and the running bit flips there.
      sortFile_->Close();
      sortFile_.reset();
      QmFileName oldLog(tempName_);
      oldLog.SetExtension(".qlg");
      for (const QmString& path : {QmString(tempName_), QmString(oldLog.GetFullPath())}) {
        if (QmIOInterface::Exists(path)) {
          QmIOInterface::Delete(path);
        }
      }
      recomputed->Flush();
      recomputed->Refresh();
      tempName_ = recomputedName;
      // The move leaves recomputed null, so if a later step throws, the catch block does not
      // delete the table that sortFile_ now holds.
      sortFile_ = std::move(recomputed);
      QmTransaction* transaction = finalFile_->BeginTransaction(false);
      auto& record = dynamic_cast<CBFRec&>(*sortFile_->GetCurrentRecord());
      const CBFBits& bit = record.GetUserBitFields()->at(0);
      bool running = false;
      for (int32_t n = sortFile_->GotoFirstRecord(); n != 0; n = sortFile_->NextRecord()) {
        // The bit is read before it is overwritten: 1 0 0 1 0 1 becomes 1 1 1 0 0 1, so
        // neighbouring groups differ.
        if (bit.GetValue(record.GetBytes()) != 0) {
          running = !running;
        }
        bit.PutValue(running ? 1 : 0, record.GetBytes());
        finalFile_->AppendRecord(*transaction, record);
      }
      finalFile_->EndTransaction(*transaction);
      finalFile_->Flush();
    }
  } catch (const QmException&) {
    // Set only while the temporary table has not passed to sortFile_; it is closed before its file
    // and the .qlg beside it are deleted.
    if (recomputed != nullptr) {
      recomputed->Close();
      recomputed.reset();
      QmFileName log(recomputedName);
      log.SetExtension(".qlg");
      for (const QmString& path : {recomputedName, QmString(log.GetFullPath())}) {
        if (QmIOInterface::Exists(path)) {
          QmIOInterface::Delete(path);
        }
      }
    }
    throw;
  }
  CloseForSorting();
}
QM_TRAIL("Sort()", "TCaseListTable")
