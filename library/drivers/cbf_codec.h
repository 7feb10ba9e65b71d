// The value encodings of CBF data records, free of any class so that the record loop can inline them.
//
// A record is a run of RecordLength bytes. Every multi-byte value is big-endian, and the bits of a 16-bit word are
// counted from its most significant bit (bit 1). The encodings:
//   Number          4 bytes; with a divisor other than 0 bit 31 is the sign and bits 0-30 the magnitude of
//                   value x divisor, without one the word is the value in two's complement.
//   Long            4 bytes, two's complement.    Unsigned Long   4 bytes, unsigned.
//   Short           NumberOfBits (1-16) bits of the 16-bit word at the field's byte, beginning at StartingBit.
//   Unsigned Short  the same bits, read unsigned.
//   Alpha           Length bytes of text, zero-padded; a text of Length bytes or more keeps its first Length.
#pragma once

#include <cstdint>

inline uint32_t CBFReadWord32(const uint8_t* bytes) noexcept {
  return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
         (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

inline void CBFWriteWord32(uint8_t* bytes, uint32_t word) noexcept {
  bytes[0] = static_cast<uint8_t>(word >> 24);
  bytes[1] = static_cast<uint8_t>(word >> 16);
  bytes[2] = static_cast<uint8_t>(word >> 8);
  bytes[3] = static_cast<uint8_t>(word);
}

inline uint16_t CBFReadWord16(const uint8_t* bytes) noexcept {
  return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

inline void CBFWriteWord16(uint8_t* bytes, uint16_t word) noexcept {
  bytes[0] = static_cast<uint8_t>(word >> 8);
  bytes[1] = static_cast<uint8_t>(word);
}

// The sign-magnitude word of a Number field with a divisor, as a signed integer.
inline int32_t CBFSignedMagnitude(uint32_t word) noexcept {
  const auto magnitude = static_cast<int32_t>(word & 0x7FFFFFFFu);
  return (word & 0x80000000u) != 0 ? -magnitude : magnitude;
}

// The value of a Number word: plus or minus the magnitude / divisor, or the two's-complement integer when the
// divisor is 0. A magnitude of 0 is +0 whatever the sign bit (and the divisor's sign) say.
inline double CBFDecodeNumber(uint32_t word, int32_t divisor) noexcept {
  if (divisor == 0) {
    return static_cast<double>(static_cast<int32_t>(word));
  }
  if ((word & 0x7FFFFFFFu) == 0) {
    return 0.0;
  }
  const double magnitude = static_cast<double>(word & 0x7FFFFFFFu);
  return ((word & 0x80000000u) != 0 ? -magnitude : magnitude) / divisor;
}

// x rounded to the nearest integer, halves away from zero. Exact for |x| < 2^52, which covers every value a
// Number word holds (at most 2^31 in magnitude).
inline int64_t CBFRoundHalfAway(double x) noexcept {
  int64_t whole = static_cast<int64_t>(x);
  const double fraction = x - static_cast<double>(whole);
  if (fraction >= 0.5) {
    ++whole;
  } else if (fraction <= -0.5) {
    --whole;
  }
  return whole;
}

// The value of a Number word rounded to the nearest integer, halves away from zero, without leaving integers where
// the divisor allows. With a divisor above 1 the magnitude is rounded as m / d + 0.5 cut toward zero: the quotient
// of two 32-bit integers lies at least 1 / (2d) from any half, far more than the rounding error of the double sum
// (below 2^-22 / d, since m / d < 2^31 / d), so the result is exact.
inline int32_t CBFRoundedNumber(uint32_t word, int32_t divisor) noexcept {
  if (divisor == 0) {
    return static_cast<int32_t>(word);
  }
  const uint32_t magnitude = word & 0x7FFFFFFFu;
  int32_t rounded;
  if (divisor == 1) {
    rounded = static_cast<int32_t>(magnitude);
  } else if (divisor > 1) {
    rounded = static_cast<int32_t>(static_cast<double>(magnitude) / divisor + 0.5);
  } else {
    return static_cast<int32_t>(CBFRoundHalfAway(CBFDecodeNumber(word, divisor)));
  }
  return (word & 0x80000000u) != 0 ? -rounded : rounded;
}

// The Number word of x: x times the divisor (when it is not 0) rounded to the nearest integer, halves away from
// zero, so that a decimal such as 0.29 with divisor 100 keeps its 29 hundredths despite its binary representation.
// False, with word untouched, when the integer does not fit: -2147483648 to 2147483647 in two's complement, and
// -2147483647 to 2147483647 in sign-magnitude, which has no room for a magnitude of 2^31.
inline bool CBFEncodeNumber(double x, int32_t divisor, uint32_t& word) noexcept {
  const double scaled = divisor != 0 ? x * divisor : x;
  // The comparisons are false for NaN, which is refused with the out-of-range values.
  if (!(scaled > -2147483649.0 && scaled < 2147483648.0)) {
    return false;
  }
  const int64_t integer = CBFRoundHalfAway(scaled);
  if (divisor == 0) {
    if (integer < INT32_MIN || integer > INT32_MAX) {
      return false;
    }
    word = static_cast<uint32_t>(static_cast<int32_t>(integer));
    return true;
  }
  if (integer < -INT32_MAX || integer > INT32_MAX) {
    return false;
  }
  word = integer < 0 ? (0x80000000u | static_cast<uint32_t>(-integer)) : static_cast<uint32_t>(integer);
  return true;
}

// A bit string of a 16-bit word: numberOfBits bits beginning at startingBit (1 = the most significant bit). The
// caller guarantees 1 <= startingBit, 1 <= numberOfBits and startingBit + numberOfBits - 1 <= 16.
inline uint16_t CBFExtractBits(uint16_t word, int32_t startingBit, int32_t numberOfBits) noexcept {
  return static_cast<uint16_t>(static_cast<uint16_t>(word << (startingBit - 1)) >> (16 - numberOfBits));
}

// The word with the bit string replaced by value (masked to numberOfBits bits) and every other bit kept.
inline uint16_t CBFInsertBits(uint16_t word, int32_t startingBit, int32_t numberOfBits, uint32_t value) noexcept {
  const int32_t shift = 17 - startingBit - numberOfBits;
  const uint32_t mask = (0xFFFFu >> (16 - numberOfBits)) << shift;
  return static_cast<uint16_t>((word & ~mask) | ((value << shift) & mask));
}

// Whether a bit string lies inside one 16-bit word.
inline bool CBFBitsFitWord(int32_t startingBit, int32_t numberOfBits) noexcept {
  return startingBit >= 1 && numberOfBits >= 1 && numberOfBits <= 16 && startingBit + numberOfBits - 1 <= 16;
}
