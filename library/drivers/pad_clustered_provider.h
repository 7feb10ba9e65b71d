// PADClusteredProvider: the leaf provider under the primary index of a PAD clustered file. It owns the mapped data
// file (pad_leaf.h), hands out, fills, splits, balances and releases its leaves, keeps the chain of released
// leaves, and compares records by their primary keys (the file's first k fields) in comparable form.
//
// Its part of the index header, after its name "PAD Clustered Leaf Provider" and version (little-endian words):
//   leaf degree d, key length, leaf length, free-leaf head (-1 for none), key field count k, k 16-bit field numbers
//
// A leaf holds at most 2d records, d = (leaf length - 8) / (2 x record length); while the file has more than one
// leaf each holds at least d. Leaf 0 is always in use and first in key order. Released leaves are chained in
// ascending order through their next-free words; a released last leaf is cut off the file with the released ones
// before it.
//
// Versions: 541 for the files this library writes, whose keys have the order-preserving comparable forms; 540 and
// 530 for earlier files, whose leaves are ordered by the earlier forms (qm_record_key.h), which they keep. Records
// of 530 files carry a few bytes more after their present bits.
//
// What the files say is checked before it is followed: leaf and free numbers inside the file, tags, record counts
// up to 2d, a leaf length that holds two records, key fields of the file.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "library/core/qm_string.h"
#include "library/drivers/pad_leaf.h"
#include "library/drivers/qm_leaf_provider.h"
#include "library/files/qm_record_key.h"

class PADRecord;
class QmBlobFile;
class QmField;
class QmFileMapping;
class QmIOUnbuffered;

using QmFieldList = QmPointerVector<QmField>;

class PADClusteredProvider : public QmLeafProvider {
 public:
  static constexpr int32_t kVersion = 541;
  static constexpr int32_t kEarlierVersion = 540;
  static constexpr int32_t kOldLayoutVersion = 530;
  static constexpr int32_t kDefaultLeafLength = 8192;

  // Over the data file dataFileName with the key fields and the layout of record (whose fields and blob file it
  // uses). With QM_IO_CREATE in flags a new data file of one leaf of leafLength bytes is made; otherwise the file
  // is opened, and the header values come from Read or MakeReady.
  PADClusteredProvider(const char* dataFileName, int32_t flags, const QmFieldNumbers& keyFields,
                       const PADRecord& record, int32_t leafLength);
  ~PADClusteredProvider() override;

  const char* GetName() const override { return "PAD Clustered Leaf Provider"; }
  int32_t GetVersion() const override { return version_; }
  uint16_t GetKeyLength() const override { return keyLength_; }
  int32_t GetLeafMinimumDegree() const override { return degree_; }

  void CreateFirstLeaf(QmBTreeNodeEntry position) override;
  void ExtractKey(const QmFileRecord& record, unsigned char* key) override;
  void DumpKey(const unsigned char* key, QmString& text) override;
  int32_t InsertIntoLeaf(const QmFileRecord& record, QmLeafEntrySelector& selector) override;
  int32_t DeleteFromLeaf(QmFileRecord* out, QmLeafEntrySelector& selector) override;
  int32_t DeleteFromLeaf(QmFileRecord* out, int32_t offset, QmLeafEntrySelector& selector) override;
  int32_t GetRecordFromLeaf(QmFileRecord& record, const QmLeafEntrySelector& selector) override;
  void GetRecordFromLeaf(QmFileRecord& record, int32_t leaf, int32_t offset) override;
  int32_t GetNumberOfRecordsInLeaf(int32_t leaf) override;
  int32_t GetFirstLeafBookmark() override;
  int32_t GetNextLeafBookmark(int32_t bookmark) override;
  std::unique_ptr<QmFileRecord> GetNewRecord() override;
  // Fits the mapped windows to the data file's length, which another user of the file may have changed.
  void Flush() override;

  // Derives the header values from the data file alone, for an index that is to be rebuilt: the leaf length (the
  // first of 2048, 4096, 8192, ... that divides the file and finds a tag at every leaf), the released leaves (chained
  // again in ascending order when the file is writable) with the free-leaf head, and the
  // version: the first of 541, 540 and 530 under whose record layout and key form every leaf's records are in
  // order and the leaves do not overlap (541 for a file of one leaf with fewer than two records).
  void MakeReady();
  int32_t GetLeafLength() const noexcept { return leafLength_; }
  // The record length of the file's records (with the extra bytes of version 530).
  int32_t GetRecordLength() const noexcept { return recordLength_; }
  uint32_t GetDataFileLength() const;

 protected:
  void ReadDerived(int32_t version, const char* bytes, uint32_t size) override;
  void StoreDerived(char* bytes, uint32_t size) override;

 private:
  // The record layout and key form of a version: a new scratch record and key.
  void SetLayout(int32_t version);
  void SetLeafLength(int32_t leafLength);
  // Refuses changes to a data file open for reading.
  void CheckWritable() const;
  // Sets the data file's length through a stream of its own (the mapped windows stay where they are) and fits the
  // windows to it.
  void SetDataFileLength(uint64_t length);
  void CheckLeafNumber(int32_t leaf) const;
  // Refuses a leaf that the index leads to but that is not in use or holds more than 2d records.
  void CheckInUse(const PADLeaf& leaf) const;
  void CheckRecord(const QmFileRecord& record) const;
  // The key of the record bytes, in comparable form, into key.
  void ExtractKeyOfBytes(const char* bytes, unsigned char* key);
  // A comparison of a leaf's records with key for PADLeaf::FindRecord.
  auto CompareWith(const unsigned char* key);
  [[noreturn]] void ThrowKeyMessage(const unsigned char* key, const char* text);
  int32_t RecordNumber(int32_t offset, const QmLeafEntrySelector& selector) const;

  // A leaf for a split: the lowest released one, or a new one at the end of the file.
  int32_t TakeNewLeaf();
  // Tops up the leaf left of the selector's position from a sibling when it holds d or fewer records; moves the
  // position to the leaf that holds the record afterwards and returns how many records now precede its former
  // offset there.
  int32_t BalanceBeforeDeletion(QmLeafEntrySelector& selector);
  void ReleaseLeaf(PADLeaf& leaf);
  void InsertIntoFreeList(PADLeaf& released);
  void ConsolidateFile();
  void TrimFreeList();
  int32_t GetNextLeafOfType(const char* tag, int32_t from);
  // MakeReady's steps.
  int32_t GuessLeafLength();
  bool CheckGuessedSize(int32_t leafLength);
  bool LeavesInOrder(int32_t version);

  QmString fileName_;
  int32_t version_ = kVersion;
  std::unique_ptr<QmFileMapping> mapping_;
  std::unique_ptr<QmIOUnbuffered> resizer_;
  PADLeafViews views_;
  int32_t degree_ = 0;
  uint16_t keyLength_ = 0;
  int32_t leafCount_ = 0;
  int32_t leafLength_ = 0;
  int32_t freeHead_ = -1;
  int32_t recordLength_ = 0;
  int32_t baseRecordLength_ = 0;
  QmFieldList* fields_;
  QmBlobFile* blobFile_;
  std::unique_ptr<QmRecordKey> key_;
  std::unique_ptr<PADRecord> scratch_;
  QmFieldNumbers keyFields_;
  // Keys being compared or moved.
  std::vector<unsigned char> probe_;
  std::vector<unsigned char> separator_;
};
