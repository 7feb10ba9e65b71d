#include "library/drivers/pad_record.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "library/core/qm_exception.h"
#include "library/core/qm_text_util.h"
#include "library/core/qm_timestamp.h"
#include "library/drivers/qm_page_bytes.h"
#include "library/files/qm_blob.h"
#include "library/files/qm_blob_file.h"
#include "library/files/qm_field.h"

namespace {

constexpr const char* kClassName = "PADRecord";
constexpr int32_t kShortestBlobField = 5;
constexpr int32_t kLongestInlineBlob = 255;

}  // namespace

int32_t PADStoredLength(char type, int16_t declaredLength) try {
  switch (type) {
    case 'A':
    case 'Y':
      return declaredLength < 0 ? 0 : declaredLength;
    case 'N':
      return 8;
    case 'I':
    case 'W':
    case 'D':
      return 4;
    case 'S':
    case 'U':
      return 2;
    case 'L':
      return 1;
    case 'T':
      return QmTimestamp::kTimeLength;
    case '@':
      return QmTimestamp::kTextLength;
    case 'B':
      return declaredLength < kShortestBlobField ? kShortestBlobField : declaredLength;
    default:
      QmException::ThrowFormatted("Unknown field type '%c'", "PackFields()", type);
  }
}
QM_TRAIL("PackFields()", "PADFile")

int32_t PADPackedLength(const QmFieldList& fields) {
  int32_t length = 0;
  for (const QmField* field : fields) {
    length += PADStoredLength(field->GetType(), field->GetLength());
  }
  return length;
}

int32_t PADRecordLength(const QmFieldList& fields) {
  return PADPackedLength(fields) + (static_cast<int32_t>(fields.size()) - 1) / 8 + 1;
}

PADRecord::PADRecord(QmFieldList* fields, QmBlobFile* blobFile, uint16_t recordLength) try
    : QmFileRecord(fields, blobFile), buffer_(recordLength, '\0') {
  offsets_.reserve(fields->size());
  lengths_.reserve(fields->size());
  for (const QmField* field : *fields) {
    offsets_.push_back(static_cast<uint32_t>(field->GetByteOffset()));
    lengths_.push_back(PADStoredLength(field->GetType(), field->GetLength()));
  }
  presentBits_ = static_cast<uint32_t>(PADPackedLength(*fields));
  if (fields->empty() || presentBits_ + (fields->size() - 1) / 8 + 1 > recordLength) {
    QmException::ThrowFormatted("A record of %u bytes cannot hold the present bits of %d fields after %u bytes",
                                kClassName, static_cast<uint32_t>(recordLength), static_cast<int32_t>(fields->size()),
                                presentBits_);
  }
}
QM_TRAIL_STD("PADRecord()", kClassName)

PADRecord::PADRecord(const PADRecord& other) = default;

std::unique_ptr<QmRecord> PADRecord::Clone() const try { return std::make_unique<PADRecord>(*this); }
QM_TRAIL_STD("Clone()", kClassName)

void PADRecord::Clear() {
  std::memset(buffer_.GetData(), 0, static_cast<size_t>(buffer_.GetSize()));
}

char* PADRecord::FieldBytes(uint16_t index, int32_t width) {
  const uint32_t offset = offsets_[index];
  if (width > 0) {
    buffer_.AsPtrAtOffset(static_cast<int32_t>(offset + static_cast<uint32_t>(width) - 1));
  }
  return buffer_.AsPtrAtOffset(static_cast<int32_t>(offset));
}

const char* PADRecord::FieldBytes(uint16_t index, int32_t width) const {
  return const_cast<PADRecord*>(this)->FieldBytes(index, width);
}

template <class T>
T PADRecord::GetWord(uint16_t index) const {
  return QmGetPageWord<T>(FieldBytes(index, sizeof(T)));
}

template <class T>
void PADRecord::PutWord(uint16_t index, T value) {
  QmPutPageWord(FieldBytes(index, sizeof(T)), value);
  SetPresent(index, true);
}

void PADRecord::SetPresent(uint16_t index, bool present) {
  offsets_[index];  // a field that is not in the record is refused
  char& bits = *buffer_.AsPtrAtOffset(static_cast<int32_t>(presentBits_ + index / 8U));
  const auto mask = static_cast<unsigned char>(0x80U >> (index % 8U));
  bits = static_cast<char>(present ? static_cast<unsigned char>(bits) | mask
                                   : static_cast<unsigned char>(bits) & static_cast<unsigned char>(~mask));
}

bool PADRecord::GetIsBlank(uint16_t index) const {
  offsets_[index];
  const char bits = *buffer_.AsPtrAtOffset(static_cast<int32_t>(presentBits_ + index / 8U));
  return (static_cast<unsigned char>(bits) & (0x80U >> (index % 8U))) == 0;
}

char* PADRecord::GetAlpha(uint16_t index, char* buffer, uint32_t size, bool deblank) const try {
  if (size == 0) {
    return buffer;
  }
  const uint32_t count = std::min(static_cast<uint32_t>(lengths_[index]), size - 1);
  std::memcpy(buffer, FieldBytes(index, static_cast<int32_t>(count)), count);
  buffer[count] = '\0';
  if (deblank) {
    QmDeblank(buffer, true, true);
  }
  return buffer;
}
QM_TRAIL("GetAlpha()", kClassName)

void PADRecord::GetBinary(uint16_t index, void* buffer) const try {
  const int32_t length = lengths_[index];
  std::memcpy(buffer, FieldBytes(index, length), static_cast<size_t>(length));
}
QM_TRAIL("GetBinary()", kClassName)

bool PADRecord::GetBoolean(uint16_t index) const {
  return *FieldBytes(index, 1) != 0;
}

void PADRecord::GetDate(uint16_t index, QmDate& date) const {
  if (GetIsBlank(index)) {
    date = QmDate();
    return;
  }
  date.GetTimestamp().SetJulianDayFromCalendarStart(GetWord<uint32_t>(index));
}

int32_t PADRecord::GetLong(uint16_t index) const {
  return GetWord<int32_t>(index);
}

double PADRecord::GetNumber(uint16_t index) const {
  double value = 0;
  std::memcpy(&value, FieldBytes(index, sizeof value), sizeof value);
  return value;
}

int16_t PADRecord::GetShort(uint16_t index) const {
  return GetWord<int16_t>(index);
}

void PADRecord::GetTime(uint16_t index, QmTime& time) const {
  time = QmTime();
  if (!GetIsBlank(index)) {
    time.GetTimestamp().SetDigits(QmTimestamp::kTimeOffset, FieldBytes(index, QmTimestamp::kTimeLength),
                                  QmTimestamp::kTimeLength);
  }
}

void PADRecord::GetTimestamp(uint16_t index, QmTimestamp& timestamp) const {
  timestamp = QmTimestamp();
  if (!GetIsBlank(index)) {
    timestamp.SetDigits(0, FieldBytes(index, QmTimestamp::kTextLength), QmTimestamp::kTextLength);
  }
}

uint32_t PADRecord::GetUnsignedLong(uint16_t index) const {
  return GetWord<uint32_t>(index);
}

uint16_t PADRecord::GetUnsignedShort(uint16_t index) const {
  return GetWord<uint16_t>(index);
}

void PADRecord::PutAlpha(uint16_t index, const char* text) try {
  const int32_t length = lengths_[index];
  char* bytes = FieldBytes(index, length);
  const size_t count = text != nullptr ? strnlen(text, static_cast<size_t>(length)) : 0;
  std::memcpy(bytes, text, count);
  std::memset(bytes + count, 0, static_cast<size_t>(length) - count);
  SetPresent(index, true);
}
QM_TRAIL("PutAlpha()", kClassName)

void PADRecord::PutBinary(uint16_t index, const void* bytes) try {
  const int32_t length = lengths_[index];
  std::memcpy(FieldBytes(index, length), bytes, static_cast<size_t>(length));
  SetPresent(index, true);
}
QM_TRAIL("GetBinary()", kClassName)

void PADRecord::PutBlank(uint16_t index) try {
  const int32_t length = lengths_[index];
  std::memset(FieldBytes(index, length), 0, static_cast<size_t>(length));
  SetPresent(index, false);
}
QM_TRAIL("PutBlank()", kClassName)

void PADRecord::PutBoolean(uint16_t index, bool value) {
  *FieldBytes(index, 1) = value ? 1 : 0;
  SetPresent(index, true);
}

void PADRecord::PutDate(uint16_t index, const QmDate& date) {
  PutUnsignedLong(index, date.GetTimestamp().GetJulianDayFromCalendarStart());
}

void PADRecord::PutLong(uint16_t index, int32_t value) {
  PutWord(index, value);
}

void PADRecord::PutNumber(uint16_t index, double value) {
  std::memcpy(FieldBytes(index, sizeof value), &value, sizeof value);
  SetPresent(index, true);
}

void PADRecord::PutShort(uint16_t index, int16_t value) {
  PutWord(index, value);
}

void PADRecord::PutTime(uint16_t index, const QmTime& time) {
  std::memcpy(FieldBytes(index, QmTimestamp::kTimeLength), time.GetTimestamp().GetText() + QmTimestamp::kTimeOffset,
              QmTimestamp::kTimeLength);
  SetPresent(index, true);
}

void PADRecord::PutTimestamp(uint16_t index, const QmTimestamp& timestamp) {
  std::memcpy(FieldBytes(index, QmTimestamp::kTextLength), timestamp.GetText(), QmTimestamp::kTextLength);
  SetPresent(index, true);
}

void PADRecord::PutUnsignedLong(uint16_t index, uint32_t value) {
  PutWord(index, value);
}

void PADRecord::PutUnsignedShort(uint16_t index, uint16_t value) {
  PutWord(index, value);
}

void PADRecord::GetBLOB(uint16_t index, QmBlob& blob) const try {
  const int32_t length = lengths_[index];
  const char* bytes = FieldBytes(index, length);
  const int32_t inlineLength = static_cast<unsigned char>(bytes[0]);
  if (inlineLength > 0) {
    if (inlineLength > length - 1) {
      QmException::ThrowFormatted("Field %u holds an inline blob of %d bytes, more than its %d bytes can hold",
                                  kClassName, static_cast<uint32_t>(index), inlineLength, length - 1);
    }
    blob.SetBlob(bytes + 1, inlineLength);
    return;
  }
  const int32_t id = QmGetPageWord<int32_t>(bytes + 1);
  if (id <= 0) {
    blob.SetBlob(nullptr, 0);
    return;
  }
  if (GetBlobFile() == nullptr) {
    QmException::ThrowFormatted("Field %u refers to blob %d, but the record has no blob file", kClassName,
                                static_cast<uint32_t>(index), id);
  }
  GetBlobFile()->GetBlob(id, blob);
}
QM_TRAIL("GetBLOB()", kClassName)

void PADRecord::PutBLOB(uint16_t index, const QmBlob& blob) try {
  const int32_t size = blob.GetLength();
  if (size == 0) {
    PutBlank(index);
    return;
  }
  const int32_t length = lengths_[index];
  char* bytes = FieldBytes(index, length);
  if (size <= kLongestInlineBlob && size < length) {
    std::memset(bytes, 0, static_cast<size_t>(length));
    bytes[0] = static_cast<char>(size);
    std::memcpy(bytes + 1, blob.GetData(), static_cast<size_t>(size));
  } else {
    if (GetBlobFile() == nullptr) {
      QmException::ThrowFormatted("The record has no blob file to store a blob of %d bytes in", kClassName, size);
    }
    const int32_t id = GetBlobFile()->AddBlob(std::make_unique<QmBlob>(blob));
    std::memset(bytes, 0, static_cast<size_t>(length));
    QmPutPageWord(bytes + 1, id);
  }
  SetPresent(index, true);
}
QM_TRAIL_STD("PutBLOB()", kClassName)

int32_t PADRecord::GetBLOBIndex(uint16_t index) const {
  const char* bytes = FieldBytes(index, kShortestBlobField);
  return bytes[0] == 0 ? QmGetPageWord<int32_t>(bytes + 1) : 0;
}

void PADRecord::SetRecordBuffer(const void* bytes) {
  std::memcpy(buffer_.GetData(), bytes, static_cast<size_t>(buffer_.GetSize()));
}

void PADRecord::GetRecordBuffer(void* bytes) const {
  std::memcpy(bytes, buffer_.GetData(), static_cast<size_t>(buffer_.GetSize()));
}

void PADRecord::AddUselessBytes(uint16_t count) try {
  const int32_t size = buffer_.GetSize() + count;
  if (size > std::numeric_limits<uint16_t>::max()) {
    QmException::ThrowFormatted("A record cannot grow to %d bytes", kClassName, size);
  }
  buffer_.ResizeChunk(size, false, '\0');
}
QM_TRAIL("AddUselessBytes()", kClassName)
