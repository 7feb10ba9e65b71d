// The old-style transactions: they apply every action to its table at once (the action's PermanentCommit, which
// is atomic with the table's upkeep) and cannot be rolled back.
//
// QmTransactionOld: a table's own transaction (QmFile::BeginTransaction makes it); it takes actions for that table
// only. QmDatabaseTransactionOld: one owned by a database object and shared by several tables, which take it
// through QmFile::RegisterTransaction and let it go at QmFile::EndTransaction without deleting it.
#pragma once

#include "library/files/qm_transaction.h"

class QmTransactionOld : public QmTransaction {
 public:
  // Tells the global transaction listener TLTransactionBegun, then TLFileEntered.
  explicit QmTransactionOld(QmFile& table);
  // Tells the global transaction listener TLFileLeft (committed), then TLTransactionEnded; failures are dropped.
  ~QmTransactionOld() override;

  // Applies the action to the table at once; another table than the transaction's own is refused.
  void AddAction(QmFile& table, QmRecordAction& action) override;
  void Commit() override {}
  using QmTransaction::Commit;
  // "Old-style transactions cannot be rolled back" (QmNotImplementedError, level 3).
  void Rollback() override;
  bool IsOldStyle() const noexcept override { return true; }

  QmFile& GetTable() const noexcept { return *table_; }

 private:
  QmFile* table_;
};

class QmDatabaseTransactionOld : public QmTransaction {
 public:
  // Applies the action at once to whatever table it is given.
  void AddAction(QmFile& table, QmRecordAction& action) override;
  void Commit() override {}
  using QmTransaction::Commit;
  void Rollback() override;
  bool IsOldStyle() const noexcept override { return true; }
};
