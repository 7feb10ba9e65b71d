// The leaves of a PAD clustered data file (".qdf"): pages of equal length, leaf n at byte n x leaf length, each
//
//   0    tag: "LEAF" for a leaf in use, "FREE" for a released one
//   4    in use: the record count c; released: the next released leaf, -1 for none (32-bit little-endian)
//   8    c records in ascending key order, without gaps; zero bytes to the leaf's end
//
// PADLeafViews maps the data file in windows of whole leaves (1 MiB, or one leaf when leaves are longer) and keeps
// up to 256 of them, the least recently used going first: mapping and unmapping a view for every leaf touched would
// cost a flush of the processor's address caches each time. A window in use (pinned by a PADLeaf) is never given
// to another part of the file, but it is mapped anew when the file's length changes, so a leaf's bytes are always
// reached through its window. PADLeaf is a short-lived view of one leaf; records move inside it with single block
// moves.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>

#include "library/io/qm_file_mapping.h"

class QmFileRecord;

class PADLeafViews {
 public:
  static constexpr uint32_t kWindowBytes = uint32_t{1} << 16;
  static constexpr size_t kMostWindows = 4096;

  struct Window {
    std::unique_ptr<QmFileView> view;
    uint32_t start = 0;
    int32_t pins = 0;
    uint64_t lastUse = 0;
  };

  PADLeafViews(QmFileMapping& mapping, int32_t leafLength);
  PADLeafViews(const PADLeafViews&) = delete;
  PADLeafViews& operator=(const PADLeafViews&) = delete;

  int32_t GetLeafLength() const noexcept { return leafLength_; }
  // A new leaf length lets go of every window.
  void SetLeafLength(int32_t leafLength);
  // Takes the data file's length as it now is: windows reaching past it are cut back, or let go.
  void SetFileLength(uint32_t length);
  // The window holding the leaf, pinned until Release.
  Window& Acquire(int32_t leaf);
  void Release(Window& window) noexcept;

 private:
  uint32_t WindowLeaves() const noexcept;

  QmFileMapping& mapping_;
  int32_t leafLength_;
  uint32_t fileLength_;
  uint64_t clock_ = 0;
  // By window number (the first leaf's number divided by the leaves of a window).
  std::map<uint32_t, std::unique_ptr<Window>> windows_;
};

class PADLeaf {
 public:
  static constexpr int32_t kHeaderSize = 8;

  // Maps the leaf, whose records are recordLength bytes long.
  PADLeaf(PADLeafViews& views, int32_t leaf, int32_t recordLength);
  PADLeaf(const PADLeaf&) = delete;
  PADLeaf& operator=(const PADLeaf&) = delete;
  // Unpins the leaf's window.
  ~PADLeaf();

  int32_t GetNumber() const noexcept { return leaf_; }
  // The most records the leaf has room for.
  int32_t GetCapacity() const noexcept { return (views_.GetLeafLength() - kHeaderSize) / recordLength_; }
  bool HasTag(const char* tag) const { return std::memcmp(Bytes(), tag, 4) == 0; }
  void SetTag(const char* tag) { std::memcpy(Bytes(), tag, 4); }
  // The word at 4: the record count of a leaf in use, the next released leaf of a released one.
  int32_t GetCount() const;
  void SetCount(int32_t count);
  // Record index (below the count), unchecked.
  const char* GetRecord(int32_t index) const { return Bytes() + kHeaderSize + index * recordLength_; }
  // Zeroes the whole leaf.
  void Clear();

  // The lower bound of a key among the records: the first index whose record's key is not below it, found by
  // halving; compare(record bytes) is the record's key compared with the key (memcmp order). found tells whether
  // the record there has the key.
  template <class Compare>
  int32_t FindRecord(Compare compare, bool& found) const {
    int32_t low = 0;
    int32_t high = GetCount();
    while (low < high) {
      const int32_t middle = low + (high - low) / 2;
      if (compare(GetRecord(middle)) < 0) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    found = low < GetCount() && compare(GetRecord(low)) == 0;
    return low;
  }
  // Moves the records from position on up by one and copies the record into position; the count grows.
  void InsertRecord(int32_t position, const QmFileRecord& record);
  // Copies record position into record (when given), moves the later ones down by one, zeroes the freed slot and
  // lowers the count.
  void DeleteRecord(int32_t position, QmFileRecord* record);
  // Of c records the first c / 2 stay; the others move to the start of newLeaf.
  void Split(PADLeaf& newLeaf);
  // Appends all of other's records to this leaf and empties other.
  void Merge(PADLeaf& other);

 private:
  char* Bytes() const;
  void CheckRecord(const QmFileRecord& record) const;

  PADLeafViews& views_;
  int32_t leaf_;
  int32_t recordLength_;
  PADLeafViews::Window& window_;
  uint32_t offset_;
};
