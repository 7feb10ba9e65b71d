#include "tests/library/files/memory_file.h"

#include <cstring>

#include "library/files/qm_field_type.h"
#include "library/files/qm_file_record.h"

const MemoryFileType MemoryFileType::kMemory(".mem", "In-memory test table");
const MemoryFileType MemoryFileType::kOther(".oth", "Other in-memory test table");

void MemoryFileType::GetSupportedFieldTypes(QmVector<const QmFieldType*>& list) const {
  list.push_back(&QmFieldType::kAlpha);
  list.push_back(&QmFieldType::kLong);
  list.push_back(&QmFieldType::kNumber);
}

std::unique_ptr<QmFile> MemoryFileType::NewFile() const {
  return std::make_unique<MemoryFile>(*this);
}

void MemoryField::Write(QmIniSection& section, const QmFlagTypeList* fileFlagTypes) const {
  if (std::strcmp(GetName(), "UNWRITABLE") == 0) {
    QmException::Throw("This field cannot be written", "MemoryField");
  }
  QmField::Write(section, fileFlagTypes);
}

void MemoryFile::Open(const char* name, int32_t flags, const char* password, const char* alternateDescriptor,
                      QmIniFile* descriptor) {
  openFlags_ = flags;
  StorePassword(password);
  OpenSetup(name, flags, alternateDescriptor, descriptor);
  current_ = 0;
  OpenFinish();
}

void MemoryFile::Read(QmInputStreamInterface&) {
  QmNotImplementedError::ThrowFormatted("not supported", "MemoryFile::Read()");
}

void MemoryFile::Write(QmOutputStreamInterface&) {
  QmNotImplementedError::ThrowFormatted("not supported", "MemoryFile::Write()");
}

std::unique_ptr<QmFileRecord> MemoryFile::GetNewRecord() {
  return nullptr;
}
