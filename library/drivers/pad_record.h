// PADRecord: a record of a PAD clustered file. Its fields are packed one after the other from byte 0 in field order,
// each in a stored length fixed by its type (all integers little-endian):
//
//   A, Y   the declared length: the text (not NUL-ended, zero-padded) or the bytes
//   N 8 (IEEE double)   I 4   W 4   S 2   U 2   L 1 (0 false, anything else true)
//   D 4    the unsigned day number counted from 1 January of year 1
//   T 9    the time's nine digits HHNNSSmmm        @ 17   the timestamp's seventeen digits
//   B      the declared length, at least 5: byte 0 is a length n; 1..255: the value's n bytes follow inline;
//          0: bytes 1..4 hold the value's ID in the file's blob file (0: no value)
//
// After the last field come the present bits, one per field, field i in byte i / 8 under the mask 0x80 >> (i mod 8);
// a clear bit means blank. Records of files written with provider version 530 carry some more bytes after the
// present bits (AddUselessBytes). Every access is checked against the record's buffer.
#pragma once

#include <cstdint>
#include <memory>

#include "library/core/qm_memory.h"
#include "library/core/qm_vector.h"
#include "library/files/qm_file_record.h"

// The bytes a field takes in a PAD record; a type letter without a stored form raises "Unknown field type '%c'".
int32_t PADStoredLength(char type, int16_t declaredLength);
// The packed length of the fields (the offset of the present bits) and the whole record length with them.
int32_t PADPackedLength(const QmFieldList& fields);
int32_t PADRecordLength(const QmFieldList& fields);

class PADRecord : public QmFileRecord {
 public:
  // Over the file's fields and blob file (the blob file may be null), with a zeroed buffer of recordLength bytes;
  // the fields give their byte offsets.
  PADRecord(QmFieldList* fields, QmBlobFile* blobFile, uint16_t recordLength);
  PADRecord(const PADRecord& other);
  PADRecord& operator=(const PADRecord&) = delete;
  ~PADRecord() override = default;

  std::unique_ptr<QmRecord> Clone() const override;
  // Zeroes the whole buffer: every field blank.
  void Clear() override;

  // Copies min(field length, size - 1) bytes and a NUL; with deblank, bytes up to 32 are trimmed at both ends.
  char* GetAlpha(uint16_t index, char* buffer, uint32_t size, bool deblank) const override;
  void GetBinary(uint16_t index, void* buffer) const override;
  bool GetBoolean(uint16_t index) const override;
  // A blank date gives the default date.
  void GetDate(uint16_t index, QmDate& date) const override;
  bool GetIsBlank(uint16_t index) const override;
  int32_t GetLong(uint16_t index) const override;
  double GetNumber(uint16_t index) const override;
  int16_t GetShort(uint16_t index) const override;
  // A blank time is midnight, a blank timestamp the default one.
  void GetTime(uint16_t index, QmTime& time) const override;
  void GetTimestamp(uint16_t index, QmTimestamp& timestamp) const override;
  uint32_t GetUnsignedLong(uint16_t index) const override;
  uint16_t GetUnsignedShort(uint16_t index) const override;
  // Every Put stores the value and sets the field's present bit.
  // At most the field length of the text's bytes, up to its NUL; the rest of the field is zeroed.
  void PutAlpha(uint16_t index, const char* text) override;
  void PutBinary(uint16_t index, const void* bytes) override;
  // Zeroes the field and clears its present bit.
  void PutBlank(uint16_t index) override;
  void PutBoolean(uint16_t index, bool value) override;
  void PutDate(uint16_t index, const QmDate& date) override;
  void PutLong(uint16_t index, int32_t value) override;
  void PutNumber(uint16_t index, double value) override;
  void PutShort(uint16_t index, int16_t value) override;
  void PutTime(uint16_t index, const QmTime& time) override;
  void PutTimestamp(uint16_t index, const QmTimestamp& timestamp) override;
  void PutUnsignedLong(uint16_t index, uint32_t value) override;
  void PutUnsignedShort(uint16_t index, uint16_t value) override;
  // An inline value, a value of the blob file, or an empty blob when the field holds neither.
  void GetBLOB(uint16_t index, QmBlob& blob) const override;
  // An empty blob makes the field blank; a value shorter than 256 bytes and than the field is stored inline, any
  // other is added to the blob file ("The record has no blob file to store a blob of %d bytes in").
  void PutBLOB(uint16_t index, const QmBlob& blob) override;
  // The value's ID in the blob file; 0 for an inline or blank value.
  int32_t GetBLOBIndex(uint16_t index) const override;

  uint16_t GetRecordBufferLength() const override { return static_cast<uint16_t>(buffer_.GetSize()); }
  void SetRecordBuffer(const void* bytes) override;
  void GetRecordBuffer(void* bytes) const override;

  // Grows the buffer by count zero bytes (the record layout of provider version 530).
  void AddUselessBytes(uint16_t count);
  const char* GetBytes() const noexcept { return buffer_.GetData(); }

 private:
  // The field's bytes, width of them checked to lie inside the buffer.
  char* FieldBytes(uint16_t index, int32_t width);
  const char* FieldBytes(uint16_t index, int32_t width) const;
  template <class T>
  T GetWord(uint16_t index) const;
  template <class T>
  void PutWord(uint16_t index, T value);
  void SetPresent(uint16_t index, bool present);

  QmResizableChunk buffer_;
  QmVector<uint32_t> offsets_;
  QmVector<int32_t> lengths_;
  uint32_t presentBits_ = 0;
};
