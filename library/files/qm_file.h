// QmFile: the abstract base of every table file. A driver supplies the record storage (the abstract operations);
// the base keeps the description of the table (fields, categories, flag types, title and the other header data),
// the .qds descriptor that holds it, and the opening and closing sequence.
//
// The descriptor is an ini document beside the data file (same folder and name, extension ".qds"; a data file
// without one uses "default.qds" of its folder): a section [FileInfo] with the header data and one section per
// field, "Field1" for field number 0, "Field2" for field 1, and so on.
//
// Records are numbered from 1. The selection set holds the records that navigation visits (in record-number order),
// the live set the records that exist for the file; both have one bit per record. After a driver has changed its
// storage, the matching FileMaintenance operation keeps the sets, the secondary indexes and the listeners in step.
// The record changes of callers go through transactions (qm_transaction.h).
//
// Secondary indexes (qm_index.h): a field whose index count is not 0 has an index, kept in the index file named like
// the data file with the field's number as a three-digit extension ("INCID.007" for field 7 of INCID.CBF; a mapped
// field uses its target's). The file owns one index slot per field, loads an index from its file on first use,
// builds a missing one from the records, keeps the loaded ones in step with every record change while indexing is
// on, and writes the changed ones back (whole, through a temporary file) when it releases them. No index is left to
// disagree with its data: a failure while keeping indexes in step drops every index of the file with its index file,
// and so does a record change while indexing is off; both are built again from the records when next needed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "library/core/qm_set.h"
#include "library/core/qm_string.h"
#include "library/core/qm_vector.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file_listener.h"
#include "library/files/qm_flag_type.h"
#include "library/files/qm_transaction.h"
#include "library/io/qm_file_name.h"

class QmBlobFile;
class QmFileCheckPoint;
class QmIndex;
class QmProgressInterface;
class QmFileRecord;
class QmFileType;
class QmFormatLib;
class QmIniFile;
class QmIniSection;
class QmInputStreamInterface;
class QmOutputStreamInterface;
class QmRecordReader;

using QmFieldList = QmPointerVector<QmField>;
using QmFieldNumbers = QmVector<uint16_t>;

class QmFile {
 public:
  QmFile();
  QmFile(const QmFile&) = delete;
  QmFile& operator=(const QmFile&) = delete;
  // Tells the listeners FLDestroy, then closes the file; a failure of Close is swallowed, a failure of a listener
  // skips Close.
  virtual ~QmFile();

  // Record storage, supplied by the driver.
  // Appends the record and returns its number.
  virtual int32_t DataAppend(QmFileRecord& record) = 0;
  // Deletes record n, reading it first into oldRecord when one is given.
  virtual void DataDelete(int32_t recordNumber, QmFileRecord* oldRecord) = 0;
  // The base appends (the position is ignored); returns the record's number.
  virtual int32_t DataInsert(int32_t recordNumber, QmFileRecord& record);
  // Rewrites record n, reading the stored one first into oldRecord when one is given; returns n.
  virtual int32_t DataModify(int32_t recordNumber, QmFileRecord& newRecord, QmFileRecord* oldRecord) = 0;
  // A file stored inside another stream.
  virtual void Read(QmInputStreamInterface& stream) = 0;
  virtual void Write(QmOutputStreamInterface& stream) = 0;
  virtual void Flush() = 0;
  // The record last read or written, 0 for none.
  virtual int32_t GetCurrentRecordNumber() = 0;
  // A new record object over the file's fields, owned by the caller.
  virtual std::unique_ptr<QmFileRecord> GetNewRecord() = 0;
  virtual int32_t GetNumRecords() = 0;
  // Reads record n into record, or into the current record when none is given.
  virtual void GotoRecord(int32_t recordNumber, QmFileRecord* record = nullptr) = 0;
  // A reader of the records for one worker thread (qm_record_reader.h); the workers may make theirs at once while the
  // file does not change. Null when the driver has none, whose records are then read through GotoRecord on the
  // thread that uses the file alone.
  virtual std::unique_ptr<QmRecordReader> NewRecordReader();
  // Opens the file: stores the password when the driver checks one, runs OpenSetup, opens the storage (and the blob
  // file when a field has the type letter B), and ends with OpenFinish. A descriptor given is read instead of the
  // file's own.
  virtual void Open(const char* name, int32_t flags, const char* password, const char* alternateDescriptor,
                    QmIniFile* descriptor) = 0;
  // Gives the fields their byte offsets before a file is created with them.
  virtual void PackFields(QmFieldList& fields) = 0;
  virtual bool TryLock(int32_t kind) = 0;
  // The driver's file type.
  virtual const QmFileType& GetFileType() const = 0;

  // Replaces the blob file by a new one on name (its ".qdb" companion) opened with flags.
  virtual void OpenBlobFile(const char* name, int32_t flags);
  // A driver whose records can be scrambled rewrites the whole file unscrambled, dropping the password, or
  // scrambled under a new one; the base does nothing.
  virtual void QmDecrypt(const char* password);
  virtual void QmEncrypt(const char* password);
  // Hold back, and later carry out, the release of blobs whose references are gone.
  virtual void DelayExternalUpdates();
  virtual void PerformExternalUpdates();
  virtual const char* GetFileExtension() const;
  virtual const char* GetFileTypeDescription() const;
  virtual double GetFractionUsed() { return 1.0; }
  // A new empty field of the driver's field class.
  virtual std::unique_ptr<QmField> CreateField();
  // The file-name part of the name (no folder, no extension).
  virtual const char* GetFileName() const;
  virtual void PackData() {}
  // Reads the header data and the fields from the descriptor (the file's own one when none is given). Fields,
  // categories and relate fields are appended to what the file holds.
  virtual void ReadStructure(QmIniFile* descriptor);
  // Writes the header data and the fields (the file's own when none are given) into the descriptor, which must not
  // have a [FileInfo] section yet; without one, the file's ".qds" is replaced whole by a new descriptor.
  virtual void WriteStructure(QmIniFile* descriptor, QmFieldList* fields);
  // Ends the running transaction, tells the listeners FLClose, writes back and releases the indexes, forgets the
  // structure, the name, the selection position and the lock counts, and deletes records, blob file and transaction
  // log. An index file that could be neither written nor removed is raised once the file is closed.
  virtual void Close();

  // A new file of the driver with the fields (laid out by PackFields) and primary key; with buildIndexes its indexed
  // fields get empty index files. The base raises "This driver can not create a new file.".
  virtual void Create(const char* name, QmFieldList& fields, int16_t primaryKeyFieldCount, bool buildIndexes);
  // Removes every record; the base raises "Empty function not supported".
  virtual void Empty();

  // The file as a group (data, descriptor, index files, blob file): names are data-file paths with or without their
  // extension.
  // Makes and opens (read, write, create, truncate) a new file of this driver under name with the structure of the
  // open source: its fields (or the given ones), flag types and primary key field count.
  virtual void CreateAndOpenFrom(const char* name, QmFile& source, QmFieldList* fields);
  // CreateAndOpenFrom, then a copy of every record of source under one transaction, with progress and cancel
  // ("Copying from "%s" to "%s" canceled by user"). Indexing of the new file is off afterwards.
  virtual void CreateFrom(const char* name, QmFile& source, QmProgressInterface& progress, QmFieldList* fields);
  // Copies the descriptor (its FileName then names the destination's data file) and/or the data file, index files
  // and blob file of source over destination; index files that destination has and source lacks are removed.
  virtual void Copy(const char* destination, const char* source, int32_t, bool copyDescriptor, bool copyData);
  void CopyIndexes(const char* destination, const char* source);
  void CopyBlobFile(const char* destination, const char* source);
  // Renames the data file, the descriptor (whose FileName then names the new data file) and the blob file; index
  // files keep their old names. A password is refused ("QmFile's Rename can not handle passwords").
  virtual void Rename(const char* newName, const char* oldName, const char* password);
  // Deletes the descriptor and/or the data file with its index files (as many as the descriptor's NumberOfFields,
  // or 500 without a descriptor), blob file and transaction log.
  virtual void DeleteFile(const char* name, int32_t, bool deleteDescriptor, bool deleteData);

  // Secondary indexes.
  // The index file of a field: the data file's path with the field's number as a "%03d" extension (a mapped
  // field's target number).
  QmString GetIndexFileName(int32_t fieldNumber) const;
  // An empty index for a field of the type letter and length; a blob field's needs the data file's ".qdb" ("Cannot
  // create index on blob field without a blob file").
  std::unique_ptr<QmIndex> GetNewIndex(char type, int16_t length, int32_t recordCount);
  virtual bool IndexFileExists(int32_t fieldNumber);
  // Whether each field's index file exists, the folder read once.
  std::vector<bool> IndexFilesExist();
  // The field's index (a mapped field's target's), loaded from its file or built from the records on first use. The
  // index file must describe the file's records (with adding: one record fewer, for a record just added).
  virtual QmIndex& GetIndex(int32_t fieldNumber, bool adding = false);
  // Builds the field's index from the records (with its inverse index when the field asks for one, from version 420
  // on) and puts it in the field's slot, marked changed. "Index already exists" when its file exists, "Cannot create
  // an index on a mapped field". A message text given is emptied. An empty index is right only for a file without
  // records, which a build gives too, so inMemory changes nothing.
  virtual void AddIndex(int32_t fieldNumber, bool inMemory, int32_t, int32_t, QmString* message, int16_t version,
                        QmProgressInterface& progress);
  virtual void AddIndex(int32_t fieldNumber, int32_t, int32_t, QmString* message, int16_t version,
                        QmProgressInterface& progress);
  // Deletes the field's index file; a loaded index stays.
  virtual void RemoveIndex(const char* fieldName);
  virtual void RemoveIndex(int32_t fieldNumber);
  // Writes an empty index file (version 510) for every indexed field that is not mapped, named like fileName (or
  // the file itself).
  virtual void BuildEmptyIndexes(const char* fileName);
  // Releases every loaded index, first writing the changed ones unless deleteFiles, then with deleteFiles deletes
  // the index files. A write that fails (a read-only folder) is passed over and the index file it would have
  // replaced, no longer matching the data, is deleted; one that cannot be deleted either raises.
  void ClearIndexes(bool deleteFiles);
  // Releases every loaded index without writing it and deletes the fields' index files.
  void DeleteIndexes();
  // Deletes the index files name.000 to name.(count - 1) that exist.
  static void DeleteIndexesFor(const char* name, int32_t count);
  // Switching indexing off first writes the loaded indexes back.
  void SetIndexingState(bool on);
  bool GetIndexingState() const noexcept { return indexingEnabled_; }
  // Makes sure every indexed field has its index, and loads them all.
  void LoadIndexes();
  // Builds the index of every indexed field that has neither a file nor a loaded index (with rebuild: of every
  // indexed field) and deletes index files of fields without an index. Failures are collected and raised together
  // afterwards, one line each ending in CR LF.
  void VerifyIndexExists(bool rebuild, QmProgressInterface& progress, int16_t version);
  // Selects in result the records whose value of the field equals low (high null) or lies in low..high (raw field
  // values); alternate uses the caseless order. "Indexing must be enabled to perform a search." while it is off.
  void Search(int32_t fieldNumber, const void* low, const void* high, QmSet& result, int32_t, bool alternate);
  // Sorts the records in place by the key fields through the external sort (run files in runFilePath, nodes
  // records in memory, cacheSize bytes of run-file buffers); with rebuildIndexes every index is built anew. A
  // cancel leaves the records as they were.
  virtual void Sort(const QmFieldNumbers& keyFields, QmProgressInterface& progress, const char* runFilePath,
                    int32_t nodes, int32_t cacheSize, bool rebuildIndexes);

  // Navigation over the selection set, in record-number order. Each reads into record, or into the current record
  // when none is given, and returns the record number read, 0 when there is none.
  int32_t GetRecordsInSelection();
  // The ordinal of the current record among the selected records, 0 when it is not selected or there is none.
  int32_t GetSelectedRecordNumber();
  int32_t GotoFirstRecord(QmFileRecord* record = nullptr);
  int32_t GotoLastRecord(QmFileRecord* record = nullptr);
  int32_t NextRecord(QmFileRecord* record = nullptr);
  int32_t PreviousRecord(QmFileRecord* record = nullptr);
  // Reads the n-th selected record (n from 1).
  int32_t GotoSelectedRecord(int32_t n, QmFileRecord* record = nullptr);
  // The selection becomes a copy of the live set.
  void AllRecords();
  // The selection set, for a caller that changes it; CheckSystemSet must follow the change.
  QmSet& GetSystemSet();
  // Recounts the selection after a caller changed it and tells the listeners FLCheckSystemSet.
  void CheckSystemSet();
  // Re-reads the file's state after another program changed it: sets resized to the record count (all selected)
  // when it changed, the first record read, and FLRefresh.
  virtual void Refresh();
  // Whether a record that is added joins the selection (it always joins the live set); on by default.
  void SetSelectNewRecords(bool on) noexcept { selectNewRecords_ = on; }
  // Whether the record maintenance keeps the sets and tells the listeners; on by default.
  void SetSetMaintenance(bool on) noexcept { setMaintenance_ = on; }

  // Record maintenance through the primary key (the first GetPrimaryKeyFieldCount fields).
  // The number of the first record whose primary key equals the record's, 0 when there is none, found through the
  // indexes of the key fields. A file without primary key fields raises "No primary key defined for this file".
  virtual int32_t GetRecordNumberByKey(QmFileRecord& record);
  // Reads the record with the key record's primary key into record (the current record when none is given);
  // returns its number, 0 when there is none (nothing is read then).
  virtual int32_t GotoRecordByPrimaryKeys(QmFileRecord& keyRecord, QmFileRecord* record = nullptr);
  // Appends the record unless a record with the same primary key exists; returns its number.
  virtual int32_t DataAdd(QmFileRecord& record);
  // Deletes the record with the record's primary key (its image into oldRecord when given); returns its number.
  virtual int32_t DataRemove(QmFileRecord& record, QmFileRecord* oldRecord);
  // Overwrites the record with the record's primary key (its image into oldRecord when given); returns its number.
  virtual int32_t DataUpdate(QmFileRecord& record, QmFileRecord* oldRecord);
  // DataRemove of keyRecord's record, then DataAdd of newRecord; when the add fails, the removed record is added
  // back (from oldRecord, or from a record of the file's own when none is given) and the failure passes on.
  virtual void DataReplace(QmFileRecord& keyRecord, QmFileRecord& newRecord, QmFileRecord* oldRecord,
                           int32_t& removedNumber, int32_t& addedNumber);

  // Record maintenance through a transaction: an append action for the record, a modify action for record n.
  void AppendRecord(QmTransaction& transaction, QmFileRecord& record);
  void SaveRecord(QmTransaction& transaction, int32_t recordNumber, QmFileRecord& record);

  // Index, set and listener upkeep, called after the storage changed: record n added, deleted, changed in place, or
  // record oldNumber taken out and newNumber put in. previous is the record's image before the change, when known.
  virtual void FileMaintenanceAdd(int32_t recordNumber, const QmFileRecord& record);
  virtual void FileMaintenanceDelete(int32_t recordNumber);
  virtual void FileMaintenanceModify(int32_t recordNumber, const QmFileRecord* previous, const QmFileRecord& record);
  virtual void FileMaintenanceReplace(int32_t oldNumber, int32_t newNumber, const QmFileRecord* previous,
                                      const QmFileRecord& record);

  // Transactions: at most one runs on a file. BeginTransaction makes the file's own old-style transaction (taking
  // the write lock first when asked) and owns it; RegisterTransaction attaches one made elsewhere, which the file
  // does not own; EndTransaction ends the running one.
  virtual QmTransaction* BeginTransaction(bool writeLock);
  virtual void EndTransaction(QmTransaction& transaction);
  virtual void RegisterTransaction(QmTransaction& transaction);
  // A new logged transaction for the file's log, owned by the caller.
  virtual std::unique_ptr<QmTransaction> StartTransaction(uint32_t value, const char* text);
  // The log of a file open for writing, else "No transaction log available; file is either not open or
  // read-only.".
  QmFileTransactionLogBase& GetTransactionLog();
  QmTransaction* GetTransaction() const noexcept { return transaction_; }

  // File-level locks, counted: kind 512 (WRITE) and any other kind (READ). Drivers take their storage lock first.
  virtual void Lock(int32_t kind);
  // Counts one lock of the kind less; true when the file's last lock of that kind is gone (also when none was
  // held). Releasing the last write lock switches the listeners back on and tells them FLRefresh.
  virtual bool Unlock(int32_t kind);
  uint16_t GetLockCount(int32_t kind) const noexcept;

  // Listeners (not owned) and checkpoints.
  void AddActionListener(QmFileListener& listener);
  void RemoveActionListener(QmFileListener& listener);
  // Switches the listeners on (off), telling them FLActivate (first FLDeactivate) when notify is true.
  void ActivateListeners(bool notify);
  void DeactivateListeners(bool notify);
  // A new checkpoint holding the current selection; the caller owns it.
  virtual std::unique_ptr<QmFileCheckPoint> GetCheckPoint();
  // Brings back the checkpoint's selection; an expired checkpoint is refused.
  virtual void RestoreCheckPoint(QmFileCheckPoint& checkPoint);

  const QmString& GetFullPath() const;
  const QmFileName& GetName() const noexcept { return name_; }
  // Drive, folder, file name and extension equal byte for byte.
  bool IsSameFile(const QmFile& other) const noexcept { return name_ == other.name_; }

  const QmString& GetTitle() const noexcept { return title_; }
  void SetTitle(const char* title);
  const QmString& GetInformation() const noexcept { return information_; }
  void SetInformation(const char* information);
  const QmString& GetInputLayout() const noexcept { return inputLayout_; }
  int16_t GetInputLayoutNumber() const noexcept { return inputLayoutNumber_; }
  int16_t GetPrimaryKeyFieldCount() const noexcept { return primaryKeyFieldCount_; }
  int16_t GetNumRelateFields() const noexcept { return relateFieldCount_; }
  // Relate field n from 0, range-checked.
  const QmString& GetRelateField(int32_t n) const;
  // When oldPassword equals the file's password byte for byte, the password becomes newPassword (it reaches the
  // descriptor at the next WriteStructure); otherwise "Invalid password modification attempted.".
  void SetPassword(const char* oldPassword, const char* newPassword);

  QmFileRecord* GetCurrentRecord() const noexcept { return currentRecord_.get(); }
  // The second record made at open, which receives record images that nobody else asked for.
  QmFileRecord* GetScratchRecord() const noexcept { return scratchRecord_.get(); }
  const QmFlagTypeList& GetFlagTypes() const noexcept { return flagTypes_; }

  int32_t GetNumFields() const noexcept { return static_cast<int32_t>(fields_.size()); }
  // Field n from 0; outside the fields "Index %d out of range; array is from %d to %d".
  QmField& FieldGetInfo(int32_t fieldNumber) const;
  QmField& FieldGetInfo(const char* name) const;
  // The first field whose name equals name ignoring ASCII case; none raises QmFieldNotFoundException.
  int32_t GetFieldNumber(const char* name) const;
  // The same, -1 when no field has the name.
  int32_t FindFieldNumber(const char* name) const noexcept;

  void AddCategory(const char* text);
  // Category n from 0, range-checked.
  const QmString& GetCategory(uint16_t n) const;
  int32_t GetNumCategories() const noexcept { return static_cast<int32_t>(categories_.size()); }
  // Removes category n; while categories remain, fields of a later category move down by one and fields of
  // category n get category 0.
  void RemoveCategory(uint16_t n);

  // The descriptor of the data file name: its ".qds", else "default.qds" of its folder, else "Unable to open .QDS
  // for %s". The caller owns the document (all sections loaded).
  static std::unique_ptr<QmIniFile> GetIniFile(const char* name);
  // The field loops. Without flag types the file's own are used.
  void ReadFieldArray(QmIniFile& descriptor, QmFieldList& fields, const QmFlagTypeList* flagTypes);
  void WriteFieldArray(QmFieldList& fields, QmIniFile& descriptor, const QmFlagTypeList* flagTypes);
  // The first "Field%d" section, from "Field1" up to the first missing one, whose FieldName equals name byte for
  // byte; sets fieldNumber to its field number when found. Null when there is none.
  static QmIniSection* FindFieldByName(QmIniFile& descriptor, const char* name, uint16_t* fieldNumber);
  // The file's own flag types from the section's UserFlag lines (after deleting the old ones when clear is true).
  void ReadUserFlags(QmIniSection& section, bool clear);
  void WriteUserFlags(QmIniSection& section);

  // The file's own format library for its fields, or null (the fields then use the global one).
  QmFormatLib* GetFormatLib() const noexcept { return formatLib_; }
  void SetFormatLib(QmFormatLib* library) noexcept { formatLib_ = library; }

 protected:
  // The first half of a driver's Open: closes, takes the name, reads the structure (from the descriptor given,
  // else the alternate descriptor, which must exist, else the file's own), makes one empty index slot per field
  // (deleting the index files when truncating), and with the write bit makes a new transaction log. A password the
  // driver stored before is kept for the check in ReadStructure.
  void OpenSetup(const char* name, int32_t flags, const char* alternateDescriptor, QmIniFile* descriptor);
  // The second half: gives the fields this file, makes the current and scratch records, sizes the selection and
  // live sets to the record count, all selected, and reads the first record into the current record.
  void OpenFinish();

  // The password the caller gave; drivers whose records are scrambled use it as their key text.
  const QmString& GetPassword() const noexcept { return password_; }
  // Drivers that check a password store it here before OpenSetup.
  void StorePassword(const char* password);
  QmFieldList& GetFields() noexcept { return fields_; }
  QmBlobFile* GetBlobFile() const noexcept { return blobFile_.get(); }
  // The transaction log of a file open for writing, else null.
  QmFileTransactionLogBase* FindTransactionLog() const noexcept { return transactionLog_.get(); }
  QmSet& GetSelectionSet() noexcept { return selectionSet_; }
  QmSet& GetLiveSet() noexcept { return liveSet_; }
  // BuildEmptyIndexes over a list of fields that are not (yet) the file's own.
  void BuildEmptyIndexes(const char* fileName, const QmFieldList& fields);
  // A new field of this driver describing field source of another file as field fieldNumber (CreateAndOpenFrom):
  // type, length, precision, category, the three flag words, index count, name, and the mapping, format or filter.
  // Drivers add what their own fields carry.
  virtual std::unique_ptr<QmField> NewFieldFrom(const QmField& source, uint16_t fieldNumber);

 private:
  // The header keys of [FileInfo]: texts and counts, relate fields, the password check, categories, UserFlag lines.
  void ReadFileInfo(QmIniSection& fileInfo);
  void CheckPassword(QmIniSection& fileInfo);
  void ClearStructure() noexcept;
  // Notes that record (the current record) is the ordinal-th selected record; ordinal 0 forgets the position.
  void SetPosition(int32_t record, int32_t ordinal) noexcept;

  // The slot of a field's index: the field's own number, or a mapped field's target's.
  int32_t GetIndexSlot(int32_t fieldNumber) const;
  // Puts an index into slot m (replacing and deleting what it held).
  void PutIndex(int32_t slot, std::unique_ptr<QmIndex> index);
  // Reads slot m's index from its file; the index must describe recordCount records.
  QmIndex& ReadIndexFile(int32_t slot, int32_t recordCount);
  // Writes an index whole into an index file (through a temporary file).
  static void WriteIndexFile(const char* path, QmIndex& index, int16_t version);
  // The index of slot m to keep in step with a change of record recordNumber: the loaded one (which must hold that
  // record, or with adding the record after its last), else the one in its file (which must describe recordCount
  // records); none when neither exists, after building it from the data, which already holds the change.
  QmIndex* GetIndexForUpkeep(int32_t slot, int32_t recordCount, int32_t recordNumber, bool adding);
  // Runs step(field number, field) for every indexed field that is not mapped; a failure drops every index of the
  // file with its index file before it passes on. While indexing is off, a change drops them instead (once).
  template <class Step>
  void UpkeepIndexes(Step step);
  // UpkeepIndexes for the fields that take a record's value: apply(index, raw value) on each index there is to keep
  // in step (the other arguments as for GetIndexForUpkeep); blob indexes are dropped instead.
  template <class Apply>
  void UpkeepIndexesWithValue(const QmFileRecord& record, int32_t recordCount, int32_t recordNumber, bool adding,
                              Apply apply);
  // The index steps of the FileMaintenance operations.
  void IndexesRecordAdded(int32_t recordNumber, const QmFileRecord& record);
  void IndexesRecordDeleted(int32_t recordNumber);
  void IndexesRecordChanged(int32_t recordNumber, const QmFileRecord& record);
  void IndexesRecordReplaced(int32_t oldNumber, int32_t newNumber, const QmFileRecord& record);
  // Releases slot m's index without writing it and deletes its index file.
  void DropIndex(int32_t slot);

  // The selection position: ordinal (0 when not known) of record positionRecord_ among the selected records. It is
  // trusted only while positionRecord_ is still the current record.
  int32_t position_ = 0;
  int32_t positionRecord_ = 0;
  int32_t selectionCount_ = 0;
  uint16_t writeLockCount_ = 0;
  uint16_t readLockCount_ = 0;
  bool setMaintenance_ = true;
  bool selectNewRecords_ = true;
  bool transactionWriteLock_ = false;
  int16_t inputLayoutNumber_ = 0;
  int16_t relateFieldCount_ = 0;
  int16_t primaryKeyFieldCount_ = 0;
  QmFileName name_;
  QmSet selectionSet_;
  QmSet liveSet_;
  QmString inputLayout_;
  QmString title_;
  QmString information_;
  QmString password_;
  QmFlagTypeList flagTypes_;
  QmVector<QmString> categories_;
  QmFieldList fields_;
  QmVector<QmString> relateFields_;
  std::unique_ptr<QmFileTransactionLogBase> transactionLog_;
  std::unique_ptr<QmFileRecord> currentRecord_;
  std::unique_ptr<QmFileRecord> scratchRecord_;
  std::unique_ptr<QmBlobFile> blobFile_;
  QmFormatLib* formatLib_ = nullptr;
  // One slot per field; the file owns the loaded indexes.
  QmPointerVector<QmIndex> indexes_;
  bool indexingEnabled_ = true;
  // While indexing is off: the index files were dropped after a record change (and nothing was indexed since).
  bool indexesDroppedWhileOff_ = false;
  QmMultiFileListener listeners_;
  // The running transaction, and the one the file made itself (BeginTransaction), which it deletes at its end.
  QmTransaction* transaction_ = nullptr;
  std::unique_ptr<QmTransaction> ownTransaction_;
};
