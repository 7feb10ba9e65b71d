// QmBTreeIndex: the B+-tree primary index of a clustered file. Its file (".qdx") is mapped whole and read and
// changed in place, in 4096-byte pages: page 0 is the header, page n + 1 holds node n (qm_btree_node.h). The lowest
// nodes point at the leaves of a QmLeafProvider, which the index does not own.
//
// Header page (little-endian 32-bit words):
//   0    "Tolvaric"            8    "B(+)-Tree Primary Index" and NUL       32   version 530
//   36   root node number      40   height (node levels below the root)     44   internal minimum degree t
//   48   first free node, -1 for none
//   52   the leaf provider's part (QmLeafProvider::Store)
//
// t = 4080 / (2k + 16) for keys of k bytes, so that a node of 2t - 1 keys fits its page; every node but the root
// holds t - 1 to 2t - 1 keys, the root 0 only at height 0. A free node's page holds the bytes DE AD BE EF over and
// over, except the word at 8, the next free node's number. Growing the file maps it anew, so a descent that
// allocates a node reaches its nodes again by number.
//
// Every change is made top-down in one pass: a full node is split before the descent enters it and a node at the
// minimum is topped up first, so that the provider can always add or remove one entry in the lowest node. Each
// descent records, level by level, the position from which it changed the local offsets; when the provider refuses
// the change (a duplicate or missing key), exactly those offsets are set back, and splits, rotations and merges
// made on the way stay, as they keep the tree whole.
//
// What the file says is checked before it is followed: node, child and free numbers inside the file, key counts
// up to 2t - 1, the degree matching the key length, a height no index reaches. Keys longer than 1012 bytes, for
// which t would fall below 2, are refused.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "library/core/qm_string.h"
#include "library/drivers/qm_btree_node.h"
#include "library/drivers/qm_leaf_provider.h"
#include "library/drivers/qm_primary_index.h"

class QmFileMapping;
class QmFileView;

class QmBTreeIndex : public QmPrimaryIndex {
 public:
  enum class ConstructorIndicator : int32_t { kEmpty = 0, kRebuild = 1 };

  static constexpr int32_t kVersion = 530;
  static constexpr uint32_t kPageSize = QmBTreeNode::kPageSize;
  static constexpr uint32_t kLongestKey = 1012;
  // A tree of t >= 2 over at most 2^32 records has fewer levels than this.
  static constexpr int32_t kMaxHeight = 32;

  // Creates the index file anew (replacing one that exists) and builds an empty index over the provider's first
  // leaf (kEmpty) or the index of the provider's leaves (kRebuild). A build that fails deletes the file.
  QmBTreeIndex(ConstructorIndicator which, QmLeafProvider& leaves, const char* fileName, QmProgressInterface& progress);
  // Opens an existing index file, for changing it when writable.
  QmBTreeIndex(QmLeafProvider& leaves, const char* fileName, bool writable);
  // Stores the header (a failure is swallowed) and unmaps the file.
  ~QmBTreeIndex() override;

  void BeginUpdates() override {}
  void CommitUpdates() override;
  const char* GetTypeName() const override { return "B(+)-Tree Primary Index"; }
  int32_t GetVersion() const override { return kVersion; }

  uint32_t CalculateNumberOfRecords() override;
  int32_t Insert(const QmFileRecord& record) override;
  int32_t Delete(const QmFileRecord& keyRecord, QmFileRecord* out) override;
  // A number outside 1 to the record count is refused before anything changes.
  int32_t Delete(int32_t recordNumber, QmFileRecord* out) override;
  void GetRecord(int32_t recordNumber, QmFileRecord& record) override;
  int32_t GetRecord(const QmFileRecord& keyRecord, QmFileRecord& record) override;
  // Builds the nodes anew from the provider's leaves (sorted by their first keys), without moving a record. A
  // rebuild that fails deletes the index file, so that the next open builds it again, and leaves this index
  // unusable.
  void Rebuild(QmProgressInterface& progress) override;
  void Reload() override;
  void Dump(QmString& text) override;
  void Dump(QmOutputStreamInterface& stream) override;

  // t for keys of keyLength bytes; a key longer than kLongestKey (or of no bytes) is refused.
  static uint32_t MinimumDegreeFor(uint32_t keyLength);

 protected:
  void ReadDerivedHeader(int32_t version, const char* bytes, uint32_t size) override;
  void StoreDerivedHeader(char* bytes, uint32_t size) override;

 private:
  // One level of a descent: the node and the index of the entry from which its offsets were changed.
  struct Step {
    int32_t node;
    int32_t index;
  };
  struct Path {
    std::array<Step, kMaxHeight + 1> steps;
    int32_t size = 0;
    void Add(int32_t node, int32_t index) noexcept { steps[static_cast<size_t>(size++)] = Step{node, index}; }
    Step& Last() noexcept { return steps[static_cast<size_t>(size - 1)]; }
  };

  int32_t GetNodeCount() const noexcept;
  char* GetPage(int32_t page) const noexcept;
  // Node n, checked: inside the file and holding at most 2t - 1 keys.
  QmBTreeNode Node(int32_t node) const;
  // Refuses work on an index whose rebuild failed, and changes to one open for reading.
  void CheckUsable() const;
  void CheckWritable() const;
  // Maps the whole file again after its length changed, checking that it is whole pages with a node.
  void MapWholeFile();
  void Grow(int32_t bytes);
  // Takes the first free node, or a new page at the end of the file; its first 16 bytes are zeroed.
  int32_t AllocateNode();
  void FreeNode(int32_t node);
  // Splits the full root under a new root; the tree grows one level.
  void SplitRoot();
  // Splits the left child of entry index of node x when it is full, before a descent enters it; returns the index
  // of the entry whose left child holds key afterwards. The new separator gets amount more when key lies left of
  // it (the records the descent is adding).
  int32_t SplitChild(int32_t x, int32_t index, const unsigned char* key, uint32_t amount);
  // Tops up the left child of entry index of node x from a sibling when it holds t - 1 keys or fewer, before a
  // deletion enters it; returns the index of the entry whose left child the descent enters afterwards.
  int32_t TopUpChild(int32_t x, int32_t index);
  // A deletion's descent, by key (key not null) or by record offset n, lowering the offsets on the way and topping
  // up every node it enters; fills path and selector. By offset, n ends as the record's index in its leaf.
  void DescendToDelete(const unsigned char* key, uint32_t& n, Path& path, QmLeafEntrySelector& selector);
  // A deletion by key (key not null) or by record offset n.
  int32_t DeleteAlongDescent(const unsigned char* key, uint32_t n, QmFileRecord* out);
  // Ends a deletion, whether it succeeded or not: a root left without keys above the leaves gives way to its only
  // child.
  void CollapseRoot();
  // After a failed change: adds amount to the offsets the descent of path changed, level by level (in the lowest
  // node from the selector's position, which the provider may have moved), and lowers a root emptied on the way.
  // trail names the fix-up in the call path.
  void FixFailedDescent(Path& path, const QmLeafEntrySelector& selector, uint32_t amount, const char* trail);
  // Refuses a record number outside the file before a deletion changes anything.
  void CheckRecordNumber(int32_t recordNumber);
  // Adds the entry of a leaf of count records whose first key is key; the leaves come in key order.
  void InsertLeafIntoTreeOnly(int32_t leaf, uint32_t count, const unsigned char* key);
  // Draws node and its subtrees; visits counts down the nodes a tree can have.
  void RecursiveDump(QmString& text, int32_t node, int32_t levelsBelow, uint32_t globalOffset, int32_t& visits);
  // Deletes the index file after a failed build, so that the next open builds the index again.
  void DeleteFileAfterFailure() noexcept;

  QmLeafProvider& leaves_;
  int32_t height_ = 0;
  uint32_t keyLength_ = 0;
  int32_t root_ = 0;
  uint32_t minimumDegree_ = 0;
  int32_t freeList_ = -1;
  bool writable_ = true;
  bool broken_ = false;
  QmString fileName_;
  std::vector<unsigned char> key_;
  std::unique_ptr<QmFileMapping> mapping_;
  std::unique_ptr<QmFileView> view_;
};
