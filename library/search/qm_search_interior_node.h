// QmSearchInteriorNode: joins two subtrees of a search tree with AND or OR. Because the leaves of one statement may
// search different files of a relate tree, the node keeps one result per file it covers (the same files, in the
// same order, for every interior node of a tree): it relates its left subtree's result into each covered file,
// relates its right subtree's result into each covered node's own set, and combines the two per file.
//
// A covered file whose records are added, changed or refreshed drops the node's result for it, so that the node is
// evaluated again; a removed record is taken out of that result. The relate tree must outlive the node.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "library/core/qm_set.h"
#include "library/core/qm_vector.h"
#include "library/files/qm_file_listener.h"
#include "library/search/qm_search_node.h"

class QmFile;

class QmSearchInteriorNode : public QmSearchNode, public QmFileListener {
 public:
  // Covers the tree's nodes named in the node list ("name|name|..."), or every node of the tree in preorder when
  // the list is null or empty; an unknown name raises the tree's QmRelateNodeNotFound.
  QmSearchInteriorNode(QmRelateTree& tree, bool andFlag, std::unique_ptr<QmSearchNode> left,
                       std::unique_ptr<QmSearchNode> right, const char* nodeList);
  ~QmSearchInteriorNode() override;

  // Evaluates both children, then: result i = (left result in file i) AND/OR (right result in file i). A failure
  // leaves the node not evaluated. Deep trees are evaluated, negated and deleted without recursion.
  void Evaluate(QmProgressInterface& progress) override;
  int16_t GetNumResults() override { return static_cast<int16_t>(relateNodes_.size()); }
  QmSet& GetResultSet(int16_t n) override;
  QmRelateNode& GetRelateNode(int16_t n) override;
  bool GetEvaluationCompleted() override;
  QmSearchNode* GetLeftChild() override { return left_.get(); }
  QmSearchInteriorNode* GetParent() override { return parent_; }
  QmSearchNode* GetRightChild() override { return right_.get(); }
  // NOT (a AND b) = NOT a OR NOT b: both children negated and the join inverted.
  void Negate() override;
  // The target node must be covered; its result must have been evaluated.
  void LoadSetFromResult(QmRelateTree& tree, QmRelateNode& target, QmSet* targetSet, bool andFlag,
                         QmProgressInterface& progress) override;
  void SetLeftChild(std::unique_ptr<QmSearchNode> node) override;
  void SetParent(QmSearchNode* node) override;
  void SetRightChild(std::unique_ptr<QmSearchNode> node) override;

  bool GetAndFlag() const noexcept { return andFlag_; }

  void FLClose(QmFile& file) override;
  void FLRecordAdded(QmFile& file, int32_t recordNumber, const QmFileRecord* record) override;
  void FLRecordChanged(QmFile& file, int32_t recordNumber, const QmFileRecord* previous, int32_t newRecordNumber,
                       const QmFileRecord* record) override;
  void FLRecordRemoved(QmFile& file, int32_t recordNumber, const QmFileRecord* record) override;
  // A record moved from one position to another: removed, then added.
  void FLRecordReplaced(QmFile& file, int32_t oldRecordNumber, const QmFileRecord* previous, int32_t newRecordNumber,
                        const QmFileRecord* record, bool wasSelected, bool wasLive) override;
  void FLRefresh(QmFile& file) override;

 private:
  void ParseList(const char* nodeList);
  static void DeleteSubtree(std::unique_ptr<QmSearchNode> node) noexcept;
  // Result i := result i AND/OR the relate node i's set; listens to the covered files.
  void Combine();
  // Result i := the left child's result in file i; the relate node i's set := the right child's.
  void LoadNodeSetsFromLeftChild(QmProgressInterface& progress);
  void LoadRelateSetsFromRightChild(QmProgressInterface& progress);
  // An interior child covering as many files as this node, or null for a leaf.
  QmSearchInteriorNode* InteriorChild(QmSearchNode& child) const;
  // The position of the first covered node on the file; the number of covered nodes when there is none.
  size_t FindFile(const QmFile& file) const;
  // Forgets the result for the file and stops listening to it.
  void DropResult(QmFile& file);
  void DropAllResults() noexcept;
  // Stops listening to covered file i, when it has one.
  void Detach(size_t i) noexcept;

  QmVector<QmRelateNode*> relateNodes_;
  std::vector<std::unique_ptr<QmSet>> results_;
  QmSearchInteriorNode* parent_ = nullptr;
  std::unique_ptr<QmSearchNode> left_;
  std::unique_ptr<QmSearchNode> right_;
  QmRelateTree* tree_;
  bool andFlag_;
};
