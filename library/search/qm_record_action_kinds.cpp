#include "library/search/qm_record_action_kinds.h"

#include <exception>

#include "library/core/qm_exception.h"
#include "library/core/qm_stream.h"
#include "library/core/qm_string.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_record.h"
#include "library/search/qm_transaction_exception.h"

namespace {

constexpr const char* kInverseOfTable = "GenerateInverse ( QmFile &theTable )";
constexpr const char* kInverse = "GenerateInverse()";

// Makes the inverse of a change that has been applied. When that fails, undo takes the change back (noting in the
// failure what could not be) and the failure passes on; a standard exception (an allocation failure) first becomes
// a QmException, so that the change is taken back for it too.
template <class Make, class Undo>
std::unique_ptr<QmRecordAction> MakeInverse(Make make, Undo undo) {
  try {
    return make();
  } catch (QmException& failure) {
    undo(failure);
    throw;
  } catch (const std::exception& cause) {
    QmException failure(cause, nullptr, nullptr);
    undo(failure);
    throw failure;
  }
}

bool HasPrimaryKey(const QmFile& table) noexcept {
  return table.GetPrimaryKeyFieldCount() != 0;
}

int32_t AsRecordNumber(uint32_t number) noexcept {
  return static_cast<int32_t>(number);
}

}  // namespace

// QmNullAction

std::unique_ptr<QmRecordAction> QmNullAction::ReadData(QmFile&, QmInputStreamInterface&) try {
  return std::make_unique<QmNullAction>();
}
QM_TRAIL_STD("ReadData()", "QmNullAction")

void QmNullAction::WriteData(QmOutputStreamInterface&) const {}

bool QmNullAction::IsApplicable(QmFile&) const {
  return true;
}

std::unique_ptr<QmRecordAction> QmNullAction::Clone() const {
  return std::make_unique<QmNullAction>();
}

std::unique_ptr<QmRecordAction> QmNullAction::Commit(QmFile&) {
  return std::make_unique<QmNullAction>();
}

std::unique_ptr<QmRecordAction> QmNullAction::GenerateInverse(QmFile&) const {
  return std::make_unique<QmNullAction>();
}

void QmNullAction::PermanentCommit(QmFile&) {}

QmString& QmNullAction::Describe(QmString& text) const try { return text << "do nothing"; }
QM_TRAIL("Describe()", "QmNullAction")

// QmAddAction

QmAddAction::QmAddAction(const QmFileRecord& record) : record_(CopyOf(record)) {}

QmAddAction::QmAddAction(QmFile& table, QmInputStreamInterface& stream) try : record_(ReadRecordFrom(table, stream)) {}
QM_TRAIL("QmAddAction()", "QmAddAction")

QmAddAction::QmAddAction(const QmAddAction& other) : QmRecordAction(), record_(CopyOf(*other.record_)) {}

std::unique_ptr<QmRecordAction> QmAddAction::ReadData(QmFile& table, QmInputStreamInterface& stream) try {
  return std::make_unique<QmAddAction>(table, stream);
}
QM_TRAIL_STD("ReadData()", "QmAddAction")

void QmAddAction::WriteData(QmOutputStreamInterface& stream) const try { WriteRecordTo(stream, *record_); }
QM_TRAIL("WriteData()", "QmAddAction")

bool QmAddAction::IsApplicable(QmFile& table) const {
  return HasPrimaryKey(table);
}

std::unique_ptr<QmRecordAction> QmAddAction::Clone() const {
  return std::make_unique<QmAddAction>(*this);
}

std::unique_ptr<QmRecordAction> QmAddAction::Commit(QmFile& table) try {
  AtomicAdd(table, *record_);
  return MakeInverse([&] { return std::make_unique<QmRemoveAction>(*record_); },
                     [&](QmException& failure) { UndoAdd(table, failure, *record_); });
}
QM_TRAIL("Commit()", "QmAddAction")

std::unique_ptr<QmRecordAction> QmAddAction::GenerateInverse(QmFile&) const try {
  return std::make_unique<QmRemoveAction>(*record_);
}
QM_TRAIL_STD(kInverseOfTable, "QmAddAction")

void QmAddAction::PermanentCommit(QmFile& table) try { AtomicAdd(table, *record_); }
QM_TRAIL("PermanentCommit()", "QmAddAction")

QmString& QmAddAction::Describe(QmString& text) const try { return text << "add the record " << *record_; }
QM_TRAIL("Describe()", "QmAddAction")

// QmAppendAction

QmAppendAction::QmAppendAction(const QmFileRecord& record) : record_(CopyOf(record)) {}

QmAppendAction::QmAppendAction(QmFile& table, QmInputStreamInterface& stream) try
    : record_(ReadRecordFrom(table, stream)) {}
QM_TRAIL("QmAppendAction()", "QmAppendAction")

QmAppendAction::QmAppendAction(const QmAppendAction& other) : QmRecordAction(), record_(CopyOf(*other.record_)) {}

std::unique_ptr<QmRecordAction> QmAppendAction::ReadData(QmFile& table, QmInputStreamInterface& stream) try {
  return std::make_unique<QmAppendAction>(table, stream);
}
QM_TRAIL_STD("ReadData()", "QmAppendAction")

void QmAppendAction::WriteData(QmOutputStreamInterface& stream) const try { WriteRecordTo(stream, *record_); }
QM_TRAIL("WriteData()", "QmAppendAction")

bool QmAppendAction::IsApplicable(QmFile&) const {
  return true;
}

std::unique_ptr<QmRecordAction> QmAppendAction::Clone() const {
  return std::make_unique<QmAppendAction>(*this);
}

std::unique_ptr<QmRecordAction> QmAppendAction::Commit(QmFile& table) try {
  const int32_t appended = AtomicAppend(table, *record_);
  return MakeInverse([&] { return std::make_unique<QmDeleteAction>(static_cast<uint32_t>(appended)); },
                     [&](QmException& failure) { UndoAppend(table, failure, appended); });
}
QM_TRAIL("Commit()", "QmAppendAction")

std::unique_ptr<QmRecordAction> QmAppendAction::GenerateInverse(QmFile&) const try {
  return std::make_unique<QmRemoveAction>(*record_);
}
QM_TRAIL_STD(kInverseOfTable, "QmAppendAction")

void QmAppendAction::PermanentCommit(QmFile& table) try { AtomicAppend(table, *record_); }
QM_TRAIL("PermanentCommit()", "QmAppendAction")

QmString& QmAppendAction::Describe(QmString& text) const try { return text << "append the record " << *record_; }
QM_TRAIL("Describe()", "QmAppendAction")

// QmDeleteAction

QmDeleteAction::QmDeleteAction(uint32_t recordNumber) : number_(recordNumber) {}

QmDeleteAction::QmDeleteAction(QmFile&, QmInputStreamInterface& stream) try : number_(stream.ReadUnsignedLong()) {}
QM_TRAIL("QmDeleteAction()", "QmDeleteAction")

QmDeleteAction::QmDeleteAction(const QmDeleteAction& other) : QmRecordAction(), number_(other.number_) {}

std::unique_ptr<QmRecordAction> QmDeleteAction::ReadData(QmFile& table, QmInputStreamInterface& stream) try {
  return std::make_unique<QmDeleteAction>(table, stream);
}
QM_TRAIL_STD("ReadData()", "QmDeleteAction")

void QmDeleteAction::WriteData(QmOutputStreamInterface& stream) const try { stream.WriteUnsignedLong(number_); }
QM_TRAIL("WriteData()", "QmDeleteAction")

bool QmDeleteAction::IsApplicable(QmFile&) const {
  return true;
}

std::unique_ptr<QmRecordAction> QmDeleteAction::Clone() const {
  return std::make_unique<QmDeleteAction>(*this);
}

std::unique_ptr<QmRecordAction> QmDeleteAction::Commit(QmFile& table) try {
  QmFileRecord& image = ScratchRecordOf(table);
  AtomicDelete(table, AsRecordNumber(number_), image);
  return MakeInverse([&] { return std::make_unique<QmInsertAction>(number_, image); },
                     [&](QmException& failure) { UndoDelete(table, failure, AsRecordNumber(number_), image); });
}
QM_TRAIL("Commit()", "QmDeleteAction")

std::unique_ptr<QmRecordAction> QmDeleteAction::GenerateInverse(QmFile& table) const try {
  QmFileRecord& current = CurrentRecordOf(table);
  table.GotoRecord(AsRecordNumber(number_), &current);
  return std::make_unique<QmInsertAction>(number_, current);
}
QM_TRAIL_STD(kInverseOfTable, "QmDeleteAction")

void QmDeleteAction::PermanentCommit(QmFile& table) try {
  AtomicDelete(table, AsRecordNumber(number_), ScratchRecordOf(table));
}
QM_TRAIL("PermanentCommit()", "QmDeleteAction")

QmString& QmDeleteAction::Describe(QmString& text) const try { return text << "delete the record at " << number_; }
QM_TRAIL("Describe()", "QmDeleteAction")

// QmInsertAction

QmInsertAction::QmInsertAction(uint32_t recordNumber, const QmFileRecord& record)
    : record_(CopyOf(record)), number_(recordNumber) {}

QmInsertAction::QmInsertAction(QmFile& table, QmInputStreamInterface& stream) try
    : record_(ReadRecordFrom(table, stream)), number_(stream.ReadUnsignedLong()) {}
QM_TRAIL("QmInsertAction()", "QmInsertAction")

QmInsertAction::QmInsertAction(const QmInsertAction& other)
    : QmRecordAction(), record_(CopyOf(*other.record_)), number_(other.number_) {}

std::unique_ptr<QmRecordAction> QmInsertAction::ReadData(QmFile& table, QmInputStreamInterface& stream) try {
  return std::make_unique<QmInsertAction>(table, stream);
}
QM_TRAIL_STD("ReadData()", "QmInsertAction")

void QmInsertAction::WriteData(QmOutputStreamInterface& stream) const try {
  WriteRecordTo(stream, *record_);
  stream.WriteUnsignedLong(number_);
}
QM_TRAIL("WriteData()", "QmInsertAction")

bool QmInsertAction::IsApplicable(QmFile&) const {
  return true;
}

std::unique_ptr<QmRecordAction> QmInsertAction::Clone() const {
  return std::make_unique<QmInsertAction>(*this);
}

std::unique_ptr<QmRecordAction> QmInsertAction::Commit(QmFile& table) try {
  const int32_t inserted = AtomicInsert(table, AsRecordNumber(number_), *record_);
  return MakeInverse([&] { return std::make_unique<QmDeleteAction>(static_cast<uint32_t>(inserted)); },
                     [&](QmException& failure) { UndoInsert(table, failure, inserted); });
}
QM_TRAIL("Commit()", "QmInsertAction")

std::unique_ptr<QmRecordAction> QmInsertAction::GenerateInverse(QmFile&) const try {
  return std::make_unique<QmRemoveAction>(*record_);
}
QM_TRAIL_STD(kInverseOfTable, "QmInsertAction")

void QmInsertAction::PermanentCommit(QmFile& table) try { AtomicInsert(table, AsRecordNumber(number_), *record_); }
QM_TRAIL("PermanentCommit()", "QmInsertAction")

QmString& QmInsertAction::Describe(QmString& text) const try {
  return text << "insert the record " << *record_ << " at " << number_;
}
QM_TRAIL("Describe()", "QmInsertAction")

// QmModifyAction

QmModifyAction::QmModifyAction(uint32_t recordNumber, const QmFileRecord& record)
    : record_(CopyOf(record)), number_(recordNumber) {}

QmModifyAction::QmModifyAction(QmFile& table, QmInputStreamInterface& stream) try
    : record_(ReadRecordFrom(table, stream)), number_(stream.ReadUnsignedLong()) {}
QM_TRAIL("QmModifyAction()", "QmModifyAction")

QmModifyAction::QmModifyAction(const QmModifyAction& other)
    : QmRecordAction(), record_(CopyOf(*other.record_)), number_(other.number_) {}

std::unique_ptr<QmRecordAction> QmModifyAction::ReadData(QmFile& table, QmInputStreamInterface& stream) try {
  return std::make_unique<QmModifyAction>(table, stream);
}
QM_TRAIL_STD("ReadData()", "QmModifyAction")

void QmModifyAction::WriteData(QmOutputStreamInterface& stream) const try {
  WriteRecordTo(stream, *record_);
  stream.WriteUnsignedLong(number_);
}
QM_TRAIL("WriteData()", "QmModifyAction")

bool QmModifyAction::IsApplicable(QmFile&) const {
  return true;
}

std::unique_ptr<QmRecordAction> QmModifyAction::Clone() const {
  return std::make_unique<QmModifyAction>(*this);
}

std::unique_ptr<QmRecordAction> QmModifyAction::Commit(QmFile& table) try {
  QmFileRecord& image = ScratchRecordOf(table);
  const int32_t moved = AtomicModify(table, AsRecordNumber(number_), *record_, image);
  return MakeInverse([&] { return std::make_unique<QmModifyAction>(static_cast<uint32_t>(moved), image); },
                     [&](QmException& failure) { UndoModify(table, failure, image, moved, *record_); });
}
QM_TRAIL("Commit()", "QmModifyAction")

std::unique_ptr<QmRecordAction> QmModifyAction::GenerateInverse(QmFile&) const try {
  QmRollbackFailure::Throw("Cannot perform delayed rollbacks on modifications; do not know the original value",
                           "QmModifyAction", nullptr);
}
QM_TRAIL(kInverseOfTable, "QmModifyAction")

void QmModifyAction::PermanentCommit(QmFile& table) try {
  AtomicModify(table, AsRecordNumber(number_), *record_, ScratchRecordOf(table));
}
QM_TRAIL("PermanentCommit()", "QmModifyAction")

QmString& QmModifyAction::Describe(QmString& text) const try {
  return text << "modify the record at " << number_ << "to be " << *record_;
}
QM_TRAIL("Describe()", "QmModifyAction")

// QmRemoveAction

QmRemoveAction::QmRemoveAction(const QmFileRecord& record) : record_(CopyOf(record)) {}

QmRemoveAction::QmRemoveAction(QmFile& table, QmInputStreamInterface& stream) try
    : record_(ReadRecordFrom(table, stream)) {}
QM_TRAIL("QmRemoveAction()", "QmRemoveAction")

QmRemoveAction::QmRemoveAction(const QmRemoveAction& other) : QmRecordAction(), record_(CopyOf(*other.record_)) {}

std::unique_ptr<QmRecordAction> QmRemoveAction::ReadData(QmFile& table, QmInputStreamInterface& stream) try {
  return std::make_unique<QmRemoveAction>(table, stream);
}
QM_TRAIL_STD("ReadData()", "QmRemoveAction")

void QmRemoveAction::WriteData(QmOutputStreamInterface& stream) const try { WriteRecordTo(stream, *record_); }
QM_TRAIL("WriteData()", "QmRemoveAction")

bool QmRemoveAction::IsApplicable(QmFile& table) const {
  return HasPrimaryKey(table);
}

std::unique_ptr<QmRecordAction> QmRemoveAction::Clone() const {
  return std::make_unique<QmRemoveAction>(*this);
}

std::unique_ptr<QmRecordAction> QmRemoveAction::Commit(QmFile& table) try {
  AtomicRemove(table, *record_, *record_);
  return MakeInverse([&] { return std::make_unique<QmAddAction>(*record_); },
                     [&](QmException& failure) { UndoRemove(table, failure, *record_); });
}
QM_TRAIL("Commit()", "QmRemoveAction")

std::unique_ptr<QmRecordAction> QmRemoveAction::GenerateInverse(QmFile&) const try {
  return std::make_unique<QmAddAction>(*record_);
}
QM_TRAIL_STD(kInverseOfTable, "QmRemoveAction")

void QmRemoveAction::PermanentCommit(QmFile& table) try { AtomicRemove(table, *record_, ScratchRecordOf(table)); }
QM_TRAIL("PermanentCommit()", "QmRemoveAction")

QmString& QmRemoveAction::Describe(QmString& text) const try { return text << "remove the record " << *record_; }
QM_TRAIL("Describe()", "QmRemoveAction")

// QmUpdateAction

QmUpdateAction::QmUpdateAction(const QmFileRecord& record) : record_(CopyOf(record)) {}

QmUpdateAction::QmUpdateAction(QmFile& table, QmInputStreamInterface& stream) try
    : record_(ReadRecordFrom(table, stream)) {}
QM_TRAIL("QmUpdateAction()", "QmUpdateAction")

QmUpdateAction::QmUpdateAction(const QmUpdateAction& other) : QmRecordAction(), record_(CopyOf(*other.record_)) {}

std::unique_ptr<QmRecordAction> QmUpdateAction::ReadData(QmFile& table, QmInputStreamInterface& stream) try {
  return std::make_unique<QmUpdateAction>(table, stream);
}
QM_TRAIL_STD("ReadData()", "QmUpdateAction")

void QmUpdateAction::WriteData(QmOutputStreamInterface& stream) const try { WriteRecordTo(stream, *record_); }
QM_TRAIL("WriteData()", "QmUpdateAction")

bool QmUpdateAction::IsApplicable(QmFile& table) const {
  return HasPrimaryKey(table);
}

std::unique_ptr<QmRecordAction> QmUpdateAction::Clone() const {
  return std::make_unique<QmUpdateAction>(*this);
}

std::unique_ptr<QmRecordAction> QmUpdateAction::Commit(QmFile& table) try {
  QmFileRecord& image = ScratchRecordOf(table);
  AtomicUpdate(table, *record_, image);
  return MakeInverse([&] { return std::make_unique<QmUpdateAction>(image); },
                     [&](QmException& failure) { UndoUpdate(table, failure, image, *record_); });
}
QM_TRAIL("Commit()", "QmUpdateAction")

std::unique_ptr<QmRecordAction> QmUpdateAction::GenerateInverse(QmFile& table) const try {
  QmFileRecord& current = CurrentRecordOf(table);
  // Without the present image the inverse would carry whatever the current record held before.
  if (table.GotoRecordByPrimaryKeys(*record_, &current) == 0) {
    QmException::Throw("Keys not found in file", "QmUpdateAction");
  }
  return std::make_unique<QmUpdateAction>(current);
}
QM_TRAIL_STD(kInverse, "QmUpdateAction")

void QmUpdateAction::PermanentCommit(QmFile& table) try { AtomicUpdate(table, *record_, ScratchRecordOf(table)); }
QM_TRAIL("PermanentCommit()", "QmUpdateAction")

QmString& QmUpdateAction::Describe(QmString& text) const try { return text << "update the record " << *record_; }
QM_TRAIL("Describe()", "QmUpdateAction")

// QmReplaceAction

QmReplaceAction::QmReplaceAction(const QmFileRecord& taken, const QmFileRecord& put)
    : taken_(CopyOf(taken)), put_(CopyOf(put)) {}

QmReplaceAction::QmReplaceAction(QmFile& table, QmInputStreamInterface& stream) try
    : taken_(ReadRecordFrom(table, stream)), put_(ReadRecordFrom(table, stream)) {}
QM_TRAIL("QmReplaceAction()", "QmReplaceAction")

QmReplaceAction::QmReplaceAction(const QmReplaceAction& other)
    : QmRecordAction(), taken_(CopyOf(*other.taken_)), put_(CopyOf(*other.put_)) {}

std::unique_ptr<QmRecordAction> QmReplaceAction::ReadData(QmFile& table, QmInputStreamInterface& stream) try {
  return std::make_unique<QmReplaceAction>(table, stream);
}
QM_TRAIL_STD("ReadData()", "QmReplaceAction")

void QmReplaceAction::WriteData(QmOutputStreamInterface& stream) const try {
  WriteRecordTo(stream, *taken_);
  WriteRecordTo(stream, *put_);
}
QM_TRAIL("WriteData()", "QmReplaceAction")

bool QmReplaceAction::IsApplicable(QmFile& table) const {
  return HasPrimaryKey(table);
}

std::unique_ptr<QmRecordAction> QmReplaceAction::Clone() const {
  return std::make_unique<QmReplaceAction>(*this);
}

std::unique_ptr<QmRecordAction> QmReplaceAction::Commit(QmFile& table) try {
  AtomicReplace(table, *taken_, *put_);
  // The record taken out may have been named by its key alone; the table's scratch record holds all of it.
  QmFileRecord& removed = ScratchRecordOf(table);
  return MakeInverse([&] { return std::make_unique<QmReplaceAction>(*put_, removed); },
                     [&](QmException& failure) { UndoReplace(table, failure, removed, *put_); });
}
QM_TRAIL("Commit()", "QmReplaceAction")

std::unique_ptr<QmRecordAction> QmReplaceAction::GenerateInverse(QmFile&) const try {
  return std::make_unique<QmReplaceAction>(*put_, *taken_);
}
QM_TRAIL_STD(kInverse, "QmReplaceAction")

void QmReplaceAction::PermanentCommit(QmFile& table) try { AtomicReplace(table, *taken_, *put_); }
QM_TRAIL("PermanentCommit()", "QmReplaceAction")

QmString& QmReplaceAction::Describe(QmString& text) const try {
  return text << "replace record " << *put_ << " with record " << *taken_;
}
QM_TRAIL("Describe()", "QmReplaceAction")
