// QmFieldValue: one typed field value as the record interface exchanges it (RetrieveFieldValue and PutFieldValue):
// a type letter and storage for every type; only the storage of the letter's type is meaningful.
#pragma once

#include <cstdint>

#include "library/core/qm_memory.h"
#include "library/core/qm_string.h"
#include "library/core/qm_timestamp.h"
#include "library/files/qm_blob.h"

class QmFieldValue {
 public:
  explicit QmFieldValue(char type = '\0') : type_(type) {}

  char GetType() const noexcept { return type_; }
  void SetType(char type) noexcept { type_ = type; }
  // The constant name of the type letter ("QM_ALPHA_FLD"); an unknown letter raises.
  const char* GetTypeName() const;

  bool& Boolean() noexcept { return boolean_; }
  bool Boolean() const noexcept { return boolean_; }
  QmString& Alpha() noexcept { return alpha_; }
  const QmString& Alpha() const noexcept { return alpha_; }
  double& Number() noexcept { return number_; }
  double Number() const noexcept { return number_; }
  QmDate& Date() noexcept { return date_; }
  const QmDate& Date() const noexcept { return date_; }
  QmTime& Time() noexcept { return time_; }
  const QmTime& Time() const noexcept { return time_; }
  QmTimestamp& Timestamp() noexcept { return timestamp_; }
  const QmTimestamp& Timestamp() const noexcept { return timestamp_; }
  int32_t& Long() noexcept { return long_; }
  int32_t Long() const noexcept { return long_; }
  uint32_t& UnsignedLong() noexcept { return unsignedLong_; }
  uint32_t UnsignedLong() const noexcept { return unsignedLong_; }
  int16_t& Short() noexcept { return short_; }
  int16_t Short() const noexcept { return short_; }
  uint16_t& UnsignedShort() noexcept { return unsignedShort_; }
  uint16_t UnsignedShort() const noexcept { return unsignedShort_; }
  QmBlob& Blob() noexcept { return blob_; }
  const QmBlob& Blob() const noexcept { return blob_; }
  // The bytes of a binary value.
  QmResizableChunk& Binary() noexcept { return binary_; }
  const QmResizableChunk& Binary() const noexcept { return binary_; }

 private:
  char type_;
  bool boolean_ = false;
  QmString alpha_;
  double number_ = 0.0;
  QmDate date_;
  QmTime time_;
  QmTimestamp timestamp_;
  int32_t long_ = 0;
  uint32_t unsignedLong_ = 0;
  int16_t short_ = 0;
  uint16_t unsignedShort_ = 0;
  QmBlob blob_;
  QmResizableChunk binary_;
};
