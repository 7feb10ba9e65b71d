// PADFileClustered: copying another file's records into a new PAD file, and packing a PAD file's leaves.
#include <memory>
#include <vector>

#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/drivers/pad_clustered_provider.h"
#include "library/drivers/pad_file.h"
#include "library/drivers/pad_record.h"
#include "library/drivers/qm_btree_index.h"
#include "library/files/qm_file_record.h"
#include "library/io/qm_file_name.h"
#include "library/io/qm_file_replacement.h"

namespace {

constexpr const char* kClassName = "PADFileClustered";
constexpr int32_t kCopyStep = 500;
constexpr int32_t kStorageFlags = QM_IO_READ | QM_IO_WRITE | QM_IO_CREATE | QM_IO_TRUNCATE;

// Visits records 1, 3, 5, ... and then 2, 4, 6, ... of count (records that arrive in key order then fill the
// leaves of their new file). After every 500th record of each pass the progress is asked whether to go on (cancel
// raises when not) and moves to the records copied so far.
template <class Visit, class Cancel>
void VisitOddThenEven(int32_t count, QmProgressInterface& progress, Visit visit, Cancel cancel) {
  for (const int32_t first : {1, 2}) {
    for (int32_t number = first; number <= count; number += 2) {
      visit(number);
      if ((number / 2) % kCopyStep == 0) {
        if (!progress.ShouldContinue()) {
          cancel();
        }
        progress.SetPosition(first == 1 ? (number + 1) / 2 : number / 2 + (count + 1) / 2);
      }
    }
  }
}

// Removes a file, letting a failure pass: another failure is on its way to the caller.
void DeleteQuietly(const char* name) noexcept {
  try {
    QmIOInterface::Delete(name);
  } catch (...) {
    // The caller needs the first failure.
  }
}

}  // namespace

void PADFileClustered::CreateFrom(const char* name, QmFile& source, QmProgressInterface& progress,
                                  QmFieldList* fields) try {
  CreateAndOpenFrom(name, source, fields);
  const int32_t count = source.GetNumRecords();
  progress.SetRange(1, count);
  progress.SetPosition(1);
  QmSetProgressMessage(progress, 64, "Copying %d records...", count);
  QmSetProgressDetail(progress, 1023, "%s --> %s", source.GetFileName(), name);
  SetIndexingState(false);
  QmTransaction* transaction = BeginTransaction(true);
  try {
    QmFileRecord& record = *GetCurrentRecord();
    VisitOddThenEven(
        count, progress,
        [&](int32_t number) {
          source.GotoRecord(number);
          record.LoadFieldsFrom(*source.GetCurrentRecord());
          AppendRecord(*transaction, record);
        },
        [&] {
          QmFileCanceledException::ThrowFormatted("Copying from \"%s\" to \"%s\" canceled by user", "QmFile",
                                                  source.GetFileName(), name);
        });
  } catch (...) {
    if (GetTransaction() == transaction) {
      try {
        EndTransaction(*transaction);
      } catch (...) {
        // The failure of the copy is the one the caller needs.
      }
    }
    throw;
  }
  EndTransaction(*transaction);
}
QM_TRAIL_STD("CreateFrom()", "QmFile")

void PADFileClustered::CopyIntoIndex(QmFileRecord& record, QmPrimaryIndex& index, QmProgressInterface& progress) try {
  const int32_t count = GetNumRecords();
  const std::unique_ptr<QmFileRecord> image = GetNewRecord();
  std::vector<char> bytes(image->GetRecordBufferLength());
  VisitOddThenEven(
      count, progress,
      [&](int32_t number) {
        Index().GetRecord(number, *image);
        // The new file's records may be shorter (no extra bytes of version 530): they take the leading bytes.
        image->GetRecordBuffer(bytes.data());
        record.SetRecordBuffer(bytes.data());
        index.Insert(record);
      },
      [] { QmFileCanceledException::ThrowFormatted("File packing cancelled by user.", kClassName); });
}
QM_TRAIL("CopyIntoIndex(QmFile &, QmFileRecord &, QmBTreeIndex &, PADRecord &, QmProgressInterface &)", kClassName)

void PADFileClustered::PackData() try { PackData(QmDefaultProgress); }
QM_TRAIL("PackData()", kClassName)

// The new files are written beside the old ones and renamed over them only once they are whole and on disk. The
// old index goes aside first, so that new data never meets the old index: a failure before the data is replaced
// puts it back, a failure after leaves new data without an index, which the next open builds from the data.
void PADFileClustered::PackData(QmProgressInterface& progress) try {
  if (provider_ == nullptr) {
    QmException::Throw("PackData() can only be called on an open file", kClassName);
  }
  const int32_t mode = openMode_ & (QM_IO_READ | QM_IO_WRITE);
  const QmString dataPath = Companion(GetFullPath(), ".qdf");
  const QmString indexPath = Companion(GetFullPath(), ".qdx");
  const bool keysReordered = provider_->GetVersion() != PADClusteredProvider::kVersion;
  const QmFieldNumbers keyFields = KeyFields(GetPrimaryKeyFieldCount());
  const int32_t count = GetNumRecords();
  bool closed = false;
  try {
    QmFileReplacement data(dataPath);
    QmFileReplacement index(indexPath);
    progress.SetMessage("Packing data...");
    progress.SetDetail(GetFileName());
    progress.SetRange(0, 3 * count);
    {
      PADRecord record(&GetFields(), GetBlobFile(), static_cast<uint16_t>(PADRecordLength(GetFields())));
      PADClusteredProvider packed(data.GetTemporaryName(), kStorageFlags, keyFields, record,
                                  PADClusteredProvider::kDefaultLeafLength);
      QmBTreeIndex packedIndex(QmBTreeIndex::ConstructorIndicator::kEmpty, packed, index.GetTemporaryName(),
                               QmDefaultProgress);
      {
        QmSubProgress copy(progress, 0, count);
        CopyIntoIndex(record, packedIndex, copy);
      }
      packedIndex.CommitUpdates();
    }
    progress.SetPosition(count);
    Close();
    closed = true;

    QmString aside;
    QmIOInterface::GetTempFileName(aside, QmString(QmFileName(indexPath).GetLocation()), "qdx");
    const bool hadIndex = QmIOInterface::Exists(indexPath);
    if (hadIndex) {
      QmIOInterface::Rename(aside, indexPath);
    }
    try {
      data.Commit();
    } catch (...) {
      if (hadIndex) {
        QmIOInterface::Rename(indexPath, aside);
      }
      DeleteQuietly(aside);
      throw;
    }
    DeleteQuietly(aside);
    index.Commit();

    Open(dataPath, mode, nullptr, nullptr, nullptr);
    closed = false;
    if (keysReordered) {
      DeleteIndexes();
    }
    progress.SetPosition(3 * count);
    progress.OperationSucceeded();
  } catch (...) {
    progress.OperationFailed();
    if (closed) {
      try {
        Open(dataPath, mode, nullptr, nullptr, nullptr);
      } catch (...) {
        // The failure of the pack is the one the caller needs.
      }
    }
    throw;
  }
}
QM_TRAIL_STD("PackData()", kClassName)
