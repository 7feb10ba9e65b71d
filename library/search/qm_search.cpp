#include "library/search/qm_search.h"

#include <cstring>
#include <span>
#include <utility>

#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/core/qm_set.h"
#include "library/core/qm_string_tokenizer.h"
#include "library/files/qm_file.h"
#include "library/search/qm_relate_exception.h"
#include "library/search/qm_relate_node.h"
#include "library/search/qm_relate_tree.h"
#include "library/search/qm_search_exception.h"
#include "library/search/qm_search_interior_node.h"
#include "library/search/qm_search_leaf.h"
#include "library/search/qm_search_record_pass.h"
#include "library/search/qm_search_stump.h"

namespace {

constexpr const char* kClassName = "QmSearch";
constexpr const char* kBaseClassName = "QmSearchBase";
constexpr int32_t kTextLength = 64;

bool SameNode(QmSearchLeaf& a, QmSearchLeaf& b) {
  return std::strcmp(a.GetRelateNode(0).GetName(), b.GetRelateNode(0).GetName()) == 0;
}

int16_t Percent(int64_t part, int64_t whole) noexcept {
  return static_cast<int16_t>(whole > 0 ? part * 100 / whole : 100);
}

// Relating cancelled while results were combined or saved is the search's cancellation, which the calculations tell
// apart from a failure.
[[noreturn]] void RaiseSearchCanceled(const QmRelateCanceledException& relate) {
  try {
    QmSearchCanceledException::ThrowFormatted("%s", relate.GetClassName(), relate.GetErrorMessage());
  } catch (QmException& canceled) {
    canceled.SetCallpath(relate.GetCallpath());
    throw;
  }
}

}  // namespace

QmSearchBase::QmSearchBase(QmRelateTree& tree, const char* nodeList, const char* dateFormat)
    : parser_(tree, nodeList, dateFormat) {}

void QmSearchBase::ClearRelateNodeSets() try {
  QmRelateTree& tree = parser_.GetRelateTree();
  const int32_t nodes = tree.GetNumNodes();
  for (int32_t i = 0; i < nodes; ++i) {
    tree.GetNode(i).GetSet().ClearAllRecords();
  }
}
QM_TRAIL("ClearRelateNodeSets()", kBaseClassName)

QmSearch::QmSearch(QmRelateTree& tree, const char* nodeList, const char* dateFormat)
    : QmSearchBase(tree, nodeList, dateFormat) {}

QmSearch::~QmSearch() = default;

void QmSearch::PrepareStatement(const char* statement, bool withinSelection) try {
  root_.reset();
  leaves_ = nullptr;
  std::unique_ptr<QmSearchNode> root = parser_.ParseStatement(statement);
  const std::vector<QmSearchLeaf*>& leaves = parser_.GetLeaves();
  if (leaves.empty()) {
    QmException::Throw("Search must have at least one leaf.", kClassName);
  }
  withinSelection_ = withinSelection;
  if (withinSelection) {
    // A negated leaf's result starts as the records outside the selection, which its final complement removes.
    for (QmSearchLeaf* leaf : leaves) {
      QmSet& pending = leaf->GetPendingSet();
      pending = leaf->GetFile().GetSystemSet();
      if (leaf->GetNegated()) {
        QmSet& result = leaf->GetResultSet(0);
        result = pending;
        result.NotSet();
      }
    }
  }
  ClearRelateNodeSets();
  root_ = std::move(root);
  leaves_ = &leaves;
}
QM_TRAIL_STD("PrepareStatement()", kClassName)

void QmSearch::Search() try { Run(QmDefaultProgress, false); }
QM_TRAIL("Search()", kClassName)

void QmSearch::Search(QmProgressInterface& progress) try { Run(progress, true); }
QM_TRAIL("Search()", kClassName)

void QmSearch::Run(QmProgressInterface& progress, bool reporting) {
  if (root_ == nullptr) {
    QmException::Throw("ParseStatement() must be called first.", kClassName);
  }
  if (root_->GetEvaluationCompleted()) {
    return;
  }
  try {
    RapidLeafSearch(progress, reporting);
    PlainLeafSearch(progress, reporting);
    if (reporting) {
      progress.SetPercentComplete(100);
      progress.SetMessage("Combining results...", 0);
    }
    root_->Evaluate(progress);
    if (reporting) {
      progress.SetMessage("Saving results...", 0);
    }
    LoadSystemSetsOfInterestString(progress);
    if (reporting) {
      progress.SetMessage("Done.", 0);
    }
  } catch (const QmRelateCanceledException& canceled) {
    RaiseSearchCanceled(canceled);
  }
}

void QmSearch::RapidLeafSearch(QmProgressInterface& progress, bool reporting) try {
  if (reporting) {
    progress.SetMessage("Performing indexed searches...", 0);
    progress.SetPercentComplete(0);
  }
  const size_t count = leaves_->size();
  for (size_t i = 0; i < count; ++i) {
    if (reporting) {
      progress.SetPercentComplete(Percent(static_cast<int64_t>(i), static_cast<int64_t>(count)));
    }
    QmSearchLeaf& leaf = *leaves_->at(i);
    if (leaf.ExecuteRapidSearch()) {
      ShortCircuit(leaf);
    }
  }
  if (reporting) {
    progress.SetPercentComplete(100);
  }
}
QM_TRAIL("RapidLeafSearch()", kBaseClassName)

void QmSearch::PlainLeafSearch(QmProgressInterface& progress, bool reporting) try {
  const std::vector<QmSearchLeaf*>& leaves = *leaves_;
  int32_t groups = 0;
  for (size_t i = 0; i < leaves.size(); ++i) {
    groups += i == 0 || !SameNode(*leaves[i - 1], *leaves[i]) ? 1 : 0;
  }
  size_t first = 0;
  for (int32_t group = 0; group < groups; ++group) {
    size_t end = first + 1;
    while (end < leaves.size() && SameNode(*leaves[first], *leaves[end])) {
      ++end;
    }
    QmFile& file = leaves[first]->GetFile();
    if (reporting) {
      QmSetProgressMessage(progress, kTextLength, "Searching file %d of %d...", group + 1, groups);
      QmSetProgressDetail(progress, kTextLength, "\"%s\"", file.GetFileName());
      progress.SetPercentComplete(0);
    }
    QmSearchRecordPass pass(file, std::span<QmSearchLeaf* const>(leaves).subspan(first, end - first),
                            minimumRunRecords_);
    pass.Run(progress, reporting);
    if (reporting) {
      progress.SetPercentComplete(100);
    }
    first = end;
  }
  for (QmSearchLeaf* leaf : leaves) {
    leaf->ApplyNegation();
  }
}
QM_TRAIL("PlainLeafSearch()", kClassName)

// The copy holds the decided records on which the leaf's outcome (negation included) is true under an OR parent or
// false under an AND parent: there the parent's outcome no longer depends on the sibling, which is spared them (and,
// when negated, made to read false on them). Its result therefore differs on those records, which is harmless in the
// leaf's own file. Carried into another file it is harmless under OR, where a record linked to a spared record is
// selected through the leaf anyway, but not under AND: a record linked to one record where only the leaf holds and
// another where only the sibling holds is selected by both sides, and would lose the sibling's side. So under AND the
// sibling is spared only when the parent covers the leaf's file alone.
void QmSearch::ShortCircuit(QmSearchLeaf& leaf) try {
  QmSearchInteriorNode* parent = leaf.GetParent();
  if (parent == nullptr) {
    return;
  }
  QmSearchNode* other = parent->GetLeftChild() == &leaf ? parent->GetRightChild() : parent->GetLeftChild();
  auto* sibling = dynamic_cast<QmSearchLeaf*>(other);
  if (sibling == nullptr || !SameNode(leaf, *sibling)) {
    return;
  }
  const bool andParent = parent->GetAndFlag();
  if (andParent) {
    for (int16_t i = 0; i < parent->GetNumResults(); ++i) {
      if (parent->GetRelateNode(i) != leaf.GetRelateNode(0)) {
        return;
      }
    }
  }
  QmSet decided = leaf.GetResultSet(0);
  if (andParent == leaf.GetNegated()) {
    decided.NotSet();
  }
  decided.OrSet(leaf.GetPendingSet());
  decided.NotSet();
  sibling->GetPendingSet().RemoveSet(decided);
  if (sibling->GetNegated()) {
    sibling->GetResultSet(0).OrSet(decided);
  }
}
QM_TRAIL("ShortCircuit()", kClassName)

void QmSearch::LoadSystemSetsOfInterestString(QmProgressInterface& progress) try {
  QmRelateTree& tree = parser_.GetRelateTree();
  std::vector<QmRelateNode*> nodes;
  const std::string& nodeList = parser_.GetNodeList();
  if (!nodeList.empty()) {
    QmStringTokenizer names(nodeList.c_str(), "|");
    while (names.HasMoreTokens()) {
      nodes.push_back(&tree.GetNode(names.GetNextToken().GetCString()));
    }
  } else {
    const int32_t count = tree.GetNumNodes();
    for (int32_t i = 0; i < count; ++i) {
      nodes.push_back(&tree.GetNode(i));
    }
  }
  std::vector<QmSet> results;
  results.reserve(nodes.size());
  for (QmRelateNode* node : nodes) {
    QmSet& result = results.emplace_back(node->GetFile().GetSystemSet());
    root_->LoadSetFromResult(tree, *node, &result, withinSelection_, progress);
  }
  for (size_t i = 0; i < nodes.size(); ++i) {
    QmFile& file = nodes[i]->GetFile();
    file.GetSystemSet() = results[i];
    file.CheckSystemSet();
  }
}
QM_TRAIL_STD("LoadSystemSetsOfInterestString()", kClassName)

void QmExecSimpleSearch(QmFile& file, const char* statement, bool withinSelection, QmProgressInterface& progress) {
  QmSearchStump stump(file);
  QmExecSimpleSearch(stump, statement, nullptr, withinSelection, progress);
}

void QmExecSimpleSearch(QmRelateTree& tree, const char* statement, const char* nodeList, bool withinSelection,
                        QmProgressInterface& progress) {
  QmSearch search(tree, nodeList);
  search.PrepareStatement(statement, withinSelection);
  search.Search(progress);
}
