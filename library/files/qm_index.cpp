/*
 * Keeps one key per distinct value of a file's field, with the records holding it, sorted by value
 * so that searches can bisect. The keys come from a build over the file or from Read on an index
 * made without keys. probe_ holds the value being looked up and is copied to make each new key, so
 * its record count must follow recordCount_. Fields of type 'A' get a second, caseless order over
 * the same keys, and an optional inverse index maps records to key positions; both must change
 * together with keys_.
 */
#include "library/files/qm_index.h"

#include <algorithm>
#include <atomic>

#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/core/qm_set.h"
#include "library/core/qm_stream.h"
#include "library/core/qm_string.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_record.h"

namespace {

constexpr const char* kClassName = "QmIndex";
constexpr int32_t kIndexTag = 3;
constexpr int16_t kFirstVersionWithInverse = 420;
constexpr int32_t kMessageLength = 64;
// Progress is reported (and a cancel looked for) after every this many records.
constexpr int32_t kStraightStep = 128;
constexpr int32_t kChunkedStep = 2048;

std::atomic<int32_t> theBuildChunk{QmIndex::kBuildChunk};

// Write accepts the same versions as Read. Version 400 ends after the keys; the later ones add the
// inverse part.
bool IsReadableVersion(int16_t version) noexcept {
  return version == 400 || version == kFirstVersionWithInverse || version == QmIndex::kVersion;
}

[[noreturn]] void RaiseBuildCanceled(QmFile& file, uint16_t fieldNumber) {
  QmIndexBuildCanceled::ThrowFormatted("Build of index on field \"%s\" of file \"%s\" was halted by user.", kClassName,
                                       file.FieldGetInfo(fieldNumber).GetName().GetCString(), file.GetFileName());
}

void StartBuildProgress(QmProgressInterface& progress, QmFile& file, uint16_t fieldNumber, int32_t records) {
  progress.SetRange(1, records);
  progress.SetPosition(1);
  QmSetProgressMessage(progress, kMessageLength, "Indexing %d records...", records);
  QmSetProgressDetail(progress, 1023, "Field \"%s\" of \"%s\"", file.FieldGetInfo(fieldNumber).GetName().GetCString(),
                      file.GetFileName());
}

void EndBuildProgress(QmProgressInterface& progress, int32_t records) {
  progress.SetPosition(records);
  progress.SetDetail("");
}

// The records of one key inside the chunk being read: their offsets in the chunk while they are few, a bitmap of the
// chunk once a list of offsets would be larger.
struct ChunkRecords {
  std::vector<uint16_t> offsets;
  std::unique_ptr<QmSet> bits;

  void Add(int32_t offset, int32_t chunk) {
    // An offset takes 2 bytes and a bitmap chunk / 8 bytes, so they break even at chunk / 16
    // offsets. For a chunk of 2048 that is 128 offsets or 256 bytes, and the 129th record turns
    // the list into a bitmap.
    if (bits == nullptr && offsets.size() >= static_cast<size_t>(chunk / 16)) {
      bits = std::make_unique<QmSet>(chunk, false);
      for (const uint16_t earlier : offsets) {
        bits->SelectRecord(earlier + 1, true);
      }
      offsets.clear();
    }
    if (bits != nullptr) {
      bits->SelectRecord(offset + 1, true);
    } else {
      offsets.push_back(static_cast<uint16_t>(offset));
    }
  }

  // Appends the chunk's blockRecords records to the key and forgets them.
  void AppendTo(QmIndexKey& key, int32_t blockRecords, int32_t count) {
    // The bitmap was made for a full chunk, but the last chunk may be shorter, hence the cut to
    // blockRecords. Both forms are empty afterwards, so the next chunk starts as a list again.
    if (bits != nullptr) {
      bits->Truncate(blockRecords);
      bits->PrivateCompress();
      key.AppendSet(*bits, count);
      bits.reset();
    } else {
      key.AppendOffsets(offsets, blockRecords, count);
      offsets.clear();
    }
  }
};

// Hands visit every record the key holds, in ascending order.
template <class Visit>
void ForEachRecord(QmIndexKey& key, int32_t recordCount, Visit visit) {
  if (key.HoldsSet()) {
    QmSet records(recordCount, false);
    key.GetSet(records);
    // Records count from 1, so 0 can serve both as the start before the first record and as the
    // end mark.
    for (int32_t r = records.GetNextInSet(0); r != 0; r = records.GetNextInSet(r)) {
      visit(r);
    }
  } else {
    for (const int32_t r : key.GetList()) {
      visit(r);
    }
  }
}

}  // namespace

int32_t QmRawValueSize(const QmField& field) noexcept {
  return std::max<int32_t>(field.GetLength() + 1, kRawValueMinimum);
}

int32_t QmIndex::GetBuildChunk() noexcept {
  return theBuildChunk.load();
}

void QmIndex::SetBuildChunkForTesting(int32_t chunk) try {
  // 0 turns chunking off, so the constructor then takes the straight build for a file of any size.
  if (chunk < 0 || chunk > kBuildChunk || chunk % 8 != 0) {
    QmException::ThrowFormatted("A build chunk of %d records is not 0 or a multiple of 8 up to %d", kClassName, chunk,
                                kBuildChunk);
  }
  theBuildChunk.store(chunk);
}
QM_TRAIL("SetBuildChunkForTesting()", kClassName)

QmIndex::QmIndex(QmFile& file, uint16_t fieldNumber, QmProgressInterface& progress) try
    : recordCount_(file.GetNumRecords()) {
  const QmField& field = file.FieldGetInfo(fieldNumber);
  fieldType_ = field.GetType();
  buildInverse_ = field.GetUseInverseIndex();
  // A negative length is raised to 0 first, since the cast would turn -1 into 65535.
  probe_ = std::make_unique<QmIndexKey>(fieldType_, static_cast<uint16_t>(std::max<int16_t>(field.GetLength(), 0)),
                                        recordCount_);
  const int32_t chunk = GetBuildChunk();
  // A file that fits in one chunk is built straight: with a chunk of 2048, 2048 records go
  // straight and 2049 go in chunks.
  if (chunk != 0 && chunk < recordCount_) {
    IterativeBuild(file, fieldNumber, progress);
  } else {
    StraightBuild(file, fieldNumber, progress);
  }
  // Sorted from the finished keys; alternateKeys_ is null while the build runs, so the build
  // maintains keys_ alone.
  BuildAlternateOrderArray();
}
QM_TRAIL_STD("QmIndex()", kClassName)

QmIndex::QmIndex(char type, uint16_t length, int32_t recordCount) try
    : fieldType_(type), recordCount_(recordCount), probe_(std::make_unique<QmIndexKey>(type, length, recordCount)) {
  // There are no keys yet, but for type 'A' this creates the empty caseless array, which InsertKey
  // then keeps in step as Read brings keys in.
  BuildAlternateOrderArray();
}
QM_TRAIL_STD("Constructor", kClassName)

QmIndex::~QmIndex() {
  DestroyKeyArray();
}

// Passes the records one by one to SetRecord, which bisects for the value and either adds the
// record to its key or makes a new key.
void QmIndex::StraightBuild(QmFile& file, uint16_t fieldNumber, QmProgressInterface& progress) try {
  StartBuildProgress(progress, file, fieldNumber, recordCount_);
  const std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
  const int32_t size = QmRawValueSize(file.FieldGetInfo(fieldNumber));
  std::vector<char, QmAllocator<char>> value(static_cast<size_t>(size), '\0');
  for (int32_t r = 1; r <= recordCount_; ++r) {
    file.GotoRecord(r, record.get());
    record->GetField(fieldNumber, value.data(), static_cast<uint32_t>(size));
    SetRecord(r, value.data());
    if (r % kStraightStep == 0) {
      progress.SetPosition(r);
      // Raising here also ends the constructor, so a cancelled build yields no index object.
      if (!progress.ShouldContinue()) {
        RaiseBuildCanceled(file, fieldNumber);
      }
    }
  }
  EndBuildProgress(progress, recordCount_);
}
QM_TRAIL_STD("StraightBuild()", kClassName)

// The chunked build collects, chunk by chunk, which records of the chunk each key holds, and appends each chunk to
// the keys in one step per key; the result is the index the straight build gives, but a key's list may have become a
// set at a chunk boundary where the straight build would still hold a list.
void QmIndex::IterativeBuild(QmFile& file, uint16_t fieldNumber, QmProgressInterface& progress) try {
  const int32_t chunk = GetBuildChunk();
  StartBuildProgress(progress, file, fieldNumber, recordCount_);
  const std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
  QmRecordKey& probe = probe_->GetValue();
  // Runs parallel to keys_: entry i collects for key i, so both must get their insertions at the
  // same position.
  std::vector<ChunkRecords> chunkRecords;
  for (int32_t r = 1; r <= recordCount_; ++r) {
    const int32_t offset = (r - 1) % chunk;
    // A finished chunk is flushed on the first record of the next one, before that record is
    // added. Keys without a record in the chunk are appended to as well, so that all keys cover
    // the same number of records.
    if (offset == 0 && r > 1) {
      for (size_t i = 0; i < chunkRecords.size(); ++i) {
        chunkRecords[i].AppendTo(*keys_[static_cast<int32_t>(i)], chunk, recordCount_);
      }
    }
    file.GotoRecord(r, record.get());
    probe.SetValue(*record, fieldNumber);
    const int32_t position = LowerBound(probe);
    if (position == GetNumKeys() || !keys_[position]->GetValue().IsEqual(probe)) {
      auto key = std::make_unique<QmIndexKey>(*probe_);
      // The new key missed the earlier chunks, so it is sized to the records already appended to
      // the other keys. With a chunk of 2048 and r = 5000, offset is 903 and the size is 4096, the
      // point where this chunk will be appended.
      key->Resize(r - 1 - offset);
      // The insertion can throw, so the unique_ptr gives up the key only once keys_ holds it.
      keys_.insert(keys_.begin() + position, key.get());
      key.release();
      chunkRecords.insert(chunkRecords.begin() + position, ChunkRecords());
    }
    chunkRecords[static_cast<size_t>(position)].Add(offset, chunk);
    if (r % kChunkedStep == 0) {
      progress.SetPosition(r);
      if (!progress.ShouldContinue()) {
        RaiseBuildCanceled(file, fieldNumber);
      }
    }
  }
  if (recordCount_ > 0) {
    // The loop leaves the last chunk unflushed, whether full or not. This gives 904 for 5000
    // records and a chunk of 2048, and a full 2048 for 4096 records, where recordCount_ % chunk
    // would give 0.
    const int32_t lastBlock = (recordCount_ - 1) % chunk + 1;
    for (size_t i = 0; i < chunkRecords.size(); ++i) {
      chunkRecords[i].AppendTo(*keys_[static_cast<int32_t>(i)], lastBlock, 0);
    }
  }
  EndBuildProgress(progress, recordCount_);
}
QM_TRAIL_STD("IterativeBuild()", kClassName)

void QmIndex::BuildAlternateOrderArray() try {
  if (fieldType_ != 'A' || alternateKeys_ != nullptr) {
    return;
  }
  alternateKeys_ = std::make_unique<QmVector<QmIndexKey*>>();
  alternateKeys_->reserve(keys_.size());
  for (QmIndexKey* key : keys_) {
    const auto at = std::lower_bound(alternateKeys_->begin(), alternateKeys_->end(), key,
                                     [](const QmIndexKey* a, const QmIndexKey* b) { return a->AltLess(*b); });
    alternateKeys_->insert(at, key);
  }
}
QM_TRAIL_STD("BuildAlternateOrderArray()", kClassName)

QmRecordKey& QmIndex::LoadProbe(const void* value) {
  QmRecordKey& probe = probe_->GetValue();
  // Replaces the value of the previous lookup, so the returned reference speaks for this value
  // only until the next load.
  probe.SetValue(value);
  return probe;
}

// Gives the position of the first key not less than value, which is also where a new key of that
// value belongs; it is GetNumKeys() when every key is less.
int32_t QmIndex::LowerBound(const QmRecordKey& value) const {
  const auto at = std::lower_bound(keys_.begin(), keys_.end(), &value, [](const QmIndexKey* key, const QmRecordKey* v) {
    return key->GetValue().IsLessThan(*v);
  });
  return static_cast<int32_t>(at - keys_.begin());
}

// Enters a key in both orders. The position must come from LowerBound, or be the end for a key
// that sorts last, because the order is not checked here.
void QmIndex::InsertKey(std::unique_ptr<QmIndexKey> key, int32_t position) {
  QmIndexKey* inserted = key.get();
  keys_.insert(keys_.begin() + position, inserted);
  key.release();
  if (alternateKeys_ != nullptr) {
    const auto at = std::lower_bound(alternateKeys_->begin(), alternateKeys_->end(), inserted,
                                     [](const QmIndexKey* a, const QmIndexKey* b) { return a->AltLess(*b); });
    alternateKeys_->insert(at, inserted);
  }
  if (inverse_ != nullptr) {
    // The keys from position on have moved up by one, and the inverse index stores key positions,
    // so it has to follow.
    inverse_->AddKeyNumber(position);
  }
}

// Returns the position of the key that now holds the record. It neither takes the record out of
// another key nor enters it in the inverse index; InsertRecord does the latter itself.
int32_t QmIndex::SetRecord(int32_t record, const void* value) try {
  const QmRecordKey& probe = LoadProbe(value);
  const int32_t position = LowerBound(probe);
  if (position < GetNumKeys() && keys_[position]->GetValue().IsEqual(probe)) {
    keys_[position]->SetRecord(record);
    return position;
  }
  auto key = std::make_unique<QmIndexKey>(*probe_);
  key->SetRecord(record);
  InsertKey(std::move(key), position);
  return position;
}
QM_TRAIL_STD("SetRecord()", kClassName)

void QmIndex::InsertRecord(int32_t record, const void* value) try {
  // The existing keys take in the new record number before the value is entered. probe_ needs the
  // new count before SetRecord, which may copy it into a new key.
  for (QmIndexKey* key : keys_) {
    key->InsertRecord(record);
  }
  ++recordCount_;
  probe_->Resize(recordCount_);
  const int32_t key = SetRecord(record, value);
  if (inverse_ != nullptr) {
    // Comes after SetRecord, because a new key changes the key positions; key is already the final
    // one.
    inverse_->InsertRecord(record, key);
  }
  changed_ = true;
}
QM_TRAIL("InsertRecord()", kClassName)

void QmIndex::DeleteRecord(int32_t record) try {
  // Runs downwards, so that erasing key k moves only keys that were already visited.
  for (int32_t k = GetNumKeys() - 1; k >= 0; --k) {
    QmIndexKey* key = keys_[k];
    if (!key->DeleteRecordIsEmpty(record)) {
      continue;
    }
    if (alternateKeys_ != nullptr) {
      // Found by pointer, since keys that differ only in case are equal without regard to case and
      // a search by value could meet the wrong one.
      const auto found = std::find(alternateKeys_->begin(), alternateKeys_->end(), key);
      if (found == alternateKeys_->end()) {
        QmException::ThrowFormatted("Unable to find key %d in alternate index", kClassName, k);
      }
      alternateKeys_->erase(found);
    }
    keys_.erase(keys_.begin() + k);
    if (inverse_ != nullptr) {
      inverse_->RemoveKeyNumber(k);
    }
  }
  for (QmIndexKey* key : keys_) {
    key->Compress();
  }
  --recordCount_;
  probe_->Resize(recordCount_);
  if (inverse_ != nullptr) {
    inverse_->RemoveRecord(record);
  }
  changed_ = true;
}
QM_TRAIL_STD("DeleteRecord()", kClassName)

void QmIndex::UpdateRecord(int32_t record, const void* value) try {
  if (inverse_ == nullptr) {
    QmException::Throw("No inverse index.", kClassName);
  }
  const int32_t key = inverse_->GetKeyNumber(record);
  // An unchanged value returns here without touching the keys or changed_.
  if (keys_[key]->GetValue().IsEqual(LoadProbe(value))) {
    return;
  }
  // Deleting and inserting at the same number keeps the other records' numbers: among 10 records,
  // deleting 4 turns 5 to 10 into 4 to 9, and inserting 4 turns them back.
  DeleteRecord(record);
  InsertRecord(record, value);
  changed_ = true;
}
QM_TRAIL("UpdateRecord()", kClassName)

void QmIndex::GetKey(int32_t record, void* buffer, QmSet* set) try {
  if (inverse_ == nullptr) {
    QmException::Throw("No inverse index.", kClassName);
  }
  QmIndexKey& key = *keys_[inverse_->GetKeyNumber(record)];
  key.GetValue().GetValue(buffer);
  if (set != nullptr) {
    key.GetSet(*set);
  }
}
QM_TRAIL("GetKey()", kClassName)

void QmIndex::GetKeyByNumber(int32_t key, void* buffer) try { keys_[key]->GetValue().GetValue(buffer); }
QM_TRAIL("GetKeyByNumber()", kClassName)

void QmIndex::MaskRecordsForKey(int32_t key, QmSet& out, QmSet& mask) try { keys_[key]->GetSet(out, mask); }
QM_TRAIL("MaskRecordsForKey()", kClassName)

template <class Visit>
void QmIndex::ForEachMatchingKey(const void* low, const void* high, bool alternate, Visit visit) {
  if (alternate && alternateKeys_ == nullptr) {
    QmException::Throw("Cannot search on the given order; no alternate key array.", kClassName);
  }
  const QmVector<QmIndexKey*>& keys = alternate ? *alternateKeys_ : keys_;
  const auto less = [alternate](const QmRecordKey& a, const QmRecordKey& b) {
    return alternate ? a.IsLessThanIgnoringCase(b) : a.IsLessThan(b);
  };
  // The bounds live in clones, as a range needs two values at once; probe_ keeps its own value.
  std::unique_ptr<QmRecordKey> lowValue = probe_->GetValue().Clone();
  lowValue->SetValue(low);
  const auto first =
      std::lower_bound(keys.begin(), keys.end(), lowValue.get(),
                       [&](const QmIndexKey* key, const QmRecordKey* v) { return less(key->GetValue(), *v); });
  auto last = first;
  if (high == nullptr) {
    // Every key equal to the value: one in the exact order, each caseless-equal one in the caseless order.
    while (last != keys.end() && !less(*lowValue, (*last)->GetValue())) {
      ++last;
    }
  } else {
    std::unique_ptr<QmRecordKey> highValue = probe_->GetValue().Clone();
    highValue->SetValue(high);
    // The range includes high. Searching from first keeps last from falling before it: with low
    // "M" and high "C", every key from first on is greater than "C", so last equals first and
    // nothing is visited.
    last = std::upper_bound(first, keys.end(), highValue.get(),
                            [&](const QmRecordKey* v, const QmIndexKey* key) { return less(*v, key->GetValue()); });
  }
  for (auto key = first; key != last; ++key) {
    visit(**key);
  }
}

void QmIndex::Search(const void* low, const void* high, QmSet& out, bool alternate) try {
  ForEachMatchingKey(low, high, alternate, [&out](QmIndexKey& key) { key.GetSet(out); });
}
QM_TRAIL_STD("Search()", kClassName)

void QmIndex::MaskedSearch(const void* low, const void* high, QmSet& out, QmSet& mask, bool alternate) try {
  ForEachMatchingKey(low, high, alternate, [&out, &mask](QmIndexKey& key) { key.GetSet(out, mask); });
}
QM_TRAIL_STD("MaskedSearch()", kClassName)

void QmIndex::BuildInverseIndex(QmProgressInterface& progress) try {
  if (inverse_ != nullptr) {
    return;
  }
  const int32_t keyCount = GetNumKeys();
  QmSetProgressMessage(progress, kMessageLength, "Building inverse index for %d keys...", keyCount);
  progress.SetRange(0, keyCount);
  progress.ResetPosition();
  // Filled aside and moved in when complete, so a cancel leaves inverse_ null and a later call
  // starts afresh.
  auto inverse = std::make_unique<QmInverseIndex>(recordCount_);
  for (int32_t k = 0; k < keyCount; ++k) {
    QmIndexKey& key = *keys_[k];
    ForEachRecord(key, recordCount_, [&](int32_t r) { inverse->SetKey(r, k); });
    if (key.HoldsSet()) {
      key.Compress();
    }
    progress.SetPosition(k);
    if (!progress.ShouldContinue()) {
      QmIndexBuildCanceled::ThrowFormatted("Build of inverse index interrupted by user.", kClassName);
    }
  }
  inverse_ = std::move(inverse);
}
QM_TRAIL_STD("BuildInverseIndex()", kClassName)

void QmIndex::Read(QmInputStreamInterface& stream, bool ignoreRecordCount) try {
  QmString name;
  stream.GetStreamName(name);
  const int16_t version = stream.ReadQmHeader(kIndexTag);
  if (!IsReadableVersion(version)) {
    QmRaiseDamagedIndex(stream, "it is of version %d; versions 400, 420 and 510 can be read", version);
  }
  char type = 0;
  stream.Read(&type, 1, true);
  const int16_t keyLength = stream.ReadShort();
  const int32_t recordCount = stream.ReadLong();
  // Key length, record count and type are compared with what this index was made for, and a
  // mismatch is raised while the present keys are still in place.
  if (keyLength != static_cast<int16_t>(GetKeyLength())) {
    QmException::ThrowFormatted("Index file \"%s\" has field length of %hd, but field length is %hd", kClassName,
                                name.GetCString(), keyLength, static_cast<int16_t>(GetKeyLength()));
  }
  if (!ignoreRecordCount && recordCount != recordCount_) {
    QmException::ThrowFormatted("Index file \"%s\" has %d records, but file has %d records", kClassName,
                                name.GetCString(), recordCount, recordCount_);
  }
  if (type != fieldType_) {
    QmException::ThrowFormatted("Index file \"%s\" is for field of type '%c', but field  is of type '%c'", kClassName,
                                name.GetCString(), type, fieldType_);
  }
  if (recordCount < 0) {
    QmRaiseDamagedIndex(stream, "it counts %d records", recordCount);
  }
  // The keys speak about the stored record count, also where the caller allowed it to differ from the file's.
  recordCount_ = recordCount;
  // Each key read below starts as a copy of probe_, so probe_ must have the stored count first.
  probe_->Resize(recordCount_);
  const int32_t keyCount = stream.ReadLong();
  const int64_t remaining = stream.GetRemainingByteCount();
  // The limit allows for at least 2 bytes per key, so 100 remaining bytes admit at most 50 keys.
  // With a negative remaining only the sign of keyCount is checked.
  if (keyCount < 0 || (remaining >= 0 && keyCount > remaining / 2)) {
    QmRaiseDamagedIndex(stream, "it counts %d keys in its %lld remaining bytes", keyCount,
                        static_cast<long long>(remaining));
  }
  DestroyKeyArray();
  // With inverse_ null, InsertKey does not renumber an old map while the new keys come in.
  inverse_.reset();
  // The cap of 65536 keeps a wrong count from claiming a huge block up front; past it the array
  // grows as keys arrive.
  keys_.reserve(static_cast<size_t>(std::min(keyCount, 1 << 16)));
  for (int32_t k = 0; k < keyCount; ++k) {
    auto key = std::make_unique<QmIndexKey>(*probe_);
    key->Read(stream);
    key->ReadIndexSet(stream);
    // Strict ascent rules out duplicate values and makes k the right insertion position without a
    // search.
    if (k > 0 && !(*keys_.back() < *key)) {
      QmRaiseDamagedIndex(stream, "its key %d does not order after key %d", k, k - 1);
    }
    InsertKey(std::move(key), k);
  }
  if (version >= kFirstVersionWithInverse) {
    unsigned char present = 0;
    stream.Read(&present, 1, true);
    if (present > 1) {
      QmRaiseDamagedIndex(stream, "its inverse index is marked %d, neither absent (0) nor present (1)", present);
    }
    if (present == 1) {
      auto inverse = std::make_unique<QmInverseIndex>(recordCount_);
      if (version == kFirstVersionWithInverse) {
        inverse->ReadV420(stream, keyCount);
      } else {
        inverse->Read(stream, keyCount);
      }
      inverse_ = std::move(inverse);
    }
  }
  // Runs last because it tests the keys and the map against each other, so both must be loaded.
  CheckKeyRecords(stream);
}
QM_TRAIL_STD("Read()", kClassName)

void QmIndex::CheckKeyRecords(QmInputStreamInterface& stream) {
  // Every key holds a record and every record belongs to exactly one key; a stored record-to-key map gives each
  // record the key that holds it. A file that breaks this would search wrongly, so it is refused and rebuilt.
  QmSet seen(recordCount_, false);
  // A second holder of a record raises, so no record counts twice and held equal to recordCount_
  // proves that each has a key. With 5 records and two keys holding 1, 3 and 2, 5, held is 4 and
  // record 4 is reported.
  int64_t held = 0;
  for (int32_t k = 0; k < GetNumKeys(); ++k) {
    const int64_t before = held;
    ForEachRecord(*keys_[k], recordCount_, [&](int32_t r) {
      if (inverse_ != nullptr && inverse_->GetEntry(r) != k) {
        QmRaiseDamagedIndex(stream, "its record-to-key map gives record %d key %d, but key %d holds it", r,
                            inverse_->GetEntry(r), k);
      }
      if (seen.GetIsInSet(r)) {
        QmRaiseDamagedIndex(stream, "its record %d is held by two keys, the second key %d", r, k);
      }
      seen.SelectRecord(r, true);
      ++held;
    });
    if (held == before) {
      QmRaiseDamagedIndex(stream, "its key %d holds no record", k);
    }
  }
  if (held != recordCount_) {
    QmRaiseDamagedIndex(stream, "its record %d belongs to no key", seen.GetNextNotInSet(0));
  }
}

void QmIndex::Write(QmOutputStreamInterface& stream, int16_t version) try {
  if (!IsReadableVersion(version)) {
    QmException::ThrowFormatted("Index files are written in version 400, 420 or 510, not %d", kClassName, version);
  }
  stream.WriteQmHeader(kIndexTag, version);
  stream.Write(&fieldType_, 1);
  stream.WriteShort(static_cast<int16_t>(GetKeyLength()));
  stream.WriteLong(recordCount_);
  stream.WriteLong(GetNumKeys());
  for (QmIndexKey* key : keys_) {
    key->Write(stream);
  }
  if (version < kFirstVersionWithInverse) {
    return;
  }
  // The map is built on demand at this point; BuildInverseIndex returns at once when there already
  // is one.
  if (buildInverse_) {
    BuildInverseIndex(QmDefaultProgress);
  }
  // An inverse index kept in memory only for the upkeep of record changes is not stored when the switch is off.
  const unsigned char present = buildInverse_ && inverse_ != nullptr ? 1 : 0;
  // The byte is written even when no map follows, because Read expects it from version 420 on.
  stream.Write(&present, 1);
  if (present == 0) {
    return;
  }
  if (version == kFirstVersionWithInverse) {
    inverse_->WriteV420(stream);
  } else {
    inverse_->Write(stream);
  }
}
QM_TRAIL_STD("Write()", kClassName)

void QmIndex::DestroyKeyArray() noexcept {
  // The caseless array holds the same pointers as keys_, so it is emptied too. It stays allocated,
  // because InsertKey skips a null array and Read relies on it to refill this one.
  if (alternateKeys_ != nullptr) {
    alternateKeys_->clear();
  }
  keys_.clear();
}
