#include "library/search/qm_transaction_exception.h"

#include <cstdarg>

namespace {

// Fills a new exception of the class from the format, the class name, the level and the call path to take over.
template <class Exception>
Exception Make(const char* format, va_list arguments, const char* className, int8_t level, const char* callpath) {
  Exception exception;
  exception.FormatErrorMessageV(format, arguments);
  exception.SetClassName(className);
  exception.SetLevel(level);
  exception.SetCallpath(callpath);
  return exception;
}

}  // namespace

void QmRecordActionUnknown::Throw(const char* format, const char* className, ...) {
  va_list arguments;
  va_start(arguments, className);
  const QmRecordActionUnknown exception = Make<QmRecordActionUnknown>(format, arguments, className, 0, nullptr);
  va_end(arguments);
  throw exception;
}

void QmRecordActionAgain::Throw(const char* format, const char* className, ...) {
  va_list arguments;
  va_start(arguments, className);
  const QmRecordActionAgain exception = Make<QmRecordActionAgain>(format, arguments, className, 0, nullptr);
  va_end(arguments);
  throw exception;
}

void QmCommitFailure::Throw(const char* format, const char* className, const char* callpath, ...) {
  va_list arguments;
  va_start(arguments, callpath);
  const QmCommitFailure exception = Make<QmCommitFailure>(format, arguments, className, 0, callpath);
  va_end(arguments);
  throw exception;
}

void QmRollbackFailure::Throw(const char* format, const char* className, const char* callpath, ...) {
  va_list arguments;
  va_start(arguments, callpath);
  const QmRollbackFailure exception = Make<QmRollbackFailure>(format, arguments, className, 2, callpath);
  va_end(arguments);
  throw exception;
}

void QmCommissionCanceled::Throw(const char* format, const char* className, ...) {
  va_list arguments;
  va_start(arguments, className);
  const QmCommissionCanceled exception = Make<QmCommissionCanceled>(format, arguments, className, 3, nullptr);
  va_end(arguments);
  throw exception;
}
