// The internal nodes of the clustered file's B+-tree primary index. A node is one 4096-byte page of the index file:
//
//   0    key count n
//   4    the node that was the parent when a split made this node (not kept up to date)
//   8    local offset of child 0 (always 0), 12 child 0
//   16   n entries of k + 8 bytes: separator key i (k bytes, comparable form), local offset of child i + 1, child
//        i + 1; zero bytes after the last entry
//
// All words are little-endian 32-bit. Keys increase strictly from left to right and compare byte-wise (memcmp);
// every key in the subtree of the child right of a separator is at least that separator and below the next one.
// The local offset of a child is the number of records in all children left of it within the node, so that a
// record's number follows from the offsets met on the way down: child 0's offset is 0, and child i's is child
// i - 1's plus the records below child i - 1. Every operation here keeps that true.
//
// QmBTreeNode is a view over a mapped page; it holds no copy, so it stays valid only while the page stays mapped
// where it was (growing the index file maps it anew). Entries are reached through QmBTreeNodeEntry positions: the
// position of entry i is the address of its key, and the child pair left of it (the pair of the child the entry
// begins) lies in the eight bytes before it; the node's end is the position behind the last entry.
#pragma once

#include <cstdint>
#include <cstring>

#include "library/drivers/qm_page_bytes.h"

// A key in comparable form: its bytes and its length.
struct QmBTreeKey {
  const unsigned char* bytes = nullptr;
  uint32_t length = 0;
};

class QmBTreeNodeEntry {
 public:
  QmBTreeNodeEntry() = default;
  QmBTreeNodeEntry(char* position, uint32_t keyLength) noexcept : position_(position), keyLength_(keyLength) {}

  char* GetPosition() const noexcept { return position_; }
  uint32_t GetEntrySize() const noexcept { return keyLength_ + 8; }
  const unsigned char* GetKey() const noexcept { return reinterpret_cast<const unsigned char*>(position_); }
  void SetKey(const unsigned char* key) const noexcept { std::memcpy(position_, key, keyLength_); }
  // Compares the entry's key with key over the key length (memcmp).
  int CompareKey(const unsigned char* key) const noexcept { return std::memcmp(position_, key, keyLength_); }

  // The child pair left of the position: the child before it.
  uint32_t GetLeftOffset() const noexcept { return QmGetPageWord<uint32_t>(position_ - 8); }
  void SetLeftOffset(uint32_t offset) const noexcept { QmPutPageWord(position_ - 8, offset); }
  int32_t GetLeftChild() const noexcept { return QmGetPageWord<int32_t>(position_ - 4); }
  void SetLeftChild(int32_t child) const noexcept { QmPutPageWord(position_ - 4, child); }
  // The child pair right of the entry's key: the child after it.
  uint32_t GetOffset() const noexcept { return QmGetPageWord<uint32_t>(position_ + keyLength_); }
  void SetOffset(uint32_t offset) const noexcept { QmPutPageWord(position_ + keyLength_, offset); }
  int32_t GetChild() const noexcept { return QmGetPageWord<int32_t>(position_ + keyLength_ + 4); }
  void SetChild(int32_t child) const noexcept { QmPutPageWord(position_ + keyLength_ + 4, child); }

  QmBTreeNodeEntry& operator++() noexcept {
    position_ += GetEntrySize();
    return *this;
  }
  QmBTreeNodeEntry& operator--() noexcept {
    position_ -= GetEntrySize();
    return *this;
  }
  QmBTreeNodeEntry operator+(int32_t count) const noexcept {
    return QmBTreeNodeEntry(position_ + static_cast<int64_t>(count) * GetEntrySize(), keyLength_);
  }
  QmBTreeNodeEntry operator-(int32_t count) const noexcept { return *this + -count; }
  // The number of entries from other to this position.
  int32_t operator-(const QmBTreeNodeEntry& other) const noexcept {
    return static_cast<int32_t>((position_ - other.position_) / static_cast<int64_t>(GetEntrySize()));
  }
  bool operator==(const QmBTreeNodeEntry& other) const noexcept { return position_ == other.position_; }
  bool operator<(const QmBTreeNodeEntry& other) const noexcept { return position_ < other.position_; }

 private:
  char* position_ = nullptr;
  uint32_t keyLength_ = 0;
};

class QmBTreeNode {
 public:
  static constexpr uint32_t kPageSize = 4096;
  static constexpr uint32_t kHeaderSize = 16;

  QmBTreeNode() = default;
  // A view of the node in page, whose keys are keyLength bytes long.
  QmBTreeNode(char* page, uint32_t keyLength) noexcept : page_(page), keyLength_(keyLength) {}

  char* GetPage() const noexcept { return page_; }
  uint32_t GetKeyLength() const noexcept { return keyLength_; }
  int32_t GetKeyCount() const noexcept { return QmGetPageWord<int32_t>(page_); }
  void SetParent(int32_t node) const noexcept { QmPutPageWord(page_ + 4, node); }
  // The most keys a page can hold for this key length.
  int32_t GetCapacity() const noexcept { return static_cast<int32_t>((kPageSize - kHeaderSize) / (keyLength_ + 8)); }

  QmBTreeNodeEntry Begin() const noexcept { return QmBTreeNodeEntry(page_ + kHeaderSize, keyLength_); }
  QmBTreeNodeEntry End() const noexcept { return Begin() + GetKeyCount(); }
  QmBTreeNodeEntry At(int32_t index) const noexcept { return Begin() + index; }
  int32_t IndexOf(const QmBTreeNodeEntry& position) const noexcept { return position - Begin(); }

  // Count 0, parent 0, child 0's pair (0, 0).
  void Clear() const noexcept { std::memset(page_, 0, kHeaderSize); }

  // The searches by key return the first entry whose key is greater than key (equal keys are passed over), whose
  // left child is the one that holds key; the counting forms then add 1, subtract 1 or add amount to the local
  // offsets of every entry from that position to the end.
  QmBTreeNodeEntry Search(const unsigned char* key) const noexcept;
  QmBTreeNodeEntry IncrementSearch(const unsigned char* key) const noexcept;
  QmBTreeNodeEntry DecrementSearch(const unsigned char* key) const noexcept;
  QmBTreeNodeEntry IncreaseSearch(const unsigned char* key, uint32_t amount) const noexcept;
  // The searches by record number r (records before the wanted one within the node) return the first entry whose
  // local offset is greater than r (unsigned); the wanted record lies in its left child at r minus that child's
  // offset.
  QmBTreeNodeEntry SequenceNumberSearch(uint32_t r) const noexcept;
  QmBTreeNodeEntry SequenceNumberDecrementSearch(uint32_t r) const noexcept;
  QmBTreeNodeEntry SequenceNumberIncrementSearch(uint32_t r) const noexcept;
  // Adds amount (modulo 2^32) to the local offsets of the entries from position to the end.
  void AdjustOffsets(QmBTreeNodeEntry from, uint32_t amount) const noexcept;

  // Moves the entries from position on up by one entry and writes key at position; the key count grows by one.
  // The new entry's pair is what the moved bytes left there; the caller sets it. A node whose page is full is
  // refused ("Cannot insert into node; it is full").
  void InsertEntry(QmBTreeNodeEntry position, const unsigned char* key) const;
  // Removes the entry at position: the later entries move down by one, the freed entry at the end is zeroed and
  // the key count falls by one.
  void RemoveEntry(QmBTreeNodeEntry position) const noexcept;

  // Splits node around its middle entry (n / 2): node keeps the entries before it, newNode (empty) takes the middle
  // entry's pair as its child 0 and the entries after it, rebased by the middle entry's offset m, and the middle
  // key goes into parent at parentPosition with the offset of the child left of it plus m. The new parent entry's
  // child is the caller's to set. A node with fewer than two keys is refused ("Cannot split node; too few
  // entries").
  static void Split(const QmBTreeNode& node, QmBTreeNodeEntry parentPosition, const QmBTreeNode& parent,
                    const QmBTreeNode& newNode);
  // Merges right, the child right of the separator at separator in parent, into left, the child left of it: the
  // separator key and right's pairs follow left's entries, rebased by the records of left's subtree; the separator
  // leaves parent and right is emptied. Nodes that do not fit one page together are refused.
  static void Merge(const QmBTreeNode& left, QmBTreeNodeEntry separator, const QmBTreeNode& parent,
                    const QmBTreeNode& right);
  // Moves right's first child to the end of left through the separator at separator.
  static void RotateLeft(const QmBTreeNode& left, QmBTreeNodeEntry separator, const QmBTreeNode& right);
  // Moves left's last child to the front of right through the separator at separator.
  static void RotateRight(const QmBTreeNode& left, QmBTreeNodeEntry separator, const QmBTreeNode& right);

 private:
  void SetKeyCount(int32_t count) const noexcept { QmPutPageWord(page_, count); }
  // Refuses to grow the node beyond its page.
  void RequireRoom(int32_t added, const char* method) const;

  char* page_ = nullptr;
  uint32_t keyLength_ = 0;
};
