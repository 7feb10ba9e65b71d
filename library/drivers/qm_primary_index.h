// QmPrimaryIndex: a primary index of a clustered file, the structure that leads from a key, or from a record's
// number (its rank in key order), to the record. Its file begins with a header page that QmPrimaryIndex reads and
// writes up to the index's own part:
//
//   0    the 8 bytes "Tolvaric"
//   8    the index's type name and its NUL
//   ..   the index's 32-bit version (little-endian), then the derived part (ReadDerivedHeader)
#pragma once

#include <cstdint>

class QmFileRecord;
class QmOutputStreamInterface;
class QmProgressInterface;
class QmString;

class QmPrimaryIndex {
 public:
  QmPrimaryIndex() = default;
  QmPrimaryIndex(const QmPrimaryIndex&) = delete;
  QmPrimaryIndex& operator=(const QmPrimaryIndex&) = delete;
  virtual ~QmPrimaryIndex() = default;

  // Bracket a batch of changes; CommitUpdates writes the header and makes every change visible and durable.
  virtual void BeginUpdates() = 0;
  virtual void CommitUpdates() = 0;
  virtual const char* GetTypeName() const = 0;
  virtual int32_t GetVersion() const = 0;

  virtual uint32_t CalculateNumberOfRecords() = 0;
  // Inserts the record and returns its number.
  virtual int32_t Insert(const QmFileRecord& record) = 0;
  // Removes the record with the key record's key, or record recordNumber, copying it into out when one is given;
  // returns its number.
  virtual int32_t Delete(const QmFileRecord& keyRecord, QmFileRecord* out) = 0;
  virtual int32_t Delete(int32_t recordNumber, QmFileRecord* out) = 0;
  // Reads record recordNumber; or the record with the key record's key, returning its number (0 when none has it).
  virtual void GetRecord(int32_t recordNumber, QmFileRecord& record) = 0;
  virtual int32_t GetRecord(const QmFileRecord& keyRecord, QmFileRecord& record) = 0;
  // Builds the index anew from the records.
  virtual void Rebuild(QmProgressInterface& progress) = 0;
  // Reads the header again, after another user of the files may have changed them.
  virtual void Reload() = 0;
  // A text picture of the index: appended to text, or written to the stream as one line.
  virtual void Dump(QmString& text) = 0;
  virtual void Dump(QmOutputStreamInterface& stream) = 0;

 protected:
  // Checks the signature, type name and version (a later version than GetVersion is refused) of the header page
  // of size bytes, then reads the derived part.
  void ReadHeader(const char* page, uint32_t size);
  void StoreHeader(char* page, uint32_t size);
  virtual void ReadDerivedHeader(int32_t version, const char* bytes, uint32_t size) = 0;
  virtual void StoreDerivedHeader(char* bytes, uint32_t size) = 0;
};
