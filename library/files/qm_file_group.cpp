// QmFile: the operations on a table as a group of files sharing one path: creating a file with the structure (and
// the records) of another, copying, renaming and deleting.
#include <algorithm>
#include <memory>

#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_record.h"
#include "library/files/qm_flag_type.h"
#include "library/formats/qm_filter.h"
#include "library/io/qm_file_error.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io_interface.h"

namespace {

constexpr const char* kClassName = "QmFile";
constexpr const char* kFileInfo = "FileInfo";
constexpr int32_t kCreateOpenFlags = QM_IO_READ | QM_IO_WRITE | QM_IO_CREATE | QM_IO_TRUNCATE;
// CreateFrom reports progress and looks for a cancel once per this many records: with 2500 records
// that is after 1000 and after 2000.
constexpr int32_t kCopyStep = 1000;
// The index files DeleteFile looks for when the table has no descriptor.
constexpr int32_t kIndexFilesWithoutDescriptor = 500;

// name with the extension, spelled as an existing file spells it.
QmString Companion(const char* name, const char* extension) {
  QmFileName path(name);
  path.SetExtension(extension);
  path.MatchExistingCase();
  return path.GetFullPath();
}

// The [FileInfo] NumberOfFields of name's own descriptor, or -1 when it has none.
int32_t DescriptorFieldCount(const char* name) {
  const QmString descriptor = Companion(name, ".qds");
  if (!QmIOInterface::Exists(descriptor)) {
    return -1;
  }
  QmIniFile document(descriptor, true, false, QmIniFile::kOpenMode);
  QmIniSection* fileInfo =
      document.GetSectionIndex(kFileInfo, 0, false) >= 0 ? document.GetSection(kFileInfo) : nullptr;
  // A descriptor without the section or the key gives 0, and a negative value is raised to 0, so
  // -1 is left to mean that there is no descriptor at all. DeleteFile depends on that difference.
  return fileInfo != nullptr ? std::max(0, fileInfo->GetInt("NumberOfFields", 0)) : 0;
}

// Points the descriptor's FileName (when it has one) at the data file dataName.
void NameDataFile(const char* descriptorPath, const QmString& dataName) {
  QmIniFile document(descriptorPath, true, false, QmIniFile::kOpenMode);
  if (document.GetSectionIndex(kFileInfo, 0, false) < 0) {
    return;
  }
  QmIniSection& fileInfo = *document.GetSection(kFileInfo);
  // A descriptor that has no FileName is left as it is and is not written again.
  if (fileInfo.FindKey("FileName") < 0) {
    return;
  }
  fileInfo.SetString("FileName", dataName);
  document.Write(true, QmIniFile::kOpenMode);
}

// The file name and extension of name with the extension given.
QmString DataFileName(const char* name, const char* extension) {
  QmFileName path(name);
  path.SetExtension(extension);
  return path.GetCompleteFileName();
}

}  // namespace

// Refuses every call. A null name goes into the error as an empty string.
void QmFile::Create(const char* name, QmFieldList&, int16_t, bool) try {
  QmFileException::Throw("This driver can not create a new file.", kClassName, name != nullptr ? name : "");
}
QM_TRAIL("Create()", kClassName)

void QmFile::Empty() try { QmFileException::Throw("Empty function not supported", kClassName, GetFullPath()); }
QM_TRAIL("Empty()", kClassName)

std::unique_ptr<QmField> QmFile::NewFieldFrom(const QmField& source, uint16_t fieldNumber) try {
  std::unique_ptr<QmField> field = CreateField();
  field->SetAttributes(fieldNumber, source.GetType(), source.GetLength(), source.GetPrecision(), source.GetCategory());
  field->SetFlags(source.GetFlags(false), false);
  field->SetFlags(source.GetFlags(true), true);
  field->SetFileFlags(source.GetFileFlags());
  field->SetIndexCount(source.GetIndexCount());
  field->SetName(source.GetName(), nullptr, nullptr, QmField::kNoCategory);
  // A mapped field takes over only the name of its target; the format branches are for fields that
  // are not mapped. A filtered field whose filter is null gets no format set.
  if (source.GetIsMapped()) {
    field->SetMappedFieldName(source.GetMappedFieldName());
  } else if (source.GetFormatOption() == QmField::kFormatted) {
    field->SetFormat(QmField::kFormatted, source.GetFormatName(), nullptr);
  } else if (source.GetFormatOption() == QmField::kFiltered && source.GetFilter() != nullptr) {
    // Cloned, so that the new field does not share a filter object with the source's field.
    field->SetFormat(QmField::kFiltered, nullptr, source.GetFilter()->Clone());
  }
  return field;
}
QM_TRAIL_STD("NewFieldFrom()", kClassName)

void QmFile::CreateAndOpenFrom(const char* name, QmFile& source, QmFieldList* fields) try {
  QmFieldList own;
  // Without a list from the caller, the new file gets one field for each field of the source,
  // numbered from 0 in the same order.
  if (fields == nullptr) {
    for (int32_t i = 0; i < source.GetNumFields(); ++i) {
      std::unique_ptr<QmField> field = NewFieldFrom(source.FieldGetInfo(i), static_cast<uint16_t>(i));
      own.push_back(field.get());
      // Ownership is given up only after push_back has succeeded; if push_back throws, the
      // unique_ptr still frees the field. The flag types below are handed over in the same way.
      field.release();
    }
    fields = &own;
  }
  for (const QmFlagType* type : source.GetFlagTypes()) {
    auto copy = std::make_unique<QmFlagType>(*type);
    flagTypes_.push_back(copy.get());
    copy.release();
  }
  PackFields(*fields);
  Create(name, *fields, source.GetPrimaryKeyFieldCount(), true);
  Open(name, kCreateOpenFlags, nullptr, nullptr, nullptr);
}
QM_TRAIL_STD("CreateAndOpenFrom()", kClassName)

void QmFile::CreateFrom(const char* name, QmFile& source, QmProgressInterface& progress, QmFieldList* fields) try {
  CreateAndOpenFrom(name, source, fields);
  const int32_t count = source.GetNumRecords();
  progress.SetRange(1, count);
  progress.ResetPosition();
  QmSetProgressMessage(progress, 64, "Copying %d records...", count);
  QmSetProgressDetail(progress, 1023, "%s --> %s", source.GetFileName(), name);
  // Writes out and frees the indexes held so far. While indexing is off, the index upkeep drops
  // the index files once and then returns at once, so the copy does not pay for an index update
  // per record. This function does not turn indexing on again.
  SetIndexingState(false);
  QmTransaction* transaction = BeginTransaction(true);
  try {
    // One record of this file serves as the buffer for the whole loop: each round overwrites its
    // fields from the source's current record and appends it. The loop moves the source's current
    // record as it goes.
    QmFileRecord& record = *GetCurrentRecord();
    for (int32_t i = 1; i <= count; ++i) {
      source.GotoRecord(i);
      record.LoadFieldsFrom(*source.GetCurrentRecord());
      AppendRecord(*transaction, record);
      if (i % kCopyStep == 0) {
        if (!progress.ShouldContinue()) {
          QmFileCanceledException::ThrowFormatted("Copying from \"%s\" to \"%s\" canceled by user", kClassName,
                                                  source.GetFileName(), name);
        }
        progress.SetPosition(i);
      }
    }
  } catch (...) {
    // Only the transaction begun above is ended here; if the file has another one or none by now,
    // it is left alone.
    if (GetTransaction() == transaction) {
      try {
        EndTransaction(*transaction);
      } catch (...) {
        // The failure of the copy is the one the caller needs.
      }
    }
    // Raises the first failure again, a cancel included, even when ending the transaction failed
    // too.
    throw;
  }
  EndTransaction(*transaction);
}
QM_TRAIL_STD("CreateFrom()", kClassName)

void QmFile::Copy(const char* destination, const char* source, int32_t, bool copyDescriptor, bool copyData) try {
  // The destination's index files, counted before its descriptor may be replaced, all make way for the source's.
  const int32_t destinationFields = DescriptorFieldCount(destination);
  if (copyDescriptor) {
    const QmString descriptor = Companion(destination, ".qds");
    QmIOInterface::Copy(descriptor, Companion(source, ".qds"), QmDefaultProgress);
    // The copied descriptor still names the source's data file, so it is pointed at the
    // destination's.
    NameDataFile(descriptor, DataFileName(destination, GetFileExtension()));
  }
  if (copyData) {
    QmIOInterface::Copy(Companion(destination, GetFileExtension()), Companion(source, GetFileExtension()),
                        QmDefaultProgress);
    // Without a descriptor the count is -1, which becomes 0 and deletes nothing here. If the
    // destination had 12 fields and the source has 8, this removes .000 to .011, including the
    // four files beyond the source's own fields.
    DeleteIndexesFor(destination, std::max(destinationFields, 0));
    CopyIndexes(destination, source);
    CopyBlobFile(destination, source);
  }
}
QM_TRAIL_STD("Copy()", kClassName)

void QmFile::CopyIndexes(const char* destination, const char* source) try {
  // The largest of the three counts covers every field number that either table is known to have.
  // A missing descriptor adds -1, which never raises the result.
  const int32_t count = std::max({GetNumFields(), DescriptorFieldCount(source), DescriptorFieldCount(destination)});
  for (int32_t i = 0; i < count; ++i) {
    char extension[16];
    std::snprintf(extension, sizeof extension, ".%03d", i);
    const QmString from = Companion(source, extension);
    const QmString to = Companion(destination, extension);
    if (QmIOInterface::Exists(from)) {
      QmIOInterface::Copy(to, from, QmDefaultProgress);
    } else {
      // An index file the source lacks would no longer match the destination's data.
      QmIOInterface::Delete(to);
    }
  }
}
QM_TRAIL_STD("CopyIndexes()", kClassName)

void QmFile::CopyBlobFile(const char* destination, const char* source) try {
  const QmString from = Companion(source, ".qdb");
  if (QmIOInterface::Exists(from)) {
    QmIOInterface::Copy(Companion(destination, ".qdb"), from, QmDefaultProgress);
  }
}
QM_TRAIL_STD("CopyBlobFile()", kClassName)

void QmFile::Rename(const char* newName, const char* oldName, const char* password) try {
  if (password != nullptr && password[0] != '\0') {
    // Refused before the first rename, so a call with a password leaves all files under their old
    // names.
    QmFileException::Throw("QmFile's Rename can not handle passwords", kClassName, oldName != nullptr ? oldName : "");
  }
  QmIOInterface::Rename(Companion(newName, GetFileExtension()), Companion(oldName, GetFileExtension()));
  const QmString descriptor = Companion(newName, ".qds");
  QmIOInterface::Rename(descriptor, Companion(oldName, ".qds"));
  // After the rename the descriptor still holds the old data file name. It must already be at its
  // new path here, because NameDataFile opens it there.
  NameDataFile(descriptor, DataFileName(newName, GetFileExtension()));
  // The blob file belongs with the records that refer to it.
  const QmString blobFile = Companion(oldName, ".qdb");
  if (QmIOInterface::Exists(blobFile)) {
    QmIOInterface::Rename(Companion(newName, ".qdb"), blobFile);
  }
}
QM_TRAIL_STD("Rename()", kClassName)

void QmFile::DeleteFile(const char* name, int32_t, bool deleteDescriptor, bool deleteData) try {
  if (deleteData) {
    // Read before anything is deleted, since the count comes from the descriptor, which may itself
    // be deleted further down.
    const int32_t fields = DescriptorFieldCount(name);
    // With 12 fields this tries .000 to .011. Without a descriptor the number of fields is
    // unknown, and .000 to .499 are tried instead.
    DeleteIndexesFor(name, fields >= 0 ? fields : kIndexFilesWithoutDescriptor);
    QmIOInterface::Delete(Companion(name, GetFileExtension()));
    QmIOInterface::Delete(Companion(name, ".qdb"));
    QmIOInterface::Delete(Companion(name, ".qlg"));
  }
  if (deleteDescriptor) {
    QmIOInterface::Delete(Companion(name, ".qds"));
  }
}
QM_TRAIL_STD("DeleteFile()", kClassName)
