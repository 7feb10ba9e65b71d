#include "library/files/qm_transaction.h"

#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"

namespace {

const QmFileTransactionSupport* theSupport = nullptr;

}  // namespace

void QmTransaction::Commit(QmProgressInterface& progress) try {
  progress.SetRange(0, 1);
  progress.SetSubrange(0, 1);
  progress.SetPosition(0);
  Commit();
  progress.SetPosition(1);
}
QM_TRAIL("Commit()", "QmTransaction")

const QmFileTransactionSupport& QmRequireFileTransactionSupport() {
  if (theSupport == nullptr) {
    QmException::Throw("The transaction layer is not installed; the library is not initialized", "QmFile");
  }
  return *theSupport;
}

void QmSetFileTransactionSupport(const QmFileTransactionSupport* support) noexcept {
  theSupport = support;
}
