#include "library/search/qm_transaction_old.h"

#include "library/core/qm_exception.h"
#include "library/files/qm_file.h"
#include "library/search/qm_record_action.h"
#include "library/search/qm_transaction_listener.h"

QmTransactionOld::QmTransactionOld(QmFile& table) try : table_(&table) {
  QmGetGlobalTransactionListener().TLTransactionBegun(*this);
  QmGetGlobalTransactionListener().TLFileEntered(*this, table);
}
QM_TRAIL("QmTransactionOld()", "QmTransactionOld")

QmTransactionOld::~QmTransactionOld() {
  try {
    QmGetGlobalTransactionListener().TLFileLeft(*this, *table_, true);
    QmGetGlobalTransactionListener().TLTransactionEnded(*this);
  } catch (...) {
    // A destructor cannot pass the failure on; the first failure ends the sequence.
  }
}

void QmTransactionOld::AddAction(QmFile& table, QmRecordAction& action) try {
  if (&table != table_) {
    QmException::ThrowFormatted("This transaction was created for \"%s\", but was used on \"%s\"", "QmTransactionOld",
                                table_->GetFileName(), table.GetFileName());
  }
  action.PermanentCommit(table);
}
QM_TRAIL("AddAction()", "QmTransactionOld")

void QmTransactionOld::Rollback() try {
  QmNotImplementedError::ThrowFormatted("Old-style transactions cannot be rolled back", "QmTransactionOld");
}
QM_TRAIL("Rollback()", "QmTransactionOld")

void QmDatabaseTransactionOld::AddAction(QmFile& table, QmRecordAction& action) try { action.PermanentCommit(table); }
QM_TRAIL("AddAction()", "QmDatabaseTransactionOld")

void QmDatabaseTransactionOld::Rollback() try {
  QmNotImplementedError::ThrowFormatted("Old-style transactions cannot be rolled back", "QmDatabaseTransactionOld");
}
QM_TRAIL("Rollback()", "QmDatabaseTransactionOld")
