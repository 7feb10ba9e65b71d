// QmIndex: the secondary index of one field of a file. It keeps the field's distinct values in ascending order as
// QmIndexKey objects (a key's position is its key number), each with the records that hold it; for an alpha field
// the same keys also in their caseless order (the alternate order, caseless-equal keys in reverse key order); and
// optionally the record-to-key map (QmInverseIndex). The owning file builds it from the records, keeps it in step
// with every record change and stores it in an index file of its own.
//
// Values are passed in the field's stored (raw) form: the record key's value form (qm_record_key.h), a NUL-ended text
// for alpha fields, eight digits YYYYMMDD for dates, native bytes for numbers.
//
// Index file (little-endian): header (tag 3, version 510; 400 and 420 are written on request), field type letter,
// key length (16 bits, the record key's GetLength), record count N, key count K, the K keys in key order
// (qm_index_key.h), then from version 420 on a byte 1 or 0 telling whether an inverse index follows: N + 1 entries
// in the vector array form (510) or bare (420). The reader refuses a file whose header, counts, record lists, sets,
// key order or inverse entries do not fit together (a key without records, a record held by no key or by two, a map
// entry that names another key than the one holding the record), naming the file.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "library/core/qm_vector.h"
#include "library/files/qm_index_key.h"
#include "library/files/qm_inverse_index.h"

class QmField;
class QmFile;
class QmInputStreamInterface;
class QmOutputStreamInterface;
class QmProgressInterface;
class QmSet;

// The size of a buffer that holds any raw field value (QmFileRecord::GetField) of the field: its length and a NUL,
// and at least the 17 digits of a timestamp and their NUL.
constexpr int32_t kRawValueMinimum = 18;
int32_t QmRawValueSize(const QmField& field) noexcept;

class QmIndex {
 public:
  // The version this library writes.
  static constexpr int16_t kVersion = 510;
  // Files of more records than this are indexed in chunks of this many records (see the chunked build).
  static constexpr int32_t kBuildChunk = 32768;

  // Builds the index of field fieldNumber of an open file from its records: the chunked build for files of more
  // records than the build chunk, else the straight build. A cancel raises QmIndexBuildCanceled.
  QmIndex(QmFile& file, uint16_t fieldNumber, QmProgressInterface& progress);
  // An empty index for a field of the type letter and length in a file of recordCount records.
  QmIndex(char type, uint16_t length, int32_t recordCount);
  QmIndex(const QmIndex&) = delete;
  QmIndex& operator=(const QmIndex&) = delete;
  virtual ~QmIndex();

  // Selects in out the records whose value equals low (high null) or lies in low..high inclusive, only those that
  // mask selects; alternate uses the caseless order, which only alpha indexes have ("Cannot search on the given
  // order; no alternate key array."). out is never cleared.
  virtual void MaskedSearch(const void* low, const void* high, QmSet& out, QmSet& mask, bool alternate);
  virtual void Search(const void* low, const void* high, QmSet& out, bool alternate);
  // Adds record r under the value; returns the key number. Touches neither the inverse entry of r nor the changed
  // flag.
  virtual int32_t SetRecord(int32_t record, const void* value);

  // Record r was inserted into the file holding value; later records move up.
  void InsertRecord(int32_t record, const void* value);
  // Record r was deleted from the file; later records move down, keys left without records go.
  void DeleteRecord(int32_t record);
  // Record r now holds value ("No inverse index." without the map).
  void UpdateRecord(int32_t record, const void* value);
  // The value of record r's key into buffer (and its records into set when given); needs the inverse index.
  void GetKey(int32_t record, void* buffer, QmSet* set);
  // The value of key k into buffer.
  void GetKeyByNumber(int32_t key, void* buffer);
  int32_t GetNumKeys() const noexcept { return static_cast<int32_t>(keys_.size()); }
  // Key k's records that mask selects, into out.
  void MaskRecordsForKey(int32_t key, QmSet& out, QmSet& mask);
  // Builds the record-to-key map unless there is one; a cancel raises QmIndexBuildCanceled and leaves none.
  void BuildInverseIndex(QmProgressInterface& progress);

  // Reads an index file into this (empty) index made for the field. The key length, then (unless
  // ignoreRecordCount) the record count, then the type letter must be those of this index; the index then takes the
  // stored record count.
  void Read(QmInputStreamInterface& stream, bool ignoreRecordCount);
  // Writes the index file in version 400, 420 or 510; from 420 on it stores the inverse index when the build-inverse
  // switch is on (building it first) and none when it is off.
  void Write(QmOutputStreamInterface& stream, int16_t version);

  bool GetChanged() const noexcept { return changed_; }
  void SetChanged(bool changed) noexcept { changed_ = changed; }
  // Whether Write builds and stores the inverse index (on at first; the field's UseInverseIndex for a build and for
  // an index the owning file reads).
  void SetBuildInverse(bool build) noexcept { buildInverse_ = build; }
  // Releases every key.
  void DestroyKeyArray() noexcept;

  char GetFieldType() const noexcept { return fieldType_; }
  int32_t GetNumRecords() const noexcept { return recordCount_; }
  // The stored length of a value (the record key's GetLength).
  uint16_t GetKeyLength() const noexcept { return probe_->GetValue().GetLength(); }
  const QmInverseIndex* GetInverseIndex() const noexcept { return inverse_.get(); }
  // Key k in key order, range-checked.
  QmIndexKey& GetKeyByPosition(int32_t key) { return *keys_[key]; }

  // The build chunk in use. Tests and benchmarks set a multiple of 8 up to kBuildChunk, or 0 for the straight build
  // of every file.
  static int32_t GetBuildChunk() noexcept;
  static void SetBuildChunkForTesting(int32_t chunk);

 protected:
  // The probe key loaded with a value in stored form (a scratch value; searches use copies).
  QmRecordKey& LoadProbe(const void* value);
  // The position of the first key not less than value (exact order).
  int32_t LowerBound(const QmRecordKey& value) const;
  QmIndexKey& Key(int32_t key) { return *keys_[key]; }
  void MarkChanged() noexcept { changed_ = true; }

 private:
  void StraightBuild(QmFile& file, uint16_t fieldNumber, QmProgressInterface& progress);
  void IterativeBuild(QmFile& file, uint16_t fieldNumber, QmProgressInterface& progress);
  void BuildAlternateOrderArray();
  // Inserts a new key at position in the keys (and the alternate order); raises the inverse entries at or above it.
  void InsertKey(std::unique_ptr<QmIndexKey> key, int32_t position);
  // Refuses as damaged a key without records, a record that no key or two keys hold, and a record-to-key map that
  // does not give every record the key that holds it.
  void CheckKeyRecords(QmInputStreamInterface& stream);
  // The keys (in the order asked for) from the lower bound of low to the upper bound of high (only the equal key's
  // when high is null); each is handed to visit.
  template <class Visit>
  void ForEachMatchingKey(const void* low, const void* high, bool alternate, Visit visit);

  bool changed_ = false;
  char fieldType_;
  int32_t recordCount_;
  std::unique_ptr<QmIndexKey> probe_;
  QmPointerVector<QmIndexKey> keys_;
  // The same keys in caseless order (alpha fields only); not owned a second time.
  std::unique_ptr<QmVector<QmIndexKey*>> alternateKeys_;
  std::unique_ptr<QmInverseIndex> inverse_;
  bool buildInverse_ = true;
};
