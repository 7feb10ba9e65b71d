#include "library/drivers/pad_clustered_provider.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "library/core/qm_exception.h"
#include "library/drivers/pad_record.h"
#include "library/drivers/qm_page_bytes.h"
#include "library/files/qm_field.h"
#include "library/io/qm_file_mapping.h"
#include "library/io/qm_io_interface.h"
#include "library/io/qm_io_unbuffered.h"

namespace {

constexpr const char* kClassName = "PADClusteredProvider";
constexpr const char* kInUse = "LEAF";
constexpr const char* kReleased = "FREE";
// The provider's own header words: degree, key length, leaf length, free-leaf head, key field count.
constexpr uint32_t kDerivedWords = 20;
constexpr uint32_t kSmallestGuess = 2048;
constexpr uint32_t kLargestGuess = uint32_t{1} << 30;

// The extra bytes after the present bits of the records of version 530 files, for a file of fields fields.
int32_t OldLayoutExtraBytes(int32_t fields) {
  return (fields / 8) * 2 - (fields - 1) / 8;
}

}  // namespace

PADClusteredProvider::PADClusteredProvider(const char* dataFileName, int32_t flags, const QmFieldNumbers& keyFields,
                                           const PADRecord& record, int32_t leafLength) try
    : fileName_(dataFileName),
      mapping_(std::make_unique<QmFileMapping>(dataFileName, flags, (flags & QM_IO_CREATE) != 0 ? leafLength : 0)),
      views_(*mapping_, leafLength),
      baseRecordLength_(record.GetRecordBufferLength()),
      fields_(record.GetFieldList()),
      blobFile_(record.GetBlobFile()),
      keyFields_(keyFields) {
  for (const uint16_t field : keyFields_) {
    if (field >= fields_->size()) {
      QmException::ThrowFormatted("Key field %u is not one of the file's %d fields", kClassName,
                                  static_cast<uint32_t>(field), static_cast<int32_t>(fields_->size()));
    }
  }
  if (!mapping_->IsReadOnly()) {
    resizer_ = std::make_unique<QmIOUnbuffered>(dataFileName, QM_IO_READ | QM_IO_WRITE);
  }
  SetLayout(kVersion);
  if ((flags & QM_IO_CREATE) != 0) {
    SetLeafLength(leafLength);
    leafCount_ = 1;
    freeHead_ = -1;
  }
}
QM_TRAIL_STD("PADClusteredProvider()", kClassName)

PADClusteredProvider::~PADClusteredProvider() = default;

void PADClusteredProvider::SetLayout(int32_t version) {
  auto record = std::make_unique<PADRecord>(fields_, blobFile_, static_cast<uint16_t>(baseRecordLength_));
  if (version == kOldLayoutVersion) {
    record->AddUselessBytes(static_cast<uint16_t>(OldLayoutExtraBytes(static_cast<int32_t>(fields_->size()))));
  }
  std::unique_ptr<QmRecordKey> key = QmRecordKey::Extract(
      *record, keyFields_, version == kVersion ? QmComparableForm::kOrdered : QmComparableForm::kEarlier);
  scratch_ = std::move(record);
  key_ = std::move(key);
  version_ = version;
  recordLength_ = scratch_->GetRecordBufferLength();
  keyLength_ = key_->GetComparableKeyLength();
  probe_.assign(keyLength_, 0);
  separator_.assign(keyLength_, 0);
  if (leafLength_ > 0) {
    degree_ = (leafLength_ - PADLeaf::kHeaderSize) / (2 * recordLength_);
  }
}

void PADClusteredProvider::SetLeafLength(int32_t leafLength) {
  if (leafLength < PADLeaf::kHeaderSize || (leafLength - PADLeaf::kHeaderSize) / (2 * recordLength_) < 1) {
    QmFileException::ThrowFormatted("Leaves of %d bytes cannot hold two records of %d bytes", kClassName, fileName_,
                                    leafLength, recordLength_);
  }
  leafLength_ = leafLength;
  degree_ = (leafLength - PADLeaf::kHeaderSize) / (2 * recordLength_);
  views_.SetLeafLength(leafLength);
}

uint32_t PADClusteredProvider::GetDataFileLength() const {
  return mapping_->GetFileLength();
}

void PADClusteredProvider::CheckWritable() const {
  if (resizer_ == nullptr) {
    QmFileException::ThrowFormatted("The data file \"%s\" is open for reading only", kClassName, fileName_,
                                    fileName_.GetCString());
  }
}

void PADClusteredProvider::SetDataFileLength(uint64_t length) {
  CheckWritable();
  if (length > std::numeric_limits<uint32_t>::max()) {
    QmFileException::ThrowFormatted("The data file \"%s\" cannot grow beyond 4 GiB", kClassName, fileName_,
                                    fileName_.GetCString());
  }
  const uint32_t current = mapping_->GetFileLength();
  if (length > current) {
    resizer_->WriteTo(static_cast<nativeint>(length) - 1, "", 1);
  } else if (length < current) {
    resizer_->Truncate64(static_cast<nativeint>(current - length));
  }
  views_.SetFileLength(static_cast<uint32_t>(length));
}

void PADClusteredProvider::CheckLeafNumber(int32_t leaf) const {
  if (leaf < 0 || leaf >= leafCount_) {
    QmFileException::ThrowFormatted("Leaf %d is outside the data file \"%s\", which holds leaves 0 to %d", kClassName,
                                    fileName_, leaf, fileName_.GetCString(), leafCount_ - 1);
  }
}

void PADClusteredProvider::CheckInUse(const PADLeaf& leaf) const {
  if (!leaf.HasTag(kInUse)) {
    QmFileException::ThrowFormatted("Leaf %d of the data file \"%s\" is not in use, but the index leads to it",
                                    kClassName, fileName_, leaf.GetNumber(), fileName_.GetCString());
  }
  const int32_t count = leaf.GetCount();
  if (count < 0 || count > 2 * degree_) {
    QmFileException::ThrowFormatted("Leaf %d of the data file \"%s\" holds %d records; a leaf holds 0 to %d",
                                    kClassName, fileName_, leaf.GetNumber(), fileName_.GetCString(), count,
                                    2 * degree_);
  }
}

void PADClusteredProvider::CheckRecord(const QmFileRecord& record) const {
  if (record.GetRecordBufferLength() != recordLength_) {
    QmException::ThrowFormatted("A record of %u bytes does not fit a file of %d-byte records", kClassName,
                                static_cast<uint32_t>(record.GetRecordBufferLength()), recordLength_);
  }
}

void PADClusteredProvider::ExtractKey(const QmFileRecord& record, unsigned char* key) try {
  key_->SetValue(record, keyFields_);
  key_->GetComparableKey(key);
}
QM_TRAIL("ExtractKey()", kClassName)

void PADClusteredProvider::ExtractKeyOfBytes(const char* bytes, unsigned char* key) {
  scratch_->SetRecordBuffer(bytes);
  ExtractKey(*scratch_, key);
}

auto PADClusteredProvider::CompareWith(const unsigned char* key) {
  return [this, key](const char* bytes) {
    ExtractKeyOfBytes(bytes, probe_.data());
    return std::memcmp(probe_.data(), key, keyLength_);
  };
}

void PADClusteredProvider::DumpKey(const unsigned char* key, QmString& text) try {
  key_->SetComparableKey(key);
  key_->Dump(text);
}
QM_TRAIL("DumpKey()", kClassName)

void PADClusteredProvider::ThrowKeyMessage(const unsigned char* key, const char* text) {
  QmString message("Key \"");
  DumpKey(key, message);
  message << "\" " << text;
  QmException::Throw(message, kClassName);
}

int32_t PADClusteredProvider::RecordNumber(int32_t offset, const QmLeafEntrySelector& selector) const {
  return static_cast<int32_t>(static_cast<uint32_t>(offset) + selector.position.GetLeftOffset() +
                              selector.globalOffset + 1);
}

void PADClusteredProvider::CreateFirstLeaf(QmBTreeNodeEntry position) try {
  SetDataFileLength(static_cast<uint64_t>(leafLength_));
  PADLeaf leaf(views_, 0, recordLength_);
  leaf.Clear();
  leaf.SetTag(kInUse);
  leaf.SetCount(0);
  leafCount_ = 1;
  position.SetLeftChild(0);
}
QM_TRAIL("CreateFirstLeaf()", kClassName)

int32_t PADClusteredProvider::TakeNewLeaf() {
  if (freeHead_ == -1) {
    SetDataFileLength(static_cast<uint64_t>(leafCount_ + 1) * static_cast<uint64_t>(leafLength_));
    return leafCount_++;
  }
  const int32_t taken = freeHead_;
  CheckLeafNumber(taken);
  PADLeaf leaf(views_, taken, recordLength_);
  const int32_t next = leaf.GetCount();
  if (!leaf.HasTag(kReleased) || (next != -1 && (next <= taken || next >= leafCount_))) {
    QmFileException::ThrowFormatted("Leaf %d heads the free list of the data file \"%s\", but is not a free leaf",
                                    kClassName, fileName_, taken, fileName_.GetCString());
  }
  freeHead_ = next;
  leaf.Clear();
  leaf.SetTag(kInUse);
  return taken;
}

int32_t PADClusteredProvider::InsertIntoLeaf(const QmFileRecord& record, QmLeafEntrySelector& selector) try {
  CheckWritable();
  CheckRecord(record);
  QmBTreeNodeEntry& position = selector.position;
  int32_t target = position.GetLeftChild();
  CheckLeafNumber(target);
  {
    PADLeaf leaf(views_, target, recordLength_);
    CheckInUse(leaf);
    if (leaf.GetCount() >= 2 * degree_) {
      const int32_t added = TakeNewLeaf();
      PADLeaf fresh(views_, added, recordLength_);
      leaf.Split(fresh);
      fresh.SetTag(kInUse);
      ExtractKeyOfBytes(fresh.GetRecord(0), separator_.data());
      const uint32_t before = position.GetLeftOffset();
      selector.node.InsertEntry(position, separator_.data());
      position.SetOffset(before + static_cast<uint32_t>(leaf.GetCount()));
      position.SetChild(added);
      if (std::memcmp(selector.key.bytes, separator_.data(), keyLength_) < 0) {
        position.SetOffset(position.GetOffset() + 1);
      } else {
        ++position;
      }
    }
  }
  target = position.GetLeftChild();
  PADLeaf leaf(views_, target, recordLength_);
  bool found = false;
  const int32_t offset = leaf.FindRecord(CompareWith(selector.key.bytes), found);
  if (found) {
    ThrowKeyMessage(selector.key.bytes, "already exists in file");
  }
  leaf.InsertRecord(offset, record);
  return RecordNumber(offset, selector);
}
QM_TRAIL("InsertIntoLeaf()", kClassName)

int32_t PADClusteredProvider::BalanceBeforeDeletion(QmLeafEntrySelector& selector) {
  const QmBTreeNode& node = selector.node;
  QmBTreeNodeEntry& position = selector.position;
  const int32_t target = position.GetLeftChild();
  CheckLeafNumber(target);
  PADLeaf leaf(views_, target, recordLength_);
  CheckInUse(leaf);
  if (leaf.GetCount() > degree_ || node.GetKeyCount() == 0) {
    return 0;
  }
  const bool last = position == node.End();
  const QmBTreeNodeEntry separator = last ? position - 1 : position;
  const int32_t sibling = last ? separator.GetLeftChild() : separator.GetChild();
  CheckLeafNumber(sibling);
  if (sibling == target) {
    QmFileException::ThrowFormatted("Leaf %d is its own sibling in the index of the data file \"%s\"", kClassName,
                                    fileName_, target, fileName_.GetCString());
  }
  PADLeaf other(views_, sibling, recordLength_);
  CheckInUse(other);
  if (last) {
    if (other.GetCount() > degree_) {
      other.DeleteRecord(other.GetCount() - 1, scratch_.get());
      leaf.InsertRecord(0, *scratch_);
      ExtractKey(*scratch_, separator_.data());
      separator.SetKey(separator_.data());
      separator.SetOffset(separator.GetOffset() - 1);
      return 1;
    }
    const int32_t shift = other.GetCount();
    other.Merge(leaf);
    ReleaseLeaf(leaf);
    node.RemoveEntry(separator);
    position = separator;
    return shift;
  }
  if (other.GetCount() > degree_) {
    other.DeleteRecord(0, scratch_.get());
    leaf.InsertRecord(leaf.GetCount(), *scratch_);
    ExtractKeyOfBytes(other.GetRecord(0), separator_.data());
    separator.SetKey(separator_.data());
    separator.SetOffset(separator.GetOffset() + 1);
    return 0;
  }
  leaf.Merge(other);
  ReleaseLeaf(other);
  node.RemoveEntry(separator);
  return 0;
}

int32_t PADClusteredProvider::DeleteFromLeaf(QmFileRecord* out, QmLeafEntrySelector& selector) try {
  CheckWritable();
  if (out != nullptr) {
    CheckRecord(*out);
  }
  BalanceBeforeDeletion(selector);
  PADLeaf leaf(views_, selector.position.GetLeftChild(), recordLength_);
  CheckInUse(leaf);
  bool found = false;
  const int32_t offset = leaf.FindRecord(CompareWith(selector.key.bytes), found);
  if (!found) {
    ThrowKeyMessage(selector.key.bytes, "does not exist in file; cannot be deleted");
  }
  leaf.DeleteRecord(offset, out != nullptr ? out : scratch_.get());
  return RecordNumber(offset, selector);
}
QM_TRAIL("DeleteFromLeaf()", kClassName)

int32_t PADClusteredProvider::DeleteFromLeaf(QmFileRecord* out, int32_t offset, QmLeafEntrySelector& selector) try {
  CheckWritable();
  if (out != nullptr) {
    CheckRecord(*out);
  }
  const int32_t index = offset + BalanceBeforeDeletion(selector);
  const int32_t target = selector.position.GetLeftChild();
  PADLeaf leaf(views_, target, recordLength_);
  CheckInUse(leaf);
  if (offset < 0 || index >= leaf.GetCount()) {
    QmException::ThrowFormatted("Could not delete record at offset %d of leaf %d; only %d records in leaf", kClassName,
                                index, target, leaf.GetCount());
  }
  leaf.DeleteRecord(index, out != nullptr ? out : scratch_.get());
  return RecordNumber(index, selector);
}
QM_TRAIL("DeleteFromLeaf()", kClassName)

void PADClusteredProvider::ReleaseLeaf(PADLeaf& leaf) {
  leaf.SetTag(kReleased);
  if (leaf.GetNumber() < leafCount_ - 1) {
    InsertIntoFreeList(leaf);
  } else {
    ConsolidateFile();
  }
}

void PADClusteredProvider::InsertIntoFreeList(PADLeaf& released) try {
  const int32_t number = released.GetNumber();
  if (freeHead_ == -1 || freeHead_ > number) {
    released.SetCount(freeHead_);
    freeHead_ = number;
    return;
  }
  for (int32_t current = freeHead_;;) {
    CheckLeafNumber(current);
    PADLeaf leaf(views_, current, recordLength_);
    const int32_t next = leaf.GetCount();
    if (!leaf.HasTag(kReleased) || (next != -1 && next <= current)) {
      QmFileException::ThrowFormatted("The free list of the data file \"%s\" is damaged at leaf %d", kClassName,
                                      fileName_, fileName_.GetCString(), current);
    }
    if (next == -1 || next > number) {
      released.SetCount(next);
      leaf.SetCount(number);
      return;
    }
    current = next;
  }
}
QM_TRAIL("InsertIntoFreeList()", "PADLeafClustered")

void PADClusteredProvider::ConsolidateFile() try {
  int32_t released = 0;
  while (leafCount_ - 1 - released > 0) {
    const PADLeaf leaf(views_, leafCount_ - 1 - released, recordLength_);
    if (!leaf.HasTag(kReleased)) {
      break;
    }
    ++released;
  }
  if (released > 0) {
    SetDataFileLength(static_cast<uint64_t>(leafCount_ - released) * static_cast<uint64_t>(leafLength_));
    leafCount_ -= released;
  }
  TrimFreeList();
}
QM_TRAIL("ConsolidateFile()", kClassName)

void PADClusteredProvider::TrimFreeList() try {
  if (freeHead_ == -1) {
    return;
  }
  if (freeHead_ >= leafCount_) {
    freeHead_ = -1;
    return;
  }
  for (int32_t current = freeHead_;;) {
    PADLeaf leaf(views_, current, recordLength_);
    const int32_t next = leaf.GetCount();
    if (next == -1) {
      return;
    }
    if (next >= leafCount_) {
      leaf.SetCount(-1);
      return;
    }
    if (next <= current) {
      QmFileException::ThrowFormatted("The free list of the data file \"%s\" is damaged at leaf %d", kClassName,
                                      fileName_, fileName_.GetCString(), current);
    }
    current = next;
  }
}
QM_TRAIL("TrimFreeList()", kClassName)

int32_t PADClusteredProvider::GetRecordFromLeaf(QmFileRecord& record, const QmLeafEntrySelector& selector) try {
  CheckRecord(record);
  const int32_t target = selector.position.GetLeftChild();
  CheckLeafNumber(target);
  const PADLeaf leaf(views_, target, recordLength_);
  CheckInUse(leaf);
  bool found = false;
  const int32_t offset = leaf.FindRecord(CompareWith(selector.key.bytes), found);
  if (!found) {
    return 0;
  }
  record.SetRecordBuffer(leaf.GetRecord(offset));
  return RecordNumber(offset, selector);
}
QM_TRAIL("GetRecordFromLeaf()", kClassName)

void PADClusteredProvider::GetRecordFromLeaf(QmFileRecord& record, int32_t leaf, int32_t offset) try {
  CheckRecord(record);
  CheckLeafNumber(leaf);
  const PADLeaf source(views_, leaf, recordLength_);
  CheckInUse(source);
  if (offset < 0 || offset >= source.GetCount()) {
    QmException::ThrowFormatted("Could not read record at offset %d of leaf %d; only %d records in leaf", kClassName,
                                offset, leaf, source.GetCount());
  }
  record.SetRecordBuffer(source.GetRecord(offset));
}
QM_TRAIL("GetRecordFromLeaf()", kClassName)

int32_t PADClusteredProvider::GetNumberOfRecordsInLeaf(int32_t leaf) try {
  CheckLeafNumber(leaf);
  const PADLeaf source(views_, leaf, recordLength_);
  CheckInUse(source);
  return source.GetCount();
}
QM_TRAIL("GetNumberOfRecordsInLeaf()", kClassName)

int32_t PADClusteredProvider::GetNextLeafOfType(const char* tag, int32_t from) try {
  for (int32_t leaf = from; leaf < leafCount_; ++leaf) {
    if (PADLeaf(views_, leaf, recordLength_).HasTag(tag)) {
      return leaf;
    }
  }
  return -1;
}
QM_TRAIL("GetNextLeafOfType()", kClassName)

int32_t PADClusteredProvider::GetFirstLeafBookmark() try { return GetNextLeafOfType(kInUse, 0); }
QM_TRAIL("GetFirstLeafBookmark()", kClassName)

int32_t PADClusteredProvider::GetNextLeafBookmark(int32_t bookmark) try {
  return GetNextLeafOfType(kInUse, bookmark + 1);
}
QM_TRAIL("GetNextLeafBookmark()", kClassName)

std::unique_ptr<QmFileRecord> PADClusteredProvider::GetNewRecord() try {
  auto record = std::make_unique<PADRecord>(*scratch_);
  record->Clear();
  return record;
}
QM_TRAIL_STD("GetNewRecord()", kClassName)

void PADClusteredProvider::Flush() try { views_.SetFileLength(mapping_->GetFileLength()); }
QM_TRAIL("Flush()", kClassName)

void PADClusteredProvider::ReadDerived(int32_t version, const char* bytes, uint32_t size) try {
  if (version != kVersion && version != kEarlierVersion && version != kOldLayoutVersion) {
    QmException::ThrowFormatted("Header is for a version %d \"%s\" leaf provider, which this library cannot read",
                                kClassName, version, GetName());
  }
  if (size < kDerivedWords) {
    QmException::Throw("The index header is too short for the leaf provider's part", kClassName);
  }
  const int32_t degree = QmGetPageWord<int32_t>(bytes);
  const int32_t keyLength = QmGetPageWord<int32_t>(bytes + 4);
  const int32_t leafLength = QmGetPageWord<int32_t>(bytes + 8);
  const int32_t freeHead = QmGetPageWord<int32_t>(bytes + 12);
  const int32_t keyFieldCount = QmGetPageWord<int32_t>(bytes + 16);
  const int32_t fieldCount = static_cast<int32_t>(fields_->size());
  if (keyFieldCount < 1 || keyFieldCount > fieldCount ||
      kDerivedWords + 2 * static_cast<uint32_t>(keyFieldCount) > size) {
    QmException::ThrowFormatted("The index header names %d key fields, but the file has %d fields", kClassName,
                                keyFieldCount, fieldCount);
  }
  QmFieldNumbers keyFields;
  for (int32_t i = 0; i < keyFieldCount; ++i) {
    const uint16_t field = QmGetPageWord<uint16_t>(bytes + kDerivedWords + 2 * i);
    if (field >= fieldCount) {
      QmException::ThrowFormatted("Key field %u named by the index header is not one of the file's %d fields",
                                  kClassName, static_cast<uint32_t>(field), fieldCount);
    }
    keyFields.push_back(field);
  }
  keyFields_ = std::move(keyFields);
  SetLayout(version);
  SetLeafLength(leafLength);
  if (degree_ != degree) {
    QmException::ThrowFormatted("Calculated leaf degree is %d, but header indicates a degree of %d", kClassName,
                                degree_, degree);
  }
  if (keyLength_ != keyLength) {
    QmException::ThrowFormatted("Key has length %d, but index on disk thinks the key has length %d", kClassName,
                                static_cast<int32_t>(keyLength_), keyLength);
  }
  const uint32_t length = mapping_->GetFileLength();
  if (length % static_cast<uint32_t>(leafLength_) != 0) {
    QmFileException::ThrowFormatted("The data file \"%s\" is %u bytes long, not a whole number of %d-byte leaves",
                                    kClassName, fileName_, fileName_.GetCString(), length, leafLength_);
  }
  views_.SetFileLength(length);
  leafCount_ = static_cast<int32_t>(length / static_cast<uint32_t>(leafLength_));
  if (freeHead != -1 && (freeHead < 1 || freeHead >= leafCount_)) {
    QmFileException::ThrowFormatted(
        "The index header names free leaf %d, but the data file \"%s\" holds leaves 0 to %d", kClassName, fileName_,
        freeHead, fileName_.GetCString(), leafCount_ - 1);
  }
  freeHead_ = freeHead;
}
QM_TRAIL_STD("ReadDerived()", kClassName)

void PADClusteredProvider::StoreDerived(char* bytes, uint32_t size) try {
  if (kDerivedWords + 2 * keyFields_.size() > size) {
    QmException::Throw("The index header has no room for the key fields", kClassName);
  }
  QmPutPageWord(bytes, degree_);
  QmPutPageWord(bytes + 4, static_cast<int32_t>(keyLength_));
  QmPutPageWord(bytes + 8, leafLength_);
  QmPutPageWord(bytes + 12, freeHead_);
  QmPutPageWord(bytes + 16, static_cast<int32_t>(keyFields_.size()));
  for (size_t i = 0; i < keyFields_.size(); ++i) {
    QmPutPageWord(bytes + kDerivedWords + 2 * i, keyFields_[static_cast<int32_t>(i)]);
  }
}
QM_TRAIL("StoreDerived()", kClassName)

bool PADClusteredProvider::CheckGuessedSize(int32_t leafLength) try {
  SetLeafLength(leafLength);
  const int32_t leaves = static_cast<int32_t>(mapping_->GetFileLength() / static_cast<uint32_t>(leafLength));
  for (int32_t leaf = 0; leaf < leaves; ++leaf) {
    const PADLeaf candidate(views_, leaf, recordLength_);
    if (!candidate.HasTag(kInUse) && !candidate.HasTag(kReleased)) {
      return false;
    }
  }
  return true;
}
QM_TRAIL("CheckGuessedSize()", kClassName)

int32_t PADClusteredProvider::GuessLeafLength() try {
  const uint32_t length = mapping_->GetFileLength();
  for (uint32_t guess = kSmallestGuess; guess <= length && guess <= kLargestGuess; guess *= 2) {
    const auto leafLength = static_cast<int32_t>(guess);
    if (length % guess == 0 && (leafLength - PADLeaf::kHeaderSize) / (2 * recordLength_) >= 1 &&
        CheckGuessedSize(leafLength)) {
      return leafLength;
    }
  }
  QmException::Throw("Could not find any acceptable leaf size; file is probably not a PAD file", kClassName);
}
QM_TRAIL("GuessLeafLength()", kClassName)

// Under the version's layout and key form, every leaf in use holds at most 2d records in strictly increasing key
// order, and the leaves, sorted by their first keys, do not overlap.
bool PADClusteredProvider::LeavesInOrder(int32_t version) {
  SetLayout(version);
  if (degree_ < 1) {
    return false;
  }
  std::vector<unsigned char> keys;
  std::vector<size_t> ranges;
  for (int32_t number = 0; number < leafCount_; ++number) {
    const PADLeaf leaf(views_, number, recordLength_);
    if (!leaf.HasTag(kInUse)) {
      continue;
    }
    const int32_t count = leaf.GetCount();
    if (count < 0 || count > 2 * degree_) {
      return false;
    }
    for (int32_t i = 1; i < count; ++i) {
      ExtractKeyOfBytes(leaf.GetRecord(i - 1), separator_.data());
      ExtractKeyOfBytes(leaf.GetRecord(i), probe_.data());
      if (std::memcmp(separator_.data(), probe_.data(), keyLength_) >= 0) {
        return false;
      }
    }
    if (count > 0) {
      ranges.push_back(keys.size());
      for (const int32_t i : {0, count - 1}) {
        ExtractKeyOfBytes(leaf.GetRecord(i), probe_.data());
        keys.insert(keys.end(), probe_.begin(), probe_.end());
      }
    }
  }
  std::sort(ranges.begin(), ranges.end(),
            [&](size_t a, size_t b) { return std::memcmp(&keys[a], &keys[b], keyLength_) < 0; });
  for (size_t i = 1; i < ranges.size(); ++i) {
    if (std::memcmp(&keys[ranges[i - 1] + keyLength_], &keys[ranges[i]], keyLength_) >= 0) {
      return false;
    }
  }
  return true;
}

void PADClusteredProvider::MakeReady() try {
  SetLayout(kVersion);
  const int32_t leafLength = GuessLeafLength();
  SetLeafLength(leafLength);
  leafCount_ = static_cast<int32_t>(mapping_->GetFileLength() / static_cast<uint32_t>(leafLength));
  // The released leaves are chained again in ascending order (their links may not have reached the disk), so that
  // the next split can trust them; a file open for reading takes no splits.
  freeHead_ = -1;
  for (int32_t leaf = leafCount_ - 1; leaf > 0; --leaf) {
    PADLeaf candidate(views_, leaf, recordLength_);
    if (!candidate.HasTag(kInUse)) {
      if (resizer_ != nullptr) {
        candidate.SetCount(freeHead_);
      }
      freeHead_ = leaf;
    }
  }
  if (leafCount_ > 1 || PADLeaf(views_, 0, recordLength_).GetCount() >= 2) {
    bool found = false;
    for (const int32_t version : {kVersion, kEarlierVersion, kOldLayoutVersion}) {
      if (LeavesInOrder(version)) {
        found = true;
        break;
      }
    }
    if (!found) {
      QmException::Throw(
          "The records of the data file are in key order under no known record layout; file is probably not a PAD "
          "file",
          kClassName);
    }
  }
}
QM_TRAIL("MakeReady()", kClassName)
