// The failures of record actions, transactions and their log. Callers tell them apart by class and, more coarsely,
// by level: 0 a change that failed and left the table as it was, 2 a change that could not be taken back (the
// table's data may now disagree with its indexes), 3 a commit the user canceled.
//
// QmRecordActionUnknown and QmRecordActionAgain concern the registry of record-action readers. QmCommitFailure and
// QmRollbackFailure are QmTransactionExceptions; QmCommissionCanceled is a cancellation, not a
// QmTransactionException. The commit and rollback failures can take over the call path of the earlier exception
// they report, so that its trail of methods is kept.
#pragma once

#include "library/core/qm_exception.h"

class QmRecordActionException : public QmException {
 protected:
  QmRecordActionException() = default;
};

class QmRecordActionUnknown : public QmRecordActionException {
 public:
  [[noreturn]] static void Throw(const char* format, const char* className, ...) QM_PRINTF_FORMAT(1, 3);
};

class QmRecordActionAgain : public QmRecordActionException {
 public:
  [[noreturn]] static void Throw(const char* format, const char* className, ...) QM_PRINTF_FORMAT(1, 3);
};

class QmTransactionException : public virtual QmException {
 protected:
  QmTransactionException() = default;
};

class QmCommitFailure : public virtual QmTransactionException, public virtual QmException {
 public:
  // callpath: the call path to take over, or null to start with an empty one.
  [[noreturn]] static void Throw(const char* format, const char* className, const char* callpath, ...)
      QM_PRINTF_FORMAT(1, 4);
};

class QmRollbackFailure : public virtual QmTransactionException, public virtual QmException {
 public:
  [[noreturn]] static void Throw(const char* format, const char* className, const char* callpath, ...)
      QM_PRINTF_FORMAT(1, 4);
};

class QmCommissionCanceled : public QmCanceledException, public virtual QmException {
 public:
  [[noreturn]] static void Throw(const char* format, const char* className, ...) QM_PRINTF_FORMAT(1, 3);
};
