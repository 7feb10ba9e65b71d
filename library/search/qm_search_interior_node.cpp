#include "library/search/qm_search_interior_node.h"

#include <utility>

#include "library/core/qm_exception.h"
#include "library/core/qm_string_tokenizer.h"
#include "library/files/qm_file.h"
#include "library/search/qm_relate.h"
#include "library/search/qm_relate_node.h"
#include "library/search/qm_relate_tree.h"

namespace {

constexpr const char* kClassName = "QmSearchInteriorNode";

}  // namespace

QmSearchInteriorNode::QmSearchInteriorNode(QmRelateTree& tree, bool andFlag, std::unique_ptr<QmSearchNode> left,
                                           std::unique_ptr<QmSearchNode> right, const char* nodeList) try
    : tree_(&tree), andFlag_(andFlag) {
  ParseList(nodeList);
  SetLeftChild(std::move(left));
  SetRightChild(std::move(right));
}
QM_TRAIL("QmSearchInteriorNode()", kClassName)

QmSearchInteriorNode::~QmSearchInteriorNode() {
  for (size_t i = 0; i < relateNodes_.size(); ++i) {
    Detach(i);
  }
  DeleteSubtree(std::move(left_));
  DeleteSubtree(std::move(right_));
}

// A statement of n ANDs or ORs in a row is a tree n levels deep, so the tree is deleted without recursion: while the
// top node has an interior left child, a right rotation makes that child the top; otherwise the top loses its left
// child (a leaf) and gives way to its right child, and is deleted without children.
void QmSearchInteriorNode::DeleteSubtree(std::unique_ptr<QmSearchNode> node) noexcept {
  while (node != nullptr) {
    auto* top = dynamic_cast<QmSearchInteriorNode*>(node.get());
    if (top == nullptr) {
      return;
    }
    if (auto* left = dynamic_cast<QmSearchInteriorNode*>(top->left_.get())) {
      std::unique_ptr<QmSearchNode> newTop = std::move(top->left_);
      top->left_ = std::move(left->right_);
      left->right_ = std::move(node);
      node = std::move(newTop);
    } else {
      top->left_.reset();
      std::unique_ptr<QmSearchNode> right = std::move(top->right_);
      node = std::move(right);
    }
  }
}

void QmSearchInteriorNode::ParseList(const char* nodeList) try {
  if (nodeList != nullptr && *nodeList != '\0') {
    QmStringTokenizer names(nodeList, "|");
    while (names.HasMoreTokens()) {
      relateNodes_.push_back(&tree_->GetNode(names.GetNextToken().GetCString()));
    }
  } else {
    const int32_t count = tree_->GetNumNodes();
    for (int32_t i = 0; i < count; ++i) {
      relateNodes_.push_back(&tree_->GetNode(i));
    }
  }
  results_.resize(relateNodes_.size());
}
QM_TRAIL_STD("ParseList()", kClassName)

void QmSearchInteriorNode::Detach(size_t i) noexcept {
  if (QmFile* file = relateNodes_.at(i)->FindFile()) {
    file->RemoveActionListener(*this);
  }
}

// Evaluated without recursion (a tree may be as deep as its statement has connectives): each interior node on the
// stack goes through its steps in turn, evaluating an interior child on the stack above it.
void QmSearchInteriorNode::Evaluate(QmProgressInterface& progress) try {
  enum class Step { kLeft, kRight, kCombine };
  struct Frame {
    QmSearchInteriorNode* node;
    Step step;
  };
  std::vector<Frame> stack{{this, Step::kLeft}};
  try {
    while (!stack.empty()) {
      QmSearchInteriorNode& node = *stack.back().node;
      const Step step = stack.back().step;
      if (node.left_ == nullptr || node.right_ == nullptr) {
        QmException::Throw("An interior node of a search tree needs two children", kClassName);
      }
      QmSearchNode& child = step == Step::kLeft ? *node.left_ : *node.right_;
      switch (step) {
        case Step::kLeft:
        case Step::kRight:
          stack.back().step = step == Step::kLeft ? Step::kRight : Step::kCombine;
          if (step == Step::kRight) {
            node.LoadNodeSetsFromLeftChild(progress);
          }
          if (auto* interior = dynamic_cast<QmSearchInteriorNode*>(&child)) {
            stack.push_back({interior, Step::kLeft});
          } else {
            child.Evaluate(progress);
          }
          break;
        case Step::kCombine:
          node.LoadRelateSetsFromRightChild(progress);
          node.Combine();
          stack.pop_back();
          break;
      }
    }
  } catch (...) {
    for (const Frame& frame : stack) {
      frame.node->DropAllResults();
    }
    throw;
  }
}
QM_TRAIL_STD("Evaluate()", kClassName)

void QmSearchInteriorNode::Combine() {
  for (size_t i = 0; i < relateNodes_.size(); ++i) {
    QmRelateNode& node = *relateNodes_.at(i);
    if (andFlag_) {
      results_[i]->AndSet(node.GetSet());
    } else {
      results_[i]->OrSet(node.GetSet());
    }
    node.GetFile().AddActionListener(*this);
  }
}

QmSearchInteriorNode* QmSearchInteriorNode::InteriorChild(QmSearchNode& child) const {
  auto* interior = dynamic_cast<QmSearchInteriorNode*>(&child);
  if (interior != nullptr && interior->relateNodes_.size() != relateNodes_.size()) {
    QmException::Throw("All interior nodes of a search tree must contain the same sets.", kClassName);
  }
  return interior;
}

void QmSearchInteriorNode::LoadNodeSetsFromLeftChild(QmProgressInterface& progress) try {
  if (QmSearchInteriorNode* child = InteriorChild(*left_)) {
    for (size_t i = 0; i < relateNodes_.size(); ++i) {
      child->GetResultSet(static_cast<int16_t>(i));
      results_[i] = std::move(child->results_[i]);
      child->Detach(i);
    }
    return;
  }
  QmSet& leafResult = left_->GetResultSet(0);
  QmFile& leafFile = left_->GetRelateNode(0).GetFile();
  QmRelate relate(*tree_);
  for (size_t i = 0; i < relateNodes_.size(); ++i) {
    QmFile& file = relateNodes_.at(i)->GetFile();
    if (results_[i] == nullptr) {
      results_[i] = std::make_unique<QmSet>(file.GetNumRecords(), false);
    } else {
      results_[i]->Reset(file.GetNumRecords(), false);
    }
    relate.Relate(leafFile, file, &leafResult, results_[i].get(), 0, false, progress);
  }
}
QM_TRAIL_STD("LoadNodeSetsFromLeftChild()", kClassName)

void QmSearchInteriorNode::LoadRelateSetsFromRightChild(QmProgressInterface& progress) try {
  if (QmSearchInteriorNode* child = InteriorChild(*right_)) {
    for (size_t i = 0; i < relateNodes_.size(); ++i) {
      relateNodes_.at(i)->GetSet() = child->GetResultSet(static_cast<int16_t>(i));
      child->results_[i].reset();
      child->Detach(i);
    }
    return;
  }
  QmSet& leafResult = right_->GetResultSet(0);
  QmFile& leafFile = right_->GetRelateNode(0).GetFile();
  QmRelate relate(*tree_);
  for (QmRelateNode* node : relateNodes_) {
    QmSet& nodeSet = node->GetSet();
    nodeSet.ClearAllRecords();
    relate.Relate(leafFile, node->GetFile(), &leafResult, &nodeSet, 0, false, progress);
  }
}
QM_TRAIL("LoadRelateSetsFromRightChild()", kClassName)

QmSet& QmSearchInteriorNode::GetResultSet(int16_t n) try {
  relateNodes_[n];  // the index check
  const std::unique_ptr<QmSet>& result = results_[static_cast<size_t>(n)];
  if (result == nullptr) {
    QmException::ThrowFormatted("Attempt to retrieve result %hd from QmSearchInteriorNode before it's evaluation",
                                kClassName, n);
  }
  return *result;
}
QM_TRAIL("GetResultSet()", kClassName)

QmRelateNode& QmSearchInteriorNode::GetRelateNode(int16_t n) try { return *relateNodes_[n]; }
QM_TRAIL("GetRelateNode()", kClassName)

bool QmSearchInteriorNode::GetEvaluationCompleted() try {
  if (results_.empty()) {
    return false;
  }
  for (const std::unique_ptr<QmSet>& result : results_) {
    if (result == nullptr) {
      return false;
    }
  }
  return true;
}
QM_TRAIL("GetEvaluationCompleted()", kClassName)

// NOT (a AND b) = NOT a OR NOT b, down to the leaves, without recursion.
void QmSearchInteriorNode::Negate() try {
  std::vector<QmSearchNode*> pending{this};
  while (!pending.empty()) {
    QmSearchNode* node = pending.back();
    pending.pop_back();
    auto* interior = dynamic_cast<QmSearchInteriorNode*>(node);
    if (interior == nullptr) {
      node->Negate();
      continue;
    }
    interior->andFlag_ = !interior->andFlag_;
    for (QmSearchNode* child : {interior->left_.get(), interior->right_.get()}) {
      if (child != nullptr) {
        pending.push_back(child);
      }
    }
  }
}
QM_TRAIL_STD("Negate()", kClassName)

void QmSearchInteriorNode::LoadSetFromResult(QmRelateTree&, QmRelateNode& target, QmSet* targetSet, bool andFlag,
                                             QmProgressInterface&) try {
  QmSet& set = targetSet != nullptr ? *targetSet : target.GetFile().GetSystemSet();
  for (size_t i = 0; i < relateNodes_.size(); ++i) {
    if (*relateNodes_.at(i) != target) {
      continue;
    }
    if (results_[i] == nullptr) {
      QmException::Throw("Evaluate() must be called before attempts are made to retrieve results", kClassName);
    }
    if (andFlag) {
      set.AndSet(*results_[i]);
    } else {
      set = *results_[i];
    }
    return;
  }
  QmException::ThrowFormatted("The search does not cover the relate node \"%s\"", kClassName, target.GetName());
}
QM_TRAIL("LoadSetFromResult()", kClassName)

void QmSearchInteriorNode::SetLeftChild(std::unique_ptr<QmSearchNode> node) try {
  if (node != nullptr) {
    node->SetParent(this);
  }
  left_ = std::move(node);
}
QM_TRAIL("SetLeftChild()", kClassName)

void QmSearchInteriorNode::SetParent(QmSearchNode* node) try {
  auto* interior = dynamic_cast<QmSearchInteriorNode*>(node);
  if (node != nullptr && interior == nullptr) {
    QmException::Throw("Parent of QmSearchInteriorNode must be a QmSearchInteriorNode", kClassName);
  }
  parent_ = interior;
}
QM_TRAIL("SetParent()", kClassName)

void QmSearchInteriorNode::SetRightChild(std::unique_ptr<QmSearchNode> node) try {
  if (node != nullptr) {
    node->SetParent(this);
  }
  right_ = std::move(node);
}
QM_TRAIL("SetRightChild()", kClassName)

size_t QmSearchInteriorNode::FindFile(const QmFile& file) const try {
  for (size_t i = 0; i < relateNodes_.size(); ++i) {
    if (relateNodes_.at(i)->FindFile() == &file) {
      return i;
    }
  }
  return relateNodes_.size();
}
QM_TRAIL_STD("FindFile()", kClassName)

void QmSearchInteriorNode::DropResult(QmFile& file) {
  const size_t position = FindFile(file);
  if (position < relateNodes_.size()) {
    results_[position].reset();
    file.RemoveActionListener(*this);
  }
}

void QmSearchInteriorNode::DropAllResults() noexcept {
  for (size_t i = 0; i < results_.size(); ++i) {
    results_[i].reset();
    Detach(i);
  }
}

void QmSearchInteriorNode::FLClose(QmFile& file) try { file.RemoveActionListener(*this); }
QM_TRAIL("FLClose()", kClassName)

void QmSearchInteriorNode::FLRecordAdded(QmFile& file, int32_t, const QmFileRecord*) try { DropResult(file); }
QM_TRAIL("FLRecordAdded()", kClassName)

void QmSearchInteriorNode::FLRecordChanged(QmFile& file, int32_t, const QmFileRecord*, int32_t,
                                           const QmFileRecord*) try {
  DropResult(file);
}
QM_TRAIL("FLRecordChanged()", kClassName)

void QmSearchInteriorNode::FLRecordRemoved(QmFile& file, int32_t recordNumber, const QmFileRecord*) try {
  const size_t position = FindFile(file);
  if (position < relateNodes_.size() && results_[position] != nullptr) {
    results_[position]->DeleteFromSet(recordNumber);
  }
}
QM_TRAIL("FLRecordRemoved()", kClassName)

void QmSearchInteriorNode::FLRefresh(QmFile& file) try { DropResult(file); }
QM_TRAIL("FLRefresh()", kClassName)

void QmSearchInteriorNode::FLRecordReplaced(QmFile& file, int32_t oldRecordNumber, const QmFileRecord* previous,
                                            int32_t newRecordNumber, const QmFileRecord* record, bool, bool) try {
  FLRecordRemoved(file, oldRecordNumber, previous);
  FLRecordAdded(file, newRecordNumber, record);
}
QM_TRAIL("FLRecordReplaced()", kClassName)
