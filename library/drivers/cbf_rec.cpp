/*
 * Holds one record as raw bytes in the file's encoding and translates fields at each access.
 * BuildPlan turns the field list into Plan entries that hold offset, bit position, divisor and
 * which accesses fit the record; it runs in the constructor and again when SyncPlan sees a
 * different field count. The typed methods fetch their entry through Word32At, BitsAt or BytesAt,
 * which raise before a byte is touched. GetFields walks the plan directly and branches on the
 * kind, which already says whether a field can be read. Whole records are copied in and out
 * without conversion.
 */
#include "library/drivers/cbf_rec.h"

#include <cstring>

#include "library/core/qm_exception.h"
#include "library/core/qm_stream.h"
#include "library/drivers/cbf_codec.h"
#include "library/drivers/cbf_field.h"
#include "library/files/qm_field.h"

namespace {

constexpr const char* kClassName = "CBFRec";

// Counts the control characters 1 to 31 as blank along with the space. Zero is left out because it
// ends a text, and bytes from 128 up are text.
bool IsBlankByte(char ch) {
  const auto byte = static_cast<unsigned char>(ch);
  return byte >= 1 && byte <= 32;
}

[[noreturn]] void ThrowNullParameter() {
  QmException::Throw("Invalid (null) parameter", kClassName);
}
[[noreturn]] void ThrowOutOfRange() {
  QmException::Throw("Number out of range", kClassName);
}

}  // namespace

CBFRec::CBFRec(QmFieldList* fields, int16_t recordLength, const CBFBitsList* userBitFields) try
    : QmFileRecord(fields, nullptr), recordLength_(recordLength), userBitFields_(userBitFields) {
  // Refused before the allocation: cast to size_t, a negative length would become an enormous one.
  // A length of 0 passes and gives an empty buffer.
  if (recordLength < 0) {
    QmException::ThrowFormatted("RecordLength %d is not valid", kClassName, recordLength);
  }
  buffer_.assign(static_cast<size_t>(recordLength), 0);
  BuildPlan();
}
// The handler belongs to a function try block, so it also covers failures in the base and member
// initializers.
QM_TRAIL_STD("CBFRec constructor", kClassName)

CBFRec::CBFRec(const CBFRec& other) try
    : QmFileRecord(other),
      buffer_(other.buffer_),
      recordLength_(other.recordLength_),
      userBitFields_(other.userBitFields_),
      plan_(other.plan_) {}
QM_TRAIL_STD("CBFRec()", kClassName)

std::unique_ptr<QmRecord> CBFRec::Clone() const try { return std::make_unique<CBFRec>(*this); }
QM_TRAIL_STD("Clone()", kClassName)

void CBFRec::Clear() {
  // The plan is kept, since it describes the layout and not the content.
  std::fill(buffer_.begin(), buffer_.end(), uint8_t{0});
}

// Makes one entry per field in list order, so an entry's position is the field number minus the
// list's lower bound. Const methods reach it through SyncPlan, which is why plan_ is mutable. A
// misfit raises nothing here: it is recorded in the flags and refused when the field is accessed.
void CBFRec::BuildPlan() const {
  const QmFieldList& fields = *GetFieldList();
  plan_.clear();
  plan_.reserve(fields.size());
  for (const QmField* field : fields) {
    Plan entry{};
    entry.type = field->GetType();
    // A negative offset turns into 32768 or more, beyond what an int16_t record length can reach,
    // so the two word checks below need only compare the end. For example -2 becomes 65534, and
    // 65534 + 4 exceeds 32767.
    entry.offset = static_cast<uint16_t>(field->GetByteOffset());
    entry.length = field->GetLength();
    // A field of another class keeps the zeros of the fresh entry; with divisor 0 a Number is read
    // as a plain two's complement integer.
    if (const auto* cbfField = dynamic_cast<const CBFField*>(field)) {
      entry.startingBit = cbfField->GetStartingBit();
      entry.numberOfBits = cbfField->GetNumberOfBits();
      entry.divisor = cbfField->GetDivisor();
    }
    entry.divisorValue = entry.divisor;
    entry.fitsWord32 = entry.offset + 4 <= recordLength_;
    entry.fitsBits = entry.offset + 2 <= recordLength_ && CBFBitsFitWord(entry.startingBit, entry.numberOfBits);
    if (entry.fitsBits) {
      // StartingBit 1 is the highest bit of the word. StartingBit 3 with 5 bits gives a shift of
      // 17 - 3 - 5 = 9 and a mask of 0xFFFF >> 11 = 31, which picks bits 3 to 7 counted from the
      // top. The fit test comes first because a width above 16 would shift by a negative count.
      entry.bitShift = static_cast<uint8_t>(17 - entry.startingBit - entry.numberOfBits);
      entry.bitMask = static_cast<uint16_t>(0xFFFFu >> (16 - entry.numberOfBits));
    }
    entry.fitsLength = entry.offset + int32_t{entry.length} <= recordLength_;
    switch (entry.type) {
      case 'N':
        // Outside is tested first so that GetFields never reads a Number beyond the buffer; only
        // then does the divisor pick the decoding.
        entry.kind = !entry.fitsWord32    ? Kind::kOutside
                     : entry.divisor == 0 ? Kind::kNumberInteger
                     : entry.divisor == 1 ? Kind::kNumberUnit
                     : entry.divisor > 1  ? Kind::kNumberScaled
                                          : Kind::kNumberOther;
        break;
      case 'S':
        entry.kind = entry.fitsBits ? Kind::kShort : Kind::kOutside;
        break;
      case 'U':
        entry.kind = entry.fitsBits ? Kind::kUnsignedShort : Kind::kOutside;
        break;
      default:
        // GetFields refuses these, but the typed methods still use the flags of the entry: an
        // Alpha field, for one, goes by fitsLength.
        entry.kind = Kind::kOtherType;
        break;
    }
    plan_.push_back(entry);
  }
}

// The position is computed in 64 bits, where an index below the lower bound comes out negative and
// is refused. The reference points into plan_, so it must not be kept across a rebuild.
const CBFRec::Plan& CBFRec::PlanAt(uint16_t index) const {
  SyncPlan();
  const int64_t position = int64_t{index} - GetFieldList()->GetLowerBound();
  if (position < 0 || position >= static_cast<int64_t>(plan_.size())) {
    ThrowNotInList(index);
  }
  return plan_[static_cast<size_t>(position)];
}

void CBFRec::ThrowNotInList(uint16_t index) const {
  static_cast<void>((*GetFieldList())[index]);  // raises the list's range message
  // Reached only if the list accepts the index after all; a [[noreturn]] function must not come
  // back to its caller.
  QmException::ThrowFormatted("Field %u is not in the record", kClassName, index);
}

// Chooses the message for a field that GetFields could not read: the type is judged first, then
// the record's end, then the bits.
void CBFRec::ThrowCannotGet(uint16_t index) const {
  const Plan& plan = PlanAt(index);
  if (plan.kind == Kind::kOtherType) {
    QmException::Throw("Unknown field type", kClassName);
  }
  if (plan.type == 'N') {
    ThrowOutside(index, 4);
  }
  ThrowBadBits(index);
}

void CBFRec::ThrowOutside(uint16_t index, int32_t width) const {
  const Plan& plan = PlanAt(index);
  QmException::ThrowFormatted("Field %u (%s) at byte %u needs %d bytes and lies outside the %d-byte record", kClassName,
                              index, (*GetFieldList())[index]->GetName().GetCString(), plan.offset, width,
                              recordLength_);
}

void CBFRec::ThrowBadBits(uint16_t index) const {
  const Plan& plan = PlanAt(index);
  // fitsBits is false for either of two reasons: the 16-bit word passes the record's end, or the
  // bits do not fit the word. In a 10-byte record offset 9 is the first case, since 9 + 2 = 11.
  if (plan.offset + 2 > recordLength_) {
    ThrowOutside(index, 2);
  }
  QmException::ThrowFormatted(
      "Field %u (%s) has StartingBit %d and NumberOfBits %d, which are no bit string of a "
      "16-bit word",
      kClassName, index, (*GetFieldList())[index]->GetName().GetCString(), plan.startingBit, plan.numberOfBits);
}

// This helper and the two below guard the typed methods: each raises unless the matching flag of
// the entry is set. They test the layout and not the type, so a Number field can also be read
// through GetLong.
const CBFRec::Plan& CBFRec::Word32At(uint16_t index) const {
  const Plan& plan = PlanAt(index);
  if (!plan.fitsWord32) {
    ThrowOutside(index, 4);
  }
  return plan;
}

const CBFRec::Plan& CBFRec::BitsAt(uint16_t index) const {
  const Plan& plan = PlanAt(index);
  if (!plan.fitsBits) {
    ThrowBadBits(index);
  }
  return plan;
}

const CBFRec::Plan& CBFRec::BytesAt(uint16_t index) const {
  const Plan& plan = PlanAt(index);
  if (!plan.fitsLength) {
    ThrowOutside(index, plan.length);
  }
  return plan;
}

char* CBFRec::GetAlpha(uint16_t index, char* buffer, uint32_t size, bool deblank) const try {
  if (buffer == nullptr) {
    ThrowNullParameter();
  }
  const Plan& plan = BytesAt(index);
  const auto length = static_cast<uint32_t>(plan.length);
  // Exactly Length bytes are enough. There is then room for a terminator only if trimming shortens
  // the text, so the caller must not rely on a terminated string.
  if (size < length) {
    QmException::Throw("Buffer too small", kClassName);
  }
  std::memcpy(buffer, buffer_.data() + plan.offset, length);
  if (length < size) {
    buffer[length] = '\0';
  }
  if (deblank) {
    // The text ends at its first zero byte or after Length bytes; the trim never looks further. Field texts are
    // short: a plain scan costs less than a call.
    size_t end = 0;
    while (end < length && buffer[end] != '\0') {
      ++end;
    }
    // With Length 6 and two blanks, "AB" and two blanks, end is 6, first 2 and last 4: two bytes
    // move to the front and a zero follows them. In an all-blank text first runs up to end, and
    // the result is empty.
    size_t first = 0;
    while (first < end && IsBlankByte(buffer[first])) {
      ++first;
    }
    size_t last = end;
    while (last > first && IsBlankByte(buffer[last - 1])) {
      --last;
    }
    if (first > 0) {
      // The two ranges can overlap, which memcpy does not allow.
      std::memmove(buffer, buffer + first, last - first);
    }
    if (last - first < size) {
      buffer[last - first] = '\0';
    }
  }
  return buffer;
}
QM_TRAIL("GetAlpha()", kClassName)

void CBFRec::PutAlpha(uint16_t index, const char* text) try {
  if (text == nullptr) {
    ThrowNullParameter();
  }
  const Plan& plan = BytesAt(index);
  const size_t length = static_cast<size_t>(plan.length);
  // Looks at no more than Length bytes, so a longer text is cut, and an unterminated one of at
  // least that length is accepted. A text that fills the field is stored without a zero byte.
  const size_t textLength = strnlen(text, length);
  uint8_t* bytes = buffer_.data() + plan.offset;
  std::memcpy(bytes, text, textLength);
  // Clears what an earlier, longer text left: "AB" stored over "WXYZ" leaves no "YZ" behind.
  std::memset(bytes + textLength, 0, length - textLength);
}
QM_TRAIL("PutAlpha()", kClassName)

void CBFRec::GetBinary(uint16_t index, void* buffer) const try {
  if (buffer == nullptr) {
    ThrowNullParameter();
  }
  // No size is passed, so the caller's buffer must hold at least the field's Length bytes. Zero
  // bytes are data here and end nothing.
  const Plan& plan = BytesAt(index);
  std::memcpy(buffer, buffer_.data() + plan.offset, static_cast<size_t>(plan.length));
}
QM_TRAIL("GetBinary()", kClassName)

void CBFRec::PutBinary(uint16_t index, const void* bytes) try {
  if (bytes == nullptr) {
    ThrowNullParameter();
  }
  const Plan& plan = BytesAt(index);
  std::memcpy(buffer_.data() + plan.offset, bytes, static_cast<size_t>(plan.length));
}
QM_TRAIL("PutBinary()", kClassName)

bool CBFRec::GetIsBlank(uint16_t) const {
  return false;
}

// Returns the stored word without applying the divisor: where a Divisor of 100 makes GetNumber
// return 12.5, this returns 1250.
int32_t CBFRec::GetLong(uint16_t index) const try {
  return static_cast<int32_t>(CBFReadWord32(buffer_.data() + Word32At(index).offset));
}
QM_TRAIL("GetLong()", kClassName)

uint32_t CBFRec::GetUnsignedLong(uint16_t index) const try {
  return CBFReadWord32(buffer_.data() + Word32At(index).offset);
}
QM_TRAIL("GetUnsignedLong()", kClassName)

void CBFRec::PutLong(uint16_t index, int32_t value) try {
  // Stores the raw word as well; a value that has to be scaled by the divisor goes through
  // PutNumber.
  CBFWriteWord32(buffer_.data() + Word32At(index).offset, static_cast<uint32_t>(value));
}
QM_TRAIL("PutLong()", kClassName)

void CBFRec::PutUnsignedLong(uint16_t index, uint32_t value) try {
  CBFWriteWord32(buffer_.data() + Word32At(index).offset, value);
}
QM_TRAIL("PutUnsignedLong()", kClassName)

double CBFRec::GetNumber(uint16_t index) const try {
  const Plan& plan = Word32At(index);
  return CBFDecodeNumber(CBFReadWord32(buffer_.data() + plan.offset), plan.divisor);
}
QM_TRAIL("GetNumber()", kClassName)

void CBFRec::PutNumber(uint16_t index, double value) try {
  const Plan& plan = Word32At(index);
  uint32_t word = 0;
  // The word is encoded before anything is stored, so a refused value leaves the record as it was.
  if (!CBFEncodeNumber(value, plan.divisor, word)) {
    ThrowOutOfRange();
  }
  CBFWriteWord32(buffer_.data() + plan.offset, word);
}
QM_TRAIL("PutNumber()", kClassName)

int16_t CBFRec::GetShort(uint16_t index) const try {
  const Plan& plan = BitsAt(index);
  // A field of 16 bits gives a negative result when its top bit is set: 0xFFFF returns -1, where
  // GetUnsignedShort returns 65535. A narrower field cannot, since its value stays below 32768.
  return static_cast<int16_t>(
      CBFExtractBits(CBFReadWord16(buffer_.data() + plan.offset), plan.startingBit, plan.numberOfBits));
}
QM_TRAIL("GetShort()", kClassName)

uint16_t CBFRec::GetUnsignedShort(uint16_t index) const try {
  const Plan& plan = BitsAt(index);
  return CBFExtractBits(CBFReadWord16(buffer_.data() + plan.offset), plan.startingBit, plan.numberOfBits);
}
QM_TRAIL("GetUnsignedShort()", kClassName)

void CBFRec::PutBits(const Plan& plan, uint32_t value) {
  // The largest value for 3 bits is 0xFFFF >> 13 = 7; 8 is refused rather than cut. The plan must
  // come from BitsAt, which has checked that the width suits this shift.
  if (value > (0xFFFFu >> (16 - plan.numberOfBits))) {
    ThrowOutOfRange();
  }
  uint8_t* bytes = buffer_.data() + plan.offset;
  // Other fields can share the word, so the old word is read first and only this field's bits are
  // replaced.
  CBFWriteWord16(bytes, CBFInsertBits(CBFReadWord16(bytes), plan.startingBit, plan.numberOfBits, value));
}

void CBFRec::PutShort(uint16_t index, int16_t value) try {
  const Plan& plan = BitsAt(index);
  // A field of all 16 bits reads its top bit as the sign, so a negative value is its bit pattern there and what
  // GetShort read can be stored again; a narrower field holds 0 to 2^NumberOfBits - 1 only.
  if (value < 0 && plan.numberOfBits != 16) {
    ThrowOutOfRange();
  }
  // Through uint16_t, -1 becomes 65535 and passes the limit in PutBits; widened directly to 32
  // bits it would be 4294967295 and be refused.
  PutBits(plan, static_cast<uint16_t>(value));
}
QM_TRAIL("PutShort()", kClassName)

void CBFRec::PutUnsignedShort(uint16_t index, uint16_t value) try { PutBits(BitsAt(index), value); }
QM_TRAIL("PutUnsignedShort()", kClassName)

void CBFRec::PutBlank(uint16_t index) try {
  // Storing goes through the typed methods, so their layout checks apply here too.
  switch (PlanAt(index).type) {
    case 'N':
      PutNumber(index, 0.0);
      break;
    case 'S':
      PutShort(index, 0);
      break;
    case 'U':
      PutUnsignedShort(index, 0);
      break;
    case 'W':
      PutUnsignedLong(index, 0);
      break;
    default:
      QmException::Throw("Invalid field type", kClassName);
  }
}
QM_TRAIL("PutBlank()", kClassName)

bool CBFRec::GetBoolean(uint16_t) const try {
  // From here to GetBLOBIndex, the accessors for types the format cannot hold raise without
  // looking at the index, for reading and writing alike.
  QmException::Throw("CBFFiles do not support BOOLEAN fields", kClassName);
}
QM_TRAIL("GetBoolean()", kClassName)

void CBFRec::PutBoolean(uint16_t, bool) try {
  QmException::Throw("CBFFiles do not support BOOLEAN fields", kClassName);
}
QM_TRAIL("PutBoolean()", kClassName)

void CBFRec::GetDate(uint16_t, QmDate&) const try {
  QmException::Throw("CBFFiles do not support DATE fields", kClassName);
}
QM_TRAIL("GetDate()", kClassName)

void CBFRec::PutDate(uint16_t, const QmDate&) try {
  QmException::Throw("CBFFiles do not support DATE fields", kClassName);
}
QM_TRAIL("PutDate()", kClassName)

void CBFRec::GetTime(uint16_t, QmTime&) const try {
  QmException::Throw("CBFFiles do not support TIME fields", kClassName);
}
QM_TRAIL("GetTime()", kClassName)

void CBFRec::PutTime(uint16_t, const QmTime&) try {
  QmException::Throw("CBFFiles do not support TIME fields", kClassName);
}
QM_TRAIL("PutTime()", kClassName)

void CBFRec::GetTimestamp(uint16_t, QmTimestamp&) const try {
  QmException::Throw("CBFFiles do not support TIMESTAMP fields", kClassName);
}
QM_TRAIL("GetTimestamp()", kClassName)

void CBFRec::PutTimestamp(uint16_t, const QmTimestamp&) try {
  QmException::Throw("CBFFiles do not support TIMESTAMP fields", kClassName);
}
QM_TRAIL("PutTimestamp()", kClassName)

void CBFRec::GetBLOB(uint16_t, QmBlob&) const try {
  QmException::Throw("CBFFiles do not support BLOB fields", kClassName);
}
QM_TRAIL("GetBLOB()", kClassName)

void CBFRec::PutBLOB(uint16_t, const QmBlob&) try {
  QmException::Throw("CBFFiles do not support BLOB fields", kClassName);
}
QM_TRAIL("PutBLOB()", kClassName)

int32_t CBFRec::GetBLOBIndex(uint16_t) const try {
  QmException::Throw("CBFFiles do not support BLOB fields", kClassName);
}
QM_TRAIL("GetBLOBIndex()", kClassName)

void CBFRec::SetRecordBuffer(const void* bytes) try {
  if (bytes == nullptr) {
    ThrowNullParameter();
  }
  // The source must supply RecordLength bytes, already in the record's encoding; the plan is not
  // consulted.
  std::memcpy(buffer_.data(), bytes, buffer_.size());
}
QM_TRAIL("SetRecordBuffer()", kClassName)

void CBFRec::GetRecordBuffer(void* bytes) const try {
  if (bytes == nullptr) {
    ThrowNullParameter();
  }
  std::memcpy(bytes, buffer_.data(), buffer_.size());
}
QM_TRAIL("GetRecordBuffer()", kClassName)

void CBFRec::ReadRecord(QmInputStreamInterface& stream, const char*) try {
  // The bytes are read straight into the buffer and stay in the file's encoding; decoding happens
  // at each access.
  stream.Read(buffer_.data(), static_cast<uint32_t>(buffer_.size()), true);
}
QM_TRAIL("ReadRecord()", kClassName)

void CBFRec::WriteRecord(QmOutputStreamInterface& stream, const char*) const try {
  stream.Write(buffer_.data(), static_cast<uint32_t>(buffer_.size()));
}
QM_TRAIL("WriteRecord()", kClassName)

namespace {

// A Number value into the first target the entry sets: 32-bit (rounded), double, 16-bit (rounded).
inline void StoreNumber(const CBFFieldTarget& target, int32_t rounded, double value) {
  // The order decides when several targets are set: only the first one receives the value. The
  // 16-bit target keeps the low 16 bits.
  if (target.longValue != nullptr) {
    *target.longValue = rounded;
  } else if (target.number != nullptr) {
    *target.number = value;
  } else if (target.shortValue != nullptr) {
    *target.shortValue = static_cast<int16_t>(rounded);
  }
}

}  // namespace

// The record loop of every calculation: the plan is looked up by position without further checks (it records
// which fields can be read), and each value goes straight from the record's bytes to its target.
void CBFRec::GetFields(const CBFFieldTarget* targets, const uint16_t* fieldNumbers) const try {
  // Must come before the pointers are taken, since a rebuild may move the entries.
  SyncPlan();
  const uint8_t* bytes = buffer_.data();
  const Plan* plans = plan_.data();
  const auto count = static_cast<uint32_t>(plan_.size());
  const auto lowerBound = static_cast<uint32_t>(GetFieldList()->GetLowerBound());
  // Targets advance with the field numbers, so there must be one for each number before the end
  // mark. A list that starts with the end mark stores nothing.
  for (; *fieldNumbers != kEndOfFields; ++fieldNumbers, ++targets) {
    // A number below the lower bound wraps to a huge unsigned value, so the one comparison below
    // catches both ends: 0 - 1 gives 4294967295.
    const uint32_t position = *fieldNumbers - lowerBound;
    if (position >= count) [[unlikely]] {
      ThrowNotInList(*fieldNumbers);
    }
    const Plan& plan = plans[position];
    const CBFFieldTarget& target = *targets;
    switch (plan.kind) {
      case Kind::kNumberInteger: {
        const auto value = static_cast<int32_t>(CBFReadWord32(bytes + plan.offset));
        // An int32_t converts to double exactly, so the same value serves as both forms.
        StoreNumber(target, value, value);
        break;
      }
      case Kind::kNumberUnit: {
        const int32_t value = CBFSignedMagnitude(CBFReadWord32(bytes + plan.offset));
        StoreNumber(target, value, value);
        break;
      }
      case Kind::kNumberScaled: {
        const uint32_t word = CBFReadWord32(bytes + plan.offset);
        // A double target alone skips the rounding and divides by the divisor already held as a
        // double. In the other branch a double target can be set only together with the 32-bit
        // one, which StoreNumber prefers, so the 0.0 is never stored.
        if (target.number != nullptr && target.longValue == nullptr) {
          *target.number = CBFSignedMagnitude(word) / plan.divisorValue;
        } else {
          StoreNumber(target, CBFRoundedNumber(word, plan.divisor), 0.0);
        }
        break;
      }
      case Kind::kNumberOther: {
        const uint32_t word = CBFReadWord32(bytes + plan.offset);
        // Negative divisors end up here; both forms are computed whichever target is set.
        StoreNumber(target, CBFRoundedNumber(word, plan.divisor), CBFDecodeNumber(word, plan.divisor));
        break;
      }
      case Kind::kShort:
      case Kind::kUnsignedShort: {
        const auto value = static_cast<uint16_t>((CBFReadWord16(bytes + plan.offset) >> plan.bitShift) & plan.bitMask);
        // The 16-bit target comes first here, unlike for Number. With all 16 bits set, a 32-bit
        // target receives 65535 even for a Short, while a double target receives -1 for a Short
        // and 65535 for an Unsigned Short.
        if (target.shortValue != nullptr) {
          *target.shortValue = static_cast<int16_t>(value);
        } else if (target.longValue != nullptr) {
          *target.longValue = value;
        } else if (target.number != nullptr) {
          *target.number = plan.kind == Kind::kShort ? static_cast<double>(static_cast<int16_t>(value)) : value;
        }
        break;
      }
      default:
        // Targets filled before the refused field keep their new values.
        ThrowCannotGet(*fieldNumbers);
    }
  }
}
QM_TRAIL("GetFields()", kClassName)
