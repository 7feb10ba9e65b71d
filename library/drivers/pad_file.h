// The PAD clustered file: a table whose records are kept in the order of a primary key (the first k fields, the
// descriptor's PrimaryKeyFields), in the leaves of a data file ".qdf" (pad_leaf.h, pad_clustered_provider.h) under
// a B+-tree primary index ".qdx" (qm_btree_index.h). A record's number is its rank in key order, so adding or
// removing a record renumbers every record after it; the record maintenance of the generic file follows that
// renumbering. The descriptor is the ordinary ".qds".
//
// PADFileBase is the generic part (every data operation goes through the primary index), PADFileClustered owns the
// provider and the index. Record changes keep the blob file's reference counts in step and take their index step
// back when the blob step fails. Whole-file locks are taken on the data file, and taking the first lock reads the
// index header again, so that files shared between processes are changed under locks and seen as changed.
//
// PADFileClusteredType is the driver's entry in the file-type registry (extension ".qdf").
#pragma once

#include <cstdint>
#include <memory>

#include "library/files/qm_file.h"
#include "library/files/qm_file_type.h"

class PADClusteredProvider;
class QmBTreeIndex;
class QmIOUnbuffered;
class QmPrimaryIndex;

class PADFileClusteredType : public QmFileType {
 public:
  std::unique_ptr<QmFileType> Clone() const override;
  // A, Y, B, L, D, I, N, S, @, T, U, W.
  void GetSupportedFieldTypes(QmVector<const QmFieldType*>& list) const override;
  const char* GetTypeDescription() const override { return "PAD File - Clustered"; }
  const char* GetTypeExtension() const override { return ".qdf"; }
  std::unique_ptr<QmFile> NewFile() const override;

  // The one instance the registry holds.
  static const PADFileClusteredType& Instance();
};

// Holds a primary index's updates together: made, it begins them; released, it commits them.
class QmPIndexLock {
 public:
  explicit QmPIndexLock(QmPrimaryIndex& index);
  QmPIndexLock(const QmPIndexLock&) = delete;
  QmPIndexLock& operator=(const QmPIndexLock&) = delete;
  // Commits unless Release did; a failure is swallowed.
  ~QmPIndexLock();
  // Commits the updates, raising a failure.
  void Release();

 private:
  QmPrimaryIndex* index_;
};

class PADFileBase : public QmFile {
 public:
  PADFileBase();
  ~PADFileBase() override;

  // Each inserts the record (a PADRecord: "Passed-in file record is not a PAD record") where its key puts it and
  // returns its number; the position DataInsert names has no effect.
  int32_t DataAdd(QmFileRecord& record) override;
  int32_t DataAppend(QmFileRecord& record) override;
  int32_t DataInsert(int32_t recordNumber, QmFileRecord& record) override;
  // Removes record n, into oldRecord or the file's scratch record.
  void DataDelete(int32_t recordNumber, QmFileRecord* oldRecord) override;
  // Removes the record with the record's key, into oldRecord or the file's current record; returns its number.
  int32_t DataRemove(QmFileRecord& record, QmFileRecord* oldRecord) override;
  // Replaces record n (or the record with the record's key) by the record, which moves to the number its key
  // gives; returns that number.
  int32_t DataModify(int32_t recordNumber, QmFileRecord& newRecord, QmFileRecord* oldRecord) override;
  int32_t DataUpdate(QmFileRecord& record, QmFileRecord* oldRecord) override;
  void GotoRecord(int32_t recordNumber, QmFileRecord* record = nullptr) override;
  // Reads the record with the key record's key through the primary index; its number (0 for none) becomes the
  // current record number.
  int32_t GotoRecordByPrimaryKeys(QmFileRecord& keyRecord, QmFileRecord* record = nullptr) override;
  // The number of the record with the record's primary key, found through the primary index; 0 for none.
  int32_t GetRecordNumberByKey(QmFileRecord& record) override;
  int32_t GetCurrentRecordNumber() override { return currentRecord_; }
  int32_t GetNumRecords() override;
  // A new PADRecord over the file's fields and blob file.
  std::unique_ptr<QmFileRecord> GetNewRecord() override;
  void PackFields(QmFieldList& fields) override;

  // The generic operations, and the index's updates held together until the transaction ends.
  QmTransaction* BeginTransaction(bool writeLock) override;
  void RegisterTransaction(QmTransaction& transaction) override;
  void EndTransaction(QmTransaction& transaction) override;

  // Whole-file locks on the data file: kind 256 READ (shared) or 512 WRITE (exclusive). The first lock reads the
  // index header again; releasing the last WRITE lock commits the index's updates first.
  void Lock(int32_t kind) override;
  bool TryLock(int32_t kind) override;
  bool Unlock(int32_t kind) override;

  // OpenSetup, the blob file when a field is of type B, the storage (DerivedOpen), OpenFinish. A file that fails
  // to open is left closed.
  void Open(const char* name, int32_t flags, const char* password, const char* alternateDescriptor,
            QmIniFile* descriptor) override;
  // Ends a running transaction, closes the storage and then the generic file.
  void Close() override;
  // Writes the descriptor (with PrimaryKeyFields primaryKeyFieldCount), with buildIndexes empty secondary index
  // files, then the empty data and index files. A descriptor that exists is refused ("Header file "%s" already
  // exists"), and so are a file without primary key fields ("PAD Files currently require primary indexes") and
  // fields not laid out by PackFields, before anything is written.
  void Create(const char* name, QmFieldList& fields, int16_t primaryKeyFieldCount, bool buildIndexes) override;
  // The generic operations, with the primary index file beside the data file.
  void Copy(const char* destination, const char* source, int32_t, bool copyDescriptor, bool copyData) override;
  void Rename(const char* newName, const char* oldName, const char* password) override;
  void DeleteFile(const char* name, int32_t, bool deleteDescriptor, bool deleteData) override;

  // The open file's primary index, null while closed.
  virtual QmPrimaryIndex* GetPrimaryIndex() = 0;
  virtual int32_t GetRecordLength() const = 0;
  virtual void SetRecordLength(int32_t length) = 0;

 protected:
  virtual void DerivedClose() = 0;
  virtual void DerivedCreateEmpty(int16_t keyFieldCount, const char* name, QmFieldList& fields) = 0;
  // Opens (or with QM_IO_CREATE creates) the data and index files; returns the record length.
  virtual int32_t DerivedOpen(int16_t keyFieldCount, const char* name, int32_t flags) = 0;

  // The open file's primary index; "PAD file is not open" while closed.
  QmPrimaryIndex& Index();
  // name with another extension, spelled as an existing file spells it.
  static QmString Companion(const char* name, const char* extension);
  // Fields 0 to count - 1; a count below 1 raises "PAD Files currently require primary indexes".
  static QmFieldNumbers KeyFields(int16_t count);
  // Refuses fields whose byte offsets are not PAD's packing, or whose record would be longer than 65535 bytes.
  static void CheckLayout(const QmFieldList& fields, const char* fileName);

 private:
  // Ends the transaction's hold on the index, committing its updates.
  void ReleaseTransactionLock();
  // Takes a lock of the data file, waiting for it or not; the first lock reads the index header again.
  bool TakeLock(int32_t kind, bool wait);
  QmIOUnbuffered& LockStream();

  std::unique_ptr<QmPIndexLock> transactionLock_;
  std::unique_ptr<QmIOUnbuffered> lockStream_;
  int32_t currentRecord_ = 0;
};

class PADFileClustered : public PADFileBase {
 public:
  PADFileClustered();
  // Opens the file whose ".qds" descriptor name names (".QDS file "%s" not found" when it does not exist).
  PADFileClustered(const char* name, int32_t flags);
  ~PADFileClustered() override;

  QmPrimaryIndex* GetPrimaryIndex() override;
  int32_t GetRecordLength() const override { return recordLength_; }
  void SetRecordLength(int32_t length) override { recordLength_ = length; }
  const QmFileType& GetFileType() const override { return PADFileClusteredType::Instance(); }
  // Makes the data file's changes visible to every user of it.
  void Flush() override;
  // The share of the data file that full leaves would take for the records.
  double GetFractionUsed() override;
  // "PADFileClustered is not streamable".
  void Read(QmInputStreamInterface& stream) override;
  void Write(QmOutputStreamInterface& stream) override;

  // CreateAndOpenFrom, then every record of source, the odd-numbered ones first, in one transaction; the
  // transaction also ends when the copy fails.
  void CreateFrom(const char* name, QmFile& source, QmProgressInterface& progress, QmFieldList* fields) override;
  // Rewrites the data and index files with full leaves in key order: new files beside the old ones are written to
  // disk and renamed over them, so that a failure leaves the old files, or new data whose index the next open
  // builds. Files of versions 540 and 530 become version 541 files (their records in the order of the new key
  // forms, the secondary index files then deleted to be built again).
  void PackData() override;
  void PackData(QmProgressInterface& progress);
  virtual void RebuildPrimaryIndex(QmProgressInterface& progress);

 protected:
  void DerivedClose() override;
  void DerivedCreateEmpty(int16_t keyFieldCount, const char* name, QmFieldList& fields) override;
  int32_t DerivedOpen(int16_t keyFieldCount, const char* name, int32_t flags) override;

 private:
  // Copies every record, odd-numbered ones first, into index in the layout of record.
  void CopyIntoIndex(QmFileRecord& record, QmPrimaryIndex& index, QmProgressInterface& progress);

  std::unique_ptr<PADClusteredProvider> provider_;
  std::unique_ptr<QmBTreeIndex> index_;
  int32_t openMode_ = 0;
  int32_t recordLength_ = 0;
};
