// The library's exception family: a message, the raising class, a call path ("trail") of one line per
// function the exception passed through on its way out, and a small integer level
// (0 ordinary, 2 failed rollback, 3 cancellation / unsupported operation).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <exception>
#include <new>
#include <string>

#define QM_PRINTF_FORMAT(formatIndex, firstArg) __attribute__((format(printf, formatIndex, firstArg)))

class QmException {
 public:
  QmException() = default;
  // From a standard exception: its text, the class name, and one trail line when the method text is given.
  QmException(const std::exception& cause, const char* method, const char* className);
  // The level is kept as a signed 8-bit value. It is passed as an int: the argument in front of "..." must be of a
  // type that default promotions leave unchanged.
  QmException(const char* format, const char* className, int32_t level, ...) QM_PRINTF_FORMAT(2, 5);
  QmException(const char* format, const char* className, int32_t level, va_list arguments) QM_PRINTF_FORMAT(2, 0);
  QmException(const QmException&) = default;
  QmException& operator=(const QmException&) = default;
  virtual ~QmException() = default;

  virtual const char* GetErrorMessage() const noexcept { return message_.c_str(); }
  const char* GetCallpath() const noexcept { return callpath_.c_str(); }
  const char* GetClassName() const noexcept { return className_.c_str(); }
  int32_t GetLevel() const noexcept { return level_; }

  // Appends one trail line: method, then " of " and the class name, then " (" detail ")"; lines are joined by CR LF.
  void AddCallpath(const char* method, const char* className, const char* detail = nullptr) noexcept;
  void AddErrorMessage(const char* text, bool before) noexcept;
  void AddSystemErrorMessage(bool before) noexcept;
  void SetErrorMessage(const char* text) noexcept;
  void FormatErrorMessage(const char* format, ...) noexcept QM_PRINTF_FORMAT(2, 3);
  void FormatErrorMessageV(const char* format, va_list arguments) noexcept QM_PRINTF_FORMAT(2, 0);
  void SetClassName(const char* text) noexcept;
  void SetCallpath(const char* text) noexcept;
  void SetLevel(int8_t level) noexcept { level_ = level; }

  [[noreturn]] static void Throw(const char* message, const char* className);
  [[noreturn]] static void ThrowFormatted(const char* format, const char* className, ...) QM_PRINTF_FORMAT(1, 3);
  [[noreturn]] static void ThrowWithSystemError(const char* message, bool before, const char* className);
  [[noreturn]] static void ThrowFormattedWithSystemError(const char* format, bool before, const char* className, ...)
      QM_PRINTF_FORMAT(1, 4);

 private:
  std::string message_;
  std::string className_;
  std::string callpath_;
  int32_t level_ = 0;
};

class QmFileException : public virtual QmException {
 public:
  QmFileException() = default;
  QmFileException(const char* message, const char* className, const char* fileName);
  const char* GetFileName() const noexcept { return fileName_.c_str(); }
  void SetFileName(const char* text) noexcept;

  [[noreturn]] static void Throw(const char* message, const char* className, const char* fileName);
  [[noreturn]] static void ThrowFormatted(const char* format, const char* className, const char* fileName, ...)
      QM_PRINTF_FORMAT(1, 4);

 private:
  std::string fileName_;
};

class QmLRECLException : public QmFileException, public virtual QmException {
 public:
  QmLRECLException(const char* message, const char* className, const char* fileName, int32_t recordLength);
  int32_t GetRecordLength() const noexcept { return recordLength_; }

  [[noreturn]] static void Throw(const char* message, const char* className, const char* fileName,
                                 int32_t recordLength);

 private:
  int32_t recordLength_ = 0;
};

// An operation that a class does not support; level 3. The method text is stored as the class name.
class QmNotImplementedError : public virtual QmException {
 public:
  [[noreturn]] static void ThrowFormatted(const char* format, const char* method, ...) QM_PRINTF_FORMAT(1, 3);
};

// The program's cancellation by the user (level 0).
class QmOperationCanceled : public virtual QmException {
 public:
  QmOperationCanceled(const char* message, const char* className);
};

// An allocation failure: caught by handlers of std::bad_alloc and of QmException alike.
class QmMemoryException : public std::bad_alloc, public virtual QmException {
 public:
  explicit QmMemoryException(const char* message);
};

class QmStringTokenizerException : public virtual QmException {
 public:
  QmStringTokenizerException(const char* message, const char* className);
};

// A malformed stream header or value; level 3. The integer is passed through unchanged.
class QmIOStreamingException : public QmException {
 public:
  int32_t GetValue() const noexcept { return value_; }

  [[noreturn]] static void ThrowFormatted(const char* format, const char* className, int32_t value, ...)
      QM_PRINTF_FORMAT(1, 4);

 private:
  int32_t value_ = 0;
};

// Base of the library's cancellations (level 3); each derived kind adds nothing but its type.
class QmCanceledException : public virtual QmException {
 protected:
  QmCanceledException() = default;
  template <class Derived>
  static Derived MakeCanceled(const char* format, const char* className, va_list arguments) {
    Derived canceled;
    canceled.FormatErrorMessageV(format, arguments);
    canceled.SetClassName(className);
    canceled.SetLevel(3);
    return canceled;
  }
};

// Declares a cancellation class derived from QmCanceledException with its formatted raise operation.
#define QM_DECLARE_CANCELLATION(Name)                                                                                \
  class Name : public QmCanceledException, public virtual QmException {                                              \
   public:                                                                                                           \
    [[noreturn]] static void ThrowFormatted(const char* format, const char* className, ...) QM_PRINTF_FORMAT(1, 3) { \
      va_list arguments;                                                                                             \
      va_start(arguments, className);                                                                                \
      Name canceled = MakeCanceled<Name>(format, className, arguments);                                              \
      va_end(arguments);                                                                                             \
      throw canceled;                                                                                                \
    }                                                                                                                \
  }

QM_DECLARE_CANCELLATION(QmFileCanceledException);
QM_DECLARE_CANCELLATION(QmIndexBuildCanceled);
QM_DECLARE_CANCELLATION(QmSortCanceledException);
QM_DECLARE_CANCELLATION(QmIOCanceledException);

// The trail convention. A function body runs as a function-try-block closed by QM_TRAIL: a QmException passing
// through gets one trail line (method text, " of ", class name) and is rethrown as the same object.
//   void QmString::Remove(int32_t start, int32_t count) try { ... } QM_TRAIL("Remove()", "QmString")
#define QM_TRAIL(method, className)               \
  catch (QmException & qmTrailed) {               \
    qmTrailed.AddCallpath((method), (className)); \
    throw;                                        \
  }

// At the few boundaries where standard exceptions may arrive: a std::exception (QmMemoryException included)
// becomes a new QmException carrying its text and this function's trail line; any other QmException is trailed.
#define QM_TRAIL_STD(method, className)                        \
  catch (const std::exception& qmStandardCause) {              \
    throw QmException(qmStandardCause, (method), (className)); \
  }                                                            \
  QM_TRAIL(method, className)
