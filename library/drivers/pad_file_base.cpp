#include <cstdio>
#include <limits>
#include <string>

#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/drivers/pad_file.h"
#include "library/drivers/pad_record.h"
#include "library/drivers/qm_primary_index.h"
#include "library/files/qm_blob_file.h"
#include "library/files/qm_field.h"
#include "library/files/qm_field_type.h"
#include "library/files/qm_file_record.h"
#include "library/io/qm_file_error.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io_unbuffered.h"

namespace {

constexpr const char* kClassName = "PADFileBase";
constexpr const char* kFileInfo = "FileInfo";

PADRecord& AsPADRecord(QmFileRecord& record) {
  auto* pad = dynamic_cast<PADRecord*>(&record);
  if (pad == nullptr) {
    QmException::Throw("Passed-in file record is not a PAD record", kClassName);
  }
  return *pad;
}

// Runs step; when it fails, runs undo to take back what came before it. A failing undo leaves the table changed:
// the step's failure then says so and gets level 2.
template <class Step, class Undo>
void UndoOnFailure(Step step, Undo undo) {
  try {
    step();
  } catch (QmException& failure) {
    try {
      undo();
    } catch (const QmException& undoFailure) {
      failure.AddErrorMessage(
          (std::string(" (the change could not be taken back: ") + undoFailure.GetErrorMessage() + ")").c_str(), false);
      failure.SetLevel(2);
    }
    throw;
  }
}

// The blob references of a record just taken out of the index are given up; when that fails, the record goes back.
void DropBlobReferences(QmPrimaryIndex& index, const QmBlobFile* blobFile, PADRecord& image) {
  if (blobFile != nullptr) {
    UndoOnFailure([&] { image.DecrementBlobReferences(); }, [&] { index.Insert(image); });
  }
}

// Puts record in the place of image, just taken out of the index, where record's key puts it, and moves the blob
// references from image to record; a step that fails takes back the ones before it. Returns record's number.
int32_t PutInPlaceOf(QmPrimaryIndex& index, const QmBlobFile* blobFile, PADRecord& record, PADRecord& image) {
  int32_t number = 0;
  UndoOnFailure([&] { number = index.Insert(record); }, [&] { index.Insert(image); });
  if (blobFile != nullptr) {
    UndoOnFailure([&] { image.UpdateBlobReferences(record); },
                  [&] {
                    index.Delete(record, nullptr);
                    index.Insert(image);
                  });
  }
  return number;
}

}  // namespace

std::unique_ptr<QmFileType> PADFileClusteredType::Clone() const {
  return std::make_unique<PADFileClusteredType>();
}

void PADFileClusteredType::GetSupportedFieldTypes(QmVector<const QmFieldType*>& list) const try {
  for (const QmFieldType* type :
       {&QmFieldType::kAlpha, &QmFieldType::kBinary, &QmFieldType::kBlob, &QmFieldType::kBoolean, &QmFieldType::kDate,
        &QmFieldType::kLong, &QmFieldType::kNumber, &QmFieldType::kShort, &QmFieldType::kTimestamp, &QmFieldType::kTime,
        &QmFieldType::kUnsignedShort, &QmFieldType::kUnsignedLong}) {
    list.push_back(type);
  }
}
QM_TRAIL_STD("GetSupportedFieldTypes()", "PADFileClusteredType")

std::unique_ptr<QmFile> PADFileClusteredType::NewFile() const try { return std::make_unique<PADFileClustered>(); }
QM_TRAIL_STD("NewFile()", "PADFileClusteredType")

const PADFileClusteredType& PADFileClusteredType::Instance() {
  static const PADFileClusteredType instance;
  return instance;
}

QmPIndexLock::QmPIndexLock(QmPrimaryIndex& index) : index_(&index) {
  index.BeginUpdates();
}

QmPIndexLock::~QmPIndexLock() {
  if (index_ != nullptr) {
    try {
      index_->CommitUpdates();
    } catch (...) {
      // A destructor reports nothing.
    }
  }
}

void QmPIndexLock::Release() try {
  QmPrimaryIndex* index = index_;
  index_ = nullptr;
  if (index != nullptr) {
    index->CommitUpdates();
  }
}
QM_TRAIL("Release()", "QmPIndexLock")

PADFileBase::PADFileBase() = default;

PADFileBase::~PADFileBase() = default;

QmPrimaryIndex& PADFileBase::Index() {
  QmPrimaryIndex* index = GetPrimaryIndex();
  if (index == nullptr) {
    QmException::Throw("PAD file is not open", kClassName);
  }
  return *index;
}

QmString PADFileBase::Companion(const char* name, const char* extension) {
  QmFileName path(name);
  path.SetExtension(extension);
  path.MatchExistingCase();
  return path.GetFullPath();
}

QmFieldNumbers PADFileBase::KeyFields(int16_t count) {
  if (count < 1) {
    QmException::Throw("PAD Files currently require primary indexes", kClassName);
  }
  QmFieldNumbers fields;
  for (int16_t i = 0; i < count; ++i) {
    fields.push_back(static_cast<uint16_t>(i));
  }
  return fields;
}

void PADFileBase::CheckLayout(const QmFieldList& fields, const char* fileName) {
  int32_t offset = 0;
  for (const QmField* field : fields) {
    if (field->GetByteOffset() != offset) {
      QmThrowFileError(kClassName, fileName != nullptr ? fileName : "",
                       "Field %s has the byte offset %d, but a PAD record places it at %d",
                       field->GetName().GetCString(), static_cast<int32_t>(field->GetByteOffset()), offset);
    }
    offset += PADStoredLength(field->GetType(), field->GetLength());
  }
  const int32_t length = PADRecordLength(fields);
  if (fields.empty() || length > std::numeric_limits<uint16_t>::max()) {
    QmThrowFileError(kClassName, fileName != nullptr ? fileName : "",
                     "A PAD record of %d fields and %d bytes cannot be stored", static_cast<int32_t>(fields.size()),
                     length);
  }
}

void PADFileBase::PackFields(QmFieldList& fields) try {
  int32_t offset = 0;
  for (QmField* field : fields) {
    field->SetByteOffset(static_cast<int16_t>(offset));
    offset += PADStoredLength(field->GetType(), field->GetLength());
  }
}
QM_TRAIL("PackFields()", "PADFile")

int32_t PADFileBase::DataAdd(QmFileRecord& record) try {
  PADRecord& pad = AsPADRecord(record);
  QmPrimaryIndex& index = Index();
  const int32_t number = index.Insert(pad);
  if (GetBlobFile() != nullptr) {
    UndoOnFailure([&] { pad.IncrementBlobReferences(); }, [&] { index.Delete(pad, nullptr); });
  }
  return number;
}
QM_TRAIL("DataAdd()", kClassName)

int32_t PADFileBase::DataAppend(QmFileRecord& record) try { return DataAdd(record); }
QM_TRAIL("DataAppend()", kClassName)

int32_t PADFileBase::DataInsert(int32_t, QmFileRecord& record) try { return DataAdd(record); }
QM_TRAIL("DataInsert()", kClassName)

void PADFileBase::DataDelete(int32_t recordNumber, QmFileRecord* oldRecord) try {
  PADRecord& image = AsPADRecord(oldRecord != nullptr ? *oldRecord : *GetScratchRecord());
  QmPrimaryIndex& index = Index();
  index.Delete(recordNumber, &image);
  DropBlobReferences(index, GetBlobFile(), image);
}
QM_TRAIL("DataDelete()", kClassName)

int32_t PADFileBase::DataRemove(QmFileRecord& record, QmFileRecord* oldRecord) try {
  PADRecord& image = AsPADRecord(oldRecord != nullptr ? *oldRecord : *GetCurrentRecord());
  QmPrimaryIndex& index = Index();
  const int32_t number = index.Delete(record, &image);
  DropBlobReferences(index, GetBlobFile(), image);
  return number;
}
QM_TRAIL("DataRemove()", kClassName)

int32_t PADFileBase::DataModify(int32_t recordNumber, QmFileRecord& newRecord, QmFileRecord* oldRecord) try {
  PADRecord& record = AsPADRecord(newRecord);
  PADRecord& image = AsPADRecord(oldRecord != nullptr ? *oldRecord : *GetScratchRecord());
  QmPrimaryIndex& index = Index();
  index.Delete(recordNumber, &image);
  return PutInPlaceOf(index, GetBlobFile(), record, image);
}
QM_TRAIL("DataModify()", kClassName)

int32_t PADFileBase::DataUpdate(QmFileRecord& record, QmFileRecord* oldRecord) try {
  PADRecord& fresh = AsPADRecord(record);
  PADRecord& image = AsPADRecord(oldRecord != nullptr ? *oldRecord : *GetScratchRecord());
  QmPrimaryIndex& index = Index();
  index.Delete(fresh, &image);
  return PutInPlaceOf(index, GetBlobFile(), fresh, image);
}
QM_TRAIL("DataUpdate()", kClassName)

void PADFileBase::GotoRecord(int32_t recordNumber, QmFileRecord* record) try {
  Index().GetRecord(recordNumber, record != nullptr ? *record : *GetCurrentRecord());
  currentRecord_ = recordNumber;
}
QM_TRAIL("GotoRecord()", kClassName)

int32_t PADFileBase::GotoRecordByPrimaryKeys(QmFileRecord& keyRecord, QmFileRecord* record) try {
  currentRecord_ = Index().GetRecord(keyRecord, record != nullptr ? *record : *GetCurrentRecord());
  return currentRecord_;
}
QM_TRAIL("GotoRecordByKeys()", kClassName)

int32_t PADFileBase::GetRecordNumberByKey(QmFileRecord& record) try {
  std::unique_ptr<QmFileRecord> found = GetNewRecord();
  return Index().GetRecord(record, *found);
}
QM_TRAIL("GetRecordNumberByKey()", kClassName)

int32_t PADFileBase::GetNumRecords() try {
  QmPrimaryIndex* index = GetPrimaryIndex();
  return index != nullptr ? static_cast<int32_t>(index->CalculateNumberOfRecords()) : 0;
}
QM_TRAIL("GetNumRecords()", kClassName)

std::unique_ptr<QmFileRecord> PADFileBase::GetNewRecord() try {
  return std::make_unique<PADRecord>(&GetFields(), GetBlobFile(), static_cast<uint16_t>(GetRecordLength()));
}
QM_TRAIL_STD("GetNewRecord()", kClassName)

void PADFileBase::ReleaseTransactionLock() {
  const std::unique_ptr<QmPIndexLock> lock = std::move(transactionLock_);
  if (lock != nullptr) {
    lock->Release();
  }
}

QmTransaction* PADFileBase::BeginTransaction(bool writeLock) try {
  QmTransaction* transaction = QmFile::BeginTransaction(writeLock);
  ReleaseTransactionLock();
  transactionLock_ = std::make_unique<QmPIndexLock>(Index());
  return transaction;
}
QM_TRAIL_STD("BeginTransaction()", kClassName)

void PADFileBase::RegisterTransaction(QmTransaction& transaction) try {
  QmFile::RegisterTransaction(transaction);
  ReleaseTransactionLock();
  transactionLock_ = std::make_unique<QmPIndexLock>(Index());
}
QM_TRAIL_STD("RegisterTransaction()", kClassName)

void PADFileBase::EndTransaction(QmTransaction& transaction) try {
  QmFile::EndTransaction(transaction);
  ReleaseTransactionLock();
  Flush();
}
QM_TRAIL("EndTransaction()", kClassName)

QmIOUnbuffered& PADFileBase::LockStream() {
  if (lockStream_ == nullptr) {
    QmException::Throw("PAD file is not open", kClassName);
  }
  return *lockStream_;
}

bool PADFileBase::TakeLock(int32_t kind, bool wait) {
  QmIOUnbuffered& stream = LockStream();
  const bool first = GetLockCount(QM_READ_LOCK) == 0 && GetLockCount(QM_WRITE_LOCK) == 0;
  if (wait) {
    stream.Lock(kind, 0, 0);
  } else if (!stream.TryLock(kind, 0, 0)) {
    return false;
  }
  try {
    // Another user of the files may have changed them before the lock was granted.
    if (first) {
      Index().Reload();
    }
    QmFile::Lock(kind);
  } catch (...) {
    stream.UnLock(kind, 0, 0);
    throw;
  }
  return true;
}

void PADFileBase::Lock(int32_t kind) try { TakeLock(kind, true); }
QM_TRAIL("Lock()", kClassName)

bool PADFileBase::TryLock(int32_t kind) try { return TakeLock(kind, false); }
QM_TRAIL("TryLock()", kClassName)

bool PADFileBase::Unlock(int32_t kind) try {
  QmIOUnbuffered& stream = LockStream();
  // The others see the changes before they can lock the file.
  if (kind == QM_WRITE_LOCK && GetLockCount(QM_WRITE_LOCK) == 1) {
    Index().CommitUpdates();
  }
  const bool streamReleased = stream.UnLock(kind, 0, 0);
  const bool fileReleased = QmFile::Unlock(kind);
  if (streamReleased != fileReleased) {
    QmException::Throw("QmIO and QmFile lock counts do not match", kClassName);
  }
  return fileReleased;
}
QM_TRAIL("Unlock()", kClassName)

void PADFileBase::Open(const char* name, int32_t flags, const char*, const char* alternateDescriptor,
                       QmIniFile* descriptor) try {
  try {
    OpenSetup(name, flags, alternateDescriptor, descriptor);
    CheckLayout(GetFields(), GetFullPath());
    for (const QmField* field : GetFields()) {
      if (field->GetType() == 'B') {
        OpenBlobFile(GetFullPath(), flags);
        break;
      }
    }
    SetRecordLength(DerivedOpen(GetPrimaryKeyFieldCount(), GetFullPath(), flags));
    lockStream_ =
        std::make_unique<QmIOUnbuffered>(Companion(GetFullPath(), ".qdf"), flags & (QM_IO_READ | QM_IO_WRITE));
    OpenFinish();
  } catch (const QmException&) {
    // A file that failed to open is left closed, never half open.
    try {
      Close();
    } catch (const QmException&) {
      // The caller needs the reason the open failed.
    }
    throw;
  }
}
QM_TRAIL_STD("Open()", kClassName)

void PADFileBase::Close() try {
  if (GetTransaction() != nullptr) {
    EndTransaction(*GetTransaction());
  }
  ReleaseTransactionLock();
  DerivedClose();
  lockStream_.reset();
  currentRecord_ = 0;
  QmFile::Close();
}
QM_TRAIL("Close()", kClassName)

void PADFileBase::Create(const char* name, QmFieldList& fields, int16_t primaryKeyFieldCount, bool buildIndexes) try {
  if (name == nullptr) {
    QmException::Throw("Invalid (null) parameter", kClassName);
  }
  const QmString descriptorPath = Companion(name, ".qds");
  if (QmIOInterface::Exists(descriptorPath)) {
    QmFileException::ThrowFormatted("Header file \"%s\" already exists", kClassName, descriptorPath,
                                    descriptorPath.GetCString());
  }
  KeyFields(primaryKeyFieldCount);
  const QmString dataPath = Companion(name, ".qdf");
  CheckLayout(fields, dataPath);

  QmIniFile descriptor;
  QmFile::WriteStructure(&descriptor, &fields);
  QmIniSection& fileInfo = *descriptor.GetSection(kFileInfo);
  fileInfo.SetString("FileName", QmString(QmFileName(dataPath).GetCompleteFileName()));
  fileInfo.SetInt("PrimaryKeyFields", primaryKeyFieldCount);
  descriptor.SetName(descriptorPath, true, QmIniFile::kOpenMode);
  descriptor.Write(true, QmIniFile::kOpenMode);
  try {
    if (buildIndexes) {
      BuildEmptyIndexes(dataPath, fields);
    }
    DerivedCreateEmpty(primaryKeyFieldCount, dataPath, fields);
  } catch (const QmException&) {
    // A table that could not be made whole is not left half made.
    try {
      QmIOInterface::Delete(descriptorPath);
    } catch (const QmException&) {
      // The caller needs to see why the create failed.
    }
    throw;
  }
}
QM_TRAIL_STD("Create()", kClassName)

void PADFileBase::Copy(const char* destination, const char* source, int32_t, bool copyDescriptor, bool copyData) try {
  QmFile::Copy(destination, source, 0, copyDescriptor, copyData);
  if (copyData) {
    const QmString from = Companion(source, ".qdx");
    const QmString to = Companion(destination, ".qdx");
    if (QmIOInterface::Exists(from)) {
      QmIOInterface::Copy(to, from, QmDefaultProgress);
    } else {
      // An index the source lacks would not describe the copied data; the copy's next open builds one.
      QmIOInterface::Delete(to);
    }
  }
}
QM_TRAIL_STD("Copy()", kClassName)

void PADFileBase::Rename(const char* newName, const char* oldName, const char* password) try {
  QmFile::Rename(newName, oldName, password);
  const QmString index = Companion(oldName, ".qdx");
  if (QmIOInterface::Exists(index)) {
    QmIOInterface::Rename(Companion(newName, ".qdx"), index);
  }
}
QM_TRAIL_STD("Rename()", kClassName)

void PADFileBase::DeleteFile(const char* name, int32_t, bool deleteDescriptor, bool deleteData) try {
  QmFile::DeleteFile(name, 0, deleteDescriptor, deleteData);
  if (deleteData) {
    QmIOInterface::Delete(Companion(name, ".qdx"));
  }
}
QM_TRAIL_STD("DeleteFile()", kClassName)
