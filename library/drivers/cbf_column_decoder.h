// CBFColumnDecoder: the record loop's decode of CBF records, column by column. A list of fields with the type each is
// wanted in is compiled once against the file's layout; Decode then turns a run of records lying back to back into
// one array per field, each filled by a loop of its own that knows the field's encoding, so that a record costs a few
// instructions per field instead of a look-up and a dispatch. The values are those CBFRec::GetFields gives for the
// same target (cbf_rec.h): a Number field into 32 or 16 bits rounded to the nearest integer (halves away from zero,
// 16 bits taking the low half), into a double as stored; a bit string into 16 bits as its bits, into 32 bits
// unsigned, into a double signed for Short and unsigned for Unsigned Short.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "library/drivers/cbf_codec.h"

class CBFFile;

// The type a column is wanted in.
enum class CBFColumnType : uint8_t { kInt32, kInt16, kDouble };

struct CBFColumn {
  uint16_t fieldNumber;
  CBFColumnType type;
};

// A field whose 32-bit column value a loop can read straight from a record's bytes: a Number field without a divisor
// (the word) or with divisor 1 (the signed magnitude), or a bit string (its bits, unsigned).
struct CBFIntegerField {
  enum class Kind : uint8_t { kWord, kSignedMagnitude, kBits };
  Kind kind;
  uint16_t offset;
  uint8_t bitShift;
  uint16_t bitMask;

  bool operator==(const CBFIntegerField&) const = default;

  // The value of the field in the record whose bytes begin at record.
  int32_t Read(const uint8_t* record) const noexcept {
    switch (kind) {
      case Kind::kWord:
        return static_cast<int32_t>(CBFReadWord32(record + offset));
      case Kind::kSignedMagnitude:
        return CBFSignedMagnitude(CBFReadWord32(record + offset));
      case Kind::kBits:
        break;
    }
    return (CBFReadWord16(record + offset) >> bitShift) & bitMask;
  }
  // Where a bit string that lies within one byte of its big-endian word (the high byte first) is: the byte's offset
  // in the record and the shift of the bits in it (their mask is bitMask). False for a bit string across both bytes
  // and for a Number field.
  bool FindByte(size_t& byteOffset, uint32_t& byteShift) const noexcept {
    const auto width = static_cast<uint32_t>(std::bit_width(uint32_t{bitMask}));
    if (kind != Kind::kBits || (bitShift < 8 && bitShift + width > 8)) {
      return false;
    }
    byteOffset = size_t{offset} + (bitShift >= 8 ? 0U : 1U);
    byteShift = bitShift % 8U;
    return true;
  }
};

// The field's value in each of count records of length bytes into every stride-th value from values, in a loop of
// the field's kind.
void CBFReadIntegerColumn(const CBFIntegerField& field, const uint8_t* records, size_t length, int32_t count,
                          int32_t* values, size_t stride = 1) noexcept;

class CBFColumnDecoder {
 public:
  CBFColumnDecoder() = default;
  // Compiles the columns against the open file's fields. A field that is not a Number, Short or Unsigned Short
  // field raises "Unknown field type"; a field number outside the file raises the field list's range message.
  CBFColumnDecoder(const CBFFile& file, std::span<const CBFColumn> columns);

  int32_t GetNumColumns() const noexcept { return static_cast<int32_t>(plans_.size()); }
  int32_t GetRecordLength() const noexcept { return recordLength_; }
  // The bytes a value of the type takes in its column.
  static int32_t GetValueSize(CBFColumnType type) noexcept;

  // Decodes count records that lie one after another from records (count x record length bytes) into the columns:
  // outputs[c] points at room for count values of column c's type.
  void Decode(const uint8_t* records, int32_t count, void* const* outputs) const;
  // The same for column c alone.
  void DecodeColumn(int32_t c, const uint8_t* records, int32_t count, void* output) const {
    DecodeColumn(plans_[static_cast<size_t>(c)], records, count, output);
  }
  // Whether column c is a 32-bit column of a field CBFIntegerField reads, and how.
  bool GetIntegerField(int32_t c, CBFIntegerField& field) const noexcept;

 private:
  enum class Kind : uint8_t { kNumberInteger, kNumberUnit, kNumberScaled, kNumberOther, kShort, kUnsignedShort };

  struct Plan {
    Kind kind;
    CBFColumnType type;
    uint16_t offset;
    uint8_t bitShift;
    uint16_t bitMask;
    int32_t divisor;
  };

  void DecodeColumn(const Plan& plan, const uint8_t* records, int32_t count, void* output) const;

  std::vector<Plan> plans_;
  int32_t recordLength_ = 0;
};
