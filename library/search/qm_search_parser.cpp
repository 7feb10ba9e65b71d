#include "library/search/qm_search_parser.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "library/core/qm_exception.h"
#include "library/search/qm_relate_node.h"
#include "library/search/qm_search_interior_node.h"
#include "library/search/qm_search_leaf.h"
#include "library/search/qm_search_string_tokenizer.h"

namespace {

constexpr const char* kClassName = "QmSearchParser";

// The symbols: terminals are the tokenizer's token numbers 0 to 6, the non-terminals follow.
constexpr int32_t kTerminals = 7;
constexpr int32_t kFirstNonTerminal = 7;
constexpr int32_t kNonTerminals = 6;
constexpr int32_t kStates = 19;

// An action word: the kind in bits 8 and 9, its argument (a state, a rule or a message) in bits 0 to 7.
constexpr int32_t kShift = 0;
constexpr int32_t kReduce = 1;
constexpr int32_t kError = 2;
constexpr int32_t kAccept = 3;
constexpr int32_t S(int32_t state) {
  return kShift << 8 | state;
}
constexpr int32_t R(int32_t rule) {
  return kReduce << 8 | rule;
}
constexpr int32_t E(int32_t message) {
  return kError << 8 | message;
}
constexpr int32_t kAcc = kAccept << 8;

// Columns: OR, AND, NOT, simple search, (, ), end.
constexpr int32_t kAction[kStates][kTerminals] = {
    {E(0), E(0), S(2), S(1), S(3), E(5), E(2)},        // 0
    {R(9), R(9), E(1), E(1), E(1), R(9), R(9)},        // 1
    {E(3), E(3), E(4), S(1), S(3), E(3), E(3)},        // 2
    {E(0), E(0), S(2), S(1), S(3), E(5), E(0)},        // 3
    {R(7), R(7), E(1), E(1), E(1), R(7), R(7)},        // 4
    {R(8), R(8), E(1), E(1), E(1), R(8), R(8)},        // 5
    {R(6), S(7), E(1), E(1), E(1), R(6), R(6)},        // 6
    {E(6), E(6), S(2), S(1), S(3), E(5), E(7)},        // 7
    {R(6), S(7), E(1), E(1), E(1), R(6), R(6)},        // 8
    {R(4), E(8), E(1), E(1), E(1), R(4), R(4)},        // 9
    {R(5), E(8), E(1), E(1), E(1), R(5), R(5)},        // 10
    {S(12), E(8), E(1), E(1), E(1), R(3), R(3)},       // 11
    {E(9), E(9), S(2), S(1), S(3), E(5), E(7)},        // 12
    {S(12), E(8), E(1), E(1), E(1), R(3), R(3)},       // 13
    {E(10), E(8), E(10), E(10), E(10), R(1), R(1)},    // 14
    {E(10), E(8), E(10), E(10), E(10), R(2), R(2)},    // 15
    {E(5), E(5), E(5), E(5), E(5), S(17), E(5)},       // 16
    {R(10), R(10), E(1), E(1), E(1), R(10), R(10)},    // 17
    {E(11), E(11), E(11), E(11), E(11), E(11), kAcc},  // 18
};

// Columns: Expression, OrTail, Term, AndTail, Factor, Primary; -1 is never used.
constexpr int32_t kGoto[kStates][kNonTerminals] = {
    {18, -1, 11, -1, 6, 4},    // 0
    {-1, -1, -1, -1, -1, -1},  // 1
    {-1, -1, -1, -1, -1, 5},   // 2
    {16, -1, 11, -1, 6, 4},    // 3
    {-1, -1, -1, -1, -1, -1},  // 4
    {-1, -1, -1, -1, -1, -1},  // 5
    {-1, -1, -1, 9, -1, -1},   // 6
    {-1, -1, -1, -1, 8, 4},    // 7
    {-1, -1, -1, 10, -1, -1},  // 8
    {-1, -1, -1, -1, -1, -1},  // 9
    {-1, -1, -1, -1, -1, -1},  // 10
    {-1, 14, -1, -1, -1, -1},  // 11
    {-1, -1, 13, -1, 6, 4},    // 12
    {-1, 15, -1, -1, -1, -1},  // 13
    {-1, -1, -1, -1, -1, -1},  // 14
    {-1, -1, -1, -1, -1, -1},  // 15
    {-1, -1, -1, -1, -1, -1},  // 16
    {-1, -1, -1, -1, -1, -1},  // 17
    {-1, -1, -1, -1, -1, -1},  // 18
};

// By rule: the length of its body and its head.
constexpr int32_t kRuleLength[] = {1, 2, 3, 0, 2, 3, 0, 1, 2, 1, 3};
constexpr int32_t kRuleHead[] = {13, 7, 8, 8, 9, 10, 10, 11, 11, 12, 12};

constexpr const char* kMessages[] = {
    "Search string must start with a simple search.",
    "Simple searches must be connected with AND or OR.",
    "Search statement can not be empty.",
    "Simple search expected.",
    "Consecutive NOTs are not permitted.",
    "Mismatched parentheses.",
    "AND cannot be immediately followed by a connective.",
    "Unexpected end of search statement.",
    "Parse error : Errant AND",
    "OR cannot be immediately followed by a connective.",
    "Expected end of statement or right parentheses.",
    "Parse error : Final reduction, but unexpended input.",
};

// The states whose entry builds the tree.
constexpr int32_t kSimpleSearchShifted = 1;
constexpr int32_t kNegatedPrimary = 5;
constexpr int32_t kAndFactor = 8;
constexpr int32_t kOrTerm = 13;

// A statement of more leaves than the parser takes is refused.
void CheckLeafCount(size_t leaves) {
  if (leaves > static_cast<size_t>(QmSearchParser::kMaxSimpleSearches)) {
    QmException::ThrowFormatted(
        "Search statement has more than %d simple searches; write the values of one field as one value list.",
        kClassName, QmSearchParser::kMaxSimpleSearches);
  }
}

// Runs the tables over the tokens next gives until the statement is accepted, raising the tables' refusals. After a
// shift, shifted sees the token before the next one is read; entered sees the state that each shift and reduction
// enters.
template <class Next, class Shifted, class Entered>
void RunTables(Next next, Shifted shifted, Entered entered) {
  std::vector<int32_t> stack;
  int32_t token = next();
  int32_t state = 0;
  stack.push_back(state);
  while (true) {
    const int32_t entry = kAction[state][token];
    const int32_t argument = entry & 0xFF;
    switch (entry >> 8) {
      case kShift:
        stack.push_back(token);
        stack.push_back(argument);
        state = argument;
        shifted(token);
        token = next();
        break;
      case kReduce: {
        stack.resize(stack.size() - 2 * static_cast<size_t>(kRuleLength[argument]));
        const int32_t head = kRuleHead[argument];
        const int32_t target = kGoto[stack.back()][head - kFirstNonTerminal];
        if (target < 0) {
          QmException::Throw("Error in parsing table", kClassName);
        }
        stack.push_back(head);
        stack.push_back(target);
        state = target;
        break;
      }
      case kError:
        QmException::Throw(kMessages[argument], kClassName);
      case kAccept:
        return;
      default:
        QmException::Throw("Error in parsing table", kClassName);
    }
    entered(state);
  }
}

// The first line of a message.
std::string FirstLine(const char* message) {
  const std::string_view text(message);
  return std::string(text.substr(0, text.find('\n')));
}

}  // namespace

QmSearchParser::QmSearchParser(QmRelateTree& tree, const char* nodeList, const char* dateFormat)
    : tree_(&tree),
      nodeList_(nodeList != nullptr ? nodeList : ""),
      dateFormat_(dateFormat != nullptr ? dateFormat : "") {}

std::optional<QmSearchGrammarProblem> QmSearchParser::CheckGrammar(const char* statement) {
  std::optional<QmSearchStringTokenizer> tokenizer;
  try {
    tokenizer.emplace(statement);
    std::unique_ptr<QmSearchNode> none;
    std::vector<QmSearchLeaf*> noLeaves;
    RunTables(
        [&] {
          const int32_t token = tokenizer->GetNextToken(none, noLeaves);
          CheckLeafCount(tokenizer->GetUnresolvedLeafCount());
          return token;
        },
        [](int32_t) {}, [](int32_t) {});
  } catch (const QmException& problem) {
    return QmSearchGrammarProblem{FirstLine(problem.GetErrorMessage()), tokenizer ? tokenizer->GetTokenStart() : 0};
  }
  return std::nullopt;
}

std::unique_ptr<QmSearchNode> QmSearchParser::ParseStatement(const char* statement) try {
  leaves_.clear();
  nodeStack_.clear();
  shifted_.reset();
  failurePosition_ = 0;
  std::optional<QmSearchStringTokenizer> tokenizer;
  try {
    tokenizer.emplace(*tree_, statement, nodeList_.c_str(), dateFormat_.c_str());
    std::unique_ptr<QmSearchNode> tokenNode;
    RunTables(
        [&] {
          const int32_t token = tokenizer->GetNextToken(tokenNode, leaves_);
          CheckLeafCount(leaves_.size());
          return token;
        },
        [&](int32_t token) {
          if (token == QmSearchStringTokenizer::kSimpleSearch) {
            shifted_ = std::move(tokenNode);
          }
        },
        [this](int32_t state) { SemanticAction(state); });
    std::unique_ptr<QmSearchNode> root = Pop();
    nodeStack_.clear();
    SortLeaves();
    return root;
  } catch (...) {
    failurePosition_ = tokenizer ? tokenizer->GetTokenStart() : 0;
    leaves_.clear();
    nodeStack_.clear();
    shifted_.reset();
    throw;
  }
}
QM_TRAIL_STD("ParseStatement()", kClassName)

void QmSearchParser::SemanticAction(int32_t state) try {
  switch (state) {
    case kSimpleSearchShifted:
      nodeStack_.push_back(std::move(shifted_));
      break;
    case kNegatedPrimary:
      nodeStack_.back()->Negate();
      break;
    case kAndFactor:
    case kOrTerm: {
      std::unique_ptr<QmSearchNode> right = Pop();
      std::unique_ptr<QmSearchNode> left = Pop();
      nodeStack_.push_back(std::make_unique<QmSearchInteriorNode>(*tree_, state == kAndFactor, std::move(left),
                                                                  std::move(right), nodeList_.c_str()));
      break;
    }
    default:
      break;
  }
}
QM_TRAIL_STD("SemanticAction()", kClassName)

std::unique_ptr<QmSearchNode> QmSearchParser::Pop() {
  if (nodeStack_.empty()) {
    QmException::Throw("Error in parsing table", kClassName);
  }
  std::unique_ptr<QmSearchNode> node = std::move(nodeStack_.back());
  nodeStack_.pop_back();
  return node;
}

void QmSearchParser::SortLeaves() {
  std::reverse(leaves_.begin(), leaves_.end());
  std::stable_sort(leaves_.begin(), leaves_.end(), [](QmSearchLeaf* a, QmSearchLeaf* b) {
    const int order = std::strcmp(a->GetRelateNode(0).GetName(), b->GetRelateNode(0).GetName());
    return order != 0 ? order < 0 : a->GetFieldNumber() < b->GetFieldNumber();
  });
}
