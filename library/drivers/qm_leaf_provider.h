// QmLeafProvider: what the B+-tree primary index (qm_btree_index.h) needs of the leaves it indexes, the fixed-size
// pages of records in key order of a clustered data file. The index walks its nodes down to the lowest one, whose
// children are leaf numbers, and hands the provider a QmLeafEntrySelector; the provider does everything below that
// node: it reads, inserts and deletes the record, and splits, balances and releases leaves, changing the entries of
// that lowest node as it does so. A leaf bookmark names a leaf; -1 names none.
//
// The provider also keeps a part of the index file's header page, after the index's own words: its name and
// version (Read and Store), then what the provider itself needs (ReadDerived and StoreDerived).
#pragma once

#include <cstdint>
#include <memory>

#include "library/drivers/qm_btree_node.h"

class QmFileRecord;
class QmString;

// Where a descent of the index ended: the key looked for (none for a search by record number), the lowest node,
// the position in it whose left child is the leaf concerned, and the number of records before the node's first
// child. A record's number is the global offset + the local offset of the pair before the position + its index in
// its leaf + 1. The provider moves the position when it changes the node, so that it names the leaf that holds the
// record afterwards.
struct QmLeafEntrySelector {
  QmBTreeKey key;
  QmBTreeNode node;
  QmBTreeNodeEntry position;
  uint32_t globalOffset = 0;
};

class QmLeafProvider {
 public:
  QmLeafProvider() = default;
  QmLeafProvider(const QmLeafProvider&) = delete;
  QmLeafProvider& operator=(const QmLeafProvider&) = delete;
  virtual ~QmLeafProvider() = default;

  // The provider's header part of size bytes: its name and NUL, its 32-bit version, then ReadDerived's part. Read
  // refuses another provider's name and a version above GetVersion.
  void Read(const char* bytes, uint32_t size);
  void Store(char* bytes, uint32_t size);

  virtual const char* GetName() const = 0;
  virtual int32_t GetVersion() const = 0;
  // The length in bytes of the keys' comparable form.
  virtual uint16_t GetKeyLength() const = 0;
  // A leaf holds at most twice this many records.
  virtual int32_t GetLeafMinimumDegree() const = 0;

  // Makes the data file one empty leaf and sets the child left of position to it.
  virtual void CreateFirstLeaf(QmBTreeNodeEntry position) = 0;
  // Writes the record's key in comparable form (GetKeyLength bytes).
  virtual void ExtractKey(const QmFileRecord& record, unsigned char* key) = 0;
  // Appends the printable form of a key given in comparable form.
  virtual void DumpKey(const unsigned char* key, QmString& text) = 0;
  // Puts the record into the leaf left of the selector's position (splitting a full leaf first, which adds one
  // entry to the node); returns its record number.
  virtual int32_t InsertIntoLeaf(const QmFileRecord& record, QmLeafEntrySelector& selector) = 0;
  // Removes the record with the selector's key, or the one at offset in the selector's leaf, into out when one is
  // given (balancing a leaf that would fall below the minimum first, which can remove one entry from the node);
  // returns its record number.
  virtual int32_t DeleteFromLeaf(QmFileRecord* out, QmLeafEntrySelector& selector) = 0;
  virtual int32_t DeleteFromLeaf(QmFileRecord* out, int32_t offset, QmLeafEntrySelector& selector) = 0;
  // Reads the record with the selector's key into record and returns its number, or returns 0 when there is none.
  virtual int32_t GetRecordFromLeaf(QmFileRecord& record, const QmLeafEntrySelector& selector) = 0;
  // Reads the record at offset of a leaf.
  virtual void GetRecordFromLeaf(QmFileRecord& record, int32_t leaf, int32_t offset) = 0;
  virtual int32_t GetNumberOfRecordsInLeaf(int32_t leaf) = 0;
  // The leaves in use, in file order.
  virtual int32_t GetFirstLeafBookmark() = 0;
  virtual int32_t GetNextLeafBookmark(int32_t bookmark) = 0;
  bool IsValidBookmark(int32_t bookmark) const noexcept { return bookmark != -1; }
  // A new, cleared record of the file, owned by the caller.
  virtual std::unique_ptr<QmFileRecord> GetNewRecord() = 0;
  // Makes the changes to the leaves visible to every user of the data file.
  virtual void Flush() = 0;

 protected:
  virtual void ReadDerived(int32_t version, const char* bytes, uint32_t size) = 0;
  virtual void StoreDerived(char* bytes, uint32_t size) = 0;
};
