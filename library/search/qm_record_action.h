// QmRecordAction: one change to the records of one table held as an object (add, append, delete, insert, modify,
// remove, update, replace, or nothing), which can be written to a stream and read back, applied to the table
// together with the table's set and index upkeep as one step, and asked for the action that undoes it. The nine
// kinds are in qm_record_action_kinds.h.
//
// Stream form: one type byte, then the kind's data, nothing else (no length, version or terminator), so a reader
// must know the table whose field layout the records follow. Records are written in their serial form
// (QmFileRecord::RawSerialWrite), record numbers as unsigned 32-bit little-endian values counted from 1.
//
//   0x00 null     nothing                    'A' add      the record
//   'P' append    the record                 'D' delete   record number
//   'I' insert    the record, record number  'M' modify   the record, record number
//   'R' remove    the record                 'U' update   the record
//   'C' replace   the record to take out (its primary key names it), then the record to put in
//
// The registry maps a type byte to the reader that makes the action from the stream; library start-up fills it.
#pragma once

#include <cstdint>
#include <memory>

class QmException;
class QmFile;
class QmFileRecord;
class QmInputStreamInterface;
class QmOutputStreamInterface;
class QmString;

class QmRecordAction {
 public:
  // Makes a new action of one kind from its data in the stream (the type byte already read).
  using Reader = std::unique_ptr<QmRecordAction> (*)(QmFile& table, QmInputStreamInterface& stream);

  QmRecordAction() = default;
  QmRecordAction(const QmRecordAction&) = delete;
  QmRecordAction& operator=(const QmRecordAction&) = delete;
  virtual ~QmRecordAction() = default;

  // Writes the kind's data, without the type byte.
  virtual void WriteData(QmOutputStreamInterface& stream) const = 0;
  // Whether the action can be carried out on the table (the key-based kinds need primary key fields).
  virtual bool IsApplicable(QmFile& table) const = 0;
  virtual std::unique_ptr<QmRecordAction> Clone() const = 0;
  // Applies the action and returns the exact action that undoes it, made from what the change produced.
  virtual std::unique_ptr<QmRecordAction> Commit(QmFile& table) = 0;
  // An undoing action made in advance from the table as it stands, before the action is applied.
  virtual std::unique_ptr<QmRecordAction> GenerateInverse(QmFile& table) const = 0;
  // Applies the action without making an inverse.
  virtual void PermanentCommit(QmFile& table) = 0;
  // Appends a one-line description of the action to text and returns text.
  virtual QmString& Describe(QmString& text) const = 0;
  virtual char GetType() const = 0;

  // Writes the type byte and the data.
  void Write(QmOutputStreamInterface& stream) const;

  // Empties the registry and registers the readers of the nine kinds: 0, 'A', 'P', 'D', 'I', 'M', 'R', 'U', 'C'.
  static void InitializeRegistry();
  // A type registered twice raises QmRecordActionAgain; the first reader stays.
  static void RegisterAction(char type, Reader reader);
  // Reads one action (type byte and data); an unregistered type byte raises QmRecordActionUnknown.
  static std::unique_ptr<QmRecordAction> Read(QmFile& table, QmInputStreamInterface& stream);

 protected:
  // The atomic operations apply one change in a data step and an index step (the table's set, index and listener
  // upkeep); when the index step fails, a rollback step takes the data step back. They raise QmCommitFailure
  // (level 0: the table is as before) or QmRollbackFailure (level 2: the data step could not be taken back).
  // An image record receives the image that the data step removes or overwrites.
  static void AtomicAdd(QmFile& table, QmFileRecord& record);
  static int32_t AtomicAppend(QmFile& table, QmFileRecord& record);
  static void AtomicDelete(QmFile& table, int32_t recordNumber, QmFileRecord& image);
  static int32_t AtomicInsert(QmFile& table, int32_t recordNumber, QmFileRecord& record);
  // Returns the record's number after the change, which differs when the table moved it.
  static int32_t AtomicModify(QmFile& table, int32_t recordNumber, QmFileRecord& record, QmFileRecord& image);
  static void AtomicRemove(QmFile& table, QmFileRecord& keyRecord, QmFileRecord& image);
  // Takes out the record named by taken's primary key and puts in put; the image taken out goes to the scratch
  // record.
  static void AtomicReplace(QmFile& table, QmFileRecord& taken, QmFileRecord& put);
  static void AtomicUpdate(QmFile& table, QmFileRecord& record, QmFileRecord& image);
  // The upkeep of a modification that moved the record from oldNumber to newNumber.
  static void OutOfPlaceModify(QmFile& table, int32_t oldNumber, const QmFileRecord& oldImage, int32_t newNumber,
                               const QmFileRecord& newRecord);

  // The undo operations take back a change that was applied, when its inverse could not be made. They never
  // raise: each step that fails adds a note to the message of failure, and the next step still runs.
  static void UndoAdd(QmFile& table, QmException& failure, QmFileRecord& record) noexcept;
  static void UndoAppend(QmFile& table, QmException& failure, int32_t recordNumber) noexcept;
  static void UndoDelete(QmFile& table, QmException& failure, int32_t recordNumber, QmFileRecord& image) noexcept;
  static void UndoInsert(QmFile& table, QmException& failure, int32_t recordNumber) noexcept;
  static void UndoModify(QmFile& table, QmException& failure, QmFileRecord& oldImage, int32_t recordNumber,
                         QmFileRecord& newRecord) noexcept;
  static void UndoRemove(QmFile& table, QmException& failure, QmFileRecord& image) noexcept;
  static void UndoReplace(QmFile& table, QmException& failure, QmFileRecord& taken, QmFileRecord& put) noexcept;
  // Writes the old image back by its primary key and restores its upkeep.
  static void UndoUpdate(QmFile& table, QmException& failure, QmFileRecord& oldImage, QmFileRecord& newRecord) noexcept;

  // The table's current record (the buffer its navigation reads into) and scratch record; a table that has none
  // (it is not open) raises.
  static QmFileRecord& CurrentRecordOf(QmFile& table);
  static QmFileRecord& ScratchRecordOf(QmFile& table);
  // A copy of a record (of its class and layout).
  static std::unique_ptr<QmFileRecord> CopyOf(const QmFileRecord& record);
  // A record of the table read from its serial form (QmFileRecord::RawSerialRead), and written in it.
  static std::unique_ptr<QmFileRecord> ReadRecordFrom(QmFile& table, QmInputStreamInterface& stream);
  static void WriteRecordTo(QmOutputStreamInterface& stream, const QmFileRecord& record);
};
