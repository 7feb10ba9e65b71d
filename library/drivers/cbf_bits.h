// CBFBits: the position of a user bit field of a CBF record, a bit string that belongs to no field (tables keep
// per-record marks in them). The offset counts bits from 0 at the most significant bit of the record's first byte;
// the string lies inside one 16-bit big-endian word of the record, the word offset / 16.
#pragma once

#include <cstdint>
#include <span>

class CBFBits {
 public:
  static constexpr uint32_t kWordBits = 16;

  // A new entry of a user-bit-field list: length 1 at offset 0.
  CBFBits() = default;

  // Stores both after checking that the string stays inside one word: "Bit string of length %u at offset %u would
  // cross a %u-bit boundary". A length of 0 or above 16 always crosses.
  void SetPosition(uint32_t length, uint32_t offset);
  uint32_t GetOffset() const noexcept { return offset_; }
  uint32_t GetLength() const noexcept { return length_; }
  // The first byte after the word that holds the string: the least record length that contains it.
  int64_t GetRequiredRecordLength() const noexcept { return 2 * (static_cast<int64_t>(offset_) / kWordBits + 1); }

  // The unsigned value of the string in a record's bytes; a record too short to hold its word is refused.
  uint32_t GetValue(std::span<const uint8_t> record) const;
  // Stores value masked to the string's length, keeping every other bit of the word.
  void PutValue(uint32_t value, std::span<uint8_t> record) const;

 private:
  void CheckRecord(size_t recordLength) const;

  uint32_t offset_ = 0;
  uint32_t length_ = 1;
};
