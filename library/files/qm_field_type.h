// QmFieldType: the twelve kinds of field a file can hold, each known by one type letter. The instances are static,
// live for the whole program and are never copied; a file type lists the ones its driver supports by pointing at
// them. For the non-numeric types the two bounds are the smallest and largest length in bytes.
#pragma once

#include "library/core/qm_string.h"

class QmFieldType {
 public:
  QmFieldType(bool numeric, char letter, const char* name, double lowest, double highest, bool flag);
  QmFieldType(const QmFieldType&) = delete;
  QmFieldType& operator=(const QmFieldType&) = delete;

  bool GetIsNumeric() const noexcept { return numeric_; }
  char GetTypeLetter() const noexcept { return letter_; }
  const QmString& GetName() const noexcept { return name_; }
  double GetLowestValue() const noexcept { return lowest_; }
  double GetHighestValue() const noexcept { return highest_; }
  // True for every type but Boolean.
  bool GetFlag() const noexcept { return flag_; }

  static const QmFieldType kAlpha;          // A
  static const QmFieldType kBinary;         // Y
  static const QmFieldType kLong;           // I
  static const QmFieldType kShort;          // S
  static const QmFieldType kUnsignedShort;  // U
  static const QmFieldType kUnsignedLong;   // W
  static const QmFieldType kNumber;         // N
  static const QmFieldType kDate;           // D
  static const QmFieldType kTime;           // T
  static const QmFieldType kTimestamp;      // @
  static const QmFieldType kBoolean;        // L
  static const QmFieldType kBlob;           // B

 private:
  bool numeric_;
  char letter_;
  QmString name_;
  double lowest_;
  double highest_;
  bool flag_;
};
