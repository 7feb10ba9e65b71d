// CBFRec: the record buffer of a CBF data file (RecordLength bytes) with typed access to its fields in the
// encodings of cbf_codec.h, and GetFields, the bulk read through which every calculation takes the values of a
// record. A CBF record has no blank marker: no field is ever blank, and storing blank stores 0.
//
// The record takes the layout of its fields (offsets, bit positions, divisors) when it is made and again whenever
// the number of fields changes, into one plan entry per field; the plan also records which accesses of each field
// stay inside the record, so that no access ever reads or writes outside it. The fields of an open file do not
// change their layout.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "library/core/qm_vector.h"
#include "library/drivers/cbf_bits.h"
#include "library/files/qm_file_record.h"

using CBFBitsList = QmVector<CBFBits>;

// One entry per field of a GetFields call: where its value goes. Unset pointers are skipped.
struct CBFFieldTarget {
  double* number = nullptr;
  int16_t* shortValue = nullptr;
  int32_t* longValue = nullptr;
  // Not used by GetFields.
  void* other = nullptr;
};

class CBFRec : public QmFileRecord {
 public:
  // The field-number list of GetFields ends with this number.
  static constexpr uint16_t kEndOfFields = 65535;

  // Over the file's field list (not owned) with a buffer of recordLength bytes, all 0.
  CBFRec(QmFieldList* fields, int16_t recordLength, const CBFBitsList* userBitFields);
  CBFRec(const CBFRec& other);
  CBFRec& operator=(const CBFRec&) = delete;
  ~CBFRec() override = default;

  std::unique_ptr<QmRecord> Clone() const override;
  // Every byte becomes 0.
  void Clear() override;

  // Copies the field's Length bytes, then a zero byte when the buffer is longer; with deblank, bytes 1 to 32 are
  // trimmed at both ends (inside the buffer: a buffer of exactly Length bytes is never read past).
  char* GetAlpha(uint16_t index, char* buffer, uint32_t size, bool deblank) const override;
  void GetBinary(uint16_t index, void* buffer) const override;
  bool GetBoolean(uint16_t index) const override;
  void GetDate(uint16_t index, QmDate& date) const override;
  // Always false: the format has no blank marker.
  bool GetIsBlank(uint16_t index) const override;
  int32_t GetLong(uint16_t index) const override;
  double GetNumber(uint16_t index) const override;
  int16_t GetShort(uint16_t index) const override;
  void GetTime(uint16_t index, QmTime& time) const override;
  void GetTimestamp(uint16_t index, QmTimestamp& timestamp) const override;
  uint32_t GetUnsignedLong(uint16_t index) const override;
  uint16_t GetUnsignedShort(uint16_t index) const override;
  // A text shorter than Length is zero-padded; a longer one keeps its first Length bytes.
  void PutAlpha(uint16_t index, const char* text) override;
  void PutBinary(uint16_t index, const void* bytes) override;
  // Stores 0 into a Number, Short, Unsigned Short or Unsigned Long field; other types are refused.
  void PutBlank(uint16_t index) override;
  void PutBoolean(uint16_t index, bool value) override;
  void PutDate(uint16_t index, const QmDate& date) override;
  void PutLong(uint16_t index, int32_t value) override;
  // value x Divisor rounded to the nearest integer (halves away from zero); a result outside the word is refused
  // with "Number out of range".
  void PutNumber(uint16_t index, double value) override;
  // A value outside 0 to 2^NumberOfBits - 1 is refused with "Number out of range"; a field of 16 bits also takes
  // the negative values GetShort reads from it, as their bit pattern.
  void PutShort(uint16_t index, int16_t value) override;
  void PutTime(uint16_t index, const QmTime& time) override;
  void PutTimestamp(uint16_t index, const QmTimestamp& timestamp) override;
  void PutUnsignedLong(uint16_t index, uint32_t value) override;
  void PutUnsignedShort(uint16_t index, uint16_t value) override;
  void GetBLOB(uint16_t index, QmBlob& blob) const override;
  void PutBLOB(uint16_t index, const QmBlob& blob) override;
  int32_t GetBLOBIndex(uint16_t index) const override;

  uint16_t GetRecordBufferLength() const override { return static_cast<uint16_t>(recordLength_); }
  void SetRecordBuffer(const void* bytes) override;
  void GetRecordBuffer(void* bytes) const override;
  // Exactly RecordLength bytes; the key text is not used (CBF records are never scrambled).
  void ReadRecord(QmInputStreamInterface& stream, const char* key) override;
  void WriteRecord(QmOutputStreamInterface& stream, const char* key) const override;

  // Reads the Number, Short and Unsigned Short fields listed in fieldNumbers (ended by kEndOfFields) into the
  // targets of the same position. Number: the 32-bit target receives the value rounded to the nearest integer
  // (halves away from zero), else the double target the value, else the 16-bit target the rounded value. Short and
  // Unsigned Short: the 16-bit target, else the 32-bit target (the 16 bits unsigned), else the double target
  // (signed for Short). Another type raises "Unknown field type".
  void GetFields(const CBFFieldTarget* targets, const uint16_t* fieldNumbers) const;

  // The file's user bit fields, for the record's users, and the record's bytes, which CBFBits reads and writes.
  const CBFBitsList* GetUserBitFields() const noexcept { return userBitFields_; }
  std::span<uint8_t> GetBytes() noexcept { return {buffer_.data(), buffer_.size()}; }
  std::span<const uint8_t> GetBytes() const noexcept { return {buffer_.data(), buffer_.size()}; }

 private:
  // How GetFields reads a field. Number fields by their divisor: none (two's complement), 1 (sign-magnitude, no
  // division), above 1, below 0.
  enum class Kind : uint8_t {
    kNumberInteger,
    kNumberUnit,
    kNumberScaled,
    kNumberOther,
    kShort,
    kUnsignedShort,
    kOtherType,
    kOutside
  };

  // The layout of one field, taken from the field list, with what the record loop needs precomputed.
  struct Plan {
    Kind kind;
    char type;
    uint16_t offset;
    int16_t length;
    int16_t startingBit;
    int16_t numberOfBits;
    int32_t divisor;
    double divisorValue;
    // A bit string is (word >> bitShift) & bitMask.
    uint8_t bitShift;
    uint16_t bitMask;
    // Which accesses stay inside the record: 4 bytes, a 16-bit word holding valid bits, Length bytes.
    bool fitsWord32;
    bool fitsBits;
    bool fitsLength;
  };

  // Brings the plan up to date with the field list (only when the number of fields changed) and returns the entry
  // of a field position, refused with the list's range message.
  const Plan& PlanAt(uint16_t index) const;
  void SyncPlan() const {
    if (GetFieldList()->size() != plan_.size()) {
      BuildPlan();
    }
  }
  void BuildPlan() const;
  // Raise the refusal of an access that the field's layout does not allow, or of a position outside the list.
  [[noreturn]] void ThrowOutside(uint16_t index, int32_t width) const;
  [[noreturn]] void ThrowBadBits(uint16_t index) const;
  [[noreturn]] void ThrowNotInList(uint16_t index) const;
  [[noreturn]] void ThrowCannotGet(uint16_t index) const;
  const Plan& Word32At(uint16_t index) const;
  const Plan& BitsAt(uint16_t index) const;
  const Plan& BytesAt(uint16_t index) const;
  void PutBits(const Plan& plan, uint32_t value);

  // The record's bytes, written at every record a reader reads (on a worker thread among others): on cache lines of
  // their own.
  QmLineVector<uint8_t> buffer_;
  int16_t recordLength_;
  const CBFBitsList* userBitFields_;
  mutable std::vector<Plan, QmAllocator<Plan>> plan_;
};
