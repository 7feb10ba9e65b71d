#include "library/drivers/qm_btree_index.h"

#include <cstring>
#include <limits>

#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/drivers/qm_page_bytes.h"
#include "library/io/qm_file_mapping.h"
#include "library/io/qm_io_interface.h"

namespace {

constexpr const char* kClassName = "QmBTreeIndex";
constexpr uint32_t kNodeRoom = QmBTreeNode::kPageSize - QmBTreeNode::kHeaderSize;
constexpr unsigned char kFreePattern[] = {0xDE, 0xAD, 0xBE, 0xEF};
// The derived header: root, height, t, free list.
constexpr uint32_t kDerivedSize = 16;

}  // namespace

uint32_t QmBTreeIndex::MinimumDegreeFor(uint32_t keyLength) try {
  if (keyLength < 1 || keyLength > kLongestKey) {
    QmException::ThrowFormatted(
        "Keys of %u bytes cannot be indexed; a primary index takes keys of 1 to %u bytes (its nodes must hold at "
        "least three keys)",
        kClassName, keyLength, kLongestKey);
  }
  return kNodeRoom / (2 * keyLength + 16);
}
QM_TRAIL("MinimumDegreeFor()", kClassName)

QmBTreeIndex::QmBTreeIndex(ConstructorIndicator which, QmLeafProvider& leaves, const char* fileName,
                           QmProgressInterface& progress) try
    : leaves_(leaves), fileName_(fileName) {
  if (which != ConstructorIndicator::kEmpty && which != ConstructorIndicator::kRebuild) {
    QmException::Throw("invalid parameter: eWhichBuild", kClassName);
  }
  keyLength_ = leaves.GetKeyLength();
  minimumDegree_ = MinimumDegreeFor(keyLength_);
  key_.assign(keyLength_, 0);
  try {
    mapping_ = std::make_unique<QmFileMapping>(fileName, QM_IO_READ | QM_IO_WRITE | QM_IO_CREATE,
                                               static_cast<int32_t>(kPageSize));
    view_ = std::make_unique<QmFileView>(*mapping_, 0, static_cast<int32_t>(kPageSize), false);
    if (which == ConstructorIndicator::kRebuild) {
      Rebuild(progress);
      return;
    }
    progress.SetRange(0, 1);
    progress.SetPosition(0);
    freeList_ = -1;
    height_ = 0;
    root_ = AllocateNode();
    const QmBTreeNode root = Node(root_);
    leaves_.CreateFirstLeaf(root.Begin());
    StoreHeader(GetPage(0), kPageSize);
    progress.SetPosition(1);
  } catch (...) {
    DeleteFileAfterFailure();
    throw;
  }
}
QM_TRAIL_STD(
    "QmBTreeIndex(QmBTreeIndex::ConstructorIndicator, QmLeafProvider &theLeaves, const char *, QmProgressInterface "
    "&)",
    kClassName)

QmBTreeIndex::QmBTreeIndex(QmLeafProvider& leaves, const char* fileName, bool writable) try
    : leaves_(leaves), writable_(writable), fileName_(fileName) {
  try {
    mapping_ = std::make_unique<QmFileMapping>(fileName, writable ? QM_IO_READ | QM_IO_WRITE : QM_IO_READ, 0);
    MapWholeFile();
    ReadHeader(GetPage(0), kPageSize);
    key_.assign(keyLength_, 0);
  } catch (...) {
    view_.reset();
    mapping_.reset();
    throw;
  }
}
QM_TRAIL_STD("constructor(QmLeafProvider &, const char *)", kClassName)

QmBTreeIndex::~QmBTreeIndex() {
  if (writable_ && !broken_ && view_ != nullptr) {
    try {
      StoreHeader(GetPage(0), kPageSize);
    } catch (...) {
      // A destructor reports nothing; the header of the last commit stays.
    }
  }
  view_.reset();
  mapping_.reset();
}

void QmBTreeIndex::DeleteFileAfterFailure() noexcept {
  broken_ = true;
  view_.reset();
  mapping_.reset();
  try {
    QmIOInterface::Delete(fileName_);
  } catch (...) {
    // The failure of the build is the one the caller needs.
  }
}

void QmBTreeIndex::MapWholeFile() {
  const uint32_t length = mapping_->GetFileLength();
  if (length % kPageSize != 0 || length < 2 * kPageSize ||
      length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
    QmFileException::ThrowFormatted(
        "The index file \"%s\" is %u bytes long; an index file is a whole number of 4096-byte pages, at least two",
        kClassName, fileName_, fileName_.GetCString(), length);
  }
  if (view_ == nullptr) {
    view_ = std::make_unique<QmFileView>(*mapping_, 0, static_cast<int32_t>(length), !writable_);
  } else {
    view_->Reset(0, static_cast<int32_t>(length));
  }
}

int32_t QmBTreeIndex::GetNodeCount() const noexcept {
  return view_->GetLength() / static_cast<int32_t>(kPageSize) - 1;
}

char* QmBTreeIndex::GetPage(int32_t page) const noexcept {
  return view_->GetData() + static_cast<size_t>(page) * kPageSize;
}

QmBTreeNode QmBTreeIndex::Node(int32_t node) const {
  if (node < 0 || node >= GetNodeCount()) {
    QmFileException::ThrowFormatted("Node %d is outside the index file \"%s\", which holds nodes 0 to %d", kClassName,
                                    fileName_, node, fileName_.GetCString(), GetNodeCount() - 1);
  }
  const QmBTreeNode result(GetPage(node + 1), keyLength_);
  const int32_t count = result.GetKeyCount();
  if (count < 0 || count > static_cast<int32_t>(2 * minimumDegree_ - 1)) {
    QmFileException::ThrowFormatted("Node %d of the index file \"%s\" holds %d keys; a node holds 0 to %u", kClassName,
                                    fileName_, node, fileName_.GetCString(), count, 2 * minimumDegree_ - 1);
  }
  return result;
}

void QmBTreeIndex::CheckUsable() const {
  if (broken_) {
    QmFileException::ThrowFormatted(
        "The primary index \"%s\" is incomplete after a failed rebuild; open the file again to rebuild it", kClassName,
        fileName_, fileName_.GetCString());
  }
}

void QmBTreeIndex::CheckWritable() const {
  CheckUsable();
  if (!writable_) {
    QmFileException::ThrowFormatted("The primary index \"%s\" is open for reading only", kClassName, fileName_,
                                    fileName_.GetCString());
  }
}

void QmBTreeIndex::ReadDerivedHeader(int32_t, const char* bytes, uint32_t size) try {
  if (size < kDerivedSize) {
    QmException::Throw("The index header is too short", kClassName);
  }
  root_ = QmGetPageWord<int32_t>(bytes);
  height_ = QmGetPageWord<int32_t>(bytes + 4);
  const int32_t degree = QmGetPageWord<int32_t>(bytes + 8);
  freeList_ = QmGetPageWord<int32_t>(bytes + 12);
  leaves_.Read(bytes + kDerivedSize, size - kDerivedSize);
  keyLength_ = leaves_.GetKeyLength();
  minimumDegree_ = MinimumDegreeFor(keyLength_);
  const char* fileName = fileName_.GetCString();
  if (degree != static_cast<int32_t>(minimumDegree_)) {
    QmFileException::ThrowFormatted(
        "The index file \"%s\" gives an internal minimum degree of %d, but keys of %u bytes have %u", kClassName,
        fileName_, fileName, degree, keyLength_, minimumDegree_);
  }
  if (height_ < 0 || height_ > kMaxHeight) {
    QmFileException::ThrowFormatted("The index file \"%s\" gives a height of %d; an index is 0 to %d levels high",
                                    kClassName, fileName_, fileName, height_, kMaxHeight);
  }
  const int32_t nodes = GetNodeCount();
  if (root_ < 0 || root_ >= nodes) {
    QmFileException::ThrowFormatted("The index file \"%s\" names root node %d, but holds nodes 0 to %d", kClassName,
                                    fileName_, fileName, root_, nodes - 1);
  }
  if (freeList_ != -1 && (freeList_ < 0 || freeList_ >= nodes)) {
    QmFileException::ThrowFormatted("The index file \"%s\" names free node %d, but holds nodes 0 to %d", kClassName,
                                    fileName_, fileName, freeList_, nodes - 1);
  }
}
QM_TRAIL("ReadDerivedHeader()", kClassName)

void QmBTreeIndex::StoreDerivedHeader(char* bytes, uint32_t size) try {
  if (size < kDerivedSize) {
    QmException::Throw("The header page has no room for the index's header", kClassName);
  }
  QmPutPageWord(bytes, root_);
  QmPutPageWord(bytes + 4, height_);
  QmPutPageWord(bytes + 8, static_cast<int32_t>(minimumDegree_));
  QmPutPageWord(bytes + 12, freeList_);
  leaves_.Store(bytes + kDerivedSize, size - kDerivedSize);
}
QM_TRAIL("StoreDerivedHeader()", kClassName)

void QmBTreeIndex::CommitUpdates() try {
  if (broken_) {
    return;
  }
  if (writable_) {
    StoreHeader(GetPage(0), kPageSize);
  }
  leaves_.Flush();
  if (writable_) {
    view_->Flush();
  }
}
QM_TRAIL("CommitUpdates()", kClassName)

void QmBTreeIndex::Reload() try {
  CheckUsable();
  mapping_->Invalidate();
  MapWholeFile();
  ReadHeader(GetPage(0), kPageSize);
}
QM_TRAIL("Reload()", kClassName)

void QmBTreeIndex::Grow(int32_t bytes) {
  const int64_t length = int64_t{view_->GetLength()} + bytes;
  if (length > std::numeric_limits<int32_t>::max()) {
    QmFileException::ThrowFormatted("The index file \"%s\" cannot grow beyond %d bytes", kClassName, fileName_,
                                    fileName_.GetCString(), std::numeric_limits<int32_t>::max());
  }
  mapping_->AdjustFileLength(bytes);
  view_->Reset(0, static_cast<int32_t>(length));
}

int32_t QmBTreeIndex::AllocateNode() {
  int32_t node = 0;
  if (freeList_ == -1) {
    Grow(static_cast<int32_t>(kPageSize));
    node = GetNodeCount() - 1;
  } else {
    node = freeList_;
    const int32_t nodes = GetNodeCount();
    const char* page = node >= 0 && node < nodes ? GetPage(node + 1) : nullptr;
    if (page == nullptr || std::memcmp(page, kFreePattern, sizeof kFreePattern) != 0) {
      QmFileException::ThrowFormatted("Node %d is on the free list of the index file \"%s\", but it is not free",
                                      kClassName, fileName_, node, fileName_.GetCString());
    }
    const int32_t next = QmGetPageWord<int32_t>(page + 8);
    if (next != -1 && (next < 0 || next >= nodes || next == node)) {
      QmFileException::ThrowFormatted("Free node %d of the index file \"%s\" names next free node %d", kClassName,
                                      fileName_, node, fileName_.GetCString(), next);
    }
    freeList_ = next;
  }
  QmBTreeNode(GetPage(node + 1), keyLength_).Clear();
  return node;
}

void QmBTreeIndex::FreeNode(int32_t node) {
  char* page = GetPage(node + 1);
  for (uint32_t i = 0; i < kPageSize; i += sizeof kFreePattern) {
    std::memcpy(page + i, kFreePattern, sizeof kFreePattern);
  }
  QmPutPageWord(page + 8, freeList_);
  freeList_ = node;
}

void QmBTreeIndex::SplitRoot() try {
  const int32_t newRoot = AllocateNode();
  const int32_t sibling = AllocateNode();
  const QmBTreeNode root = Node(newRoot);
  const QmBTreeNode oldRoot = Node(root_);
  const QmBTreeNode other = Node(sibling);
  oldRoot.SetParent(newRoot);
  other.SetParent(newRoot);
  QmBTreeNode::Split(oldRoot, root.Begin(), root, other);
  root.Begin().SetLeftChild(root_);
  root.Begin().SetChild(sibling);
  ++height_;
  root_ = newRoot;
}
QM_TRAIL("SplitRoot()", kClassName)

int32_t QmBTreeIndex::SplitChild(int32_t x, int32_t index, const unsigned char* key, uint32_t amount) {
  const int32_t child = Node(x).At(index).GetLeftChild();
  if (Node(child).GetKeyCount() < static_cast<int32_t>(2 * minimumDegree_ - 1)) {
    return index;
  }
  // The allocation may map the file anew: every node is reached again afterwards.
  const int32_t added = AllocateNode();
  const QmBTreeNode parent = Node(x);
  const QmBTreeNode newNode = Node(added);
  const QmBTreeNodeEntry separator = parent.At(index);
  newNode.SetParent(x);
  QmBTreeNode::Split(Node(child), separator, parent, newNode);
  separator.SetChild(added);
  if (separator.CompareKey(key) > 0) {
    separator.SetOffset(separator.GetOffset() + amount);
    return index;
  }
  return index + 1;
}

int32_t QmBTreeIndex::TopUpChild(int32_t x, int32_t index) {
  const QmBTreeNode parent = Node(x);
  const QmBTreeNodeEntry position = parent.At(index);
  const int32_t child = position.GetLeftChild();
  const QmBTreeNode node = Node(child);
  const int32_t least = static_cast<int32_t>(minimumDegree_) - 1;
  if (node.GetKeyCount() > least) {
    return index;
  }
  const bool last = index == parent.GetKeyCount();
  const int32_t sibling = last ? (index > 0 ? (position - 1).GetLeftChild() : x) : position.GetChild();
  if (sibling == x || sibling == child || child == x) {
    QmFileException::ThrowFormatted("Node %d of the index file \"%s\" does not name two children for child %d",
                                    kClassName, fileName_, x, fileName_.GetCString(), child);
  }
  const QmBTreeNode other = Node(sibling);
  if (last) {
    const QmBTreeNodeEntry separator = position - 1;
    if (other.GetKeyCount() > least) {
      QmBTreeNode::RotateRight(other, separator, node);
      return index;
    }
    QmBTreeNode::Merge(other, separator, parent, node);
    FreeNode(child);
    return index - 1;
  }
  // The search lowered the offset of the right sibling already; the rotation and the merge count the records of
  // this child from it, so it is raised again for them.
  if (other.GetKeyCount() > least) {
    QmBTreeNode::RotateLeft(node, position, other);
    const QmBTreeNodeEntry moved = node.End() - 1;
    moved.SetOffset(moved.GetOffset() + 1);
    return index;
  }
  position.SetOffset(position.GetOffset() + 1);
  QmBTreeNode::Merge(node, position, parent, other);
  FreeNode(sibling);
  return index;
}

void QmBTreeIndex::CollapseRoot() {
  if (height_ == 0 || Node(root_).GetKeyCount() != 0) {
    return;
  }
  const int32_t old = root_;
  const int32_t child = Node(old).Begin().GetLeftChild();
  Node(child);
  root_ = child;
  --height_;
  FreeNode(old);
}

void QmBTreeIndex::FixFailedDescent(Path& path, const QmLeafEntrySelector& selector, uint32_t amount,
                                    const char* trail) try {
  // The provider moves the position in the lowest node as it changes that node.
  if (selector.node.GetPage() != nullptr) {
    path.Last().index = selector.node.IndexOf(selector.position);
  }
  for (int32_t i = 0; i < path.size; ++i) {
    const Step& step = path.steps[static_cast<size_t>(i)];
    const QmBTreeNode node = Node(step.node);
    if (step.index <= node.GetKeyCount()) {
      node.AdjustOffsets(node.At(step.index), amount);
    }
  }
  CollapseRoot();
}
QM_TRAIL(trail, kClassName)

uint32_t QmBTreeIndex::CalculateNumberOfRecords() try {
  CheckUsable();
  uint32_t total = 0;
  int32_t x = root_;
  for (int32_t level = 0; level < height_; ++level) {
    const QmBTreeNodeEntry last = Node(x).End();
    total += last.GetLeftOffset();
    x = last.GetLeftChild();
  }
  const QmBTreeNodeEntry last = Node(x).End();
  return total + last.GetLeftOffset() + static_cast<uint32_t>(leaves_.GetNumberOfRecordsInLeaf(last.GetLeftChild()));
}
QM_TRAIL("CalculateNumberOfRecords()", kClassName)

void QmBTreeIndex::GetRecord(int32_t recordNumber, QmFileRecord& record) try {
  CheckUsable();
  if (recordNumber < 1) {
    QmException::ThrowFormatted("Record %d is not in the file; records are numbered from 1", kClassName, recordNumber);
  }
  uint32_t n = static_cast<uint32_t>(recordNumber) - 1;
  int32_t x = root_;
  for (int32_t level = 0; level < height_; ++level) {
    const QmBTreeNodeEntry position = Node(x).SequenceNumberSearch(n);
    n -= position.GetLeftOffset();
    x = position.GetLeftChild();
  }
  const QmBTreeNodeEntry position = Node(x).SequenceNumberSearch(n);
  n -= position.GetLeftOffset();
  leaves_.GetRecordFromLeaf(
      record, position.GetLeftChild(),
      n > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ? -1 : static_cast<int32_t>(n));
}
QM_TRAIL("GetRecord()", kClassName)

int32_t QmBTreeIndex::GetRecord(const QmFileRecord& keyRecord, QmFileRecord& record) try {
  CheckUsable();
  unsigned char* key = key_.data();
  leaves_.ExtractKey(keyRecord, key);
  QmLeafEntrySelector selector;
  int32_t x = root_;
  for (int32_t level = 0; level < height_; ++level) {
    const QmBTreeNodeEntry position = Node(x).Search(key);
    selector.globalOffset += position.GetLeftOffset();
    x = position.GetLeftChild();
  }
  selector.key = QmBTreeKey{key, keyLength_};
  selector.node = Node(x);
  selector.position = selector.node.Search(key);
  return leaves_.GetRecordFromLeaf(record, selector);
}
QM_TRAIL("GetRecord()", kClassName)

int32_t QmBTreeIndex::Insert(const QmFileRecord& record) try {
  CheckWritable();
  unsigned char* key = key_.data();
  leaves_.ExtractKey(record, key);
  Path path;
  QmLeafEntrySelector selector;
  try {
    if (Node(root_).GetKeyCount() >= static_cast<int32_t>(2 * minimumDegree_ - 1)) {
      SplitRoot();
    }
    int32_t x = root_;
    for (int32_t level = 0; level < height_; ++level) {
      const QmBTreeNode node = Node(x);
      path.Add(x, node.IndexOf(node.IncrementSearch(key)));
      path.Last().index = SplitChild(x, path.Last().index, key, 1);
      const QmBTreeNodeEntry position = Node(x).At(path.Last().index);
      selector.globalOffset += position.GetLeftOffset();
      x = position.GetLeftChild();
    }
    selector.key = QmBTreeKey{key, keyLength_};
    selector.node = Node(x);
    selector.position = selector.node.IncrementSearch(key);
    path.Add(x, selector.node.IndexOf(selector.position));
    return leaves_.InsertIntoLeaf(record, selector);
  } catch (const QmException&) {
    FixFailedDescent(path, selector, static_cast<uint32_t>(-1), "FixFailedInsertion()");
    throw;
  }
}
QM_TRAIL("Insert()", kClassName)

void QmBTreeIndex::DescendToDelete(const unsigned char* key, uint32_t& n, Path& path, QmLeafEntrySelector& selector) {
  int32_t x = root_;
  for (int32_t level = 0; level < height_; ++level) {
    const QmBTreeNode node = Node(x);
    path.Add(x, node.IndexOf(key != nullptr ? node.DecrementSearch(key) : node.SequenceNumberDecrementSearch(n)));
    path.Last().index = TopUpChild(x, path.Last().index);
    const QmBTreeNodeEntry position = Node(x).At(path.Last().index);
    selector.globalOffset += position.GetLeftOffset();
    n -= position.GetLeftOffset();
    x = position.GetLeftChild();
  }
  selector.key = key != nullptr ? QmBTreeKey{key, keyLength_} : QmBTreeKey{};
  selector.node = Node(x);
  selector.position =
      key != nullptr ? selector.node.DecrementSearch(key) : selector.node.SequenceNumberDecrementSearch(n);
  path.Add(x, selector.node.IndexOf(selector.position));
  n -= selector.position.GetLeftOffset();
}

int32_t QmBTreeIndex::DeleteAlongDescent(const unsigned char* key, uint32_t n, QmFileRecord* out) {
  Path path;
  QmLeafEntrySelector selector;
  try {
    DescendToDelete(key, n, path, selector);
    const int32_t number = key != nullptr ? leaves_.DeleteFromLeaf(out, selector)
                                          : leaves_.DeleteFromLeaf(out, static_cast<int32_t>(n), selector);
    CollapseRoot();
    return number;
  } catch (const QmException&) {
    FixFailedDescent(path, selector, 1, key != nullptr ? "FixFailedDeletion()" : "FixFailedSequenceDeletion()");
    throw;
  }
}

int32_t QmBTreeIndex::Delete(const QmFileRecord& keyRecord, QmFileRecord* out) try {
  CheckWritable();
  leaves_.ExtractKey(keyRecord, key_.data());
  return DeleteAlongDescent(key_.data(), 0, out);
}
QM_TRAIL("Delete()", kClassName)

void QmBTreeIndex::CheckRecordNumber(int32_t recordNumber) {
  const uint32_t count = CalculateNumberOfRecords();
  if (recordNumber < 1 || static_cast<uint32_t>(recordNumber) > count) {
    QmException::ThrowFormatted("Record %d is not in the file; its records are 1 to %u", kClassName, recordNumber,
                                count);
  }
}

int32_t QmBTreeIndex::Delete(int32_t recordNumber, QmFileRecord* out) try {
  CheckWritable();
  CheckRecordNumber(recordNumber);
  return DeleteAlongDescent(nullptr, static_cast<uint32_t>(recordNumber) - 1, out);
}
QM_TRAIL("Delete()", kClassName)
