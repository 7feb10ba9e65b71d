#include "library/core/qm_exception.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// printf-style formatting: measure first, then format into a buffer of exactly that size.
// Returns false (and leaves out untouched) when formatting or allocation fails.
bool FormatInto(std::string& out, const char* format, va_list arguments) noexcept {
  try {
    va_list measure;
    va_copy(measure, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
      return false;
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    va_list fill;
    va_copy(fill, arguments);
    std::vsnprintf(text.data(), text.size(), format, fill);
    va_end(fill);
    text.resize(static_cast<size_t>(length));
    out.swap(text);
    return true;
  } catch (...) {
    return false;
  }
}

void AssignOrClear(std::string& target, const char* text) noexcept {
  try {
    if (text == nullptr) {
      target.clear();
    } else {
      target.assign(text);
    }
  } catch (...) {
    target.clear();
  }
}

// The system's text for the calling thread's last error code.
std::string LastSystemErrorText() {
  const int code = errno;
  char buffer[4096];
  buffer[0] = '\0';
  // GNU strerror_r returns the text, which may or may not be the buffer.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return text != nullptr ? std::string(text) : std::string();
}

}  // namespace

QmException::QmException(const std::exception& cause, const char* method, const char* className) {
  AssignOrClear(message_, cause.what());
  if (className != nullptr) {
    AssignOrClear(className_, className);
  }
  if (method != nullptr) {
    AddCallpath(method, className);
  }
}

QmException::QmException(const char* format, const char* className, int32_t level, ...)
    : level_(static_cast<int8_t>(level)) {
  va_list arguments;
  va_start(arguments, level);
  FormatErrorMessageV(format, arguments);
  va_end(arguments);
  SetClassName(className);
}

QmException::QmException(const char* format, const char* className, int32_t level, va_list arguments)
    : level_(static_cast<int8_t>(level)) {
  FormatErrorMessageV(format, arguments);
  SetClassName(className);
}

void QmException::AddCallpath(const char* method, const char* className, const char* detail) noexcept {
  try {
    std::string trail = callpath_;
    if (!trail.empty()) {
      trail += "\r\n";
    }
    if (method != nullptr) {
      trail += method;
    }
    if (className != nullptr) {
      trail += " of ";
      trail += className;
    }
    if (detail != nullptr) {
      trail += " (";
      trail += detail;
      trail += ")";
    }
    callpath_.swap(trail);
  } catch (...) {
    // Out of memory: the trail stays as it was.
  }
}

void QmException::AddErrorMessage(const char* text, bool before) noexcept {
  if (text == nullptr) {
    return;
  }
  try {
    message_ = before ? std::string(text) + message_ : message_ + text;
  } catch (...) {
    // Out of memory: the message stays as it was.
  }
}

void QmException::AddSystemErrorMessage(bool before) noexcept {
  try {
    AddErrorMessage(LastSystemErrorText().c_str(), before);
  } catch (...) {
    // Out of memory: the message stays as it was.
  }
}

void QmException::SetErrorMessage(const char* text) noexcept {
  if (text != nullptr) {
    AssignOrClear(message_, text);
  }
}

void QmException::FormatErrorMessage(const char* format, ...) noexcept {
  va_list arguments;
  va_start(arguments, format);
  FormatErrorMessageV(format, arguments);
  va_end(arguments);
}

void QmException::FormatErrorMessageV(const char* format, va_list arguments) noexcept {
  if (format == nullptr) {
    message_.clear();
    return;
  }
  FormatInto(message_, format, arguments);
}

void QmException::SetClassName(const char* text) noexcept {
  AssignOrClear(className_, text);
}

void QmException::SetCallpath(const char* text) noexcept {
  AssignOrClear(callpath_, text);
}

void QmException::Throw(const char* message, const char* className) {
  QmException e;
  e.SetErrorMessage(message);
  e.SetClassName(className);
  throw e;
}

void QmException::ThrowFormatted(const char* format, const char* className, ...) {
  va_list arguments;
  va_start(arguments, className);
  QmException e(format, className, 0, arguments);
  va_end(arguments);
  throw e;
}

void QmException::ThrowWithSystemError(const char* message, bool before, const char* className) {
  const int savedErrno = errno;
  QmException e;
  e.SetErrorMessage(message);
  errno = savedErrno;
  e.AddSystemErrorMessage(before);
  e.SetClassName(className);
  throw e;
}

void QmException::ThrowFormattedWithSystemError(const char* format, bool before, const char* className, ...) {
  const int savedErrno = errno;
  va_list arguments;
  va_start(arguments, className);
  QmException e(format, className, 0, arguments);
  va_end(arguments);
  errno = savedErrno;
  e.AddSystemErrorMessage(before);
  throw e;
}

QmFileException::QmFileException(const char* message, const char* className, const char* fileName) {
  SetErrorMessage(message);
  SetClassName(className);
  SetFileName(fileName);
}

void QmFileException::SetFileName(const char* text) noexcept {
  AssignOrClear(fileName_, text);
}

void QmFileException::Throw(const char* message, const char* className, const char* fileName) {
  throw QmFileException(message, className, fileName);
}

void QmFileException::ThrowFormatted(const char* format, const char* className, const char* fileName, ...) {
  QmFileException e(nullptr, className, fileName);
  va_list arguments;
  va_start(arguments, fileName);
  e.FormatErrorMessageV(format, arguments);
  va_end(arguments);
  throw e;
}

QmLRECLException::QmLRECLException(const char* message, const char* className, const char* fileName,
                                   int32_t recordLength)
    : QmFileException(message, className, fileName), recordLength_(recordLength) {}

void QmLRECLException::Throw(const char* message, const char* className, const char* fileName, int32_t recordLength) {
  throw QmLRECLException(message, className, fileName, recordLength);
}

void QmNotImplementedError::ThrowFormatted(const char* format, const char* method, ...) {
  QmNotImplementedError e;
  va_list arguments;
  va_start(arguments, method);
  e.FormatErrorMessageV(format, arguments);
  va_end(arguments);
  e.SetClassName(method);
  e.SetLevel(3);
  throw e;
}

QmOperationCanceled::QmOperationCanceled(const char* message, const char* className) {
  SetErrorMessage(message);
  SetClassName(className);
}

QmMemoryException::QmMemoryException(const char* message) {
  SetErrorMessage(message);
}

QmStringTokenizerException::QmStringTokenizerException(const char* message, const char* className) {
  SetErrorMessage(message);
  SetClassName(className);
}

void QmIOStreamingException::ThrowFormatted(const char* format, const char* className, int32_t value, ...) {
  QmIOStreamingException e;
  va_list arguments;
  va_start(arguments, value);
  e.FormatErrorMessageV(format, arguments);
  va_end(arguments);
  e.SetClassName(className);
  e.SetLevel(3);
  e.value_ = value;
  throw e;
}
