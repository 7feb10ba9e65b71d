// QmSearchParser: turns a search statement into a search tree with a table-driven LR parser over the tokens of
// QmSearchStringTokenizer. The grammar gives AND precedence over OR (both join from the left), lets NOT apply to one
// simple search or one parenthesized group, and refuses two NOTs in a row:
//   Statement := Expression        Expression := Term OrTail     OrTail := OR Term OrTail | (empty)
//   Term := Factor AndTail         AndTail := AND Factor AndTail | (empty)
//   Factor := Primary | NOT Primary                                Primary := simple search | ( Expression )
// The tree is built bottom-up: a simple search pushes its node, NOT negates the node on top (a negated group turns
// into its De Morgan form), AND and OR join the two top nodes in a new interior node over the node list.
//
// The parser also lists every leaf of the statement, ordered by the name of its relate node (byte order) and then
// by field number, a later leaf before an earlier one with the same name and field, so that the search run can read
// each file once for all of its leaves. A statement of more than kMaxSimpleSearches simple searches is refused.
//
// CheckGrammar runs the same tables over the tokens of the statement's form alone (a tokenizer without a relate tree):
// what it refuses every parse refuses, with the same message at the same place, unless the parse first comes to a
// field or value the file lacks or refuses (it looks each up as it reads the token), at or before that place; what
// it passes may still fail where the file is needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QmRelateTree;
class QmSearchLeaf;
class QmSearchNode;

// Why a statement's form is refused, and where.
struct QmSearchGrammarProblem {
  // The first line of the parser's or the tokenizer's message.
  std::string reason;
  // Where the token that could not be read or taken begins in the statement (its length for its end).
  size_t position = 0;
};

class QmSearchParser {
 public:
  static constexpr int32_t kMaxSimpleSearches = 10000;

  // The statement's form checked without a relate tree: nothing when it parses, else the first problem. A null
  // statement is refused as ParseStatement refuses it.
  static std::optional<QmSearchGrammarProblem> CheckGrammar(const char* statement);

  // The interior nodes cover the relate nodes of the node list (null or empty: every node of the tree); dates in
  // statements are read in the date format (null or empty: "%04y%02m%02d").
  QmSearchParser(QmRelateTree& tree, const char* nodeList, const char* dateFormat);

  // The root of the statement's tree, owned by the caller; the leaf list then holds every leaf of it. A failure
  // frees every node built so far, and GetFailurePosition tells where in the statement it came.
  std::unique_ptr<QmSearchNode> ParseStatement(const char* statement);
  // Where the token at which the last parse failed begins (as QmSearchGrammarProblem::position).
  size_t GetFailurePosition() const noexcept { return failurePosition_; }

  const std::vector<QmSearchLeaf*>& GetLeaves() const noexcept { return leaves_; }
  QmRelateTree& GetRelateTree() const noexcept { return *tree_; }
  const std::string& GetNodeList() const noexcept { return nodeList_; }

 private:
  // Runs the action of the state just entered.
  void SemanticAction(int32_t state);
  std::unique_ptr<QmSearchNode> Pop();
  void SortLeaves();

  std::vector<std::unique_ptr<QmSearchNode>> nodeStack_;
  // The node of the simple search shifted last, until its state pushes it.
  std::unique_ptr<QmSearchNode> shifted_;
  std::vector<QmSearchLeaf*> leaves_;
  QmRelateTree* tree_;
  std::string nodeList_;
  std::string dateFormat_;
  size_t failurePosition_ = 0;
};
