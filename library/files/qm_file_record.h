// QmFileRecord: the base of every file driver's record. It knows the file's field list and blob file and supplies
// what can be done through the typed operations alone: text input and output of fields through formats and
// filters, the serial form the transaction log stores, raw record images, blob reference counting and the
// library's keyed record scramble. The record buffer itself belongs to the driver.
//
// Operations that take a position look the field up in the field list (range-checked) and address the record by
// that field's field number.
//
// The raw form of a field (GetField, PutField from a raw value, indexes and keys), in the machine's byte order:
//   N, $  the double; blank -1e30          I  32-bit signed; blank -2147483648
//   S     16-bit signed; blank -32768      U  16-bit unsigned; blank 0
//   W     32-bit unsigned; blank 0         L  one byte, 0 or 1; blank 0
//   A     the deblanked text and a zero byte; blank the empty text
//   D     the 8 digits YYYYMMDD and a zero byte; blank the empty text
//   T     the 9 digits HHNNSSmmm and a zero byte; blank midnight
//   @     the 17 digits YYYYMMDDHHNNSSmmm and a zero byte; blank 00010101000000000
//   B     the blob's bytes, cut to the buffer with a zero byte at the end; blank the empty text
//   Y     the field's length of bytes; blank: the buffer is left as it was
//
// The serial form (RawSerialWrite, RawSerialRead), little-endian: a blank vector of (field count + 7) / 8 bytes in
// which bit j of byte k (least significant bit first) is set when field 8k + j is blank, then every field that is
// not blank in order: N and $ 8-byte double, I 4-byte signed, S 2-byte signed, U 2-byte unsigned, W 4-byte
// unsigned, L 1 byte, A the deblanked text of at most the field length bytes with one zero byte only when it is
// shorter, Y the field's length of bytes, D the 4-byte unsigned day number (1 January of year 1 is day 1), T the
// 4-byte unsigned milliseconds since midnight, @ the day number and then the milliseconds, B a 4-byte unsigned
// byte count and the bytes.
#pragma once

#include <cstdint>

#include "library/core/qm_exception.h"
#include "library/core/qm_memory.h"
#include "library/core/qm_vector.h"
#include "library/files/qm_record.h"

class QmBlobFile;
class QmField;
class QmInputStreamInterface;
class QmOutputStreamInterface;

using QmFieldList = QmPointerVector<QmField>;

// A field name that is not in a file's field list: the message is the name, the class "QmFileRecord", level 0.
class QmFieldNotFoundException : public virtual QmException {
 public:
  explicit QmFieldNotFoundException(const char* name);
};

class QmFileRecord : public QmRecordVariable {
 public:
  // How PutField reads a text: plainly, through the field's format, through its filter, or as the field's format
  // option says.
  static constexpr int32_t kPlain = 0;
  static constexpr int32_t kFormatted = 1;
  static constexpr int32_t kFiltered = 2;
  static constexpr int32_t kByFormatOption = 3;

  // Over the file's field list and blob file (neither owned; the blob file may be null).
  QmFileRecord(QmFieldList* fields, QmBlobFile* blobFile) noexcept : fields_(fields), blobFile_(blobFile) {}

  uint16_t GetFieldCount() const override;
  int16_t GetFieldLength(uint16_t index) const override;
  char GetFieldType(uint16_t index) const override;

  // Fills buffers[i] (length bytes each) with the display text of fields start to start + count - 1, or to the
  // last field when count is 0; an end past the last field raises "Attempt to GetFields past end of record".
  virtual void GetAllFields(char* const* buffers, uint16_t count, uint16_t start, uint32_t length);
  // True when every field is blank (also for a record without fields).
  virtual bool GetAllFieldsBlank() const;
  // The blob ID the record holds in a blob field; below 1 for none.
  virtual int32_t GetBLOBIndex(uint16_t index) const = 0;
  virtual uint16_t GetRecordBufferLength() const = 0;
  // Copies every field of other, a record with the same types at the same positions; alpha values are copied
  // whole.
  virtual void LoadFieldsFrom(const QmFileRecord& other);
  // Stores texts[i] into the fields from start on as PutField does by format option; the range rule of
  // GetAllFields with "Attempt to PutFields past end of record".
  virtual void PutAllFields(const char* const* texts, uint16_t count, uint16_t start);
  // Copies a raw record image (GetRecordBufferLength bytes) into the record.
  virtual void SetRecordBuffer(const void* bytes) = 0;
  // Reads and writes the raw record image; the key text serves drivers that scramble their records.
  virtual void ReadRecord(QmInputStreamInterface& stream, const char* key);
  virtual void WriteRecord(QmOutputStreamInterface& stream, const char* key) const;
  // Copies the raw record image out (GetRecordBufferLength bytes).
  virtual void GetRecordBuffer(void* bytes) const = 0;

  QmFieldList* GetFieldList() const noexcept { return fields_; }
  QmBlobFile* GetBlobFile() const noexcept { return blobFile_; }
  const char* GetFieldName(uint16_t index) const;

  // The field's raw form into buffer (length bytes).
  void GetField(uint16_t index, void* buffer, uint32_t length) const;
  // The field's display text into buffer: with format, as the field's format option says (through its format or
  // filter), else plain.
  void GetField(uint16_t index, char* buffer, uint32_t length, bool format) const;
  // Stores a field from its raw form; count is used for blobs only. A null value makes the field blank. A raw
  // value held in a char buffer must be passed as const void*, or the text form below is chosen.
  void PutField(uint16_t index, const void* value, uint32_t count);
  // Stores a field from text read by mode (kPlain ... kByFormatOption). A null or empty text makes it blank.
  void PutField(uint16_t index, const char* text, int32_t mode);

  // Text to raw value: true when out received one, false when the text itself is to be stored.
  static bool AlphaToField(QmResizableChunk& out, const char* text, char type);
  static bool UnformatField(QmResizableChunk& out, const char* text, QmField& field);
  static bool UnfilterField(QmResizableChunk& out, const char* text, const QmField& field);
  // Raw value in buffer (length bytes) to display text through the field's filter, in place.
  static void FilterField(const QmField& field, char* buffer, uint32_t length);
  // Raw value in buffer (length bytes) to plain text, in place.
  static void FieldToAlpha(char* buffer, uint32_t length, char type, int16_t precision);

  void RawSerialWrite(QmOutputStreamInterface& stream) const;
  void RawSerialRead(QmInputStreamInterface& stream);
  // The steps of the serial form.
  void WriteBlankVector(QmOutputStreamInterface& stream) const;
  // Reads the blank vector into blanks (one flag per field).
  void ReadBlankVector(QmInputStreamInterface& stream, QmVector<bool>& blanks);
  void WriteField(QmOutputStreamInterface& stream, uint16_t index) const;
  void ReadField(QmInputStreamInterface& stream, uint16_t index);

  // The largest byte offset plus length over the fields, minus bias.
  static uint16_t CalculateRecordLength(const QmFieldList& fields, int32_t bias);

  // One reference more or less in the blob file for every blob field that is not blank.
  void IncrementBlobReferences() const;
  void DecrementBlobReferences() const;
  // Called on the record that holds the old image: moves the references field by field to newRecord's blobs.
  void UpdateBlobReferences(const QmFileRecord& newRecord) const;

  // The library's keyed record scramble and its inverse, in place over length bytes; the length never changes.
  // Any key text of at least one character serves; Decrypt undoes Encrypt under the same key text.
  static void Encrypt(void* buffer, uint16_t length, const char* key);
  static void Decrypt(void* buffer, uint16_t length, const char* key);

 protected:
  // The field at a position of the list (the list is the file's, not the record's, so it is not const here).
  QmField& FieldAt(uint16_t index) const;
  uint16_t NumberAt(uint16_t index) const;

 private:
  // Calls visit with the blob index of every blob field that is not blank, in field order; nothing when the record
  // has no blob file.
  template <class Visit>
  void ForEachBlobIndex(Visit visit) const;

  QmFieldList* fields_;
  QmBlobFile* blobFile_;
};

// True when the first 8 characters are digits forming a calendar date YYYYMMDD (a month or day of 00 only with its
// flag; year 0 is a leap year).
bool QmIsValidDateString(const char* text, bool allowZeroMonth, bool allowZeroDay);
