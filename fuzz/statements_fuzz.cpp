// Selection statements (tokenizer and parser) over a table with two fields of every kind a statement can search. A
// statement that parses is rebuilt as text from its tree (every leaf with its field, operator and values, every
// interior node in parentheses); the rebuilt text must parse, and rebuild to the same text. The search itself runs
// over the table. Comparisons with other fields are not visible in a tree, so a leaf without values is rebuilt as a
// comparison of its field with the other field of its kind. The check of the statement's form without the table
// refuses only what the parse refuses: in the same words at the same place, unless the parse first comes to a field or
// value the table lacks or refuses.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/search/qm_search.h"
#include "library/search/qm_search_interior_node.h"
#include "library/search/qm_search_leaf.h"
#include "library/search/qm_search_leaf_boolean.h"
#include "library/search/qm_search_leaf_null.h"
#include "library/search/qm_search_leaf_tautology.h"
#include "library/search/qm_search_parser.h"
#include "library/search/qm_search_stump.h"
#include "tests/library/search/field_table.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;

// Two fields of each kind, the first indexed; X1 has a display format.
constexpr search_test::TableField kFields[] = {
    {"A1", 'A', 8, true, 0},   {"A2", 'A', 8, false, 0}, {"N1", 'N', 8, true, 1},  {"N2", 'N', 8, false, 1},
    {"X1", 'I', 4, true, 2},   {"X2", 'I', 4, false, 2}, {"S1", 'S', 2, true, 2},  {"S2", 'S', 2, false, 2},
    {"U1", 'U', 2, true, 3},   {"U2", 'U', 2, false, 3}, {"W1", 'W', 4, true, 3},  {"W2", 'W', 4, false, 3},
    {"D1", 'D', 8, true, 4},   {"D2", 'D', 8, false, 4}, {"L1", 'L', 1, false, 5}, {"L2", 'L', 1, false, 5},
    {"M1", 'B', 10, false, 6},
};

class Table {
 public:
  Table() {
    const std::vector<std::vector<std::string>> rows = {
        {"Smith", "1.5", "3", "7", "19990315", "~", "fever noted"},
        {"smith", "-2", "-4", "0", "00010101", "~", "~"},
        {"O_Brien", "1e10", "0", "65535", "20040229", "~", "Patient"},
        {"~", "~", "~", "~", "~", "~", "~"},
        {"   ", "0", "12", "12", "99991231", "~", ""},
        {"abcdefgh", "3", "-32768", "1", "19000101", "~", "PATIENT FEVER"},
    };
    search_test::FillTable(file, (orbalux_fuzz::FixedFolder() / "statements.vec").string(), kFields, rows);
    search_test::SetFormat(file, "X1", 'I', {{"3", "Three"}, {"1-2,7", "Some"}});
  }

  VectorFile file;
  QmSearchStump stump{file};
};

Table& TheTable() {
  static Table table;
  return table;
}

// The value in quotes that it does not hold; false when it holds both kinds.
bool AppendQuoted(std::string& text, const char* value) {
  const char quote = std::strchr(value, '"') == nullptr ? '"' : '\'';
  if (std::strchr(value, quote) != nullptr) {
    return false;
  }
  text += quote;
  text += value;
  text += quote;
  return true;
}

bool AppendLeaf(std::string& text, QmSearchLeaf& leaf) {
  QmFile& file = leaf.GetFile();
  const char* name = file.FieldGetInfo(leaf.GetFieldNumber()).GetName().GetCString();
  // The other field of the kind: the names differ in their last character only.
  std::string other = name;
  other.back() = other.back() == '1' ? '2' : '1';
  if (leaf.GetNegated()) {
    text += "NOT ";
  }
  text += std::string("{T.[") + name + "]} ";
  const bool logical = dynamic_cast<QmSearchLeafBooleanEquals*>(&leaf) != nullptr ||
                       file.FieldGetInfo(leaf.GetFieldNumber()).GetType() == 'L';
  if (dynamic_cast<QmSearchLeafTautologyTrue*>(&leaf) != nullptr) {
    text += logical ? "= 1,0" : std::string("= {") + name + "}";
    return true;
  }
  if (dynamic_cast<QmSearchLeafTautologyFalse*>(&leaf) != nullptr) {
    text += logical ? "!= 1,0" : std::string("!= {") + name + "}";
    return true;
  }
  if (dynamic_cast<QmSearchLeafNull*>(&leaf) != nullptr) {
    text += "= #Missing#";
    return true;
  }
  const char* const operators[] = {"=", "", "<=", ">=", "", "", "&", "", "&>"};
  text += operators[leaf.GetOperator()];
  text += ' ';
  QmVector<QmString> singles;
  QmSearchRangeTexts ranges;
  leaf.GetSingleValues(singles);
  leaf.GetRangeValues(ranges);
  // The statement's values are sorted before a leaf takes them, and a contains leaf upper-cases its own afterwards:
  // written sorted again, the rebuilt text reads back the same.
  std::sort(singles.begin(), singles.end(),
            [](const QmString& a, const QmString& b) { return std::strcmp(a.GetCString(), b.GetCString()) < 0; });
  // A bound kind without a bound gives back one empty text; a memo leaf takes no comparison field.
  const bool memo = file.FieldGetInfo(leaf.GetFieldNumber()).GetType() == 'B';
  if (ranges.empty() && (singles.empty() || (singles.size() == 1 && singles.front().IsEmpty() && !memo))) {
    text += "{" + other + "}";
    return true;
  }
  bool first = true;
  for (const QmString& value : singles) {
    text += first ? "" : ",";
    first = false;
    if (!AppendQuoted(text, value.GetCString())) {
      return false;
    }
  }
  for (const auto& [low, high] : ranges) {
    text += first ? "" : ",";
    first = false;
    if (!AppendQuoted(text, low.GetCString())) {
      return false;
    }
    text += '-';
    if (!AppendQuoted(text, high.GetCString())) {
      return false;
    }
  }
  return true;
}

// The statement of a tree; false when a value cannot be written in quotes.
bool Rebuild(QmSearchNode& node, std::string& text) {
  if (auto* leaf = dynamic_cast<QmSearchLeaf*>(&node)) {
    return AppendLeaf(text, *leaf);
  }
  auto& interior = dynamic_cast<QmSearchInteriorNode&>(node);
  text += '(';
  if (!Rebuild(*interior.GetLeftChild(), text)) {
    return false;
  }
  text += interior.GetAndFlag() ? " AND " : " OR ";
  if (!Rebuild(*interior.GetRightChild(), text)) {
    return false;
  }
  text += ')';
  return true;
}

// The rebuilt statement, or an empty text when the statement does not parse or cannot be rebuilt.
std::string Parsed(const std::string& statement, bool mustParse) {
  Table& table = TheTable();
  QmSearchParser parser(table.stump, nullptr, nullptr);
  std::unique_ptr<QmSearchNode> root;
  const bool parsed = Accepts([&] { root = parser.ParseStatement(statement.c_str()); });
  Check(parsed || !mustParse, "a rebuilt statement does not parse");
  std::string text;
  return parsed && Rebuild(*root, text) ? text : std::string();
}

// The statement's form checked without the table refuses only what the parse over the table refuses. The parse reads
// the same tokens and runs the same tables, but it looks each field and value up in the table as it reads its token:
// a field or value the table lacks or refuses may end it first, at or before the form's place; otherwise it fails
// with the same first line at the same place.
void CheckGrammarAgreesWithTheParse(const std::string& statement) {
  const std::optional<QmSearchGrammarProblem> problem = QmSearchParser::CheckGrammar(statement.c_str());
  if (!problem) {
    return;
  }
  QmSearchParser parser(TheTable().stump, nullptr, nullptr);
  std::optional<std::string> failure;
  try {
    parser.ParseStatement(statement.c_str());
  } catch (const QmException& refused) {
    const std::string message = refused.GetErrorMessage();
    failure = message.substr(0, message.find('\n'));
  }
  Check(failure.has_value(), "the form alone refuses what the parse does not");
  Check(parser.GetFailurePosition() <= problem->position, "the parse fails after the place where the form alone does");
  Check(*failure != problem->reason || parser.GetFailurePosition() == problem->position,
        "the form alone fails at another place than the parse for the same reason");
}

}  // namespace

ORBALUX_FUZZ_TARGET(statements) {
  const std::string statement(input.data(), strnlen(input.data(), input.size()));
  CheckGrammarAgreesWithTheParse(statement);
  const std::string rebuilt = Parsed(statement, false);
  if (!rebuilt.empty()) {
    Check(Parsed(rebuilt, true) == rebuilt, "a statement rebuilt twice differs");
  }
  Table& table = TheTable();
  table.file.AllRecords();
  Accepts([&] { QmExecSimpleSearch(table.file, statement.c_str(), true, QmDefaultProgress); });
}
