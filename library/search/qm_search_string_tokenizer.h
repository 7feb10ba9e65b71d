// QmSearchStringTokenizer: cuts a search statement into the tokens of the parser (qm_search_parser.h):
//   0 OR, 1 AND, 2 NOT (any letter case; nothing needs to follow a keyword), 3 a simple search, 4 "(", 5 ")", 6 the
//   end of the text.
// A simple search is one token of meaning: "{File.Field}" (or "{File.[Field]}" for a name holding periods or blanks),
// an operator ("=", "!=", "<=", ">=", "<", ">", "&", "!&", "&>", "=[Select First]", "=[Select Last]", "||") and a
// value list. The tokenizer finds the file's relate node and the field, reads the values (a display format's labels
// stand for their value texts), and hands the parser the leaf the factory built for them, or, for a list that also
// holds the unquoted marker #Missing#, an interior node joining the value leaf and a missing-value leaf.
//
// A value list: values separated by commas; a value is bare (ending at a comma, a parenthesis, a blank or a "-"; a
// leading "-" belongs to it), quoted with ' or " (anything but its quote inside), or "{Field}", a field of the same
// file to compare with. Two values joined by "-" are a range ("-5--1" is -5 to -1).
//
// Without a relate tree the tokenizer reads the statement's form alone: a simple search is cut out as above, its names,
// operator and values checked as far as they can be without the file, and it is handed on without a node; what only
// the file can tell (the file and field names, the labels, the values' types, the fields compared with) is left
// unresolved, so that the statement may still fail there.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/files/qm_record_key.h"
#include "library/search/qm_search_leaf.h"
#include "library/search/qm_search_leaf_factory.h"

class QmFormat;
class QmRelateNode;
class QmRelateTree;
class QmSearchNode;

class QmSearchStringTokenizer {
 public:
  static constexpr int32_t kOr = 0;
  static constexpr int32_t kAnd = 1;
  static constexpr int32_t kNot = 2;
  static constexpr int32_t kSimpleSearch = 3;
  static constexpr int32_t kOpen = 4;
  static constexpr int32_t kClose = 5;
  static constexpr int32_t kEnd = 6;

  // A null statement raises "QmSearchStringTokenizer requires a string to work with.". The interior nodes the
  // tokenizer builds cover the relate nodes named in the node list ("name|name"; null or empty: every node); the
  // date format goes to the leaf factory.
  QmSearchStringTokenizer(QmRelateTree& tree, const char* statement, const char* nodeList, const char* dateFormat);
  // The statement's form alone, without a relate tree.
  explicit QmSearchStringTokenizer(const char* statement);

  // The next token. For a simple search, node receives what was built for it and every leaf built is appended to
  // leaves; without a relate tree node is emptied, leaves stays as it is and the leaves that would have been built
  // are counted.
  int32_t GetNextToken(std::unique_ptr<QmSearchNode>& node, std::vector<QmSearchLeaf*>& leaves);
  // Where the token read last (or being read, when reading it failed) begins: at the statement's length for its end.
  size_t GetTokenStart() const noexcept { return tokenStart_; }
  // Without a relate tree, the leaves the simple searches so far would have built.
  size_t GetUnresolvedLeafCount() const noexcept { return unresolvedLeaves_; }

 private:
  // One value of a list as ExtractSingleValue finds it.
  struct Value {
    std::string_view text;  // without its quotes or braces
    size_t end;             // past a closing quote or brace; at the character that ends a bare value
    bool braced;
  };

  int32_t CheckKeywords();
  void PrepareLeaf();
  size_t SetOperator(size_t position);
  // Reads the value list of text from position into the lists; returns the position after it. With a format, a
  // value that is one of its labels stands for the label's value text.
  size_t AssignValues(std::string_view text, size_t position, QmFormat* format);
  Value ExtractSingleValue(std::string_view text, size_t position) const;
  // The field a braced value names in the leaf's file: a field of that whole name, else "Node.Field" or
  // "Node.[Field]" whose node is the leaf's own (another node's field is refused), else a field-not-found error.
  uint16_t ComparisonField(std::string_view value) const;
  // The value text a label stands for, or the value as written.
  static std::string_view Unformat(QmFormat& format, std::string_view label, std::string_view written);
  const char* AddValue(std::string_view text);
  // Whether the value list names a value besides #Missing#: with #Missing#, a leaf of its own beside the one of
  // #Missing#.
  bool HasValues() const noexcept;
  // A value list with #Missing# takes only "=" and "!=".
  void CheckMissingOperator() const;
  std::unique_ptr<QmSearchNode> CreateLeafWithNull(std::vector<QmSearchLeaf*>& leaves);
  std::unique_ptr<QmSearchLeaf> Instantiate(uint8_t operatorCode);
  void FreeOldLeafData() noexcept;

  std::string statement_;
  size_t position_ = 0;
  size_t tokenStart_ = 0;
  size_t unresolvedLeaves_ = 0;
  bool missing_ = false;
  QmSearchLeafFactory factory_;
  // Null when the form alone is read.
  QmRelateTree* tree_;
  QmRelateNode* node_ = nullptr;
  uint8_t operator_ = 0;
  uint16_t field_ = 0;
  QmFieldNumbers comparisonFields_;
  QmSearchValueTexts singles_;
  QmSearchValueTexts ranges_;
  std::string nodeList_;
  // The texts of the current simple search's values, where the value lists point.
  std::deque<std::string> values_;
};
