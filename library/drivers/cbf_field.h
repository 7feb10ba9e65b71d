// CBFField: a field of a CBF data file. Beside the common description it carries the place of a bit-string field
// (Short and Unsigned Short: StartingBit, 1 = the most significant bit of its 16-bit word, and NumberOfBits) and the
// Divisor of a Number field (0 = none). In the descriptor a Number field is written with the Type "3", an Unsigned
// Short field with "2" and a Short field with "0"; a mapped field carries none of the four keys.
#pragma once

#include <cstdint>
#include <memory>

#include "library/files/qm_field.h"

class CBFField : public QmField {
 public:
  // StartingBit, NumberOfBits, Divisor and ByteOffset 0.
  CBFField() = default;
  // Every member, the three of a CBF field included.
  CBFField(const CBFField& other);
  // The common members of a plain field; StartingBit, NumberOfBits and Divisor 0.
  explicit CBFField(const QmField& other);
  CBFField& operator=(const CBFField&) = delete;
  ~CBFField() override = default;

  // The common keys, then (unless the field is mapped) Type, StartingBit, NumberOfBits and Divisor.
  void Read(uint16_t fieldNumber, QmIniSection& section, const QmFlagTypeList* fileFlagTypes) override;
  void Write(QmIniSection& section, const QmFlagTypeList* fileFlagTypes) const override;
  std::unique_ptr<QmField> Clone() const override;

  int16_t GetStartingBit() const noexcept { return startingBit_; }
  void SetStartingBit(int16_t startingBit) noexcept { startingBit_ = startingBit; }
  int16_t GetNumberOfBits() const noexcept { return numberOfBits_; }
  void SetNumberOfBits(int16_t numberOfBits) noexcept { numberOfBits_ = numberOfBits; }
  int32_t GetDivisor() const noexcept { return divisor_; }
  void SetDivisor(int32_t divisor) noexcept { divisor_ = divisor; }

 private:
  int16_t startingBit_ = 0;
  int16_t numberOfBits_ = 0;
  int32_t divisor_ = 0;
};
