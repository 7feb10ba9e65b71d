// QmFile: the secondary indexes of its fields, the key search and the in-place sort.
#include <cstdio>
#include <memory>
#include <string>

#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/core/qm_set.h"
#include "library/files/qm_blob_file.h"
#include "library/files/qm_blob_index.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_record.h"
#include "library/files/qm_index.h"
#include "library/files/qm_sort.h"
#include "library/files/qm_sort_file_wrapper.h"
#include "library/io/qm_file_replacement.h"
#include "library/io/qm_io.h"

namespace {

constexpr const char* kClassName = "QmFile";
constexpr int32_t kMessageLength = 64;
constexpr int32_t kDetailLength = 32;
constexpr int32_t kBlobStep = 128;
constexpr int32_t kIndexBufferSize = 65536;
// The sort's number of run files.
constexpr int32_t kSortRunFiles = 8;

// The path of name with the field number as a "%03d" extension.
QmFileName IndexFileNameOf(const char* name, int32_t number) {
  QmFileName path(name);
  char extension[16];
  std::snprintf(extension, sizeof extension, ".%03d", number);
  path.SetExtension(extension);
  return path;
}

bool IsBlob(const QmField& field) noexcept {
  return field.GetType() == 'B';
}

// A field's raw value (QmFileRecord::GetField) taken from a record, in a buffer sized for the field.
class RawValue {
 public:
  // The pointer returned is good only until the next call or the end of this object, because the
  // buffer is reused. Filling with zeros first keeps bytes of an earlier, longer value out of the
  // result.
  const char* Of(const QmFileRecord& record, int32_t position, const QmField& field) {
    bytes_.assign(static_cast<size_t>(QmRawValueSize(field)), '\0');
    record.GetField(static_cast<uint16_t>(position), bytes_.data(), static_cast<uint32_t>(bytes_.size()));
    return bytes_.data();
  }

 private:
  std::vector<char, QmAllocator<char>> bytes_;
};

}  // namespace

// A mapped field has no index of its own and uses that of its target. If field 5 is mapped to
// field 2, both give slot 2 and so the file with extension .002. Only one step is followed: a
// target that is itself mapped is not resolved further.
int32_t QmFile::GetIndexSlot(int32_t fieldNumber) const {
  const QmField& field = FieldGetInfo(fieldNumber);
  return field.GetIsMapped() ? GetFieldNumber(field.GetMappedFieldName()) : fieldNumber;
}

QmString QmFile::GetIndexFileName(int32_t fieldNumber) const try {
  QmFileName path = IndexFileNameOf(GetFullPath(), GetIndexSlot(fieldNumber));
  path.MatchExistingCase();
  return path.GetFullPath();
}
QM_TRAIL_STD("GetIndexFileName()", kClassName)

bool QmFile::IndexFileExists(int32_t fieldNumber) try {
  return IndexFileNameOf(GetFullPath(), GetIndexSlot(fieldNumber)).MatchExistingCase();
}
QM_TRAIL_STD("IndexFileExists()", kClassName)

std::vector<bool> QmFile::IndexFilesExist() try {
  std::vector<QmFileName> names;
  for (int32_t i = 0; i < GetNumFields(); ++i) {
    // Element i of the answer belongs to field i; a mapped field contributes the path of its
    // target, so the same path can be in the list more than once.
    names.push_back(IndexFileNameOf(GetFullPath(), GetIndexSlot(i)));
  }
  return QmFileName::ExistMatchingCase(names);
}
QM_TRAIL_STD("IndexFilesExist()", kClassName)

std::unique_ptr<QmIndex> QmFile::GetNewIndex(char type, int16_t length, int32_t recordCount) try {
  if (type != 'B') {
    // A negative length is raised to 0 before the cast, as -1 would otherwise turn into 65535.
    return std::make_unique<QmIndex>(type, static_cast<uint16_t>(std::max<int16_t>(length, 0)), recordCount);
  }
  QmFileName blobName(name_);
  blobName.SetExtension(".qdb");
  // A blob index reads its pieces through the blob file, so it is refused when that file cannot be
  // found.
  if (!blobName.MatchExistingCase()) {
    QmException::Throw("Cannot create index on blob field without a blob file", kClassName);
  }
  auto index = std::make_unique<QmBlobIndex>(std::make_unique<QmBlobFile>(QmString(blobName.GetFullPath()), QM_IO_READ),
                                             recordCount);
  // A record holds many pieces, so a map from record to one key says nothing.
  index->SetBuildInverse(false);
  return index;
}
QM_TRAIL_STD("GetNewIndex()", kClassName)

void QmFile::PutIndex(int32_t slot, std::unique_ptr<QmIndex> index) {
  QmIndex*& entry = indexes_[slot];
  delete entry;
  entry = index.release();
  // There is an index again that a change made with indexing off would leave out of date, so the
  // next such change has to drop the indexes once more.
  indexesDroppedWhileOff_ = false;
}

// Loads the index file of a slot into memory and keeps it there. recordCount is the number of
// records the file was written for, which differs from the table's present count when a record has
// just been added or deleted.
QmIndex& QmFile::ReadIndexFile(int32_t slot, int32_t recordCount) {
  const QmField& field = FieldGetInfo(slot);
  std::unique_ptr<QmIndex> index = GetNewIndex(field.GetType(), field.GetLength(), recordCount);
  if (!IsBlob(field)) {
    // Written back, the file takes the form the field asks for, with or without the inverse index, whichever form
    // it was read in and whatever the upkeep built in memory.
    index->SetBuildInverse(field.GetUseInverseIndex());
  }
  QmIO stream;
  stream.SetBufferSize(kIndexBufferSize);
  stream.Open(QmString(IndexFileNameOf(GetFullPath(), slot).GetFullPath()), QM_IO_READ);
  index->Read(stream, false);
  stream.Close();
  // The reference is to the index object itself and stays good after the move, since PutIndex only
  // changes who owns it.
  QmIndex& read = *index;
  PutIndex(slot, std::move(index));
  return read;
}

void QmFile::WriteIndexFile(const char* path, QmIndex& index, int16_t version) {
  QmFileReplacement replacement(path);
  replacement.GetStream().SetBufferSize(kIndexBufferSize);
  index.Write(replacement.GetStream(), version);
  // Reached only when the whole index has been written; a failure in Write leaves by the exception
  // without a commit.
  replacement.Commit();
}

// Looks for the index in three places, cheapest first: in memory, in the index file, and last by
// building it from the data. The reference returned belongs to this file and lasts until the slot
// is replaced, dropped or cleared.
QmIndex& QmFile::GetIndex(int32_t fieldNumber, bool adding) try {
  const int32_t slot = GetIndexSlot(fieldNumber);
  if (indexes_[slot] != nullptr) {
    return *indexes_[slot];
  }
  const auto raiseMissing = [&] {
    QmException::ThrowFormatted("Index for field %hd of file \"%s\" does not exist", kClassName,
                                static_cast<int16_t>(slot), GetFullPath().GetCString());
  };
  // Only a field marked as indexed may have its index read or built on demand.
  if (FieldGetInfo(slot).GetIndexCount() == 0) {
    raiseMissing();
  }
  if (IndexFileExists(slot)) {
    // When a record has just been added, the file on disk still describes the table without it:
    // with 100 records now, the index was written for 99.
    return ReadIndexFile(slot, GetNumRecords() - (adding ? 1 : 0));
  }
  // The slot is passed and not the field number, because AddIndex refuses mapped fields.
  AddIndex(slot, false, 1, 1, nullptr, QmIndex::kVersion, QmDefaultProgress);
  if (indexes_[slot] == nullptr) {
    raiseMissing();
  }
  return *indexes_[slot];
}
QM_TRAIL_STD("GetIndex()", kClassName)

void QmFile::AddIndex(int32_t fieldNumber, bool, int32_t, int32_t, QmString* message, int16_t version,
                      QmProgressInterface& progress) try {
  if (message != nullptr) {
    message->Clear();
  }
  // An existing file is never overwritten here; a caller that wants a rebuild has to drop the
  // index first, as VerifyIndexExists does.
  if (IndexFileExists(fieldNumber)) {
    QmException::Throw("Index already exists", kClassName);
  }
  const QmField& field = FieldGetInfo(fieldNumber);
  if (field.GetIsMapped()) {
    QmException::Throw("Cannot create an index on a mapped field", kClassName);
  }
  const int32_t noted = GetCurrentRecordNumber();
  std::unique_ptr<QmIndex> index;
  const auto number = static_cast<uint16_t>(fieldNumber);
  if (IsBlob(field)) {
    // Records are read into a scratch record so that the walk through the table does not overwrite
    // the fields of the current one.
    const std::unique_ptr<QmFileRecord> scratch = GetNewRecord();
    const int32_t count = GetNumRecords();
    index = GetNewIndex('B', field.GetLength(), count);
    QmSetProgressMessage(progress, kMessageLength, "Indexing %d blobs...", count);
    QmSetProgressDetail(progress, 1023, "Field \"%s\" of \"%s\"", field.GetName().GetCString(), GetFileName());
    progress.SetMinimum(1);
    progress.SetMaximum(count);
    progress.SetPosition(1);
    for (int32_t i = 1; i <= count; ++i) {
      GotoRecord(i, scratch.get());
      const int32_t id = scratch->GetBLOBIndex(number);
      // An id of 0 stands for a record without a blob, which gets no entry in the index.
      if (id != 0) {
        index->SetRecord(i, &id);
      }
      if (i % kBlobStep == 0) {
        progress.SetPosition(i);
        if (!progress.ShouldContinue()) {
          // Thrown before PutIndex is reached, so a cancelled build leaves the slot as it was.
          throw QmException("Build of blob index on field \"%s\" of file \"%s\" was cancelled by user.", kClassName, 1,
                            field.GetName().GetCString(), GetFileName());
        }
      }
    }
  } else if (version >= 420) {
    const int32_t minimum = progress.GetMinimum();
    const int32_t maximum = progress.GetMaximum();
    const int32_t split = (maximum - minimum) * 3 / 4;
    {
      QmSubProgress build(progress, minimum, split);
      index = std::make_unique<QmIndex>(*this, number, build);
    }
    progress.SetPosition(progress.GetSubrangeMaximum());
    if (field.GetUseInverseIndex()) {
      {
        QmSubProgress inverse(progress, split, maximum);
        index->BuildInverseIndex(inverse);
      }
      progress.SetPosition(progress.GetSubrangeMaximum());
    }
  } else {
    index = std::make_unique<QmIndex>(*this, number, progress);
  }
  // The build read records of its own; the current record is read again (it may be gone after a deletion).
  if (noted > 0 && noted <= GetNumRecords()) {
    GotoRecord(noted);
  }
  // Nothing here writes the index to disk. The mark makes ClearIndexes write it later; without it
  // the index would be freed there and have to be built again.
  index->SetChanged(true);
  PutIndex(fieldNumber, std::move(index));
}
QM_TRAIL_STD("AddIndex()", kClassName)

void QmFile::AddIndex(int32_t fieldNumber, int32_t first, int32_t second, QmString* message, int16_t version,
                      QmProgressInterface& progress) try {
  AddIndex(fieldNumber, false, first, second, message, version, progress);
}
QM_TRAIL("AddIndex()", kClassName)

void QmFile::RemoveIndex(const char* fieldName) try { RemoveIndex(GetFieldNumber(fieldName)); }
QM_TRAIL("RemoveIndex(char *)", kClassName)

void QmFile::RemoveIndex(int32_t fieldNumber) try {
  QmFileName path = IndexFileNameOf(GetFullPath(), GetIndexSlot(fieldNumber));
  if (path.MatchExistingCase()) {
    QmIOInterface::Delete(QmString(path.GetFullPath()));
  }
}
QM_TRAIL_STD("RemoveIndex(unsigned short)", kClassName)

void QmFile::BuildEmptyIndexes(const char* fileName) try { BuildEmptyIndexes(fileName, fields_); }
QM_TRAIL("BuildEmptyIndexes()", kClassName)

void QmFile::BuildEmptyIndexes(const char* fileName, const QmFieldList& fields) try {
  // A null or empty name means this file's own path.
  const QmString name = fileName != nullptr && fileName[0] != '\0' ? QmString(fileName) : GetFullPath();
  for (size_t i = 0; i < fields.size(); ++i) {
    const QmField& field = *fields[static_cast<int32_t>(i)];
    // Skipped fields still count in i, so the extension stays equal to the field number: with
    // field 0 indexed, field 1 mapped and field 2 indexed, the files are .000 and .002.
    if (field.GetIndexCount() <= 0 || field.GetIsMapped()) {
      continue;
    }
    // An empty blob index is an empty index of 3-character pieces; its blob file need not exist yet.
    QmIndex index(IsBlob(field) ? 'A' : field.GetType(),
                  static_cast<uint16_t>(IsBlob(field) ? 3 : std::max<int16_t>(field.GetLength(), 0)), 0);
    WriteIndexFile(QmString(IndexFileNameOf(name, static_cast<int32_t>(i)).GetFullPath()), index, QmIndex::kVersion);
  }
}
QM_TRAIL_STD("BuildEmptyIndexes()", kClassName)

void QmFile::ClearIndexes(bool deleteFiles) try {
  std::string leftBehind;
  for (size_t slot = 0; slot < indexes_.size(); ++slot) {
    // The local owner takes the index and the slot is cleared at once, so the index is freed on
    // every way out of this round, including the continue below.
    std::unique_ptr<QmIndex> index(indexes_[static_cast<int32_t>(slot)]);
    indexes_[static_cast<int32_t>(slot)] = nullptr;
    if (index == nullptr || !index->GetChanged() || deleteFiles) {
      continue;
    }
    QmFileName path = IndexFileNameOf(GetFullPath(), static_cast<int32_t>(slot));
    try {
      WriteIndexFile(QmString(path.GetFullPath()), *index, QmIndex::kVersion);
    } catch (const QmException& failure) {
      // The write is passed over (a read-only folder must still close), but an index file it would have replaced
      // no longer matches the data and must not stay.
      try {
        if (path.MatchExistingCase()) {
          QmIOInterface::Delete(QmString(path.GetFullPath()));
        }
      } catch (const QmException& deleteFailure) {
        leftBehind += std::string(path.GetFullPath().GetCString()) + " (" + failure.GetErrorMessage() + "; " +
                      deleteFailure.GetErrorMessage() + ")\r\n";
      }
    }
  }
  if (deleteFiles) {
    // The slots are empty by now, so this only has the files left to remove.
    DeleteIndexes();
  }
  if (!leftBehind.empty()) {
    QmException::ThrowFormatted(
        "Index files of \"%s\" could be neither written nor removed; they no longer match its data:\r\n%s", kClassName,
        GetFullPath().GetCString(), leftBehind.c_str());
  }
}
QM_TRAIL_STD("ClearIndexes()", kClassName)

void QmFile::DropIndex(int32_t slot) {
  delete indexes_[slot];
  indexes_[slot] = nullptr;
  QmFileName path = IndexFileNameOf(GetFullPath(), slot);
  if (path.MatchExistingCase()) {
    QmIOInterface::Delete(QmString(path.GetFullPath()));
  }
}

void QmFile::DeleteIndexes() try {
  for (size_t slot = 0; slot < indexes_.size(); ++slot) {
    DropIndex(static_cast<int32_t>(slot));
  }
}
QM_TRAIL_STD("DeleteIndexes()", kClassName)

void QmFile::DeleteIndexesFor(const char* name, int32_t count) try {
  for (int32_t i = 0; i < count; ++i) {
    QmFileName path = IndexFileNameOf(name, i);
    if (path.MatchExistingCase()) {
      QmIOInterface::Delete(QmString(path.GetFullPath()));
    }
  }
}
QM_TRAIL_STD("DeleteIndexesFor()", kClassName)

void QmFile::SetIndexingState(bool on) try {
  if (!on && indexingEnabled_) {
    // Saves changed indexes and frees them all, but keeps the files: they still match the data
    // until the first change, when UpkeepIndexes deletes them. If this throws, indexing stays on.
    ClearIndexes(false);
  }
  if (on && !indexingEnabled_) {
    // Starts afresh for the next period with indexing off, whose first change must drop the index
    // files built in the meantime.
    indexesDroppedWhileOff_ = false;
  }
  indexingEnabled_ = on;
}
QM_TRAIL("SetIndexingState()", kClassName)

void QmFile::LoadIndexes() try {
  // Missing indexes are built first, with their errors gathered into one report; the loop then
  // brings each indexed field's index into memory.
  VerifyIndexExists(false, QmDefaultProgress, QmIndex::kVersion);
  for (int32_t i = 0; i < GetNumFields(); ++i) {
    if (fields_[i]->GetIndexCount() != 0) {
      GetIndex(i, false);
    }
  }
}
QM_TRAIL("LoadIndexes()", kClassName)

void QmFile::VerifyIndexExists(bool rebuild, QmProgressInterface& progress, int16_t version) try {
  int32_t indexed = 0;
  for (const QmField* field : fields_) {
    indexed += field->GetIndexCount() != 0 ? 1 : 0;
  }
  progress.SetMinimum(0);
  // Each indexed field gets 100 units of the range.
  progress.SetMaximum(indexed * 100);
  QmSetProgressMessage(progress, kMessageLength, "Ensuring the existence of secondary indexes for \"%s\"...",
                       GetFileName());
  progress.SetPosition(0);
  bool goOn = progress.ShouldContinue();
  std::string report;
  int32_t i = 0;
  // j runs over all fields, while i counts only the indexed ones passed so far and drives the
  // progress.
  for (int32_t j = 0; indexed != 0 && j < GetNumFields() && goOn; ++j) {
    progress.SetPosition(i * 100);
    goOn = progress.ShouldContinue();
    QmSetProgressDetail(progress, kDetailLength, "%hd out of %hd", static_cast<int16_t>(i + 1),
                        static_cast<int16_t>(indexed));
    const QmField& field = *fields_[j];
    if (field.GetIsMapped()) {
      // A mapped field shares its target's index; only the target itself must exist.
      try {
        GetFieldNumber(field.GetMappedFieldName());
      } catch (const QmFieldNotFoundException&) {
        report += "Field" + std::to_string(j) + " is mapped to a non-existent field.\r\n";
      }
      i += field.GetIndexCount() != 0 ? 1 : 0;
      continue;
    }
    const bool isIndexed = field.GetIndexCount() != 0;
    bool exists = IndexFileExists(j);
    if (rebuild && exists) {
      // The old file has to go before AddIndex, which throws when it finds one.
      DropIndex(j);
      exists = false;
    }
    if (isIndexed) {
      ++i;
    }
    if (exists && !isIndexed) {
      DropIndex(j);
    }
    // An index built in this session and not written yet exists as well.
    if (isIndexed && !exists && (rebuild || indexes_[j] == nullptr)) {
      // i has already been raised for this field, so the third indexed field reports within 200 to
      // 299.
      progress.SetSubrangeMinimum(i * 100 - 100);
      progress.SetSubrangeMaximum(i * 100 - 1);
      QmProgressInterface& sub = progress.AcquireSubProgressInterface();
      try {
        AddIndex(j, false, 0, 0, nullptr, version, sub);
      } catch (const QmException& failure) {
        report += std::string("Error in building index for ") + field.GetName().GetCString() +
                  ", error = " + failure.GetErrorMessage() + "\r\n";
      }
      progress.ReleaseSubProgressInterface(sub);
    }
  }
  if (!report.empty()) {
    QmException::Throw(report.c_str(), kClassName);
  }
}
QM_TRAIL_STD("VerifyIndexExists()", kClassName)

void QmFile::Search(int32_t fieldNumber, const void* low, const void* high, QmSet& result, int32_t,
                    bool alternate) try {
  // With indexing off, the index files may have been dropped or may lag behind the data, so a
  // search is refused.
  if (!indexingEnabled_) {
    QmException::Throw("Indexing must be enabled to perform a search.", kClassName);
  }
  GetIndex(fieldNumber, false).Search(low, high, result, alternate);
}
QM_TRAIL("Search(single)", kClassName)

int32_t QmFile::GetRecordNumberByKey(QmFileRecord& record) try {
  if (primaryKeyFieldCount_ == 0) {
    QmException::Throw("No primary key defined for this file", kClassName);
  }
  const int32_t records = selectionSet_.GetNumRecords();
  // Starts with every record in the set, and each key field then narrows it down. If field 0
  // matches records 3, 7 and 9 and field 1 matches 7 and 12, only 7 is left and is returned.
  QmSet result(records, true);
  QmSet found(records, false);
  RawValue value;
  for (int32_t i = 0; i < primaryKeyFieldCount_; ++i) {
    // Cleared for each field, so that matches of the field before do not count for this one.
    found.ClearAllRecords();
    Search(i, value.Of(record, i, FieldGetInfo(i)), nullptr, found, 1, false);
    result.AndSet(found);
  }
  return result.GetNextInSet(0);
}
QM_TRAIL_STD("GetRecordNumberByKey()", kClassName)

void QmFile::Sort(const QmFieldNumbers& keyFields, QmProgressInterface& progress, const char* runFilePath,
                  int32_t nodes, int32_t cacheSize, bool rebuildIndexes) try {
  QmSortFileWrapper wrapper(*this, keyFields, runFilePath, &progress);
  QmSortCKey criterion(wrapper.GetKeyLength());
  QmSort sort(criterion, runFilePath, kSortRunFiles, nodes, cacheSize);
  QmSetProgressDetail(progress, 1023, "File \"%s\"", GetFileName());
  // The wrapper is both where the records are read from and where they are written to, which makes
  // the sort work in place.
  sort.Sort(wrapper, wrapper, progress);
  if (rebuildIndexes) {
    // Sorting gives records new numbers and the indexes refer to records by number, so the old
    // ones are dropped and built again.
    VerifyIndexExists(true, progress, QmIndex::kVersion);
  }
}
QM_TRAIL_STD("Sort()", kClassName)

// Index upkeep

QmIndex* QmFile::GetIndexForUpkeep(int32_t slot, int32_t recordCount, int32_t recordNumber, bool adding) {
  QmIndex* index = indexes_[slot];
  if (index == nullptr) {
    if (!IndexFileExists(slot)) {
      // Built from the data, which already holds the change.
      AddIndex(slot, false, 0, 0, nullptr, QmIndex::kVersion, QmDefaultProgress);
      return nullptr;
    }
    index = &ReadIndexFile(slot, recordCount);
  }
  // An index held in memory that the data went past (changed without this upkeep) cannot take the change.
  const int32_t last = index->GetNumRecords() + (adding ? 1 : 0);
  if (recordNumber < 1 || recordNumber > last) {
    QmException::ThrowFormatted("The index of field %d of \"%s\" holds %d records, so record %d is not one of them",
                                kClassName, slot, GetFullPath().GetCString(), index->GetNumRecords(), recordNumber);
  }
  return index;
}

// Runs step for every indexed field that is not mapped. Mapped fields are left out because the
// change would otherwise reach the shared index twice. If a step fails, some indexes may hold the
// change and others not, so all are dropped, to be built again from the data, and the failure goes
// on to the caller.
template <class Step>
void QmFile::UpkeepIndexes(Step step) {
  if (!indexingEnabled_) {
    // The index files no longer match the data; they are built again once indexing is on.
    if (!indexesDroppedWhileOff_) {
      DeleteIndexes();
      // Remembered so that a long run of changes, such as a bulk copy, tries to delete the files
      // only once.
      indexesDroppedWhileOff_ = true;
    }
    return;
  }
  try {
    for (int32_t m = 0; m < GetNumFields(); ++m) {
      const QmField& field = *fields_[m];
      if (field.GetIndexCount() > 0 && !field.GetIsMapped()) {
        step(m, field);
      }
    }
  } catch (QmException& failure) {
    try {
      DeleteIndexes();
    } catch (const QmException& dropFailure) {
      failure.AddErrorMessage(
          (std::string(" (the indexes could not be dropped: ") + dropFailure.GetErrorMessage() + ")").c_str(), false);
    }
    // The exception was caught by reference, so the one raised again carries the text added above.
    throw;
  } catch (...) {
    try {
      DeleteIndexes();
    } catch (...) {
      // The failure being raised is the one the caller needs.
    }
    throw;
  }
}

// Adds the field's raw value to the upkeep for changes that need one. The value lies in a buffer
// shared by all fields, so apply must use it at once and not keep the pointer.
template <class Apply>
void QmFile::UpkeepIndexesWithValue(const QmFileRecord& record, int32_t recordCount, int32_t recordNumber, bool adding,
                                    Apply apply) {
  RawValue value;
  UpkeepIndexes([&](int32_t m, const QmField& field) {
    if (IsBlob(field)) {
      // A blob index is not kept in step with additions and changes; it is built again when next needed.
      DropIndex(m);
      return;
    }
    QmIndex* index = GetIndexForUpkeep(m, recordCount, recordNumber, adding);
    if (index != nullptr) {
      apply(*index, value.Of(record, m, field));
    }
  });
}

void QmFile::IndexesRecordAdded(int32_t recordNumber, const QmFileRecord& record) {
  // Called with the new record already in the table, hence one less for the count before the
  // addition.
  UpkeepIndexesWithValue(record, GetNumRecords() - 1, recordNumber, true,
                         [&](QmIndex& index, const char* value) { index.InsertRecord(recordNumber, value); });
}

void QmFile::IndexesRecordDeleted(int32_t recordNumber) {
  UpkeepIndexes([&](int32_t m, const QmField&) {
    // The record is already gone from the table here. After deleting from 100 records the table
    // has 99, while the index still has 100, so even record 100 passes the range check.
    QmIndex* index = GetIndexForUpkeep(m, GetNumRecords() + 1, recordNumber, false);
    if (index != nullptr) {
      index->DeleteRecord(recordNumber);
    }
  });
}

void QmFile::IndexesRecordChanged(int32_t recordNumber, const QmFileRecord& record) {
  UpkeepIndexesWithValue(record, GetNumRecords(), recordNumber, false, [&](QmIndex& index, const char* value) {
    // Moving a record to another key needs to know its present key.
    index.BuildInverseIndex(QmDefaultProgress);
    index.UpdateRecord(recordNumber, value);
  });
}

void QmFile::IndexesRecordReplaced(int32_t oldNumber, int32_t newNumber, const QmFileRecord& record) {
  // One record leaves and one enters, so the table's count is the same before and after. The old
  // entry is removed first, which brings the index back to that count once the new one is in.
  UpkeepIndexesWithValue(record, GetNumRecords(), oldNumber, false, [&](QmIndex& index, const char* value) {
    index.DeleteRecord(oldNumber);
    index.InsertRecord(newNumber, value);
  });
}
