// A small in-memory table driver for the tests of the generic file: its records are only counted (the tests are
// about the descriptor and the opening sequence), its structure comes from a real .qds descriptor. Two file types
// use it: ".mem" and ".oth", so that the file-type registry has a choice to make.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/files/qm_file.h"
#include "library/files/qm_file_type.h"

class MemoryFileType : public QmFileType {
 public:
  MemoryFileType(const char* extension, const char* description) : extension_(extension), description_(description) {}
  std::unique_ptr<QmFileType> Clone() const override {
    return std::make_unique<MemoryFileType>(extension_.c_str(), description_.c_str());
  }
  void GetSupportedFieldTypes(QmVector<const QmFieldType*>& list) const override;
  const char* GetTypeDescription() const override { return description_.c_str(); }
  const char* GetTypeExtension() const override { return extension_.c_str(); }
  std::unique_ptr<QmFile> NewFile() const override;

  static const MemoryFileType kMemory;  // ".mem"
  static const MemoryFileType kOther;   // ".oth"

 private:
  std::string extension_;
  std::string description_;
};

// A field class of the driver's own: it refuses to be written when its name is "UNWRITABLE", so that tests can
// make a descriptor rewrite fail halfway.
class MemoryField : public QmField {
 public:
  void Write(QmIniSection& section, const QmFlagTypeList* fileFlagTypes) const override;
};

class MemoryFile : public QmFile {
 public:
  explicit MemoryFile(const MemoryFileType& type = MemoryFileType::kMemory, int32_t records = 0)
      : type_(&type), records_(records) {}

  void Open(const char* name, int32_t flags, const char* password, const char* alternateDescriptor,
            QmIniFile* descriptor) override;

  int32_t DataAppend(QmFileRecord&) override { return ++records_; }
  void DataDelete(int32_t, QmFileRecord*) override { --records_; }
  int32_t DataModify(int32_t recordNumber, QmFileRecord&, QmFileRecord*) override { return recordNumber; }
  void Read(QmInputStreamInterface&) override;
  void Write(QmOutputStreamInterface&) override;
  void Flush() override {}
  int32_t GetCurrentRecordNumber() override { return current_; }
  std::unique_ptr<QmFileRecord> GetNewRecord() override;
  int32_t GetNumRecords() override { return records_; }
  void GotoRecord(int32_t recordNumber, QmFileRecord*) override { current_ = recordNumber; }
  void PackFields(QmFieldList&) override {}
  bool TryLock(int32_t) override { return true; }
  const QmFileType& GetFileType() const override { return *type_; }
  std::unique_ptr<QmField> CreateField() override { return std::make_unique<MemoryField>(); }

  // What the tests look at.
  int32_t GetOpenFlags() const { return openFlags_; }
  using QmFile::GetFields;
  using QmFile::GetLiveSet;
  using QmFile::GetSelectionSet;
  using QmFile::OpenFinish;
  using QmFile::OpenSetup;
  using QmFile::StorePassword;
  bool HasTransactionLog() const { return FindTransactionLog() != nullptr; }

 private:
  const MemoryFileType* type_;
  int32_t records_;
  int32_t current_ = 0;
  int32_t openFlags_ = 0;
};
