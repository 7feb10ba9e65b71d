// The nine kinds of record action. Positional kinds name a record by its number (delete, insert, modify) or add at
// the end (append); key-based kinds name it by the record's primary key (add, remove, update, replace) and apply
// only to tables that have primary key fields. Every kind holds its own copies of the records it was given.
//
// Commit applies the change and returns its exact inverse, made from the number and the image the change itself
// produced (an append returns the delete of the number the record received; a delete or a modification returns an
// action carrying the old image). The commits of delete, modify, update and replace receive the old image in the
// table's scratch record (the current record is the file's navigation buffer, which the upkeep of a deletion
// moves to a neighbouring record). GenerateInverse makes an inverse in advance from the action and the table as it
// stands; a modification cannot (it does not know the image it will overwrite) and refuses with QmRollbackFailure.
#pragma once

#include <cstdint>
#include <memory>

#include "library/files/qm_file_record.h"
#include "library/search/qm_record_action.h"

// Does nothing; type 0.
class QmNullAction : public QmRecordAction {
 public:
  QmNullAction() = default;
  static std::unique_ptr<QmRecordAction> ReadData(QmFile& table, QmInputStreamInterface& stream);

  void WriteData(QmOutputStreamInterface& stream) const override;
  bool IsApplicable(QmFile& table) const override;
  std::unique_ptr<QmRecordAction> Clone() const override;
  std::unique_ptr<QmRecordAction> Commit(QmFile& table) override;
  std::unique_ptr<QmRecordAction> GenerateInverse(QmFile& table) const override;
  void PermanentCommit(QmFile& table) override;
  QmString& Describe(QmString& text) const override;
  char GetType() const override { return 0; }
};

// Adds the record unless a record with its primary key exists; type 'A'.
class QmAddAction : public QmRecordAction {
 public:
  explicit QmAddAction(const QmFileRecord& record);
  // The reader's constructor: the data in the order of the stream form.
  QmAddAction(QmFile& table, QmInputStreamInterface& stream);
  QmAddAction(const QmAddAction& other);
  static std::unique_ptr<QmRecordAction> ReadData(QmFile& table, QmInputStreamInterface& stream);

  void WriteData(QmOutputStreamInterface& stream) const override;
  bool IsApplicable(QmFile& table) const override;
  std::unique_ptr<QmRecordAction> Clone() const override;
  std::unique_ptr<QmRecordAction> Commit(QmFile& table) override;
  std::unique_ptr<QmRecordAction> GenerateInverse(QmFile& table) const override;
  void PermanentCommit(QmFile& table) override;
  QmString& Describe(QmString& text) const override;
  char GetType() const override { return 'A'; }
  const QmFileRecord& GetRecord() const noexcept { return *record_; }

 private:
  std::unique_ptr<QmFileRecord> record_;
};

// Appends the record at the end; type 'P'.
class QmAppendAction : public QmRecordAction {
 public:
  explicit QmAppendAction(const QmFileRecord& record);
  // The reader's constructor: the data in the order of the stream form.
  QmAppendAction(QmFile& table, QmInputStreamInterface& stream);
  QmAppendAction(const QmAppendAction& other);
  static std::unique_ptr<QmRecordAction> ReadData(QmFile& table, QmInputStreamInterface& stream);

  void WriteData(QmOutputStreamInterface& stream) const override;
  bool IsApplicable(QmFile& table) const override;
  std::unique_ptr<QmRecordAction> Clone() const override;
  std::unique_ptr<QmRecordAction> Commit(QmFile& table) override;
  std::unique_ptr<QmRecordAction> GenerateInverse(QmFile& table) const override;
  void PermanentCommit(QmFile& table) override;
  QmString& Describe(QmString& text) const override;
  char GetType() const override { return 'P'; }
  const QmFileRecord& GetRecord() const noexcept { return *record_; }

 private:
  std::unique_ptr<QmFileRecord> record_;
};

// Deletes the record with the number; type 'D'.
class QmDeleteAction : public QmRecordAction {
 public:
  explicit QmDeleteAction(uint32_t recordNumber);
  // The reader's constructor: the data in the order of the stream form.
  QmDeleteAction(QmFile& table, QmInputStreamInterface& stream);
  QmDeleteAction(const QmDeleteAction& other);
  static std::unique_ptr<QmRecordAction> ReadData(QmFile& table, QmInputStreamInterface& stream);

  void WriteData(QmOutputStreamInterface& stream) const override;
  bool IsApplicable(QmFile& table) const override;
  std::unique_ptr<QmRecordAction> Clone() const override;
  std::unique_ptr<QmRecordAction> Commit(QmFile& table) override;
  std::unique_ptr<QmRecordAction> GenerateInverse(QmFile& table) const override;
  void PermanentCommit(QmFile& table) override;
  QmString& Describe(QmString& text) const override;
  char GetType() const override { return 'D'; }
  uint32_t GetRecordNumber() const noexcept { return number_; }

 private:
  uint32_t number_;
};

// Puts the record in at the number; type 'I'.
class QmInsertAction : public QmRecordAction {
 public:
  QmInsertAction(uint32_t recordNumber, const QmFileRecord& record);
  // The reader's constructor: the data in the order of the stream form.
  QmInsertAction(QmFile& table, QmInputStreamInterface& stream);
  QmInsertAction(const QmInsertAction& other);
  static std::unique_ptr<QmRecordAction> ReadData(QmFile& table, QmInputStreamInterface& stream);

  void WriteData(QmOutputStreamInterface& stream) const override;
  bool IsApplicable(QmFile& table) const override;
  std::unique_ptr<QmRecordAction> Clone() const override;
  std::unique_ptr<QmRecordAction> Commit(QmFile& table) override;
  std::unique_ptr<QmRecordAction> GenerateInverse(QmFile& table) const override;
  void PermanentCommit(QmFile& table) override;
  QmString& Describe(QmString& text) const override;
  char GetType() const override { return 'I'; }
  const QmFileRecord& GetRecord() const noexcept { return *record_; }
  uint32_t GetRecordNumber() const noexcept { return number_; }

 private:
  std::unique_ptr<QmFileRecord> record_;
  uint32_t number_;
};

// Overwrites the record with the number by the record; type 'M'.
class QmModifyAction : public QmRecordAction {
 public:
  QmModifyAction(uint32_t recordNumber, const QmFileRecord& record);
  // The reader's constructor: the data in the order of the stream form.
  QmModifyAction(QmFile& table, QmInputStreamInterface& stream);
  QmModifyAction(const QmModifyAction& other);
  static std::unique_ptr<QmRecordAction> ReadData(QmFile& table, QmInputStreamInterface& stream);

  void WriteData(QmOutputStreamInterface& stream) const override;
  bool IsApplicable(QmFile& table) const override;
  std::unique_ptr<QmRecordAction> Clone() const override;
  std::unique_ptr<QmRecordAction> Commit(QmFile& table) override;
  std::unique_ptr<QmRecordAction> GenerateInverse(QmFile& table) const override;
  void PermanentCommit(QmFile& table) override;
  QmString& Describe(QmString& text) const override;
  char GetType() const override { return 'M'; }
  const QmFileRecord& GetRecord() const noexcept { return *record_; }
  uint32_t GetRecordNumber() const noexcept { return number_; }

 private:
  std::unique_ptr<QmFileRecord> record_;
  uint32_t number_;
};

// Removes the record with the record's primary key; type 'R'. Its commit leaves the whole removed record in
// the action's own record, which the inverse add then copies.
class QmRemoveAction : public QmRecordAction {
 public:
  explicit QmRemoveAction(const QmFileRecord& record);
  // The reader's constructor: the data in the order of the stream form.
  QmRemoveAction(QmFile& table, QmInputStreamInterface& stream);
  QmRemoveAction(const QmRemoveAction& other);
  static std::unique_ptr<QmRecordAction> ReadData(QmFile& table, QmInputStreamInterface& stream);

  void WriteData(QmOutputStreamInterface& stream) const override;
  bool IsApplicable(QmFile& table) const override;
  std::unique_ptr<QmRecordAction> Clone() const override;
  std::unique_ptr<QmRecordAction> Commit(QmFile& table) override;
  std::unique_ptr<QmRecordAction> GenerateInverse(QmFile& table) const override;
  void PermanentCommit(QmFile& table) override;
  QmString& Describe(QmString& text) const override;
  char GetType() const override { return 'R'; }
  const QmFileRecord& GetRecord() const noexcept { return *record_; }

 private:
  std::unique_ptr<QmFileRecord> record_;
};

// Overwrites the record with the record's primary key by the record; type 'U'.
class QmUpdateAction : public QmRecordAction {
 public:
  explicit QmUpdateAction(const QmFileRecord& record);
  // The reader's constructor: the data in the order of the stream form.
  QmUpdateAction(QmFile& table, QmInputStreamInterface& stream);
  QmUpdateAction(const QmUpdateAction& other);
  static std::unique_ptr<QmRecordAction> ReadData(QmFile& table, QmInputStreamInterface& stream);

  void WriteData(QmOutputStreamInterface& stream) const override;
  bool IsApplicable(QmFile& table) const override;
  std::unique_ptr<QmRecordAction> Clone() const override;
  std::unique_ptr<QmRecordAction> Commit(QmFile& table) override;
  std::unique_ptr<QmRecordAction> GenerateInverse(QmFile& table) const override;
  void PermanentCommit(QmFile& table) override;
  QmString& Describe(QmString& text) const override;
  char GetType() const override { return 'U'; }
  const QmFileRecord& GetRecord() const noexcept { return *record_; }

 private:
  std::unique_ptr<QmFileRecord> record_;
};

// Takes out the record named by the primary key of the first record and puts in the second; type 'C'.
class QmReplaceAction : public QmRecordAction {
 public:
  QmReplaceAction(const QmFileRecord& taken, const QmFileRecord& put);
  // The reader's constructor: the data in the order of the stream form.
  QmReplaceAction(QmFile& table, QmInputStreamInterface& stream);
  QmReplaceAction(const QmReplaceAction& other);
  static std::unique_ptr<QmRecordAction> ReadData(QmFile& table, QmInputStreamInterface& stream);

  void WriteData(QmOutputStreamInterface& stream) const override;
  bool IsApplicable(QmFile& table) const override;
  std::unique_ptr<QmRecordAction> Clone() const override;
  std::unique_ptr<QmRecordAction> Commit(QmFile& table) override;
  std::unique_ptr<QmRecordAction> GenerateInverse(QmFile& table) const override;
  void PermanentCommit(QmFile& table) override;
  QmString& Describe(QmString& text) const override;
  char GetType() const override { return 'C'; }
  const QmFileRecord& GetTaken() const noexcept { return *taken_; }
  const QmFileRecord& GetPut() const noexcept { return *put_; }

 private:
  std::unique_ptr<QmFileRecord> taken_;
  std::unique_ptr<QmFileRecord> put_;
};
