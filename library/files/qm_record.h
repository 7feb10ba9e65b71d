// QmRecord: the in-memory image of one row, addressed field by field through typed get and put operations that
// each driver implements over its own buffer, together with the library's conversions between field types (the
// record loop of every calculation reads its values through GetFieldAsLong and its siblings). QmRecordVariable adds
// blob values.
//
// Field indexes are unsigned 16-bit. A blank field is a state of its own (GetIsBlank); the conversions give the
// library's blank values for it: false, -2147483648, -1e30, -32768, 0 and 0 for Boolean, Long, Number, Short,
// Unsigned Long and Unsigned Short. For unsigned fields the value 0 cannot be told from blank.
#pragma once

#include <cstdint>
#include <memory>

class QmBlob;
class QmDate;
class QmFieldValue;
class QmString;
class QmTime;
class QmTimestamp;

class QmRecord {
 public:
  QmRecord() = default;
  QmRecord(const QmRecord&) = default;
  QmRecord& operator=(const QmRecord&) = default;

  // Raises "The field index (value=%d) is not in range [%d, %d]." when IsValidFieldIndex is false.
  virtual void CheckFieldIndexRange(uint16_t index) const;
  virtual ~QmRecord() = default;
  // A new record of the same class and layout with the same values.
  virtual std::unique_ptr<QmRecord> Clone() const = 0;
  // Empties the record buffer.
  virtual void Clear() = 0;
  // Copies the field's text into buffer (size bytes), trimmed at both ends when deblank is set; returns buffer.
  virtual char* GetAlpha(uint16_t index, char* buffer, uint32_t size, bool deblank) const = 0;
  // Copies the field's bytes (its length of them) into buffer.
  virtual void GetBinary(uint16_t index, void* buffer) const = 0;
  virtual bool GetBoolean(uint16_t index) const = 0;
  virtual void GetDate(uint16_t index, QmDate& date) const = 0;
  virtual uint16_t GetFieldCount() const = 0;
  // True when index is below the field count.
  virtual bool IsValidFieldIndex(uint16_t index) const;
  virtual int16_t GetFieldLength(uint16_t index) const = 0;
  virtual char GetFieldType(uint16_t index) const = 0;
  virtual bool GetIsBlank(uint16_t index) const = 0;
  virtual int32_t GetLong(uint16_t index) const = 0;
  virtual double GetNumber(uint16_t index) const = 0;
  virtual int16_t GetShort(uint16_t index) const = 0;
  virtual void GetTime(uint16_t index, QmTime& time) const = 0;
  virtual void GetTimestamp(uint16_t index, QmTimestamp& timestamp) const = 0;
  virtual uint32_t GetUnsignedLong(uint16_t index) const = 0;
  virtual uint16_t GetUnsignedShort(uint16_t index) const = 0;
  virtual void PutAlpha(uint16_t index, const char* text) = 0;
  // Stores the field's length of bytes from bytes.
  virtual void PutBinary(uint16_t index, const void* bytes) = 0;
  virtual void PutBlank(uint16_t index) = 0;
  virtual void PutBoolean(uint16_t index, bool value) = 0;
  virtual void PutDate(uint16_t index, const QmDate& date) = 0;
  virtual void PutLong(uint16_t index, int32_t value) = 0;
  virtual void PutNumber(uint16_t index, double value) = 0;
  virtual void PutShort(uint16_t index, int16_t value) = 0;
  virtual void PutTime(uint16_t index, const QmTime& time) = 0;
  virtual void PutTimestamp(uint16_t index, const QmTimestamp& timestamp) = 0;
  virtual void PutUnsignedLong(uint16_t index, uint32_t value) = 0;
  virtual void PutUnsignedShort(uint16_t index, uint16_t value) = 0;
  // The field's value into value, whose type letter must be the field's; a blank field is refused. Blob values
  // need a QmRecordVariable.
  virtual void RetrieveFieldValue(uint16_t index, QmFieldValue& value) const;
  virtual void PutFieldValue(uint16_t index, const QmFieldValue& value);

  // The conversions. Only Number, Currency, Alpha, Long, Short, Unsigned Short and Unsigned Long fields convert;
  // a value outside the target's range is refused.
  bool GetFieldAsBoolean(uint16_t index) const;
  int32_t GetFieldAsLong(uint16_t index) const;
  double GetFieldAsNumber(uint16_t index) const;
  int16_t GetFieldAsShort(uint16_t index) const;
  uint32_t GetFieldAsUnsignedLong(uint16_t index) const;
  uint16_t GetFieldAsUnsignedShort(uint16_t index) const;

 protected:
  // The checks and the typed transfer shared by both implementations; className names the raising class.
  // Return false for a blob value, which the caller handles.
  bool RetrieveTypedValue(uint16_t index, QmFieldValue& value, const char* className) const;
  bool PutTypedValue(uint16_t index, const QmFieldValue& value, const char* className);
};

class QmRecordVariable : public QmRecord {
 public:
  // The base's, with blob values.
  void RetrieveFieldValue(uint16_t index, QmFieldValue& value) const override;
  void PutFieldValue(uint16_t index, const QmFieldValue& value) override;
  // Replaces the bytes of blob by the field's value.
  virtual void GetBLOB(uint16_t index, QmBlob& blob) const = 0;
  virtual void PutBLOB(uint16_t index, const QmBlob& blob) = 0;
};

// Appends the dump text of the record: "(", then for each field a blank, its value and a comma (texts between
// double quotes, dates and times through the default filters, " {BLOB}," and " {BINARY}," for those kinds), the
// last comma replaced by " )".
QmString& operator<<(QmString& text, const QmRecord& record);
