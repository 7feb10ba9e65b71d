#include "library/drivers/cbf_bits.h"

#include "library/core/qm_exception.h"
#include "library/drivers/cbf_codec.h"

namespace {

constexpr const char* kClassName = "CBFBits";

}  // namespace

void CBFBits::SetPosition(uint32_t length, uint32_t offset) try {
  // Unsigned arithmetic as the format defines it; a length of 0 or more than 16 is refused too, since it cannot
  // describe a string of one word.
  if (length == 0 || length > kWordBits || offset / kWordBits != (offset + length - 1) / kWordBits) {
    QmException::ThrowFormatted("Bit string of length %u at offset %u would cross a %u-bit boundary", kClassName,
                                length, offset, kWordBits);
  }
  offset_ = offset;
  length_ = length;
}
QM_TRAIL("SetPosition()", kClassName)

void CBFBits::CheckRecord(size_t recordLength) const {
  if (static_cast<int64_t>(recordLength) < GetRequiredRecordLength()) {
    QmException::ThrowFormatted("Bit string at offset %u lies past the end of a record of %zu bytes", kClassName,
                                offset_, recordLength);
  }
}

uint32_t CBFBits::GetValue(std::span<const uint8_t> record) const try {
  CheckRecord(record.size());
  const uint16_t word = CBFReadWord16(record.data() + 2 * (offset_ / kWordBits));
  return CBFExtractBits(word, static_cast<int32_t>(offset_ % kWordBits) + 1, static_cast<int32_t>(length_));
}
QM_TRAIL("GetValue()", kClassName)

void CBFBits::PutValue(uint32_t value, std::span<uint8_t> record) const try {
  CheckRecord(record.size());
  uint8_t* bytes = record.data() + 2 * (offset_ / kWordBits);
  CBFWriteWord16(bytes, CBFInsertBits(CBFReadWord16(bytes), static_cast<int32_t>(offset_ % kWordBits) + 1,
                                      static_cast<int32_t>(length_), value));
}
QM_TRAIL("PutValue()", kClassName)
