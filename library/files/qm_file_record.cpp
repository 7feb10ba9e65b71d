/*
 * Moves field values between a record and caller buffers, text arrays, other records and streams,
 * and keeps blob reference counts in step with the blobs a record points to. Callers address a
 * field by its position in the field list; the code looks up the field there, switches on its type
 * letter and calls the typed getter or setter with the field's number. Blank state is tested
 * separately from the value. The serial form is a bit vector of blanks followed by the values of
 * the non-blank fields, so reader and writer must agree on field order, types and lengths.
 */
#include "library/files/qm_file_record.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "library/core/qm_missing_value.h"
#include "library/core/qm_stream.h"
#include "library/core/qm_string.h"
#include "library/core/qm_text_util.h"
#include "library/core/qm_timestamp.h"
#include "library/files/qm_blob.h"
#include "library/files/qm_blob_file.h"
#include "library/files/qm_field.h"

namespace {

constexpr const char* kClass = "QmFileRecord";
// Alpha values travel through a buffer of at least this size in the serial form.
constexpr size_t kSerialAlphaBuffer = 512;

// The bytes of a field of length (never negative).
size_t FieldBytes(int16_t length) noexcept {
  // Clamping comes before the cast because a negative length such as -1 would turn into a huge
  // size_t and then into a huge allocation.
  return static_cast<size_t>(std::max<int16_t>(length, 0));
}

// Called before anything is written to a caller's buffer, so a buffer that is too small raises an
// exception that names the field and the size it needs.
void RequireRoom(uint32_t length, uint32_t needed, const QmField& field) {
  if (length < needed) {
    QmException::ThrowFormatted("A buffer of %u bytes is too small for field \"%s\"; it needs %u bytes.", kClass,
                                length, field.GetName().GetCString(), needed);
  }
}

// Copies the object's bytes rather than assigning through a cast pointer, since the caller's
// buffer may have any alignment. The number of bytes written follows from the deduced type of the
// value, so the argument must have exactly the type whose size was checked.
template <class T>
void Store(void* buffer, T value) {
  std::memcpy(buffer, &value, sizeof value);
}

}  // namespace

// The bare field name serves as the error message, and a null name becomes an empty message.
QmFieldNotFoundException::QmFieldNotFoundException(const char* name) {
  SetErrorMessage(name != nullptr ? name : "");
  SetClassName(kClass);
  SetLevel(0);
}

// Translates a position into its field object. A record without a field list raises an exception
// here; the index itself goes straight to the list, so callers keep it below GetFieldCount().
QmField& QmFileRecord::FieldAt(uint16_t index) const {
  if (fields_ == nullptr) {
    QmException::Throw("Invalid (null) parameter", kClass);
  }
  return *(*fields_)[index];
}

// Positions and field numbers are different keys: the loops in this code count positions, while
// the typed getters, the typed setters and GetIsBlank() take the number.
uint16_t QmFileRecord::NumberAt(uint16_t index) const {
  return FieldAt(index).GetFieldNumber();
}

// A record without a field list counts as having no fields, so loops bounded by this count do
// nothing instead of reaching the exception in FieldAt().
uint16_t QmFileRecord::GetFieldCount() const {
  return fields_ != nullptr ? static_cast<uint16_t>(fields_->size()) : uint16_t{0};
}

// The body is a function try block, which is incomplete without a handler; the QM_TRAIL line after
// it supplies that handler and has to stay attached.
int16_t QmFileRecord::GetFieldLength(uint16_t index) const try { return FieldAt(index).GetLength(); }
QM_TRAIL("GetFieldLength()", kClass)

char QmFileRecord::GetFieldType(uint16_t index) const try { return FieldAt(index).GetType(); }
QM_TRAIL("GetFieldType()", kClass)

const char* QmFileRecord::GetFieldName(uint16_t index) const try { return FieldAt(index).GetName().GetCString(); }
QM_TRAIL("GetFieldName()", kClass)

void QmFileRecord::GetField(uint16_t index, void* buffer, uint32_t length) const try {
  if (buffer == nullptr) {
    QmException::Throw("Invalid (null) parameter", kClass);
  }
  const QmField& field = FieldAt(index);
  const uint16_t number = field.GetFieldNumber();
  const bool blank = GetIsBlank(number);
  char* out = static_cast<char*>(buffer);
  switch (field.GetType()) {
    case 'N':
    case '$':
      RequireRoom(length, sizeof(double), field);
      Store(out, blank ? kMissingValue : GetNumber(number));
      break;
    case 'I':
      RequireRoom(length, sizeof(int32_t), field);
      Store(out, blank ? kMissingLong : GetLong(number));
      break;
    case 'S':
      RequireRoom(length, sizeof(int16_t), field);
      Store(out, blank ? kMissingShort : GetShort(number));
      break;
    case 'U':
      RequireRoom(length, sizeof(uint16_t), field);
      // The typed zero keeps the whole expression two bytes wide. A plain 0 would promote it to
      // int, and Store() would then write four bytes after a check for two.
      Store(out, blank ? uint16_t{0} : GetUnsignedShort(number));
      break;
    case 'W':
      RequireRoom(length, sizeof(uint32_t), field);
      Store(out, blank ? uint32_t{0} : GetUnsignedLong(number));
      break;
    case 'L':
      RequireRoom(length, 1, field);
      out[0] = static_cast<char>(!blank && GetBoolean(number) ? 1 : 0);
      break;
    case 'A':
      RequireRoom(length, 1, field);
      out[0] = '\0';
      if (!blank) {
        GetAlpha(number, out, length, true);
      }
      break;
    case 'D':
      RequireRoom(length, 1, field);
      out[0] = '\0';
      if (!blank) {
        // A blank date needs one byte for the empty string, so the larger requirement for the
        // digits and their terminator applies only once a value is known to exist.
        RequireRoom(length, QmTimestamp::kDateLength + 1, field);
        QmDate date;
        GetDate(number, date);
        // The date is one slice of the full timestamp text. The slice has no terminator of its
        // own, so the zero byte is added separately.
        std::memcpy(out, date.GetTimestamp().GetText() + QmTimestamp::kDateOffset, QmTimestamp::kDateLength);
        out[QmTimestamp::kDateLength] = '\0';
      }
      break;
    case 'T': {
      RequireRoom(length, QmTimestamp::kTimeLength + 1, field);
      QmTime time;
      if (!blank) {
        GetTime(number, time);
      }
      std::memcpy(out, time.GetTimestamp().GetText() + QmTimestamp::kTimeOffset, QmTimestamp::kTimeLength);
      out[QmTimestamp::kTimeLength] = '\0';
      break;
    }
    case '@': {
      RequireRoom(length, QmTimestamp::kTextLength + 1, field);
      QmTimestamp timestamp;
      if (!blank) {
        GetTimestamp(number, timestamp);
      }
      std::memcpy(out, timestamp.GetText(), QmTimestamp::kTextLength + 1);
      break;
    }
    case 'B':
      RequireRoom(length, 1, field);
      out[0] = '\0';
      if (!blank) {
        QmBlob blob;
        GetBLOB(number, blob);
        const uint32_t size = static_cast<uint32_t>(blob.GetLength());
        // A blob longer than the buffer is cut off without an error. With a 10-byte buffer, a
        // 4-byte blob is copied whole and gets its zero at index 4, while a 25-byte blob keeps 9
        // bytes, because the tenth is overwritten by the zero.
        const uint32_t copied = std::min(size, length);
        if (copied > 0) {
          std::memcpy(out, blob.GetData(), copied);
        }
        // The copy always ends with a zero byte: the last byte of a full buffer, else the byte after the value.
        out[size >= length ? length - 1 : size] = '\0';
      }
      break;
    case 'Y':
      // A blank binary field leaves the caller's buffer untouched and skips the size check, so a
      // caller that needs to tell the cases apart must ask GetIsBlank().
      if (!blank) {
        RequireRoom(length, static_cast<uint32_t>(FieldBytes(field.GetLength())), field);
        GetBinary(number, out);
      }
      break;
    default:
      QmException::Throw("Unknown field type", kClass);
  }
}
QM_TRAIL("GetField()", kClass)

void QmFileRecord::PutField(uint16_t index, const void* value, uint32_t count) try {
  const QmField& field = FieldAt(index);
  const uint16_t number = field.GetFieldNumber();
  if (value == nullptr) {
    PutBlank(number);
    return;
  }
  const char* bytes = static_cast<const char*>(value);
  // The argument serves only to pick the type to read. Copying bytes into it avoids dereferencing
  // a pointer that may not be aligned for that type.
  auto read = [bytes](auto target) {
    std::memcpy(&target, bytes, sizeof target);
    return target;
  };
  switch (field.GetType()) {
    case 'N':
    case '$':
      PutNumber(number, read(double{}));
      break;
    case 'I':
      PutLong(number, read(int32_t{}));
      break;
    case 'W':
      PutUnsignedLong(number, read(uint32_t{}));
      break;
    case 'S':
      PutShort(number, read(int16_t{}));
      break;
    case 'U':
      PutUnsignedShort(number, read(uint16_t{}));
      break;
    case 'L':
      // Any nonzero first byte means true; GetField() hands the value back as exactly 1 or 0.
      PutBoolean(number, bytes[0] != 0);
      break;
    case 'A':
      PutAlpha(number, bytes);
      break;
    case 'Y':
      PutBinary(number, bytes);
      break;
    case 'D': {
      QmDate date;
      // Uses the same offset and length as GetField(), so digits produced there fit here. The
      // source is bounded by the fixed length, not by a terminator.
      date.GetTimestamp().SetDigits(QmTimestamp::kDateOffset, bytes, QmTimestamp::kDateLength);
      PutDate(number, date);
      break;
    }
    case 'T': {
      QmTime time;
      time.GetTimestamp().SetDigits(QmTimestamp::kTimeOffset, bytes, QmTimestamp::kTimeLength);
      PutTime(number, time);
      break;
    }
    case '@': {
      QmTimestamp timestamp;
      timestamp.SetDigits(0, bytes, QmTimestamp::kTextLength);
      PutTimestamp(number, timestamp);
      break;
    }
    case 'B': {
      // The blob constructor is given a signed 32-bit length. 2147483647 still fits, but
      // 2147483648 would become negative in the cast below, so it is refused first.
      if (count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        QmException::ThrowFormatted("Blob cannot be more than %ld bytes", kClass,
                                    static_cast<long>(std::numeric_limits<int32_t>::max()));
      }
      const QmBlob blob(bytes, static_cast<int32_t>(count));
      PutBLOB(number, blob);
      break;
    }
    default:
      QmException::Throw("Invalid field type", kClass);
  }
}
QM_TRAIL("PutField()", kClass)

void QmFileRecord::GetAllFields(char* const* buffers, uint16_t count, uint16_t start, uint32_t length) try {
  if (buffers == nullptr) {
    QmException::Throw("Invalid (null) parameter", kClass);
  }
  // A count of zero means up to the last field. The sum is formed in 32 bits because start and
  // count are 16-bit values: 65535 plus 10 gives 65545 and fails the check below instead of
  // wrapping to 9.
  const int32_t end = count == 0 ? GetFieldCount() : static_cast<int32_t>(start) + count;
  if (end > GetFieldCount()) {
    QmException::Throw("Attempt to GetFields past end of record", kClass);
  }
  for (int32_t index = start; index < end; ++index) {
    GetField(static_cast<uint16_t>(index), buffers[index], length, true);
  }
}
QM_TRAIL("GetAllFields()", kClass)

void QmFileRecord::PutAllFields(const char* const* texts, uint16_t count, uint16_t start) try {
  if (texts == nullptr) {
    QmException::Throw("Invalid (null) parameter", kClass);
  }
  const int32_t end = count == 0 ? GetFieldCount() : static_cast<int32_t>(start) + count;
  if (end > GetFieldCount()) {
    QmException::Throw("Attempt to PutFields past end of record", kClass);
  }
  for (int32_t index = start; index < end; ++index) {
    PutField(static_cast<uint16_t>(index), texts[index], kByFormatOption);
  }
}
QM_TRAIL("PutAllFields()", kClass)

bool QmFileRecord::GetAllFieldsBlank() const try {
  const uint16_t count = GetFieldCount();
  for (uint16_t index = 0; index < count; ++index) {
    if (!GetIsBlank(NumberAt(index))) {
      return false;
    }
  }
  return true;
}
QM_TRAIL("GetAllFieldsBlank()", kClass)

void QmFileRecord::LoadFieldsFrom(const QmFileRecord& other) try {
  const uint16_t count = GetFieldCount();
  for (uint16_t index = 0; index < count; ++index) {
    const QmField& field = FieldAt(index);
    const QmField& source = other.FieldAt(index);
    const char type = field.GetType();
    if (source.GetType() != type) {
      QmException::ThrowFormatted("Field %hu has type '%c' locally, but passed in record has type '%c' for this field",
                                  kClass, index, type, source.GetType());
    }
    const uint16_t number = field.GetFieldNumber();
    const uint16_t sourceNumber = source.GetFieldNumber();
    // Blank state is carried over explicitly, because reading a typed value from a blank field and
    // storing it would not convey that the source was blank.
    if (other.GetIsBlank(sourceNumber)) {
      PutBlank(number);
      continue;
    }
    switch (type) {
      case 'N':
      case '$':
        PutNumber(number, other.GetNumber(sourceNumber));
        break;
      case 'I':
        PutLong(number, other.GetLong(sourceNumber));
        break;
      case 'S':
        PutShort(number, other.GetShort(sourceNumber));
        break;
      case 'U':
        PutUnsignedShort(number, other.GetUnsignedShort(sourceNumber));
        break;
      case 'W':
        PutUnsignedLong(number, other.GetUnsignedLong(sourceNumber));
        break;
      case 'L':
        PutBoolean(number, other.GetBoolean(sourceNumber));
        break;
      case 'A': {
        // The whole value, as the source holds it: no length limit, nothing trimmed.
        std::vector<char> text(FieldBytes(std::max(source.GetLength(), field.GetLength())) + 1, '\0');
        other.GetAlpha(sourceNumber, text.data(), static_cast<uint32_t>(text.size()), false);
        PutAlpha(number, text.data());
        break;
      }
      case 'Y': {
        // Neither binary call is given a length, so the buffer covers the longer of the two
        // fields. Copying 4 bytes into an 8-byte field leaves the last 4 as zeros.
        std::vector<char> bytes(std::max(FieldBytes(source.GetLength()), FieldBytes(field.GetLength())), '\0');
        if (!bytes.empty()) {
          other.GetBinary(sourceNumber, bytes.data());
          PutBinary(number, bytes.data());
        }
        break;
      }
      case 'D': {
        QmDate date;
        other.GetDate(sourceNumber, date);
        PutDate(number, date);
        break;
      }
      case 'T': {
        QmTime time;
        other.GetTime(sourceNumber, time);
        PutTime(number, time);
        break;
      }
      case '@': {
        QmTimestamp timestamp;
        other.GetTimestamp(sourceNumber, timestamp);
        PutTimestamp(number, timestamp);
        break;
      }
      case 'B': {
        QmBlob blob;
        other.GetBLOB(sourceNumber, blob);
        PutBLOB(number, blob);
        break;
      }
      default:
        QmException::ThrowFormatted("Invalid field type '%c' for field %hu", kClass, type, index);
    }
  }
}
QM_TRAIL("LoadFieldsFrom()", kClass)

void QmFileRecord::ReadRecord(QmInputStreamInterface& stream, const char*) try {
  std::vector<char> bytes(GetRecordBufferLength());
  if (!bytes.empty()) {
    const uint32_t read = stream.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), true);
    if (read != bytes.size()) {
      QmException::ThrowFormatted("Only %u of the record's %u bytes could be read", kClass, read,
                                  static_cast<uint32_t>(bytes.size()));
    }
  }
  SetRecordBuffer(bytes.data());
}
QM_TRAIL("ReadRecord()", kClass)

void QmFileRecord::WriteRecord(QmOutputStreamInterface& stream, const char*) const try {
  std::vector<char> bytes(GetRecordBufferLength());
  GetRecordBuffer(bytes.data());
  if (!bytes.empty()) {
    stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
}
QM_TRAIL("WriteRecord()", kClass)

void QmFileRecord::WriteBlankVector(QmOutputStreamInterface& stream) const try {
  const uint16_t count = GetFieldCount();
  // One bit per field, rounded up to whole bytes: 10 fields take (10 + 7) / 8 = 2 bytes, and no
  // fields take none.
  std::vector<unsigned char> vector((count + 7) / 8, 0);
  for (uint16_t index = 0; index < count; ++index) {
    if (GetIsBlank(NumberAt(index))) {
      // Bits fill each byte from the lowest upward. Field position 10 lands in byte 1 as bit 2,
      // which is the value 4; ReadBlankVector() relies on the same order.
      vector[index / 8] = static_cast<unsigned char>(vector[index / 8] | (1u << (index % 8)));
    }
  }
  if (!vector.empty()) {
    stream.Write(vector.data(), static_cast<uint32_t>(vector.size()));
  }
}
QM_TRAIL("WriteBlankVector()", kClass)

void QmFileRecord::ReadBlankVector(QmInputStreamInterface& stream, QmVector<bool>& blanks) try {
  const uint16_t count = GetFieldCount();
  std::vector<unsigned char> vector((count + 7) / 8, 0);
  if (!vector.empty()) {
    const uint32_t read = stream.Read(vector.data(), static_cast<uint32_t>(vector.size()), true);
    if (read != vector.size()) {
      QmException::ThrowFormatted("Only %u of the %u bytes of the blank vector could be read", kClass, read,
                                  static_cast<uint32_t>(vector.size()));
    }
  }
  // The result is resized only after the full vector has arrived, so a short read leaves the
  // caller's previous contents alone. Unused high bits in the last byte are ignored.
  blanks.assign(count, false);
  for (uint16_t index = 0; index < count; ++index) {
    blanks[index] = (vector[index / 8] >> (index % 8) & 1u) != 0;
  }
}
QM_TRAIL("ReadBlankVector()", kClass)

void QmFileRecord::WriteField(QmOutputStreamInterface& stream, uint16_t index) const try {
  const QmField& field = FieldAt(index);
  const uint16_t number = field.GetFieldNumber();
  switch (field.GetType()) {
    case 'N':
    case '$':
      stream.WriteDouble(GetNumber(number));
      break;
    case 'I':
      stream.WriteLong(GetLong(number));
      break;
    case 'S':
      stream.WriteShort(GetShort(number));
      break;
    case 'U':
      stream.WriteUnsignedShort(GetUnsignedShort(number));
      break;
    case 'W':
      stream.WriteUnsignedLong(GetUnsignedLong(number));
      break;
    case 'L':
      stream.WriteBool(GetBoolean(number));
      break;
    case 'A': {
      const size_t length = FieldBytes(field.GetLength());
      // Holds the value plus a terminator and never falls below the minimum: a field of length 20
      // gets 512 bytes, one of length 600 gets 601. WriteString() still receives the field length,
      // not the buffer size.
      std::vector<char> text(std::max(kSerialAlphaBuffer, length + 1), '\0');
      GetAlpha(number, text.data(), static_cast<uint32_t>(text.size()), true);
      stream.WriteString(text.data(), static_cast<uint32_t>(length), '\0');
      break;
    }
    case 'Y': {
      std::vector<char> bytes(FieldBytes(field.GetLength()), '\0');
      if (!bytes.empty()) {
        GetBinary(number, bytes.data());
        stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
      }
      break;
    }
    case 'D': {
      QmDate date;
      GetDate(number, date);
      stream.WriteUnsignedLong(date.GetTimestamp().GetJulianDayFromCalendarStart());
      break;
    }
    case 'T': {
      QmTime time;
      GetTime(number, time);
      stream.WriteUnsignedLong(time.GetTimestamp().GetTimeInMilliseconds());
      break;
    }
    case '@': {
      QmTimestamp timestamp;
      GetTimestamp(number, timestamp);
      // Day number first, then milliseconds; ReadField() takes the two numbers back in this order.
      stream.WriteUnsignedLong(timestamp.GetJulianDayFromCalendarStart());
      stream.WriteUnsignedLong(timestamp.GetTimeInMilliseconds());
      break;
    }
    case 'B': {
      QmBlob blob;
      GetBLOB(number, blob);
      // The length goes ahead of the data because the reader has no other way to know how many
      // bytes belong to the blob.
      stream.WriteUnsignedLong(static_cast<uint32_t>(blob.GetLength()));
      blob.Write(stream);
      break;
    }
    default:
      QmException::Throw("Unknown field type", kClass);
  }
}
QM_TRAIL("WriteField()", kClass)

void QmFileRecord::ReadField(QmInputStreamInterface& stream, uint16_t index) try {
  const QmField& field = FieldAt(index);
  const uint16_t number = field.GetFieldNumber();
  switch (field.GetType()) {
    case 'N':
    case '$':
      PutNumber(number, stream.ReadDouble());
      break;
    case 'I':
      PutLong(number, stream.ReadLong());
      break;
    case 'S':
      PutShort(number, stream.ReadShort());
      break;
    case 'U':
      PutUnsignedShort(number, stream.ReadUnsignedShort());
      break;
    case 'W':
      PutUnsignedLong(number, stream.ReadUnsignedLong());
      break;
    case 'L':
      PutBoolean(number, stream.ReadBool());
      break;
    case 'A': {
      // Up to the field length or a zero byte; a stream that ends before either is cut short, not a shorter text.
      const size_t length = FieldBytes(field.GetLength());
      // The extra zeroed byte keeps the text terminated even when all of the field's characters
      // are used and no zero byte was met in the stream.
      std::vector<char> text(length + 1, '\0');
      for (size_t i = 0; i < length; ++i) {
        stream.Read(text.data() + i, 1, true);
        if (text[i] == '\0') {
          break;
        }
      }
      PutAlpha(number, text.data());
      break;
    }
    case 'Y': {
      std::vector<char> bytes(FieldBytes(field.GetLength()), '\0');
      // A field without length has no bytes in the stream, which matches WriteField(), so nothing
      // is read and nothing is stored.
      if (!bytes.empty()) {
        const uint32_t read = stream.Read(bytes.data(), static_cast<uint32_t>(bytes.size()), true);
        if (read != bytes.size()) {
          QmException::ThrowFormatted("Only %u of the %u bytes of a binary field could be read", kClass, read,
                                      static_cast<uint32_t>(bytes.size()));
        }
        PutBinary(number, bytes.data());
      }
      break;
    }
    case 'D': {
      QmTimestamp timestamp;
      timestamp.SetJulianDayFromCalendarStart(stream.ReadUnsignedLong());
      PutDate(number, QmDate(timestamp));
      break;
    }
    case 'T': {
      QmTimestamp timestamp;
      timestamp.SetTimeInMilliseconds(stream.ReadUnsignedLong());
      PutTime(number, QmTime(timestamp));
      break;
    }
    case '@': {
      QmTimestamp timestamp;
      timestamp.SetJulianDayFromCalendarStart(stream.ReadUnsignedLong());
      timestamp.SetTimeInMilliseconds(stream.ReadUnsignedLong());
      PutTimestamp(number, timestamp);
      break;
    }
    case 'B': {
      QmBlob blob;
      blob.Read(stream, stream.ReadUnsignedLong());
      PutBLOB(number, blob);
      break;
    }
    default:
      QmException::Throw("Unknown field type", kClass);
  }
}
QM_TRAIL("ReadField()", kClass)

void QmFileRecord::RawSerialWrite(QmOutputStreamInterface& stream) const try {
  WriteBlankVector(stream);
  const uint16_t count = GetFieldCount();
  for (uint16_t index = 0; index < count; ++index) {
    if (!GetIsBlank(NumberAt(index))) {
      WriteField(stream, index);
    }
  }
}
QM_TRAIL("RawSerialWrite()", "QmRecord")

void QmFileRecord::RawSerialRead(QmInputStreamInterface& stream) try {
  QmVector<bool> blanks;
  ReadBlankVector(stream, blanks);
  const uint16_t count = GetFieldCount();
  for (uint16_t index = 0; index < count; ++index) {
    // A blank field has no bytes in the stream, so calling ReadField() for it would consume the
    // next field's value and shift everything after it.
    if (blanks[index]) {
      PutBlank(NumberAt(index));
    } else {
      ReadField(stream, index);
    }
  }
}
QM_TRAIL("RawSerialRead()", kClass)

uint16_t QmFileRecord::CalculateRecordLength(const QmFieldList& fields, int32_t bias) {
  int32_t end = 0;
  for (const QmField* field : fields) {
    if (field != nullptr) {
      end = std::max(end, static_cast<int32_t>(field->GetByteOffset()) + field->GetLength());
    }
  }
  return static_cast<uint16_t>(end - bias);
}

// Passes the blob index of each non-blank blob field to the visitor and does nothing when no blob
// file is attached, which is why the visitors below can use blobFile_ without testing it. A blob
// used by two fields is visited twice, once per reference.
template <class Visit>
void QmFileRecord::ForEachBlobIndex(Visit visit) const {
  if (blobFile_ == nullptr) {
    return;
  }
  const uint16_t count = GetFieldCount();
  for (uint16_t index = 0; index < count; ++index) {
    const QmField& field = FieldAt(index);
    if (field.GetType() == 'B' && !GetIsBlank(field.GetFieldNumber())) {
      visit(GetBLOBIndex(field.GetFieldNumber()));
    }
  }
}

void QmFileRecord::IncrementBlobReferences() const try {
  ForEachBlobIndex([this](int32_t blob) { blobFile_->IncrementReferenceCount(blob); });
}
QM_TRAIL("IncrementBlobReferences()", kClass)

void QmFileRecord::DecrementBlobReferences() const try {
  ForEachBlobIndex([this](int32_t blob) { blobFile_->DecrementReferenceCounts(blob); });
}
QM_TRAIL("DecrementBlobReferences()", kClass)

void QmFileRecord::UpdateBlobReferences(const QmFileRecord& newRecord) const try {
  if (blobFile_ == nullptr) {
    return;
  }
  const uint16_t count = GetFieldCount();
  for (uint16_t index = 0; index < count; ++index) {
    const QmField& field = FieldAt(index);
    if (field.GetType() != 'B') {
      continue;
    }
    const uint16_t oldNumber = field.GetFieldNumber();
    const uint16_t newNumber = newRecord.NumberAt(index);
    const bool oldBlank = GetIsBlank(oldNumber);
    const bool newBlank = newRecord.GetIsBlank(newNumber);
    if (!oldBlank && !newBlank) {
      const int32_t oldId = GetBLOBIndex(oldNumber);
      const int32_t newId = newRecord.GetBLOBIndex(newNumber);
      // An unchanged index leaves the count alone. Releasing and retaining the same blob would
      // bring its count down for a moment, to zero if this were the sole reference.
      if (oldId != newId) {
        blobFile_->DecrementReferenceCounts(oldId);
        blobFile_->IncrementReferenceCount(newId);
      }
    } else if (oldBlank && !newBlank) {
      blobFile_->IncrementReferenceCount(newRecord.GetBLOBIndex(newNumber));
    } else if (!oldBlank && newBlank) {
      blobFile_->DecrementReferenceCounts(GetBLOBIndex(oldNumber));
    }
  }
}
QM_TRAIL("UpdateBlobReferences()", kClass)

bool QmIsValidDateString(const char* text, bool allowZeroMonth, bool allowZeroDay) {
  if (text == nullptr) {
    return false;
  }
  for (int32_t index = 0; index < 8; ++index) {
    // A terminator is not a digit, so shorter text ends the loop here and nothing beyond its end
    // is read.
    if (!QmIsDigit(text[index])) {
      return false;
    }
  }
  const auto number = [text](int32_t from, int32_t count) {
    int32_t value = 0;
    for (int32_t index = from; index < from + count; ++index) {
      value = value * 10 + (text[index] - '0');
    }
    return value;
  };
  const int32_t year = number(0, 4);
  const int32_t month = number(4, 2);
  const int32_t day = number(6, 2);
  // February is listed with 29 days as an upper bound; the leap-year test at the end settles
  // whether the 29th exists.
  static constexpr int32_t kMonthLength[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // This has to precede the table lookup, as it confines the month to 0 through 12 and keeps the
  // index month - 1 inside the array.
  if ((month < 1 && !(month == 0 && allowZeroMonth)) || (day < 1 && !(day == 0 && allowZeroDay)) || month > 12) {
    return false;
  }
  // A zero month has no length of its own; the longest month bounds the day.
  if (day > (month == 0 ? 31 : kMonthLength[month - 1])) {
    return false;
  }
  // Century years are leap years only when divisible by 400: 20000229 and 20240229 are accepted,
  // 19000229 and 20230229 are not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return !(month == 2 && day >= 29 && !leap);
}
