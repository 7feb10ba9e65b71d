// A small in-memory table driver that keeps its records, for the tests of navigation, record maintenance,
// listeners, record actions and transactions. Its fields are ID (Long), NAME (Alpha 10) and VALUE (Number); a new
// file may be seeded with records ID = i, NAME = "R<i>", VALUE = i x 1.5. It finds records by primary key with a
// plain scan of the records, and every storage and upkeep operation can be made to fail once on demand.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/files/qm_file.h"
#include "library/files/qm_file_type.h"
#include "tests/library/files/memory_record.h"

class VectorFileType : public QmFileType {
 public:
  std::unique_ptr<QmFileType> Clone() const override { return std::make_unique<VectorFileType>(); }
  void GetSupportedFieldTypes(QmVector<const QmFieldType*>& list) const override;
  const char* GetTypeDescription() const override { return "In-memory test table with records"; }
  const char* GetTypeExtension() const override { return ".vec"; }
  std::unique_ptr<QmFile> NewFile() const override;

  static const VectorFileType kInstance;
};

class VectorFile : public QmFile {
 public:
  explicit VectorFile(int32_t seed = 0) : seed_(seed) {}

  // Opens name with the descriptor given (the file's own .qds is never read); seeds the records first.
  void Open(const char* name, int32_t flags, const char* password, const char* alternateDescriptor,
            QmIniFile* descriptor) override;
  // Opens a table named name ("<name>.vec" in a folder that need not exist) with keyFields primary key fields.
  void OpenTable(const char* name, int16_t keyFields, int32_t flags = 1);

  int32_t DataAppend(QmFileRecord& record) override;
  void DataDelete(int32_t recordNumber, QmFileRecord* oldRecord) override;
  int32_t DataInsert(int32_t recordNumber, QmFileRecord& record) override;
  int32_t DataModify(int32_t recordNumber, QmFileRecord& newRecord, QmFileRecord* oldRecord) override;
  void GotoRecord(int32_t recordNumber, QmFileRecord* record = nullptr) override;
  int32_t GetRecordNumberByKey(QmFileRecord& record) override;
  void FileMaintenanceAdd(int32_t recordNumber, const QmFileRecord& record) override;
  void FileMaintenanceDelete(int32_t recordNumber) override;
  void FileMaintenanceModify(int32_t recordNumber, const QmFileRecord* previous, const QmFileRecord& record) override;
  void FileMaintenanceReplace(int32_t oldNumber, int32_t newNumber, const QmFileRecord* previous,
                              const QmFileRecord& record) override;

  void Read(QmInputStreamInterface& stream) override;
  void Write(QmOutputStreamInterface& stream) override;
  void Flush() override {}
  int32_t GetCurrentRecordNumber() override { return current_; }
  std::unique_ptr<QmFileRecord> GetNewRecord() override;
  int32_t GetNumRecords() override { return static_cast<int32_t>(records_.size()); }
  void PackFields(QmFieldList&) override {}
  bool TryLock(int32_t) override { return true; }
  const QmFileType& GetFileType() const override { return VectorFileType::kInstance; }

  // The next call of the operation (its name, e.g. "DataDelete" or "FileMaintenanceAdd") raises a QmException
  // with the message and the call path line "<operation>() of VectorFile", or a std::runtime_error when foreign.
  // Failures armed for one operation are raised by its calls in the order they were armed.
  void FailNext(const std::string& operation, const std::string& message, bool foreign = false);
  // DataModify moves the record it rewrites to the end of the table.
  void SetMoveOnModify(bool move) { moveOnModify_ = move; }
  // The operations called so far, in order.
  const std::vector<std::string>& GetCalls() const { return calls_; }

  // A new record of the table holding the values.
  std::unique_ptr<QmFileRecord> MakeRecord(int32_t id, const char* name, double value);
  // The IDs of the stored records in record order, and the ID of the record a record object holds.
  std::vector<int32_t> Ids() const;
  static int32_t IdOf(const QmFileRecord& record) { return record.GetLong(0); }

  using QmFile::GetLiveSet;
  using QmFile::GetSelectionSet;

 private:
  // Notes the call and raises an armed failure of the operation.
  void Enter(const char* operation);
  void CheckNumber(int32_t recordNumber, int32_t last) const;

  int32_t seed_;
  int32_t current_ = 0;
  bool moveOnModify_ = false;
  std::vector<record_test::MemoryRecord> records_;
  std::multimap<std::string, std::pair<std::string, bool>> failures_;
  std::vector<std::string> calls_;
};
