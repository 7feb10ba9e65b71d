// CBFFile: the driver of the CBF data file, the file of fixed-length binary records that every database keeps its
// cases and populations in. The .cbf file has no header of its own: record n (from 1) is the RecordLength bytes at
// data offset + (n - 1) x RecordLength, computed in 64 bits; bytes after the last whole record belong to no record.
// The .qds descriptor adds NumberOfFields, RecordLength, FileTitle and the user bit fields to the common keys.
//
// The data file is read in windows of whole records, up to 64000 bytes each, through one buffered stream: a walk
// in record order (or back) costs one positioned read per window and a copy per record. Every change to the file
// drops the window, so a read after a change always sees the file as it now is. A descriptor that no record can satisfy
// (RecordLength outside 1 to 32767, a field past the record, a bit string outside its word) is refused when it is
// read, and record numbers outside the file are refused, so no access reaches outside a record.
//
// CBFFileType is the driver's entry in the file-type registry (extension ".cbf").
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "library/drivers/cbf_bits.h"
#include "library/drivers/cbf_field.h"
#include "library/drivers/cbf_layout.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_type.h"

class QmIO;

class CBFFileType : public QmFileType {
 public:
  std::unique_ptr<QmFileType> Clone() const override;
  // Alpha, Binary, Long, Number, Short, Unsigned Short, Unsigned Long.
  void GetSupportedFieldTypes(QmVector<const QmFieldType*>& list) const override;
  const char* GetTypeDescription() const override { return "Vell Compressed Binary File"; }
  const char* GetTypeExtension() const override { return ".cbf"; }
  std::unique_ptr<QmFile> NewFile() const override;

  // The one instance the registry holds.
  static const CBFFileType& Instance();
};

class CBFFile : public QmFile {
 public:
  // The size of the data stream's buffer.
  static constexpr int32_t kStreamBufferSize = 64000;

  CBFFile();
  // Sets the data offset, then opens the named file (Open with no descriptor object).
  CBFFile(const char* name, int32_t flags, const char* password = nullptr, const char* alternateDescriptor = nullptr,
          int32_t dataOffset = 0);
  ~CBFFile() override;

  // The number of bytes in front of record 1; refused while the file is open.
  void SetOffset(int32_t dataOffset);
  int32_t GetOffset() const noexcept { return dataOffset_; }

  // Reads the descriptor (OpenSetup), opens the data file with flags and counts its records. The password is not
  // stored by this driver.
  void Open(const char* name, int32_t flags, const char* password, const char* alternateDescriptor,
            QmIniFile* descriptor) override;
  void Open(int32_t dataOffset, const char* name, int32_t flags, QmIniFile* descriptor);
  // The base's close, then the data stream is closed.
  void Close() override;

  // Writes the descriptor of a new file with the given fields (laid out already, see PackFields) and an empty data
  // file, both named name with their extensions, and with buildIndexes an empty index file for every indexed field.
  // A descriptor that exists already is refused before anything is written ("Header file "%s" already exists"); a
  // data file that exists is refused after the descriptor was written ("Data file "%s" already exists"), before any
  // index file is, so that the index files of the table that owns it stay.
  void Create(const char* name, QmFieldList& fields, int16_t primaryKeyFieldCount, bool buildIndexes) override;
  void Create(const char* name, const CBFBitsList* userBitFields, QmFieldList& fields, bool buildIndexes);
  // Lays out the fields of a new file (cbf_layout.h).
  void PackFields(QmFieldList& fields) override;
  void PackFields(CBFBitsList* userBitFields, QmFieldList& fields);

  void ReadStructure(QmIniFile* descriptor) override;
  void WriteStructure(QmIniFile* descriptor, QmFieldList* fields) override;
  std::unique_ptr<QmField> CreateField() override;
  // The base's field, with the bit string's width and the Number divisor of a CBF source field, so that a copied
  // file holds the values as the source does.
  std::unique_ptr<QmField> NewFieldFrom(const QmField& source, uint16_t fieldNumber) override;

  // Reads record n (1 to the record count) into record, or into the file's current record.
  void GotoRecord(int32_t recordNumber, QmFileRecord* record = nullptr) override;
  // Readers that read windows of records with positioned reads, as ReadRecords does.
  std::unique_ptr<QmRecordReader> NewRecordReader() override;
  // Reads the raw bytes of records first to first + count - 1 (all inside the file) into buffer, which holds count x
  // RecordLength bytes, in one read; neither the current record nor the read window changes.
  void ReadRecords(int32_t first, int32_t count, uint8_t* buffer);
  // Writes the record after the last one; returns its number, which becomes the current record number.
  int32_t DataAppend(QmFileRecord& record) override;
  // Writes count records (count x RecordLength bytes of buffer) after the last one, as DataAppend writes one, in
  // large writes; the last becomes the current record. Neither the selection nor the indexes hear of them (Refresh
  // makes the selection every record).
  void AppendRecords(const uint8_t* buffer, int32_t count);
  // Rewrites record n, reading the stored bytes into oldRecord first when one is given; returns n.
  int32_t DataModify(int32_t recordNumber, QmFileRecord& newRecord, QmFileRecord* oldRecord) override;
  // Removes record n (read into oldRecord first when one is given); the records after it move up by one, the current
  // record number with them.
  void DataDelete(int32_t recordNumber, QmFileRecord* oldRecord) override;
  // Puts the record in at n (1 to the record count + 1); the records from n on move down by one. The record is
  // read back as the current record. Returns n.
  int32_t DataInsert(int32_t recordNumber, QmFileRecord& record) override;
  // Cuts the data file back to its data offset: no records. The index files go with them.
  void Empty() override;
  void Flush() override;

  int32_t GetCurrentRecordNumber() override { return currentRecord_; }
  int32_t GetNumRecords() override { return recordCount_; }
  // A new CBFRec over the file's fields, RecordLength and user bit fields; it must not outlive the file.
  std::unique_ptr<QmFileRecord> GetNewRecord() override;
  const QmFileType& GetFileType() const override { return CBFFileType::Instance(); }

  // Whole-file locks on the data file: kind 256 READ (shared) or 512 WRITE (exclusive), taken on the data stream
  // and then counted by the file. Lock waits for the lock, TryLock answers whether it was granted; Unlock answers
  // whether the file's last lock of that kind is released, and refuses when the stream and the file disagree.
  void Lock(int32_t kind) override;
  bool TryLock(int32_t kind) override;
  bool Unlock(int32_t kind) override;

  // A CBF file cannot be saved inside another stream: "CBFFile is not streamable".
  void Read(QmInputStreamInterface& stream) override;
  void Write(QmOutputStreamInterface& stream) override;

  // A new CBFField copied from field; the bit position, width and divisor too when field is a CBFField.
  std::unique_ptr<CBFField> GetNewField(const QmField& field) const;
  int16_t GetRecordLength() const noexcept { return recordLength_; }
  void GetUserBitFields(CBFBitsList& list) const { list = userBitFields_; }
  int16_t GetNumberOfFields() const noexcept { return numberOfFields_; }

 private:
  // The stream of an open file; "CBFFile is not open" otherwise.
  QmIO& Stream() const;
  // The byte position of record n.
  int64_t RecordPosition(int32_t recordNumber) const noexcept;
  // Refuses a record number outside 1 to last.
  void CheckRecordNumber(int32_t recordNumber, int32_t last) const;
  // Refuses a record whose buffer is not RecordLength bytes.
  void CheckRecord(const QmFileRecord& record) const;
  void CheckRoomForOneMore() const;
  // Writes the record at n, which may be the record after the last.
  void WriteRecordAt(int32_t recordNumber, QmFileRecord& record, QmFileRecord* oldRecord);
  // The data file's size cut back to its records.
  void CutTo(int64_t size);
  // Reads the window that holds record n: from n on, or, for the record just before the window, ending at n.
  void FillWindow(int32_t recordNumber);
  void DropWindow() noexcept { windowRecords_ = 0; }
  void ReadUserBitFields(QmIniFile& descriptor);
  void WriteUserBitFields(QmIniFile& descriptor, const CBFBitsList& list) const;
  // Writes a new file's descriptor and data file.
  void CreateFiles(const char* name, const CBFBitsList* userBitFields, QmFieldList& fields, bool buildIndexes,
                   const int16_t* primaryKeyFieldCount);

  std::unique_ptr<QmIO> stream_;
  int16_t numberOfFields_ = 0;
  int16_t recordLength_ = 0;
  int32_t currentRecord_ = 0;
  int32_t recordCount_ = 0;
  int32_t dataOffset_ = 0;
  // The read window: records windowFirst_ to windowFirst_ + windowRecords_ - 1 as the file held them when read;
  // empty (windowRecords_ 0) after any change.
  std::vector<uint8_t, QmAllocator<uint8_t>> window_;
  int32_t windowFirst_ = 0;
  int32_t windowRecords_ = 0;
  CBFBitsList userBitFields_;
};
