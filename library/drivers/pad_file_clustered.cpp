#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/drivers/pad_clustered_provider.h"
#include "library/drivers/pad_file.h"
#include "library/drivers/pad_record.h"
#include "library/drivers/qm_btree_index.h"
#include "library/io/qm_file_error.h"
#include "library/io/qm_file_name.h"
#include "library/io/qm_ini_file.h"

namespace {

constexpr const char* kClassName = "PADFileClustered";
constexpr int32_t kStorageFlags = QM_IO_READ | QM_IO_WRITE | QM_IO_CREATE | QM_IO_TRUNCATE;

}  // namespace

PADFileClustered::PADFileClustered() = default;

PADFileClustered::PADFileClustered(const char* name, int32_t flags) try {
  if (name == nullptr || name[0] == '\0') {
    return;
  }
  QmFileName descriptorName(name);
  if (!descriptorName.MatchExistingCase()) {
    QmFileException::ThrowFormatted(".QDS file \"%s\" not found", "QmFile", name, name);
  }
  QmIniFile descriptor(QmString(descriptorName.GetFullPath()), true, false, QmIniFile::kOpenMode);
  Open(Companion(descriptorName.GetFullPath(), ".qdf"), flags, nullptr, nullptr, &descriptor);
}
QM_TRAIL_STD("PADFileClustered()", kClassName)

PADFileClustered::~PADFileClustered() {
  try {
    Close();
  } catch (...) {
    // A destructor reports nothing.
  }
}

QmPrimaryIndex* PADFileClustered::GetPrimaryIndex() {
  return index_.get();
}

int32_t PADFileClustered::DerivedOpen(int16_t keyFieldCount, const char* name, int32_t flags) try {
  try {
    const QmFieldNumbers keyFields = KeyFields(keyFieldCount);
    const PADRecord record(&GetFields(), GetBlobFile(), static_cast<uint16_t>(PADRecordLength(GetFields())));
    const QmString indexName = Companion(name, ".qdx");
    provider_ = std::make_unique<PADClusteredProvider>(Companion(name, ".qdf"), flags & kStorageFlags, keyFields,
                                                       record, PADClusteredProvider::kDefaultLeafLength);
    if ((flags & QM_IO_CREATE) != 0) {
      index_ = std::make_unique<QmBTreeIndex>(QmBTreeIndex::ConstructorIndicator::kEmpty, *provider_, indexName,
                                              QmDefaultProgress);
    } else if (QmIOInterface::Exists(indexName)) {
      index_ = std::make_unique<QmBTreeIndex>(*provider_, indexName, (flags & QM_IO_WRITE) != 0);
    } else {
      try {
        provider_->MakeReady();
      } catch (const QmException&) {
        QmFileException::ThrowFormatted(
            "The index file, \"%s\", does not exist and not enough information exists in the data file to "
            "regenerate it",
            kClassName, indexName, indexName.GetCString());
      }
      index_ = std::make_unique<QmBTreeIndex>(QmBTreeIndex::ConstructorIndicator::kRebuild, *provider_, indexName,
                                              QmDefaultProgress);
    }
    openMode_ = flags;
    return provider_->GetRecordLength();
  } catch (...) {
    DerivedClose();
    throw;
  }
}
QM_TRAIL_STD("DerivedOpen()", kClassName)

void PADFileClustered::DerivedClose() try {
  index_.reset();
  provider_.reset();
  openMode_ = 0;
}
QM_TRAIL("DerivedClose()", kClassName)

void PADFileClustered::DerivedCreateEmpty(int16_t keyFieldCount, const char* name, QmFieldList& fields) try {
  const QmFieldNumbers keyFields = KeyFields(keyFieldCount);
  const PADRecord record(&fields, nullptr, static_cast<uint16_t>(PADRecordLength(fields)));
  PADClusteredProvider provider(Companion(name, ".qdf"), kStorageFlags, keyFields, record,
                                PADClusteredProvider::kDefaultLeafLength);
  const QmBTreeIndex index(QmBTreeIndex::ConstructorIndicator::kEmpty, provider, Companion(name, ".qdx"),
                           QmDefaultProgress);
}
QM_TRAIL_STD("DerivedCreateEmpty()", kClassName)

void PADFileClustered::Flush() try {
  if (provider_ != nullptr) {
    provider_->Flush();
  }
}
QM_TRAIL("Flush()", kClassName)

void PADFileClustered::RebuildPrimaryIndex(QmProgressInterface& progress) try { Index().Rebuild(progress); }
QM_TRAIL("RebuildPrimaryIndex()", kClassName)

double PADFileClustered::GetFractionUsed() try {
  if (provider_ == nullptr) {
    QmException::Throw("Cannot retrieve fraction used without a file", kClassName);
  }
  const auto records = static_cast<uint32_t>(GetNumRecords());
  const auto leafRecords = static_cast<uint32_t>(2 * provider_->GetLeafMinimumDegree());
  const uint32_t used = (records / leafRecords + 1) * static_cast<uint32_t>(provider_->GetLeafLength());
  return static_cast<double>(used) / static_cast<double>(provider_->GetDataFileLength());
}
QM_TRAIL("GetFractionUsed()", kClassName)

void PADFileClustered::Read(QmInputStreamInterface&) try {
  QmNotImplementedError::ThrowFormatted("PADFileClustered is not streamable", "Read()");
}
QM_TRAIL("Read()", kClassName)

void PADFileClustered::Write(QmOutputStreamInterface&) try {
  QmNotImplementedError::ThrowFormatted("PADFileClustered is not streamable", "Write()");
}
QM_TRAIL("Write()", kClassName)
