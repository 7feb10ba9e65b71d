// QmString: the library's growable, zero-terminated 8-bit text. It grows in steps of a per-string increment,
// compares byte-wise, counts positions in bytes and reports every misuse as a QmException.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "library/core/qm_array_pointer_object.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_memory.h"

class QmInputStreamInterface;
class QmOutputStreamInterface;

// Values streamed into a QmString with operator<<: kClear empties it, kEndLine appends CR LF; any other value
// does nothing.
enum class QmStringManipulator : int32_t { kClear = 0, kEndLine = 1 };

class QmString : public QmArrayPointerObject {
 public:
  // The default growth step and the point above which a string grows by about this many bytes a step.
  static constexpr uint32_t kDefaultIncrement = 32;
  static constexpr uint32_t kGrowthLimit = 1024;

  QmString(const char* text = nullptr);  // NOLINT(google-explicit-constructor): texts convert implicitly.
  explicit QmString(char ch);
  QmString(const QmString& other);
  QmString& operator=(const QmString& other);
  QmString& operator=(const char* text);
  QmString& operator=(char ch);
  QmString& operator=(int16_t value);
  QmString& operator=(int32_t value);
  QmString& operator=(double value);
  ~QmString() override = default;

  // A new string on the heap with a copy of the buffer (same capacity) and the same increment.
  virtual std::unique_ptr<QmString> Clone() const;

  // Sets the growth step, sizes the buffer for it and empties the text.
  void Init(uint32_t increment);
  // Replaces the text by a copy of text; a null text empties the string.
  void Copy(const char* text);

  const char* GetCString() const noexcept { return buffer_.GetData(); }
  operator const char*() const noexcept { return GetCString(); }  // NOLINT(google-explicit-constructor)
  int32_t GetLength() const noexcept;
  bool IsEmpty() const noexcept { return GetCString()[0] == '\0'; }
  // Capacity - length - 1: how many characters fit before the buffer must grow.
  int32_t GetFreeSpace() const noexcept { return buffer_.GetSize() - GetLength() - 1; }

  char GetCharAt(int32_t position) const;
  // A zero character cuts the text at position.
  void SetCharAt(int32_t position, char ch);
  // count characters from start; a negative count takes the rest of the text.
  QmString GetSubstring(int32_t start, int32_t count) const;
  bool BeginsWith(const char* text) const;
  bool EndsWith(const char* text) const;
  bool EndsWithChar(char ch) const;
  // The first occurrence at or after start, or with reverse the last one that begins at or after start; -1 when
  // there is none. start may equal the length.
  int32_t Find(const char* text, int32_t start = 0, bool reverse = false) const;
  int32_t FindChar(char ch, int32_t start = 0, bool reverse = false) const;
  int32_t FindString(const QmString& text, int32_t start = 0, bool reverse = false) const;
  // Occurrences of text, overlapping ones included.
  int32_t GetCharCount(const char* text) const;

  bool operator==(const QmString& other) const noexcept;
  bool operator==(const char* text) const noexcept;
  bool operator!=(const QmString& other) const noexcept { return !(*this == other); }
  bool operator!=(const char* text) const noexcept { return !(*this == text); }
  // Byte order with the bytes taken as unsigned values; a proper prefix comes first.
  bool operator<(const QmString& other) const noexcept;
  bool operator>(const QmString& other) const noexcept { return other < *this; }

  QmString& Append(const char* text);
  QmString& Append(char) = delete;  // One character is AppendChar; this keeps a char from appending its code.
  QmString& Append(int16_t value);
  QmString& Append(int32_t value);
  QmString& Append(uint16_t value);
  QmString& Append(uint32_t value);
  QmString& Append(double value);
  // A zero character appends nothing.
  QmString& AppendChar(char ch);

  QmString& operator+=(const QmString& other);  // Appending a string to itself leaves it unchanged.
  QmString& operator+=(const char* text) { return Append(text); }
  QmString& operator+=(char ch) { return AppendChar(ch); }
  QmString& operator+=(int16_t value) { return Append(value); }
  QmString& operator+=(int32_t value) { return Append(value); }

  QmString& operator<<(const QmString& other) { return *this += other; }
  QmString& operator<<(const char* text) { return Append(text); }
  QmString& operator<<(char ch) { return AppendChar(ch); }
  QmString& operator<<(int16_t value) { return Append(value); }
  QmString& operator<<(int32_t value) { return Append(value); }
  QmString& operator<<(uint16_t value) { return Append(value); }
  QmString& operator<<(uint32_t value) { return Append(value); }
  QmString& operator<<(double value) { return Append(value); }
  QmString& operator<<(bool value) { return Append(value ? "true" : "false"); }
  QmString& operator<<(QmStringManipulator manipulator);

  // Empties the text and keeps the buffer.
  void Clear() noexcept { buffer_.GetData()[0] = '\0'; }
  void Insert(const char* text, int32_t position);
  void InsertString(const QmString& text, int32_t position);
  void Insert(char ch, int32_t position, uint16_t count);
  void Remove(int32_t start, int32_t count);
  void Replace(const char* text, int32_t start, int32_t count);
  // The first occurrence of search, or every one when all is set; replacements are never searched again.
  void Replace(const char* search, const char* replacement, bool all);
  void Truncate(int32_t length);
  // A blank is any byte from 1 to 32.
  void Deblank() noexcept;
  void DeblankLeading() noexcept;
  void Compress(char ch) noexcept;
  // ASCII letters only.
  void ToLower() noexcept;
  void ToUpper() noexcept;
  // Replace the whole text by the formatted text.
  void printf(const char* format, ...) QM_PRINTF_FORMAT(2, 3);
  void vprintf(const char* format, va_list arguments) QM_PRINTF_FORMAT(2, 0);

  // The counted form of the typed streams.
  void Write(QmOutputStreamInterface& stream) const;
  void Read(QmInputStreamInterface& stream);

 private:
  // Grows chunk (never shrinks it) to increment x ((newLength + 1) / increment + 1) bytes.
  static void ResizeStringBuffer(QmResizableChunk& chunk, int64_t newLength, uint32_t increment);
  // Makes room for extra more characters behind a text of length characters by the append growth rule.
  void GrowForAppend(int32_t length, int64_t extra);
  void InsertBytes(const char* text, int32_t length, int32_t position);
  void CheckInsertPosition(int32_t position) const;
  void CopyBytes(const char* text, size_t length);

  QmResizableChunk buffer_;
  uint32_t increment_ = kDefaultIncrement;
};
