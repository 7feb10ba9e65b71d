#include "library/drivers/qm_btree_node.h"

#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClassName = "QmBTreeNode";

}  // namespace

// Keys increase along the node, so the first key above the given one is found by halving.
QmBTreeNodeEntry QmBTreeNode::Search(const unsigned char* key) const noexcept {
  int32_t low = 0;
  int32_t high = GetKeyCount();
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    if (At(middle).CompareKey(key) <= 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return At(low);
}

QmBTreeNodeEntry QmBTreeNode::IncrementSearch(const unsigned char* key) const noexcept {
  return IncreaseSearch(key, 1);
}

QmBTreeNodeEntry QmBTreeNode::DecrementSearch(const unsigned char* key) const noexcept {
  return IncreaseSearch(key, static_cast<uint32_t>(-1));
}

QmBTreeNodeEntry QmBTreeNode::IncreaseSearch(const unsigned char* key, uint32_t amount) const noexcept {
  const QmBTreeNodeEntry position = Search(key);
  AdjustOffsets(position, amount);
  return position;
}

// The local offsets do not decrease along the node, so the first one above r is found by halving too.
QmBTreeNodeEntry QmBTreeNode::SequenceNumberSearch(uint32_t r) const noexcept {
  int32_t low = 0;
  int32_t high = GetKeyCount();
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    if (r >= At(middle).GetOffset()) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return At(low);
}

QmBTreeNodeEntry QmBTreeNode::SequenceNumberDecrementSearch(uint32_t r) const noexcept {
  const QmBTreeNodeEntry position = SequenceNumberSearch(r);
  AdjustOffsets(position, static_cast<uint32_t>(-1));
  return position;
}

QmBTreeNodeEntry QmBTreeNode::SequenceNumberIncrementSearch(uint32_t r) const noexcept {
  const QmBTreeNodeEntry position = SequenceNumberSearch(r);
  AdjustOffsets(position, 1);
  return position;
}

void QmBTreeNode::AdjustOffsets(QmBTreeNodeEntry from, uint32_t amount) const noexcept {
  for (const QmBTreeNodeEntry end = End(); from < end; ++from) {
    from.SetOffset(from.GetOffset() + amount);
  }
}

void QmBTreeNode::RequireRoom(int32_t added, const char* method) const {
  if (GetKeyCount() + added > GetCapacity()) {
    QmException::ThrowFormatted("Cannot %s; a node of %d keys has no room for %d more", kClassName, method,
                                GetKeyCount(), added);
  }
}

void QmBTreeNode::InsertEntry(QmBTreeNodeEntry position, const unsigned char* key) const try {
  RequireRoom(1, "insert into node");
  const QmBTreeNodeEntry end = End();
  std::memmove(position.GetPosition() + position.GetEntrySize(), position.GetPosition(),
               static_cast<size_t>(end.GetPosition() - position.GetPosition()));
  position.SetKey(key);
  SetKeyCount(GetKeyCount() + 1);
}
QM_TRAIL("InsertEntry()", kClassName)

void QmBTreeNode::RemoveEntry(QmBTreeNodeEntry position) const noexcept {
  if (GetKeyCount() < 1) {
    return;
  }
  const QmBTreeNodeEntry end = End();
  const QmBTreeNodeEntry next = position + 1;
  std::memmove(position.GetPosition(), next.GetPosition(), static_cast<size_t>(end.GetPosition() - next.GetPosition()));
  std::memset((end - 1).GetPosition(), 0, end.GetEntrySize());
  SetKeyCount(GetKeyCount() - 1);
}

void QmBTreeNode::Split(const QmBTreeNode& node, QmBTreeNodeEntry parentPosition, const QmBTreeNode& parent,
                        const QmBTreeNode& newNode) try {
  const int32_t count = node.GetKeyCount();
  const int32_t middleIndex = count / 2;
  if (middleIndex == 0 || middleIndex == count) {
    QmException::Throw("Cannot split node; too few entries", kClassName);
  }
  parent.RequireRoom(1, "split node");
  const QmBTreeNodeEntry middle = node.At(middleIndex);
  const QmBTreeNodeEntry oldEnd = node.End();
  const uint32_t m = middle.GetOffset();

  const QmBTreeNodeEntry newBegin = newNode.Begin();
  newBegin.SetLeftOffset(0);
  newBegin.SetLeftChild(middle.GetChild());
  const int32_t moved = count - middleIndex - 1;
  std::memcpy(newBegin.GetPosition(), (middle + 1).GetPosition(), static_cast<size_t>(moved) * middle.GetEntrySize());
  newNode.SetKeyCount(moved);
  newNode.AdjustOffsets(newBegin, 0U - m);

  parent.InsertEntry(parentPosition, middle.GetKey());
  parentPosition.SetOffset(parentPosition.GetLeftOffset() + m);

  node.SetKeyCount(middleIndex);
  std::memset(middle.GetPosition(), 0, static_cast<size_t>(oldEnd.GetPosition() - middle.GetPosition()));
}
QM_TRAIL("Split()", kClassName)

void QmBTreeNode::Merge(const QmBTreeNode& left, QmBTreeNodeEntry separator, const QmBTreeNode& parent,
                        const QmBTreeNode& right) try {
  const int32_t rightCount = right.GetKeyCount();
  left.RequireRoom(rightCount + 1, "merge nodes");
  const uint32_t leftRecords = separator.GetOffset() - separator.GetLeftOffset();
  const QmBTreeNodeEntry appended = left.End();
  appended.SetKey(separator.GetKey());
  const QmBTreeNodeEntry rightBegin = right.Begin();
  appended.SetOffset(rightBegin.GetLeftOffset());
  appended.SetChild(rightBegin.GetLeftChild());
  std::memcpy((appended + 1).GetPosition(), rightBegin.GetPosition(),
              static_cast<size_t>(rightCount) * appended.GetEntrySize());
  left.SetKeyCount(left.GetKeyCount() + rightCount + 1);
  left.AdjustOffsets(appended, leftRecords);

  if (parent.GetKeyCount() > 0) {
    parent.RemoveEntry(separator);
  }
  std::memset(rightBegin.GetPosition(), 0, static_cast<size_t>(rightCount) * appended.GetEntrySize());
  right.SetKeyCount(0);
  rightBegin.SetLeftOffset(0);
}
QM_TRAIL("Merge()", kClassName)

void QmBTreeNode::RotateLeft(const QmBTreeNode& left, QmBTreeNodeEntry separator, const QmBTreeNode& right) try {
  if (right.GetKeyCount() < 1) {
    QmException::Throw("Cannot rotate into the left node; the right node has no keys", kClassName);
  }
  left.RequireRoom(1, "rotate into the left node");
  const QmBTreeNodeEntry appended = left.End();
  appended.SetKey(separator.GetKey());
  appended.SetOffset(separator.GetOffset() - separator.GetLeftOffset());
  const QmBTreeNodeEntry first = right.Begin();
  appended.SetChild(first.GetLeftChild());
  left.SetKeyCount(left.GetKeyCount() + 1);

  const uint32_t moved = first.GetOffset();
  separator.SetKey(first.GetKey());
  separator.SetOffset(separator.GetOffset() + moved);
  first.SetLeftChild(first.GetChild());
  right.RemoveEntry(first);
  right.AdjustOffsets(right.Begin(), 0U - moved);
}
QM_TRAIL("RotateLeft()", kClassName)

void QmBTreeNode::RotateRight(const QmBTreeNode& left, QmBTreeNodeEntry separator, const QmBTreeNode& right) try {
  if (left.GetKeyCount() < 1) {
    QmException::Throw("Cannot rotate into the right node; the left node has no keys", kClassName);
  }
  right.RequireRoom(1, "rotate into the right node");
  const QmBTreeNodeEntry last = left.End() - 1;
  const uint32_t lastOffset = last.GetOffset();
  const uint32_t moved = separator.GetOffset() - separator.GetLeftOffset() - lastOffset;

  const QmBTreeNodeEntry first = right.Begin();
  const int32_t formerChild = first.GetLeftChild();
  right.InsertEntry(first, separator.GetKey());
  first.SetChild(formerChild);
  first.SetOffset(0);
  first.SetLeftChild(last.GetChild());
  right.AdjustOffsets(first, moved);

  separator.SetKey(last.GetKey());
  separator.SetOffset(separator.GetLeftOffset() + lastOffset);
  left.RemoveEntry(last);
}
QM_TRAIL("RotateRight()", kClassName)
