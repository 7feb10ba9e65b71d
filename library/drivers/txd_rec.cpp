#include "library/drivers/txd_rec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "library/core/qm_exception.h"
#include "library/core/qm_missing_value.h"
#include "library/core/qm_stream.h"
#include "library/core/qm_text_util.h"
#include "library/core/qm_timestamp.h"
#include "library/drivers/txd_layout.h"
#include "library/files/qm_blob.h"
#include "library/files/qm_blob_file.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_timestamp_filter.h"

namespace {

constexpr const char* kClassName = "TXDRec";
// The fixed buffers the values travel through: a number's text (so a number field is at most 31 columns), a
// truth value (1 column), a date (8 columns), a blob field (at most 253 columns) and the text a blob field is built
// in.
constexpr size_t kNumberBuffer = 32;
constexpr size_t kBooleanBuffer = 2;
constexpr size_t kDateBuffer = 9;
constexpr size_t kBlobIndexBuffer = 254;
constexpr size_t kBlobTextBuffer = 255;
constexpr uint32_t kBlobIdColumns = 8;
constexpr int32_t kLargestBlobId = 99999999;

bool IsPrintable(char ch) noexcept {
  return ch >= 0x20 && ch <= 0x7E;
}

[[noreturn]] void ThrowNullParameter() {
  QmException::Throw("Invalid (null) parameter", kClassName);
}

[[noreturn]] void ThrowTooLarge(const char* text, size_t length, uint32_t maxLength) {
  QmException::ThrowFormatted("String \"%s\" of length %d too large in PutAlpha() of TXDRec; max length %d", kClassName,
                              text, static_cast<int32_t>(length), static_cast<int32_t>(maxLength));
}

// The decimal text of an integer.
template <class T>
void PutInteger(TXDRec& record, uint16_t index, T value) {
  char text[16];
  const std::to_chars_result result = std::to_chars(text, text + sizeof text - 1, value);
  *result.ptr = '\0';
  record.PutAlpha(index, text);
}

}  // namespace

template <class T>
T TXDRec::LeadingInteger(uint16_t index, T blank) const {
  char text[kNumberBuffer];
  Trimmed(index, text);
  return text[0] == '\0' ? blank : static_cast<T>(QmLeadingInteger(text));
}

TXDRec::TXDRec(QmFieldList* fields, QmBlobFile* blobFile, uint16_t lineLength, int16_t eolFlag) try
    : QmFileRecord(fields, blobFile), eolFlag_(eolFlag) {
  const int32_t lineEnd = TXDLineEndSize(eolFlag);
  if (lineEnd == 0) {
    QmException::Throw("Invalid EOL flag", kClassName);
  }
  if (lineLength < lineEnd) {
    QmException::ThrowFormatted("A line of %u bytes cannot hold its line end", kClassName, lineLength);
  }
  dataLength_ = static_cast<uint32_t>(lineLength - lineEnd);
  buffer_.assign(lineLength, ' ');
  if (eolFlag == kTXDLineEndCRLF) {
    buffer_[dataLength_] = '\r';
  }
  buffer_[lineLength - 1] = eolFlag == kTXDLineEndCR ? '\r' : '\n';
}
QM_TRAIL_STD("Constructor", kClassName)

TXDRec::TXDRec(const TXDRec& other) try
    : QmFileRecord(other), buffer_(other.buffer_), eolFlag_(other.eolFlag_), dataLength_(other.dataLength_) {}
QM_TRAIL_STD("Constructor", kClassName)

std::unique_ptr<QmRecord> TXDRec::Clone() const try { return std::make_unique<TXDRec>(*this); }
QM_TRAIL_STD("Clone()", kClassName)

void TXDRec::Clear() {
  std::fill_n(buffer_.begin(), dataLength_, ' ');
}

TXDRec::Columns TXDRec::FieldColumns(uint16_t index) const {
  const QmField& field = FieldAt(index);
  const uint32_t offset = static_cast<uint16_t>(field.GetByteOffset());
  const auto length = static_cast<uint32_t>(std::max<int16_t>(field.GetLength(), 0));
  if (offset + length > dataLength_) [[unlikely]] {
    QmException::ThrowFormatted("Field %u (%s) at column %u of %u columns lies outside the %u columns of the record",
                                kClassName, index, field.GetName().GetCString(), offset, length, dataLength_);
  }
  return {const_cast<char*>(buffer_.data()) + offset, length};
}

char* TXDRec::GetAlpha(uint16_t index, char* buffer, uint32_t size, bool deblank) const try {
  if (buffer == nullptr) {
    ThrowNullParameter();
  }
  const Columns columns = FieldColumns(index);
  if (columns.length + 1 > size) {
    QmException::ThrowFormatted("Buffer %d too small in GetAlpha() of TXDRec; need buffer length of %d", kClassName,
                                static_cast<int32_t>(size), static_cast<int32_t>(columns.length + 1));
  }
  std::memcpy(buffer, columns.first, columns.length);
  uint32_t end = columns.length;
  if (deblank) {
    while (end > 0 && buffer[end - 1] == ' ') {
      --end;
    }
  }
  buffer[end] = '\0';
  return buffer;
}
QM_TRAIL("GetAlpha()", kClassName)

bool TXDRec::GetIsBlank(uint16_t index) const try {
  const Columns columns = FieldColumns(index);
  return std::all_of(columns.first, columns.first + columns.length, [](char ch) { return ch == ' '; });
}
QM_TRAIL("GetIsBlank()", kClassName)

void TXDRec::PutAlpha(uint16_t index, const char* text) try {
  if (text == nullptr) {
    ThrowNullParameter();
  }
  const size_t length = std::strlen(text);
  if (std::memchr(text, '\r', length) != nullptr || std::memchr(text, '\n', length) != nullptr) {
    QmException::Throw("TXD files do not support embedded returns in ALPHA fields", kClassName);
  }
  const Columns columns = FieldColumns(index);
  std::fill_n(columns.first, columns.length, ' ');
  if (length > columns.length) {
    ThrowTooLarge(text, length, columns.length);
  }
  std::memcpy(columns.first, text, length);
}
QM_TRAIL("PutAlpha()", kClassName)

void TXDRec::PutBlank(uint16_t index) try {
  const Columns columns = FieldColumns(index);
  std::fill_n(columns.first, columns.length, ' ');
}
QM_TRAIL("PutBlank()", kClassName)

void TXDRec::GetBinary(uint16_t, void*) const try {
  QmException::Throw("TXDFiles do not support BINARY fields", kClassName);
}
QM_TRAIL("GetBinary()", kClassName)

void TXDRec::PutBinary(uint16_t, const void*) try {
  QmException::Throw("TXDFiles do not support BINARY fields", kClassName);
}
QM_TRAIL("PutBinary()", kClassName)

bool TXDRec::GetBoolean(uint16_t index) const try {
  char text[kBooleanBuffer];
  Trimmed(index, text);
  return text[0] != '\0' && text[0] != '0';
}
QM_TRAIL("GetBoolean()", kClassName)

void TXDRec::PutBoolean(uint16_t index, bool value) try { PutAlpha(index, value ? "1" : "0"); }
QM_TRAIL("PutBoolean()", kClassName)

int32_t TXDRec::GetLong(uint16_t index) const try { return LeadingInteger(index, kMissingLong); }
QM_TRAIL("GetLong()", kClassName)

uint32_t TXDRec::GetUnsignedLong(uint16_t index) const try { return LeadingInteger(index, uint32_t{0}); }
QM_TRAIL("GetUnsignedLong()", kClassName)

int16_t TXDRec::GetShort(uint16_t index) const try { return LeadingInteger(index, kMissingShort); }
QM_TRAIL("GetShort()", kClassName)

uint16_t TXDRec::GetUnsignedShort(uint16_t index) const try { return LeadingInteger(index, uint16_t{0}); }
QM_TRAIL("GetUnsignedShort()", kClassName)

double TXDRec::GetNumber(uint16_t index) const try {
  char text[kNumberBuffer];
  Trimmed(index, text);
  return text[0] == '\0' ? kMissingValue : QmLeadingNumber(text);
}
QM_TRAIL("GetNumber()", kClassName)

void TXDRec::PutLong(uint16_t index, int32_t value) try { PutInteger(*this, index, value); }
QM_TRAIL("PutLong()", kClassName)

// Written as the signed 32-bit value of the same bits, which GetUnsignedLong reads back.
void TXDRec::PutUnsignedLong(uint16_t index, uint32_t value) try {
  PutInteger(*this, index, static_cast<int32_t>(value));
}
QM_TRAIL("PutUnsignedLong()", kClassName)

void TXDRec::PutShort(uint16_t index, int16_t value) try { PutInteger(*this, index, value); }
QM_TRAIL("PutShort()", kClassName)

void TXDRec::PutUnsignedShort(uint16_t index, uint16_t value) try { PutInteger(*this, index, value); }
QM_TRAIL("PutUnsignedShort()", kClassName)

// Fixed-point with Precision decimals (a negative Precision gives the conversion's default of 6); the text of the
// missing value would not fit the 31 columns a number is read from, and the missing value reads back from a blank
// field anyway.
void TXDRec::PutNumber(uint16_t index, double value) try {
  if (QmIsMissingValue(value)) {
    PutBlank(index);
    return;
  }
  if (!std::isfinite(value)) {
    QmException::ThrowFormatted("The number %g cannot be written as text", kClassName, value);
  }
  const int precision = FieldAt(index).GetPrecision();
  char text[kNumberBuffer];
  const int length = std::snprintf(text, sizeof text, "%.*f", precision, value);
  if (length < 0 || static_cast<size_t>(length) >= sizeof text) {
    std::string whole(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    std::snprintf(whole.data(), whole.size(), "%.*f", precision, value);
    ThrowTooLarge(whole.c_str(), whole.size() - 1, std::min<uint32_t>(FieldColumns(index).length, sizeof text - 1));
  }
  PutAlpha(index, text);
}
QM_TRAIL("PutNumber()", kClassName)

void TXDRec::GetDate(uint16_t index, QmDate& date) const try {
  char text[kDateBuffer];
  Trimmed(index, text);
  date.GetTimestamp().SetDigits(QmTimestamp::kDateOffset, text, QmTimestamp::kDateLength);
}
QM_TRAIL("GetDate()", kClassName)

void TXDRec::PutDate(uint16_t index, const QmDate& date) try {
  char text[kDateBuffer];
  std::memcpy(text, date.GetTimestamp().GetText() + QmTimestamp::kDateOffset, QmTimestamp::kDateLength);
  text[QmTimestamp::kDateLength] = '\0';
  PutAlpha(index, text);
}
QM_TRAIL("PutDate()", kClassName)

// The digits PutTime writes; a field that holds another text (a time typed into the file) is read through the
// library's default time filter.
void TXDRec::GetTime(uint16_t index, QmTime& time) const try {
  const Columns columns = FieldColumns(index);
  const uint32_t digits = std::min<uint32_t>(columns.length, QmTimestamp::kTimeLength);
  if (digits == QmTimestamp::kTimeLength && std::all_of(columns.first, columns.first + digits, QmIsDigit)) {
    time.GetTimestamp().SetDigits(QmTimestamp::kTimeOffset, columns.first, QmTimestamp::kTimeLength);
    return;
  }
  std::string text(columns.first, columns.length);
  text.erase(text.find_last_not_of(' ') + 1);
  QmGetDefaultTimeFilter().UnfilterTimestamp(time.GetTimestamp(), text.c_str());
}
QM_TRAIL("GetTime()", kClassName)

void TXDRec::PutTime(uint16_t index, const QmTime& time) try {
  const Columns columns = FieldColumns(index);
  if (columns.length < QmTimestamp::kTimeLength) {
    QmException::ThrowFormatted("Field %u has %u columns; a time takes %d", kClassName, index, columns.length,
                                QmTimestamp::kTimeLength);
  }
  std::memcpy(columns.first, time.GetTimestamp().GetText() + QmTimestamp::kTimeOffset, QmTimestamp::kTimeLength);
}
QM_TRAIL("PutTime()", kClassName)

void TXDRec::GetTimestamp(uint16_t index, QmTimestamp& timestamp) const try {
  const Columns columns = FieldColumns(index);
  if (columns.length < QmTimestamp::kTextLength) {
    QmException::ThrowFormatted("Field %u has %u columns; a timestamp takes %d", kClassName, index, columns.length,
                                QmTimestamp::kTextLength);
  }
  timestamp.SetDigits(0, columns.first, QmTimestamp::kTextLength);
}
QM_TRAIL("GetTimestamp()", kClassName)

void TXDRec::PutTimestamp(uint16_t index, const QmTimestamp& timestamp) try {
  const Columns columns = FieldColumns(index);
  if (columns.length < QmTimestamp::kTextLength) {
    QmException::ThrowFormatted("Field %u has %u columns; a timestamp takes %d", kClassName, index, columns.length,
                                QmTimestamp::kTextLength);
  }
  std::memcpy(columns.first, timestamp.GetText(), QmTimestamp::kTextLength);
}
QM_TRAIL("PutTimestamp()", kClassName)

int32_t TXDRec::GetBLOBIndex(uint16_t index) const try {
  char text[kBlobIndexBuffer];
  Trimmed(index, text);
  text[std::min<size_t>(std::strlen(text), kBlobIdColumns)] = '\0';
  return static_cast<int32_t>(static_cast<uint32_t>(QmLeadingInteger(text)));
}
QM_TRAIL("GetBLOBIndex()", kClassName)

void TXDRec::GetBLOB(uint16_t index, QmBlob& blob) const try {
  if (GetBlobFile() == nullptr) {
    QmException::Throw("No BLOB file pointer available.", kClassName);
  }
  const int32_t id = GetBLOBIndex(index);
  if (id > 0) {
    GetBlobFile()->GetBlob(id, blob);
    return;
  }
  char text[kBlobTextBuffer] = {};
  Trimmed(index, text);
  const size_t length = std::strlen(text);
  if (length <= kBlobIdColumns) {
    blob.SetBlob(nullptr, 0);
    return;
  }
  // The inline text with its terminating zero byte.
  blob.SetBlob(text + kBlobIdColumns, static_cast<int32_t>(length - kBlobIdColumns + 1));
}
QM_TRAIL("GetBLOB()", kClassName)

void TXDRec::PutBLOB(uint16_t index, const QmBlob& blob) try {
  if (GetBlobFile() == nullptr) {
    QmException::Throw("No BLOB file pointer available.", kClassName);
  }
  if (blob.GetLength() == 0) {
    PutBlank(index);
    return;
  }
  const Columns columns = FieldColumns(index);
  if (columns.length <= kBlobIdColumns || columns.length >= kBlobTextBuffer - 1) {
    QmException::ThrowFormatted("Field %u has %u columns; a blob field is 9 to 253 columns wide", kClassName, index,
                                columns.length);
  }
  const size_t room = columns.length - kBlobIdColumns;
  const auto size = static_cast<size_t>(blob.GetLength());
  const char* bytes = blob.GetData();
  const char* scanEnd = bytes + std::min(size, room);
  const size_t printable = static_cast<size_t>(std::find_if_not(bytes, scanEnd, IsPrintable) - bytes);
  const bool inlineBlob = printable == size && size < room;
  int32_t id = 0;
  if (!inlineBlob) {
    id = GetBlobFile()->AddBlob(std::make_unique<QmBlob>(blob));
    if (id > kLargestBlobId) {
      QmException::ThrowFormatted("Blob ID %d does not fit the 8 columns of a blob field", kClassName, id);
    }
  }
  char text[kBlobTextBuffer];
  std::snprintf(text, sizeof text, "%-*d", static_cast<int>(kBlobIdColumns), id);
  std::memcpy(text + kBlobIdColumns, bytes, printable);
  text[kBlobIdColumns + printable] = '\0';
  PutAlpha(index, text);
}
QM_TRAIL("PutBLOB()", kClassName)

uint16_t TXDRec::RangeEnd(uint16_t count, uint16_t start, const char* message) const {
  const int32_t end = count == 0 ? GetFieldCount() : int32_t{start} + count;
  if (end > GetFieldCount()) {
    QmException::Throw(message, "QmFileRecord");
  }
  return static_cast<uint16_t>(end);
}

void TXDRec::GetAllFields(char* const* buffers, uint16_t count, uint16_t start, uint32_t length) try {
  if (buffers == nullptr) {
    ThrowNullParameter();
  }
  const uint16_t end = RangeEnd(count, start, "Attempt to GetFields past end of record");
  for (uint16_t index = start; index < end; ++index) {
    GetAlpha(index, buffers[index], length, true);
  }
}
QM_TRAIL("GetAllFields()", kClassName)

void TXDRec::PutAllFields(const char* const* texts, uint16_t count, uint16_t start) try {
  if (texts == nullptr) {
    ThrowNullParameter();
  }
  const uint16_t end = RangeEnd(count, start, "Attempt to PutFields past end of record");
  for (uint16_t index = start; index < end; ++index) {
    PutAlpha(index, texts[index]);
  }
}
QM_TRAIL("PutAllFields()", kClassName)

void TXDRec::SetRecordBuffer(const void* bytes) try {
  if (bytes == nullptr) {
    ThrowNullParameter();
  }
  std::memcpy(buffer_.data(), bytes, dataLength_);
}
QM_TRAIL("SetRawRecord()", kClassName)

void TXDRec::GetRecordBuffer(void* bytes) const try {
  if (bytes == nullptr) {
    ThrowNullParameter();
  }
  std::memcpy(bytes, buffer_.data(), dataLength_);
}
QM_TRAIL("GetRawRecord()", kClassName)

void TXDRec::ReadRecord(QmInputStreamInterface& stream, const char* key) try {
  stream.Read(buffer_.data(), static_cast<uint32_t>(buffer_.size()), true);
  if (key != nullptr && key[0] != '\0') {
    Decrypt(buffer_.data(), static_cast<uint16_t>(buffer_.size()), key);
  }
}
QM_TRAIL("ReadRecord()", kClassName)

void TXDRec::WriteRecord(QmOutputStreamInterface& stream, const char* key) const try {
  if (key == nullptr || key[0] == '\0') {
    stream.Write(buffer_.data(), static_cast<uint32_t>(buffer_.size()));
    return;
  }
  std::vector<char, QmAllocator<char>> scrambled(buffer_);
  Encrypt(scrambled.data(), static_cast<uint16_t>(scrambled.size()), key);
  stream.Write(scrambled.data(), static_cast<uint32_t>(scrambled.size()));
}
QM_TRAIL("WriteRecord()", kClassName)
