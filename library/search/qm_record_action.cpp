#include "library/search/qm_record_action.h"

#include <map>
#include <string>

#include "library/core/qm_exception.h"
#include "library/core/qm_stream.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_record.h"
#include "library/search/qm_record_action_kinds.h"
#include "library/search/qm_transaction_exception.h"

namespace {

constexpr const char* kClassName = "QmRecordAction";

// The readers by type byte, ordered as signed characters.
std::map<signed char, QmRecordAction::Reader>& Registry() {
  static std::map<signed char, QmRecordAction::Reader> registry;
  return registry;
}

// The two halves of an atomic operation's messages: the noun of the change and the operation's name.
struct AtomicNames {
  const char* noun;
  const char* name;
};

constexpr AtomicNames kAdd{"addition", "AtomicAdd"};
constexpr AtomicNames kAppend{"appending", "AtomicAppend"};
constexpr AtomicNames kDelete{"deletion", "AtomicDelete"};
constexpr AtomicNames kInsert{"insertion", "AtomicInsert"};
constexpr AtomicNames kModify{"modification", "AtomicModify"};
constexpr AtomicNames kRemove{"removal", "AtomicRemove"};
constexpr AtomicNames kReplace{"replacement", "AtomicReplace"};
constexpr AtomicNames kUpdate{"updating", "AtomicUpdate"};

// Runs the data step and then the index step; when the index step fails, the rollback step takes the data step
// back. A failure becomes QmCommitFailure quoting the failure (and keeping its call path), or QmRollbackFailure when
// the rollback failed too; anything but a QmException from the rollback passes unchanged.
template <class Data, class Index, class Rollback>
void RunAtomic(const AtomicNames& names, Data data, Index index, Rollback rollback) {
  try {
    data();
  } catch (const QmException& failure) {
    QmCommitFailure::Throw("The %s of a record failed with message \"%s\"", kClassName, failure.GetCallpath(),
                           names.noun, failure.GetErrorMessage());
  } catch (...) {
    QmCommitFailure::Throw("The %s of a record failed for an unknown reason", kClassName, nullptr, names.noun);
  }
  try {
    index();
  } catch (const QmException& failure) {
    try {
      rollback();
    } catch (const QmException& rollbackFailure) {
      QmRollbackFailure::Throw("%s() rollback failed with message \"%s\" for an original exception of \"%s\"",
                               kClassName, failure.GetCallpath(), names.name, rollbackFailure.GetErrorMessage(),
                               failure.GetErrorMessage());
    }
    QmCommitFailure::Throw("The %s of a record failed with message \"%s\"", kClassName, failure.GetCallpath(),
                           names.noun, failure.GetErrorMessage());
  } catch (...) {
    try {
      rollback();
    } catch (const QmException& rollbackFailure) {
      QmRollbackFailure::Throw("%s() rollback failed with message \"%s\" for an unknown original exception", kClassName,
                               nullptr, names.name, rollbackFailure.GetErrorMessage());
    }
    QmCommitFailure::Throw("The %s of a record failed for an unknown reason", kClassName, nullptr, names.noun);
  }
}

// Runs one step of an undo operation; a failure becomes a note at the end of the message of the failure being
// raised: "(Could not UndoAdd() of record : "message")". Returns whether the step succeeded.
template <class Step>
bool RunUndoStep(QmException& failure, const char* undo, const char* what, Step step) noexcept {
  try {
    step();
    return true;
  } catch (const QmException& stepFailure) {
    failure.AddErrorMessage(
        (std::string("(Could not ") + undo + "() of " + what + " : \"" + stepFailure.GetErrorMessage() + "\")").c_str(),
        false);
  } catch (...) {
    try {
      failure.AddErrorMessage((std::string("(Could not ") + undo + "() of " + what + " : \"unknown error\")").c_str(),
                              false);
    } catch (...) {
      // Not even the note could be made; the failure itself still passes on.
    }
  }
  return false;
}

}  // namespace

void QmRecordAction::Write(QmOutputStreamInterface& stream) const try {
  const char type = GetType();
  stream.Write(&type, 1);
  WriteData(stream);
}
QM_TRAIL("Write()", kClassName)

void QmRecordAction::InitializeRegistry() try {
  Registry().clear();
  RegisterAction(0, &QmNullAction::ReadData);
  RegisterAction('A', &QmAddAction::ReadData);
  RegisterAction('P', &QmAppendAction::ReadData);
  RegisterAction('D', &QmDeleteAction::ReadData);
  RegisterAction('I', &QmInsertAction::ReadData);
  RegisterAction('M', &QmModifyAction::ReadData);
  RegisterAction('R', &QmRemoveAction::ReadData);
  RegisterAction('U', &QmUpdateAction::ReadData);
  RegisterAction('C', &QmReplaceAction::ReadData);
}
QM_TRAIL("InitializeRegistry()", kClassName)

void QmRecordAction::RegisterAction(char type, Reader reader) try {
  const signed char key = static_cast<signed char>(type);
  if (!Registry().emplace(key, reader).second) {
    QmRecordActionAgain::Throw("File action for type '%c' (%d) already exists", kClassName, type,
                               static_cast<int32_t>(key));
  }
}
QM_TRAIL_STD("RegisterAction()", kClassName)

std::unique_ptr<QmRecordAction> QmRecordAction::Read(QmFile& table, QmInputStreamInterface& stream) try {
  char type = 0;
  stream.Read(&type, 1, true);
  const signed char key = static_cast<signed char>(type);
  const auto found = Registry().find(key);
  if (found == Registry().end()) {
    QmRecordActionUnknown::Throw("Cannot use file action of type '%c' (%d)", kClassName, type,
                                 static_cast<int32_t>(key));
  }
  return found->second(table, stream);
}
QM_TRAIL_STD("Read()", kClassName)

void QmRecordAction::AtomicAdd(QmFile& table, QmFileRecord& record) {
  int32_t added = 0;
  RunAtomic(
      kAdd, [&] { added = table.DataAdd(record); }, [&] { table.FileMaintenanceAdd(added, record); },
      [&] { table.DataDelete(added, nullptr); });
}

int32_t QmRecordAction::AtomicAppend(QmFile& table, QmFileRecord& record) {
  int32_t appended = 0;
  RunAtomic(
      kAppend, [&] { appended = table.DataAppend(record); }, [&] { table.FileMaintenanceAdd(appended, record); },
      [&] { table.DataDelete(appended, nullptr); });
  return appended;
}

void QmRecordAction::AtomicDelete(QmFile& table, int32_t recordNumber, QmFileRecord& image) {
  RunAtomic(
      kDelete, [&] { table.DataDelete(recordNumber, &image); }, [&] { table.FileMaintenanceDelete(recordNumber); },
      [&] { table.DataInsert(recordNumber, image); });
}

int32_t QmRecordAction::AtomicInsert(QmFile& table, int32_t recordNumber, QmFileRecord& record) {
  int32_t inserted = 0;
  RunAtomic(
      kInsert, [&] { inserted = table.DataInsert(recordNumber, record); },
      [&] { table.FileMaintenanceAdd(inserted, record); }, [&] { table.DataDelete(inserted, nullptr); });
  return inserted;
}

int32_t QmRecordAction::AtomicModify(QmFile& table, int32_t recordNumber, QmFileRecord& record, QmFileRecord& image) {
  int32_t moved = 0;
  RunAtomic(
      kModify, [&] { moved = table.DataModify(recordNumber, record, &image); },
      [&] {
        if (moved == recordNumber) {
          table.FileMaintenanceModify(moved, &image, record);
        } else {
          OutOfPlaceModify(table, recordNumber, image, moved, record);
        }
      },
      [&] { table.DataModify(moved, image, nullptr); });
  return moved;
}

void QmRecordAction::AtomicRemove(QmFile& table, QmFileRecord& keyRecord, QmFileRecord& image) {
  int32_t removed = 0;
  RunAtomic(
      kRemove, [&] { removed = table.DataRemove(keyRecord, &image); }, [&] { table.FileMaintenanceDelete(removed); },
      [&] { table.DataAdd(image); });
}

void QmRecordAction::AtomicReplace(QmFile& table, QmFileRecord& taken, QmFileRecord& put) {
  QmFileRecord& scratch = ScratchRecordOf(table);
  int32_t removed = 0;
  int32_t added = 0;
  RunAtomic(
      kReplace, [&] { table.DataReplace(taken, put, &scratch, removed, added); },
      [&] { table.FileMaintenanceReplace(removed, added, &scratch, put); },
      [&] {
        int32_t removedAgain = 0;
        int32_t addedAgain = 0;
        table.DataReplace(put, scratch, nullptr, removedAgain, addedAgain);
      });
}

void QmRecordAction::AtomicUpdate(QmFile& table, QmFileRecord& record, QmFileRecord& image) {
  int32_t updated = 0;
  RunAtomic(
      kUpdate, [&] { updated = table.DataUpdate(record, &image); },
      [&] { table.FileMaintenanceModify(updated, &image, record); }, [&] { table.DataUpdate(image, nullptr); });
}

void QmRecordAction::OutOfPlaceModify(QmFile& table, int32_t oldNumber, const QmFileRecord& oldImage, int32_t newNumber,
                                      const QmFileRecord& newRecord) try {
  table.FileMaintenanceDelete(oldNumber);
  try {
    table.FileMaintenanceAdd(newNumber, newRecord);
  } catch (QmException& failure) {
    try {
      table.FileMaintenanceAdd(oldNumber, oldImage);
    } catch (const QmException& rollbackFailure) {
      failure.AddErrorMessage((std::string("(OutOfPlaceModify() rollback failed with message \"") +
                               rollbackFailure.GetErrorMessage() + "\")")
                                  .c_str(),
                              false);
    }
    throw;
  }
}
QM_TRAIL("OutOfPlaceModify()", kClassName)

void QmRecordAction::UndoAdd(QmFile& table, QmException& failure, QmFileRecord& record) noexcept {
  int32_t removed = 0;
  // Without the record's number from the data step there is nothing the index step could safely touch.
  if (RunUndoStep(failure, "UndoAdd", "record", [&] { removed = table.DataRemove(record, nullptr); })) {
    RunUndoStep(failure, "UndoAdd", "indexes", [&] { table.FileMaintenanceDelete(removed); });
  }
}

void QmRecordAction::UndoAppend(QmFile& table, QmException& failure, int32_t recordNumber) noexcept {
  RunUndoStep(failure, "UndoAppend", "record", [&] { table.DataDelete(recordNumber, nullptr); });
  RunUndoStep(failure, "UndoAppend", "indexes", [&] { table.FileMaintenanceDelete(recordNumber); });
}

void QmRecordAction::UndoDelete(QmFile& table, QmException& failure, int32_t recordNumber,
                                QmFileRecord& image) noexcept {
  // The record's upkeep follows it to the number the table put it at.
  int32_t inserted = recordNumber;
  RunUndoStep(failure, "UndoDelete", "record", [&] { inserted = table.DataInsert(recordNumber, image); });
  RunUndoStep(failure, "UndoDelete", "indexes", [&] { table.FileMaintenanceAdd(inserted, image); });
}

void QmRecordAction::UndoInsert(QmFile& table, QmException& failure, int32_t recordNumber) noexcept {
  RunUndoStep(failure, "UndoInsert", "record", [&] { table.DataDelete(recordNumber, nullptr); });
  RunUndoStep(failure, "UndoInsert", "indexes", [&] { table.FileMaintenanceDelete(recordNumber); });
}

void QmRecordAction::UndoModify(QmFile& table, QmException& failure, QmFileRecord& oldImage, int32_t recordNumber,
                                QmFileRecord& newRecord) noexcept {
  int32_t restored = 0;
  if (RunUndoStep(failure, "UndoModify", "record",
                  [&] { restored = table.DataModify(recordNumber, oldImage, nullptr); })) {
    RunUndoStep(failure, "UndoModify", "indexes", [&] {
      if (restored == recordNumber) {
        table.FileMaintenanceModify(restored, &newRecord, oldImage);
      } else {
        OutOfPlaceModify(table, recordNumber, newRecord, restored, oldImage);
      }
    });
  }
}

void QmRecordAction::UndoRemove(QmFile& table, QmException& failure, QmFileRecord& image) noexcept {
  int32_t added = 0;
  if (RunUndoStep(failure, "UndoRemove", "record", [&] { added = table.DataAdd(image); })) {
    RunUndoStep(failure, "UndoRemove", "indexes", [&] { table.FileMaintenanceAdd(added, image); });
  }
}

void QmRecordAction::UndoReplace(QmFile& table, QmException& failure, QmFileRecord& taken, QmFileRecord& put) noexcept {
  int32_t removed = 0;
  int32_t added = 0;
  // The image taken out now goes to a record of the table's own making: taken may be the scratch record itself.
  if (RunUndoStep(failure, "UndoReplace", "record", [&] { table.DataReplace(put, taken, nullptr, removed, added); })) {
    RunUndoStep(failure, "UndoReplace", "indexes", [&] { table.FileMaintenanceReplace(removed, added, &put, taken); });
  }
}

void QmRecordAction::UndoUpdate(QmFile& table, QmException& failure, QmFileRecord& oldImage,
                                QmFileRecord& newRecord) noexcept {
  int32_t restored = 0;
  if (RunUndoStep(failure, "UndoUpdate", "record", [&] { restored = table.DataUpdate(oldImage, nullptr); })) {
    RunUndoStep(failure, "UndoUpdate", "indexes", [&] { table.FileMaintenanceModify(restored, &newRecord, oldImage); });
  }
}

QmFileRecord& QmRecordAction::CurrentRecordOf(QmFile& table) try {
  QmFileRecord* record = table.GetCurrentRecord();
  if (record == nullptr) {
    QmException::ThrowFormatted("The file \"%s\" has no current record; it is not open", kClassName,
                                table.GetFileName());
  }
  return *record;
}
QM_TRAIL("CurrentRecordOf()", kClassName)

QmFileRecord& QmRecordAction::ScratchRecordOf(QmFile& table) try {
  QmFileRecord* record = table.GetScratchRecord();
  if (record == nullptr) {
    QmException::ThrowFormatted("The file \"%s\" has no scratch record; it is not open", kClassName,
                                table.GetFileName());
  }
  return *record;
}
QM_TRAIL("ScratchRecordOf()", kClassName)

std::unique_ptr<QmFileRecord> QmRecordAction::CopyOf(const QmFileRecord& record) try {
  std::unique_ptr<QmRecord> copy = record.Clone();
  auto* fileRecord = dynamic_cast<QmFileRecord*>(copy.get());
  if (fileRecord == nullptr) {
    QmException::Throw("The copy of a file record is not a file record", kClassName);
  }
  copy.release();
  return std::unique_ptr<QmFileRecord>(fileRecord);
}
QM_TRAIL_STD("CopyOf()", kClassName)

std::unique_ptr<QmFileRecord> QmRecordAction::ReadRecordFrom(QmFile& table, QmInputStreamInterface& stream) try {
  std::unique_ptr<QmFileRecord> record = table.GetNewRecord();
  if (record == nullptr) {
    QmException::ThrowFormatted("The file \"%s\" makes no records to read an action's record into", kClassName,
                                table.GetFileName());
  }
  record->RawSerialRead(stream);
  return record;
}
QM_TRAIL("ReadRecordFrom()", kClassName)

void QmRecordAction::WriteRecordTo(QmOutputStreamInterface& stream, const QmFileRecord& record) try {
  record.RawSerialWrite(stream);
}
QM_TRAIL("WriteRecordTo()", kClassName)
