/*
 * Keeps mutable text in one resizable buffer that ends at the first zero byte; no length is
 * stored, so methods measure it with strlen. Copies go through CopyBytes, appends through
 * GrowForAppend and inserts through InsertBytes, and all three leave the size calculation to
 * ResizeStringBuffer. Init has to give the buffer its first bytes before a text is stored. Growing
 * can move the buffer, so Append, Insert and the positional Replace first copy an argument that
 * lies inside it.
 */
#include "library/core/qm_string.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "library/core/qm_stream.h"

namespace {

constexpr const char* kClass = "QmString";

// Where char is signed, bytes from 128 up are negative and would pass a plain test against 32; the
// cast keeps them out. Zero is no blank because it ends the text.
bool IsBlank(char ch) noexcept {
  const auto byte = static_cast<unsigned char>(ch);
  return byte >= 1 && byte <= 32;
}

// True when text points into the bytes [begin, begin + size): such a text moves when the buffer grows.
bool PointsInto(const char* text, const char* begin, int32_t size) noexcept {
  // std::less orders even pointers into unrelated objects, for which the built-in comparison gives
  // no dependable answer.
  return size > 0 && std::less_equal<const char*>()(begin, text) && std::less<const char*>()(text, begin + size);
}

// A number formatted with a printf format, without blanks at either end. Measured first: "%f" writes every
// digit of a large double's integral part, far more than a fixed buffer would hold.
std::string FormatNumber(const char* format, ...) QM_PRINTF_FORMAT(1, 2);
// Walks the arguments twice, once to measure and once to write, and starts the list afresh because
// vsnprintf uses it up. A negative result counts as length 0, so a failed format gives an empty
// text.
std::string FormatNumber(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
  va_start(arguments, format);
  std::vsnprintf(text.data(), text.size(), format, arguments);
  va_end(arguments);
  text.resize(static_cast<size_t>(std::max(length, 0)));
  const auto first = std::find_if_not(text.begin(), text.end(), IsBlank);
  // For an all-blank text this is begin() while first is end(), so first < last fails and the
  // result is empty.
  const auto last = std::find_if_not(text.rbegin(), text.rend(), IsBlank).base();
  return first < last ? std::string(first, last) : std::string();
}

}  // namespace

QmString::QmString(const char* text) try {
  // Init comes first because Copy needs a buffer to write to; with a null text the string stays
  // empty, as Init leaves it.
  Init(kDefaultIncrement);
  if (text != nullptr) {
    Copy(text);
  }
}
QM_TRAIL("constructor(const char *)", kClass)

QmString::QmString(char ch) try {
  Init(kDefaultIncrement);
  AppendChar(ch);
}
QM_TRAIL("constructor(char)", kClass)

QmString::QmString(const QmString& other)
    : QmArrayPointerObject(other), buffer_(other.buffer_), increment_(other.increment_) {}

// Takes over the text only; this string keeps its own increment. Self-assignment moves the bytes
// onto themselves, which the memmove in CopyBytes permits.
QmString& QmString::operator=(const QmString& other) {
  Copy(other.GetCString());
  return *this;
}

QmString& QmString::operator=(const char* text) {
  Copy(text);
  return *this;
}

QmString& QmString::operator=(char ch) {
  Clear();
  return AppendChar(ch);
}

// The old text is gone before the number is formatted, so a failure in Append leaves an empty
// string.
QmString& QmString::operator=(int16_t value) {
  Clear();
  return Append(value);
}

QmString& QmString::operator=(int32_t value) {
  Clear();
  return Append(value);
}

QmString& QmString::operator=(double value) {
  Clear();
  return Append(value);
}

std::unique_ptr<QmString> QmString::Clone() const {
  return std::make_unique<QmString>(*this);
}

// The result has room for newLength characters, the terminator and at least one spare byte. With
// increment 32, a newLength of 30 gives 32 * (31 / 32 + 1) = 32 bytes, and 31 gives 32 * (32 / 32
// + 1) = 64.
void QmString::ResizeStringBuffer(QmResizableChunk& chunk, int64_t newLength, uint32_t increment) try {
  // Init passes the increment as the length too, so an increment of 0 is rejected here, before the
  // division by step.
  if (newLength <= 0) {
    QmException::ThrowFormatted("lNewLength, value=%lld, must be greater than 0.", kClass,
                                static_cast<long long>(newLength));
  }
  // In 64 bits the product cannot wrap, so the range check below sees the true size.
  const uint64_t step = increment;
  const uint64_t size = step * ((static_cast<uint64_t>(newLength) + 1) / step + 1);
  if (size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
    QmException::ThrowFormatted("lNewLength, value=%lld, is too large for a string buffer.", kClass,
                                static_cast<long long>(newLength));
  }
  if (chunk.GetSize() < static_cast<int32_t>(size)) {
    chunk.Resize(static_cast<int32_t>(size));
  }
}
QM_TRAIL("ResizeStringBuffer()", kClass)

void QmString::Init(uint32_t increment) try {
  // increment_ is set only after the resize succeeded, so a rejected increment never becomes the
  // step for later growth. A new string with increment 32 starts at 32 * (33 / 32 + 1) = 64 bytes.
  ResizeStringBuffer(buffer_, increment, increment);
  increment_ = increment;
  Clear();
}
QM_TRAIL("Init()", kClass)

void QmString::Copy(const char* text) try {
  if (text == nullptr) {
    Clear();
    return;
  }
  CopyBytes(text, std::strlen(text));
}
QM_TRAIL("Copy()", kClass)

void QmString::CopyBytes(const char* text, size_t length) {
  // A length equal to the capacity already needs growth, because the terminator takes one byte: 64
  // bytes hold at most 63 characters.
  if (length >= static_cast<size_t>(buffer_.GetSize())) {
    // A text this long cannot lie inside our own buffer, so growing does not move it.
    ResizeStringBuffer(buffer_, static_cast<int64_t>(length), increment_);
  }
  char* data = buffer_.GetData();
  // text may overlap the buffer, as in s = s.GetCString() + 2, hence memmove. The source needs no
  // terminator at length, which GetSubstring relies on.
  std::memmove(data, text, length);
  data[length] = '\0';
}

int32_t QmString::GetLength() const noexcept {
  return static_cast<int32_t>(std::strlen(GetCString()));
}

char QmString::GetCharAt(int32_t position) const try {
  const int32_t length = GetLength();
  if (position < 0 || position >= length) {
    QmException::ThrowFormatted("index (value=%d) is out of range, [%d, %d]", "QmResizableChunk", position, 0,
                                length - 1);
  }
  return GetCString()[position];
}
QM_TRAIL("GetCharAt", kClass)

void QmString::SetCharAt(int32_t position, char ch) try {
  const int32_t length = GetLength();
  if (position < 0 || position >= length) {
    QmException::ThrowFormatted("index (value=%d) is out of range, [%d, %d]", "QmResizableChunk", position, 0,
                                length - 1);
  }
  buffer_.GetData()[position] = ch;
}
QM_TRAIL("SetCharAt()", kClass)

QmString QmString::GetSubstring(int32_t start, int32_t count) const try {
  const int32_t length = GetLength();
  if (start < 0 || start > length) {
    QmException::ThrowFormatted("lStart (value=%d) must not be greater than GetLength (value=%d)", kClass, start,
                                length);
  }
  // Subtracting the checked start avoids the overflow that start + count could cause near the
  // int32_t limit.
  if (count >= 0 && count > length - start) {
    QmException::ThrowFormatted(
        "Substring length (value=%d) must be less than or equal to GetLength (value=%d) minus lStart (value=%d).",
        kClass, count, length, start);
  }
  QmString result;
  // For "abcdef" and start 2, a count of -1 copies 6 - 2 = 4 bytes, "cdef". A start equal to the
  // length gives an empty result.
  result.CopyBytes(GetCString() + start, static_cast<size_t>(count < 0 ? length - start : count));
  return result;
}
QM_TRAIL("GetSubstring()", kClass)

bool QmString::BeginsWith(const char* text) const try {
  if (text == nullptr) {
    QmException::Throw("null pointer: sString", kClass);
  }
  return std::string_view(GetCString()).starts_with(text);
}
QM_TRAIL("BeginsWith()", kClass)

bool QmString::EndsWith(const char* text) const try {
  if (text == nullptr) {
    QmException::Throw("null pointer: sString", kClass);
  }
  return std::string_view(GetCString()).ends_with(text);
}
QM_TRAIL("EndsWith()", kClass)

bool QmString::EndsWithChar(char ch) const {
  const char text[2] = {ch, '\0'};
  return EndsWith(text);
}

int32_t QmString::Find(const char* text, int32_t start, bool reverse) const try {
  if (text == nullptr) {
    QmException::Throw("null pointer: sString", kClass);
  }
  const std::string_view view(GetCString());
  // The cast turns a negative start into a value beyond the largest int32_t, so one comparison
  // rejects both ends of the range.
  if (static_cast<uint32_t>(start) > view.size()) {
    QmException::ThrowFormatted("lStart (value=%d) is past end of string (length=%d)", kClass, start,
                                static_cast<int32_t>(view.size()));
  }
  // rfind ignores start, so a hit before it is turned into -1 below. In "abcabc" a reverse search
  // for "abc" finds 3: start 1 returns 3, start 4 returns -1.
  const size_t found = reverse ? view.rfind(text) : view.find(text, static_cast<size_t>(start));
  if (found == std::string_view::npos || found < static_cast<size_t>(start)) {
    return -1;
  }
  return static_cast<int32_t>(found);
}
QM_TRAIL("Find()", kClass)

int32_t QmString::FindChar(char ch, int32_t start, bool reverse) const {
  // A zero character becomes an empty text, which is found at start, or at the length in reverse.
  const char text[2] = {ch, '\0'};
  return Find(text, start, reverse);
}

int32_t QmString::FindString(const QmString& text, int32_t start, bool reverse) const {
  return Find(text.GetCString(), start, reverse);
}

int32_t QmString::GetCharCount(const char* text) const try {
  if (text == nullptr) {
    QmException::Throw("null pointer: pFindChars", kClass);
  }
  const std::string_view view(GetCString());
  int32_t count = 0;
  // Advances by one byte, not by the length of text, so overlaps count: "aa" in "aaa" is found at
  // 0 and 1, giving 2. An empty text in "abc" gives 4.
  for (size_t found = view.find(text); found != std::string_view::npos; found = view.find(text, found + 1)) {
    ++count;
    if (found == view.size()) {
      break;  // An empty text is found once at every position and once behind the last character.
    }
  }
  return count;
}
QM_TRAIL("GetCharCount()", kClass)

bool QmString::operator==(const QmString& other) const noexcept {
  return std::strcmp(GetCString(), other.GetCString()) == 0;
}

bool QmString::operator==(const char* text) const noexcept {
  return std::strcmp(GetCString(), text == nullptr ? "" : text) == 0;
}

bool QmString::operator<(const QmString& other) const noexcept {
  return std::strcmp(GetCString(), other.GetCString()) < 0;
}

// Grows by the larger of the capacity, capped at kGrowthLimit, and extra plus half of extra, that
// half capped likewise. With capacity 64, length 60 and extra 10, only 3 characters are free; grow
// is max(64, 10 + 5) = 64, and ResizeStringBuffer makes 32 * (129 / 32 + 1) = 160 bytes at
// increment 32.
void QmString::GrowForAppend(int32_t length, int64_t extra) {
  const int64_t capacity = buffer_.GetSize();
  const int64_t freeSpace = capacity - length - 1;
  if (freeSpace >= extra) {
    return;
  }
  const int64_t limit = kGrowthLimit;
  const int64_t grow = std::max(std::min(capacity, limit), extra + std::min(extra / 2, limit));
  ResizeStringBuffer(buffer_, capacity + grow, increment_);
}

QmString& QmString::Append(const char* text) try {
  if (text == nullptr) {
    QmException::Throw("null pointer: pString", kClass);
  }
  const size_t length = std::strlen(text);
  std::string aliased;
  // Own text is set aside for two reasons: growing can move it, and the memcpy below overwrites
  // the old terminator and must not overlap its source.
  if (PointsInto(text, buffer_.GetData(), buffer_.GetSize())) {
    aliased.assign(text, length);
    text = aliased.c_str();
  }
  const int32_t oldLength = GetLength();
  GrowForAppend(oldLength, static_cast<int64_t>(length));
  // The extra byte is the terminator. The data pointer is fetched after growing, since an earlier
  // one could be stale.
  std::memcpy(buffer_.GetData() + oldLength, text, length + 1);
  return *this;
}
QM_TRAIL("Append(char *)", kClass)

QmString& QmString::Append(int16_t value) try { return Append(FormatNumber("%-d", value).c_str()); }
QM_TRAIL("Append(short)", kClass)

QmString& QmString::Append(int32_t value) try { return Append(FormatNumber("%-d", value).c_str()); }
QM_TRAIL("Append(long)", kClass)

QmString& QmString::Append(uint16_t value) try { return Append(FormatNumber("%-hu", value).c_str()); }
QM_TRAIL("Append(unsigned short)", kClass)

QmString& QmString::Append(uint32_t value) try { return Append(FormatNumber("%-u", value).c_str()); }
QM_TRAIL("Append(unsigned long)", kClass)

QmString& QmString::Append(double value) try { return Append(FormatNumber("%-lf", value).c_str()); }
QM_TRAIL("Append(double)", kClass)

QmString& QmString::AppendChar(char ch) {
  const char text[2] = {ch, '\0'};
  return Append(text);
}

QmString& QmString::operator+=(const QmString& other) {
  // Only this overload skips itself; s += s.GetCString() goes to Append and doubles the text.
  if (&other == this) {
    return *this;
  }
  return Append(other.GetCString());
}

QmString& QmString::operator<<(QmStringManipulator manipulator) {
  if (manipulator == QmStringManipulator::kClear) {
    Clear();
  } else if (manipulator == QmStringManipulator::kEndLine) {
    Append("\r\n");
  }
  return *this;
}

// Callers have checked position and made sure that text lies outside the buffer. Inserting "cd"
// into "abef" at 2 moves 4 - 2 + 1 = 3 bytes, "ef" and the terminator, to position 4, then fills 2
// and 3.
void QmString::InsertBytes(const char* text, int32_t length, int32_t position) {
  const int32_t oldLength = GetLength();
  if (GetFreeSpace() < length) {
    ResizeStringBuffer(buffer_, static_cast<int64_t>(buffer_.GetSize()) + length, increment_);
  }
  char* data = buffer_.GetData();
  std::memmove(data + position + length, data + position, static_cast<size_t>(oldLength - position) + 1);
  std::memcpy(data + position, text, static_cast<size_t>(length));
}

void QmString::CheckInsertPosition(int32_t position) const {
  const int32_t length = GetLength();
  if (position < 0 || position > length) {
    QmException::ThrowFormatted("lPosition (value=%d) is invalid for string of length=%d.", kClass, position, length);
  }
}

void QmString::Insert(const char* text, int32_t position) try {
  if (text == nullptr) {
    QmException::Throw("null pointer: pString", kClass);
  }
  CheckInsertPosition(position);
  std::string aliased;
  if (PointsInto(text, buffer_.GetData(), buffer_.GetSize())) {
    aliased.assign(text);
    text = aliased.c_str();
  }
  const size_t length = std::strlen(text);
  // A length beyond int32_t makes ResizeStringBuffer throw, so the narrowing cast below only sees
  // values that fit.
  if (length > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    ResizeStringBuffer(buffer_, static_cast<int64_t>(buffer_.GetSize()) + static_cast<int64_t>(length), increment_);
  }
  InsertBytes(text, static_cast<int32_t>(length), position);
}
QM_TRAIL("Insert()", kClass)

void QmString::InsertString(const QmString& text, int32_t position) {
  Insert(text.GetCString(), position);
}

void QmString::Insert(char ch, int32_t position, uint16_t count) try {
  CheckInsertPosition(position);
  if (ch == '\0' || count == 0) {
    return;  // A zero character would cut the text; inserting it inserts nothing, as appending it does.
  }
  // The run of characters is a separate string, so InsertBytes can be called without the check for
  // own text.
  const std::string text(count, ch);
  InsertBytes(text.c_str(), count, position);
}
QM_TRAIL("Insert()", kClass)

void QmString::Remove(int32_t start, int32_t count) try {
  const int32_t length = GetLength();
  if (start < 0 || count < 0 || static_cast<int64_t>(start) + count > length) {
    QmException::ThrowFormatted("Cannot remove %d characters starting at position %d from string of length %d.", kClass,
                                count, start, length);
  }
  if (count == 0) {
    return;
  }
  char* data = buffer_.GetData();
  // The regions can overlap, and the extra byte brings the terminator along. Removing 2 at
  // position 1 from "abcdef" moves 6 - 1 - 2 + 1 = 4 bytes and leaves "adef".
  std::memmove(data + start, data + start + count, static_cast<size_t>(length - start - count) + 1);
}
QM_TRAIL("Remove()", kClass)

void QmString::Replace(const char* text, int32_t start, int32_t count) try {
  if (text == nullptr) {
    QmException::Throw("null pointer: pString", kClass);
  }
  std::string aliased;
  // Must come before Remove, which shifts the buffer and would change a text lying in it.
  if (PointsInto(text, buffer_.GetData(), buffer_.GetSize())) {
    aliased.assign(text);
    text = aliased.c_str();
  }
  const int64_t length = static_cast<int64_t>(std::strlen(text));
  const int32_t oldLength = GetLength();
  // An invalid range merely skips the growth; Remove then throws before a byte has changed.
  const bool validRange = start >= 0 && count >= 0 && static_cast<int64_t>(start) + count <= oldLength;
  // Grow before removing, so that a failure to grow leaves the text as it was.
  if (validRange && buffer_.GetSize() - (oldLength - count) - 1 < length) {
    // With capacity 64, length 60, count 5 and 10 new characters, only 64 - 55 - 1 = 8 are free.
    // At increment 32 the buffer grows to 32 * (75 / 32 + 1) = 96 bytes, and Insert then fits
    // without growing.
    ResizeStringBuffer(buffer_, buffer_.GetSize() + length, increment_);
  }
  Remove(start, count);
  Insert(text, start);
}
QM_TRAIL("Replace()", kClass)

void QmString::Replace(const char* search, const char* replacement, bool all) try {
  if (search == nullptr) {
    QmException::Throw("null pointer: sOriginal", kClass);
  }
  if (replacement == nullptr) {
    QmException::Throw("null pointer: sReplace", kClass);
  }
  // This view, search and replacement may all refer to the buffer, so the result is built apart
  // and stored after the last read.
  const std::string_view view(GetCString());
  const std::string_view searched(search);
  size_t found = view.find(searched);
  if (found == std::string_view::npos) {
    return;
  }
  std::string result;
  size_t from = 0;
  while (found != std::string_view::npos) {
    result.append(view.substr(from, found - from));
    result.append(replacement);
    // The search goes on behind the match in the old text: "X" replaced by "XX" in "aXbX" matches
    // at 1 and 3 and gives "aXXbXX".
    from = found + searched.size();
    // An empty search text is replaced once, in front of the text, even when every occurrence is asked for.
    found = all && !searched.empty() ? view.find(searched, from) : std::string_view::npos;
  }
  result.append(view.substr(from));
  CopyBytes(result.c_str(), result.size());
}
QM_TRAIL("Replace()", kClass)

void QmString::Truncate(int32_t length) try {
  const int32_t oldLength = GetLength();
  if (length < 0 || length > oldLength) {
    QmException::ThrowFormatted("ulLength (value=%d) must not be greater than string length (value=%d).", kClass,
                                length, oldLength);
  }
  // The new zero byte alone shortens the text, since the length is measured from it; the capacity
  // stays.
  buffer_.GetData()[length] = '\0';
}
QM_TRAIL("Truncate()", kClass)

void QmString::Deblank() noexcept {
  char* data = buffer_.GetData();
  int32_t length = GetLength();
  // Trimming the end first leaves DeblankLeading fewer bytes to move, and an all-blank text is
  // already empty by then.
  while (length > 0 && IsBlank(data[length - 1])) {
    --length;
  }
  data[length] = '\0';
  DeblankLeading();
}

void QmString::DeblankLeading() noexcept {
  char* data = buffer_.GetData();
  const int32_t length = GetLength();
  int32_t first = 0;
  while (first < length && IsBlank(data[first])) {
    ++first;
  }
  if (first > 0) {
    std::memmove(data, data + first, static_cast<size_t>(length - first) + 1);
  }
}

void QmString::Compress(char ch) noexcept {
  char* data = buffer_.GetData();
  char* end = data + GetLength();
  // std::remove packs the kept bytes to the front but does not shorten the text, so a new
  // terminator follows. A zero ch matches nothing.
  char* kept = std::remove(data, end, ch);
  *kept = '\0';
}

void QmString::ToLower() noexcept {
  for (char* p = buffer_.GetData(); *p != '\0'; ++p) {
    if (*p >= 'A' && *p <= 'Z') {
      *p = static_cast<char>(*p - 'A' + 'a');
    }
  }
}

void QmString::ToUpper() noexcept {
  for (char* p = buffer_.GetData(); *p != '\0'; ++p) {
    if (*p >= 'a' && *p <= 'z') {
      *p = static_cast<char>(*p - 'a' + 'A');
    }
  }
}

void QmString::printf(const char* format, ...) try {
  va_list arguments;
  va_start(arguments, format);
  try {
    // va_end must also run when vprintf throws, and the list is out of scope in the function's own
    // handler, so an inner catch ends it and rethrows.
    vprintf(format, arguments);
  } catch (...) {
    va_end(arguments);
    throw;
  }
  va_end(arguments);
}
QM_TRAIL("printf()", kClass)

void QmString::vprintf(const char* format, va_list arguments) try {
  if (format == nullptr) {
    QmException::Throw("null pointer: pFormat", kClass);
  }
  // Formatted into a separate buffer of the same capacity: the arguments may point into this string's own text.
  QmResizableChunk formatted;
  formatted.Resize(buffer_.GetSize());
  va_list pass;
  va_copy(pass, arguments);
  // Each pass gets its own copy of the list, because vsnprintf uses it up. The returned count
  // excludes the terminator and is the full length even when the output was cut.
  const int count = std::vsnprintf(formatted.GetData(), static_cast<size_t>(formatted.GetSize()), format, pass);
  va_end(pass);
  if (count < 0) {
    QmException::ThrowFormatted("error encountered in call to 'vsnprintf' with format string, \"%s\".", kClass, format);
  }
  // A count equal to the size was cut too, as the terminator took the last byte.
  if (count >= formatted.GetSize()) {
    ResizeStringBuffer(formatted, static_cast<int64_t>(count) + 1, increment_);
    va_copy(pass, arguments);
    std::vsnprintf(formatted.GetData(), static_cast<size_t>(formatted.GetSize()), format, pass);
    va_end(pass);
  }
  // The text changes only here, so a throw further up leaves it as it was.
  buffer_.Swap(formatted);
}
QM_TRAIL("vprintf()", kClass)

void QmString::Write(QmOutputStreamInterface& stream) const try { stream.WriteCString(GetCString()); }
QM_TRAIL("Write()", kClass)

void QmString::Read(QmInputStreamInterface& stream) try {
  char* text = nullptr;
  stream.ReadCString(text);
  // Frees the text with QmFree even when Copy throws. A null text empties the string and is not
  // passed to QmFree.
  const std::unique_ptr<char, decltype(&QmFree)> owned(text, &QmFree);
  Copy(text);
}
QM_TRAIL("Read()", kClass)
