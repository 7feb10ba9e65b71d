// QmFileTransactionLog: a table's ".qlg" transaction log while the table is open for writing. It keeps one list of
// logged transactions, newest first by start time, each with its status record and its list of record actions,
// in a list file that it opens without buffering (and formats when it is empty), so that every change is in the
// file when an operation returns and several processes may use one log at once. It keeps no transaction in
// memory: every operation walks the file, changes one status record and writes it back.
//
// A transaction is named by its start time (17 digits, to the millisecond), which CreateTransaction hands out:
// the current UTC time, moved on by a millisecond as often as another transaction of the log already has it.
//
// An existing log is checked when it opens ("ListFile", version 540, its header and whole blocks), and before a new
// transaction or its actions first take space in it that every block is held by one list or the free list only, so
// that no space still in use is handed out again (a walk of the whole log, once for each opening that writes to it).
// A damaged one raises 'List file "<path>" is damaged: ...', which makes the opening of its table for writing, or
// its first transaction, fail until the file is removed or restored. Damage found by a later walk raises the same
// way, and the log is not written again.
#pragma once

#include <cstdint>
#include <memory>

#include "library/core/qm_timestamp.h"
#include "library/files/qm_transaction.h"
#include "library/io/qm_io_unbuffered.h"
#include "library/search/qm_transaction_log_lists.h"

class QmFile;
class QmFileTransactionCommitter;
class QmFileTransactionInserter;

// The clock of the log's start and end times; null puts back the system's UTC clock. Tests set their own.
using QmTransactionLogClock = QmTimestamp (*)();
void QmSetTransactionLogClock(QmTransactionLogClock clock) noexcept;

class QmFileTransactionLog : public QmFileTransactionLogBase {
 public:
  using TransactionList = QmIOListOfLists<QmFileTransactionStatus, QmIOList<QmRecordActionListWrapper> >;
  using iterator = TransactionList::iterator;

  // The list of transactions is walked from this head position (its head link is at 24).
  static constexpr nativeint kTransactionListHead = 16;

  // Opens the table's log (its full path with the extension ".qlg") with the open flags 779, creating and
  // formatting it when it is empty.
  explicit QmFileTransactionLog(QmFile& table);
  ~QmFileTransactionLog() override = default;

  // The log of a table opened for writing; "No transaction log available; file is either not open or
  // read-only." when it has none.
  static QmFileTransactionLog& Of(QmFile& table);

  // Moves it on to the transaction with that start time, or to the end.
  void FindTransaction(const QmTimestamp& startTime, iterator& it);
  // A new Ready transaction with the creator's value and text; returns its start time.
  QmTimestamp CreateTransaction(uint32_t userValue, const char* userText);
  // Ready to Building; the inserter appends the transaction's actions, walking to the end of their list from
  // lastAction, a node of that list, when it is not 0.
  // Both check the blocks of the log first, once for this object (QmIOListBase::CheckBlockOwners): the new
  // transaction and its actions take free space, which must be free.
  std::unique_ptr<QmFileTransactionInserter> BeginInsertion(const QmTimestamp& startTime, nativeint lastAction = 0);
  // Ready or Building to Committing; the committer applies the actions. A failure after the transaction became
  // Committing marks it Failed.
  std::unique_ptr<QmFileTransactionCommitter> BeginCommission(const QmTimestamp& startTime);
  // Ready, Committing or Committed to Rolled Back; any other state raises. The table's data is not touched.
  void Rollback(const QmTimestamp& startTime);
  // Building to Ready, Committing to Committed.
  void Stabilize(const QmTimestamp& startTime);
  // As Rollback, leaving every other state as it is without raising.
  void UncommittedRollback(const QmTimestamp& startTime);

  TransactionList& GetTransactions() noexcept { return transactions_; }

 private:
  // The current time of the log's clock.
  static QmTimestamp Now();
  // it stands on the transaction, else "Transaction not found".
  void FindOrRefuse(const QmTimestamp& startTime, iterator& it);
  // A log whose lists run through free space, or through each other, is refused before anything takes space in it.
  void CheckBlocksOnce();

  QmIOUnbuffered file_;
  TransactionList transactions_;
  // The blocks were found held once each (or the log was new).
  bool blocksChecked_ = false;
};
