// QmBTreeIndex: the whole-tree operations, the rebuild from the leaves and the dump.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/core/qm_stream.h"
#include "library/drivers/qm_btree_index.h"
#include "library/files/qm_file_record.h"
#include "library/io/qm_file_mapping.h"

namespace {

constexpr const char* kClassName = "QmBTreeIndex";
constexpr int32_t kLongestIndent = 64;

// One leaf of the data file as the rebuild sees it: its number, its record count and where its first key lies in
// the rebuild's key store.
struct LeafEntry {
  int32_t leaf;
  uint32_t count;
  size_t keyOffset;
};

void AppendLine(QmString& text, const std::string& line) {
  text << line.c_str() << "\r\n";
}

}  // namespace

// The leaves are sorted by their first keys first: a split takes its new leaf from the free list or the end of
// the file, so file order is key order only for a file that never reused a leaf.
void QmBTreeIndex::Rebuild(QmProgressInterface& progress) try {
  CheckWritable();
  try {
    progress.SetRange(0, 100);
    std::vector<LeafEntry> leaves;
    std::vector<unsigned char> keys;
    const std::unique_ptr<QmFileRecord> record = leaves_.GetNewRecord();
    int32_t emptyLeaf = -1;
    for (int32_t leaf = leaves_.GetFirstLeafBookmark(); leaves_.IsValidBookmark(leaf);
         leaf = leaves_.GetNextLeafBookmark(leaf)) {
      const int32_t count = leaves_.GetNumberOfRecordsInLeaf(leaf);
      if (count == 0) {
        emptyLeaf = leaf;
        continue;
      }
      leaves_.GetRecordFromLeaf(*record, leaf, 0);
      const size_t offset = keys.size();
      keys.resize(offset + keyLength_);
      leaves_.ExtractKey(*record, keys.data() + offset);
      leaves.push_back(LeafEntry{leaf, static_cast<uint32_t>(count), offset});
    }
    if (emptyLeaf != -1) {
      if (!leaves.empty()) {
        QmFileException::ThrowFormatted(
            "Leaf %d of the data file holds no records, but the file has other leaves in use; the file is damaged",
            kClassName, fileName_, emptyLeaf);
      }
      leaves.push_back(LeafEntry{emptyLeaf, 0, 0});
    }
    if (leaves.empty()) {
      QmFileException::Throw("The data file has no leaf in use; the file is damaged", kClassName, fileName_);
    }
    const int32_t leafCount = static_cast<int32_t>(leaves.size());
    progress.SetPosition(10);
    progress.SetRange(0, leafCount + 10);

    const auto keyOf = [&](const LeafEntry& entry) { return keys.data() + entry.keyOffset; };
    std::sort(leaves.begin(), leaves.end(), [&](const LeafEntry& a, const LeafEntry& b) {
      const int order = std::memcmp(keyOf(a), keyOf(b), keyLength_);
      return order < 0 || (order == 0 && a.leaf < b.leaf);
    });
    for (int32_t i = 1; i < leafCount; ++i) {
      if (std::memcmp(keyOf(leaves[i - 1]), keyOf(leaves[i]), keyLength_) == 0) {
        QmFileException::ThrowFormatted(
            "Leaves %d and %d of the data file begin with the same key; the file is damaged", kClassName, fileName_,
            leaves[i - 1].leaf, leaves[i].leaf);
      }
    }

    Grow(static_cast<int32_t>(kPageSize) - view_->GetLength());
    freeList_ = -1;
    height_ = 0;
    root_ = AllocateNode();
    const QmBTreeNode root = Node(root_);
    root.Begin().SetLeftOffset(0);
    root.Begin().SetLeftChild(leaves.front().leaf);
    StoreHeader(GetPage(0), kPageSize);
    progress.StepIt();
    for (int32_t i = 1; i < leafCount; ++i) {
      InsertLeafIntoTreeOnly(leaves[i].leaf, leaves[i].count, keyOf(leaves[i]));
      progress.StepIt();
    }
  } catch (...) {
    DeleteFileAfterFailure();
    throw;
  }
}
QM_TRAIL_STD("Rebuild()", kClassName)

void QmBTreeIndex::InsertLeafIntoTreeOnly(int32_t leaf, uint32_t count, const unsigned char* key) try {
  if (Node(root_).GetKeyCount() >= static_cast<int32_t>(2 * minimumDegree_ - 1)) {
    SplitRoot();
  }
  int32_t x = root_;
  for (int32_t level = 0; level < height_; ++level) {
    const QmBTreeNode node = Node(x);
    const int32_t index = SplitChild(x, node.IndexOf(node.IncreaseSearch(key, count)), key, count);
    x = Node(x).At(index).GetLeftChild();
  }
  const QmBTreeNode node = Node(x);
  const QmBTreeNodeEntry position = node.IncreaseSearch(key, count);
  const uint32_t before = position.GetLeftOffset();
  const int32_t previous = position.GetLeftChild();
  node.InsertEntry(position, key);
  position.SetOffset(before + static_cast<uint32_t>(leaves_.GetNumberOfRecordsInLeaf(previous)));
  position.SetChild(leaf);
}
QM_TRAIL("InsertLeafIntoTreeOnly()", kClassName)

void QmBTreeIndex::Dump(QmString& text) try {
  CheckUsable();
  text << "Index is a B(+)-Tree of height " << static_cast<uint32_t>(height_) << " with root of "
       << static_cast<uint32_t>(root_) << "\r\n";
  text << "Keys have a length of " << keyLength_ << "\r\n";
  text << "Internal minimum degree is " << minimumDegree_ << " and leaf minimum degreee is "
       << static_cast<uint32_t>(leaves_.GetLeafMinimumDegree()) << "\r\n";
  text << "There are " << CalculateNumberOfRecords() << " records in the data file\r\n";
  int32_t visits = GetNodeCount();
  RecursiveDump(text, root_, height_, 0, visits);
}
QM_TRAIL("Dump()", kClassName)

void QmBTreeIndex::Dump(QmOutputStreamInterface& stream) try {
  QmString text;
  Dump(text);
  stream.WriteLine(text);
}
QM_TRAIL("Dump()", kClassName)

void QmBTreeIndex::RecursiveDump(QmString& text, int32_t node, int32_t levelsBelow, uint32_t globalOffset,
                                 int32_t& visits) try {
  // A tree visits each node once; nodes that name each other again would draw without end.
  if (--visits < 0) {
    QmFileException::Throw("The nodes of the index file do not form a tree; the index is damaged", kClassName,
                           fileName_);
  }
  const std::string indent(static_cast<size_t>(std::min(2 * (height_ - levelsBelow), kLongestIndent)), ' ');
  const QmBTreeNode x = Node(node);
  const QmBTreeNodeEntry first = x.Begin();
  AppendLine(text, indent + "|");
  if (levelsBelow == 0) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "%s|- Leaf at child pointer %6d with local sequence number %6d, initial key unknown", indent.c_str(),
                  first.GetLeftChild(), static_cast<int32_t>(first.GetLeftOffset()));
    AppendLine(text, line);
    for (QmBTreeNodeEntry entry = first; entry < x.End(); ++entry) {
      std::snprintf(line, sizeof line, "%s|- Leaf at child pointer %6d with local sequence number %6d, initial key is ",
                    indent.c_str(), entry.GetChild(), static_cast<int32_t>(entry.GetOffset()));
      text << line;
      leaves_.DumpKey(entry.GetKey(), text);
      text << "\r\n";
    }
  } else {
    const auto branch = [&](int32_t child, uint32_t offset) {
      text << indent.c_str() << "+-+ Branch to node " << static_cast<uint32_t>(child) << " with a local offset of "
           << offset << " and a global offset of " << globalOffset + offset << "\r\n";
      RecursiveDump(text, child, levelsBelow - 1, globalOffset + offset, visits);
      AppendLine(text, indent + "+-+");
    };
    branch(first.GetLeftChild(), first.GetLeftOffset());
    for (QmBTreeNodeEntry entry = first; entry < x.End(); ++entry) {
      AppendLine(text, indent + "|");
      text << indent.c_str() << "|- Initial key in next branch is ";
      leaves_.DumpKey(entry.GetKey(), text);
      text << "\r\n";
      AppendLine(text, indent + "|");
      branch(entry.GetChild(), entry.GetOffset());
    }
  }
  AppendLine(text, indent + "|");
}
QM_TRAIL_STD("RecursiveDump()", kClassName)
