// TXDRec: one line of a text data file, held as its bytes, with every field kept as text in its own columns. The
// buffer is the line as stored: the data part (the columns), then the line end (CR, LF or CR LF, by the EOL flag of
// txd_layout.h), which the field operations never touch. A new record is all spaces and its line end.
//
// A field is Length columns from its ByteOffset. How each type is written and read:
//   A  the text, left-aligned, padded with spaces; no CR or LF          blank: the empty text
//   L  "1" or "0"; read through a 2-byte buffer, so Length must be 1    blank: false
//   I  the value in decimal, left-aligned                               blank: -2147483648
//   W  as a signed 32-bit value ("-1" for 4294967295)                   blank: 0
//   S, U  the value in decimal; read back to its low 16 bits            blank: -32768, 0
//   N  fixed-point with Precision decimals, left-aligned                blank: -1e30 (written as a blank field)
//   D  the 8 digits YYYYMMDD (Length at most 8 to be read)
//   T  the 9 digits HHNNSSmmm in the field's first columns; read back from them, or, for another text, through the
//      library's default time filter
//   @  the 17 digits YYYYMMDDHHNNSSmmm in the field's first columns
//   B  the blob ID in 8 columns ("0" for a blob kept inline), then the inline blob, or a printable preview of a
//      blob kept in the blob file
//   Y  refused
// Numbers are read through a 32-byte buffer (at most 31 columns): leading white space is skipped and the reading
// stops at the first character that belongs to no number ("  12x" reads 12); a field of nothing but spaces is
// blank. A field is addressed by its position in the file's field list; every access stays inside the data part.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "library/core/qm_memory.h"
#include "library/files/qm_file_record.h"

class TXDRec : public QmFileRecord {
 public:
  // Over the file's fields and blob file (neither owned; the blob file may be null) with a line of lineLength bytes
  // ending in the line end of eolFlag; another flag raises "Invalid EOL flag".
  TXDRec(QmFieldList* fields, QmBlobFile* blobFile, uint16_t lineLength, int16_t eolFlag);
  TXDRec(const TXDRec& other);
  TXDRec& operator=(const TXDRec&) = delete;
  ~TXDRec() override = default;

  std::unique_ptr<QmRecord> Clone() const override;
  // Spaces over the data part; the line end stays.
  void Clear() override;

  // The field's Length characters and a zero byte (the buffer needs Length + 1 bytes, else "Buffer %d too small in
  // GetAlpha() of TXDRec; need buffer length of %d"); with deblank, trailing spaces are cut.
  char* GetAlpha(uint16_t index, char* buffer, uint32_t size, bool deblank) const override;
  void GetBinary(uint16_t index, void* buffer) const override;
  bool GetBoolean(uint16_t index) const override;
  void GetDate(uint16_t index, QmDate& date) const override;
  // True when every column of the field is a space.
  bool GetIsBlank(uint16_t index) const override;
  int32_t GetLong(uint16_t index) const override;
  double GetNumber(uint16_t index) const override;
  int16_t GetShort(uint16_t index) const override;
  void GetTime(uint16_t index, QmTime& time) const override;
  void GetTimestamp(uint16_t index, QmTimestamp& timestamp) const override;
  uint32_t GetUnsignedLong(uint16_t index) const override;
  uint16_t GetUnsignedShort(uint16_t index) const override;
  // A text with CR or LF is refused and leaves the field as it was; one longer than the field is refused and
  // leaves it blank.
  void PutAlpha(uint16_t index, const char* text) override;
  void PutBinary(uint16_t index, const void* bytes) override;
  void PutBlank(uint16_t index) override;
  void PutBoolean(uint16_t index, bool value) override;
  void PutDate(uint16_t index, const QmDate& date) override;
  void PutLong(uint16_t index, int32_t value) override;
  // The missing value -1e30 makes the field blank; a value that is not finite is refused, and so is a text longer
  // than the field (or than the 31 columns a number is read from) with PutAlpha's message.
  void PutNumber(uint16_t index, double value) override;
  void PutShort(uint16_t index, int16_t value) override;
  void PutTime(uint16_t index, const QmTime& time) override;
  void PutTimestamp(uint16_t index, const QmTimestamp& timestamp) override;
  void PutUnsignedLong(uint16_t index, uint32_t value) override;
  void PutUnsignedShort(uint16_t index, uint16_t value) override;
  // A blob ID above 0 reads the blob from the blob file; otherwise the inline text and a zero byte, or an empty
  // blob when there is no text. Both need a blob file ("No BLOB file pointer available.").
  void GetBLOB(uint16_t index, QmBlob& blob) const override;
  // An empty blob makes the field blank. A blob shorter than the room after the ID and printable throughout stays
  // inline (ID 0); any other is added to the blob file, whose new ID the field then holds with a preview. The blob
  // file's reference counts are the file driver's to keep.
  void PutBLOB(uint16_t index, const QmBlob& blob) override;
  // The number in the first 8 columns, 0 when they are blank.
  int32_t GetBLOBIndex(uint16_t index) const override;

  // Each field's text into buffers[field] (GetAlpha, trailing spaces cut), from start to start + count - 1, or to
  // the last field when count is 0; "Attempt to GetFields past end of record" past the last field.
  void GetAllFields(char* const* buffers, uint16_t count, uint16_t start, uint32_t length) override;
  // PutAlpha of texts[field] over the same range ("Attempt to PutFields past end of record").
  void PutAllFields(const char* const* texts, uint16_t count, uint16_t start) override;

  // The line length, line end included.
  uint16_t GetRecordBufferLength() const override { return static_cast<uint16_t>(buffer_.size()); }
  // Copy the data part in and out (no zero byte is added); the line end stays.
  void SetRecordBuffer(const void* bytes) override;
  void GetRecordBuffer(void* bytes) const override;
  // Exactly the line's bytes; a key text that is not empty undoes, or applies to a copy, the record scramble over
  // the whole line, line end included.
  void ReadRecord(QmInputStreamInterface& stream, const char* key) override;
  void WriteRecord(QmOutputStreamInterface& stream, const char* key) const override;

  int16_t GetEolFlag() const noexcept { return eolFlag_; }
  // The whole line, line end included (GetRecordBufferLength bytes).
  const char* GetLine() const noexcept { return buffer_.data(); }
  char* GetLine() noexcept { return buffer_.data(); }

 private:
  // The columns of a field, refused when they reach past the data part.
  struct Columns {
    char* first;
    uint32_t length;
  };
  Columns FieldColumns(uint16_t index) const;
  // The field's text with trailing spaces cut, through a buffer of size bytes (GetAlpha's refusal when it is too
  // small).
  template <size_t size>
  void Trimmed(uint16_t index, char (&text)[size]) const {
    TXDRec::GetAlpha(index, text, size, true);
  }
  // The integer the field's text begins with, kept to the low bits of T; blank for a blank field.
  template <class T>
  T LeadingInteger(uint16_t index, T blank) const;
  // The first field after the last of a GetAllFields or PutAllFields range.
  uint16_t RangeEnd(uint16_t count, uint16_t start, const char* message) const;

  std::vector<char, QmAllocator<char>> buffer_;
  int16_t eolFlag_;
  // The columns before the line end.
  uint32_t dataLength_;
};
