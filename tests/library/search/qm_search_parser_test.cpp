// Reading statements: the parser's syntax errors and tree shapes, the tokenizer's value lists, names and errors, the
// leaf factory's choices and refusals, the order of the leaf list, and hostile statements (huge, deep, unclosed).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/files/qm_file_record.h"
#include "library/search/qm_relate_exception.h"
#include "library/search/qm_search.h"
#include "library/search/qm_search_interior_node.h"
#include "library/search/qm_search_leaf_alpha.h"
#include "library/search/qm_search_leaf_null.h"
#include "library/search/qm_search_leaf_numeric.h"
#include "library/search/qm_search_leaf_tautology.h"
#include "library/search/qm_search_parser.h"
#include "library/search/qm_search_stump.h"
#include "tests/library/search/search_tables.h"
#include "tests/library/search/search_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using qm_test::Raised;
using qm_test::RaisedMessage;
using search_test::Members;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Forty records give each digit 0 to 9 exactly four holders, so {F} = 1 selects records 1, 11, 21
// and 31, and a search that matches everything finds kRecords of them.
constexpr int32_t kRecords = 40;

// A table of one field of every kind; F holds r % 10 in record r and is indexed.
constexpr search_test::TableField kFields[] = {
    {"F", 'I', 4, true, 0},      {"G", 'I', 4, false, 0},
    {"A", 'A', 10, false, 1},    {"D", 'D', 8, false, 2},
    {"NOTE", 'B', 10, false, 1}, {"L", 'L', 1, false, 3},
    {"T", 'T', 9, false, 3},     {"Age at diagnosis", 'I', 4, false, 0},
    {"x.y", 'I', 4, false, 0},
};

// Gives each test a fresh indexed file, a parser over it and two ways to run a statement: Parse
// and ParseError go through parser_ and leave its leaf list to inspect, while Found searches file_
// directly and touches neither parser_ nor root_.
class ParserTest : public ::testing::Test {
 protected:
  ParserTest() {
    std::vector<std::vector<std::string>> rows;
    for (int32_t r = 1; r <= kRecords; ++r) {
      // Four texts serve nine fields: the last number of each kFields entry picks the text. F, G,
      // Age at diagnosis and x.y therefore all hold r % 10, which the field comparisons rely on;
      // record 12 holds 2 in each and T12 in A.
      rows.push_back({std::to_string(r % 10), "T" + std::to_string(r), "19990101", "~"});
    }
    search_test::FillTable(file_, folder_.Path("cases.vec"), kFields, rows);
  }

  // The statement's tree, kept until the next parse (the leaf list points into it).
  QmSearchNode* Parse(const std::string& statement) {
    // The old tree goes before the new parse begins, so a parse that raises leaves root_ null. The
    // returned pointer is borrowed and dies with the next Parse or ParseError.
    root_.reset();
    root_ = parser_.ParseStatement(statement.c_str());
    return root_.get();
  }
  // Gives the text "(nothing raised)" when the statement parses, so a caller can test for success
  // and failure through the same string.
  std::string ParseError(const std::string& statement) {
    return RaisedMessage([&] { Parse(statement); });
  }
  // The records the statement selects in the file.
  std::vector<int32_t> Found(const std::string& statement) {
    // The set of records is put back to the whole file first, so that the result does not depend
    // on what an earlier search in the same test selected.
    file_.AllRecords();
    QmExecSimpleSearch(file_, statement.c_str(), false, QmDefaultProgress);
    return Members(file_.GetSystemSet());
  }
  // Here n counts in the parser's sorted leaf list, not in the order of the statement: of two
  // leaves on one field the later one comes first.
  QmSearchLeaf& Leaf(size_t n) { return *parser_.GetLeaves().at(n); }
  std::vector<std::string> Singles(size_t n) {
    QmVector<QmString> values;
    Leaf(n).GetSingleValues(values);
    return {values.begin(), values.end()};
  }
  // Each range becomes one text joined by "..", which stays readable with negative ends: -5--1 is
  // shown as -5..-1.
  std::vector<std::string> Ranges(size_t n) {
    QmSearchRangeTexts ranges;
    Leaf(n).GetRangeValues(ranges);
    std::vector<std::string> texts;
    for (const auto& [low, high] : ranges) {
      texts.push_back(std::string(low.GetCString()) + ".." + high.GetCString());
    }
    return texts;
  }

  // Declaration order matters from here to root_: the stump refers to the file and the parser to
  // the stump, so each must be built after what it uses and destroyed before it.
  io_test::TempDir folder_;
  VectorFile file_;
  QmSearchStump stump_{file_};
  QmSearchParser parser_{stump_, nullptr, nullptr};
  // Declared last so that the tree is destroyed first, while the parser and the file its leaves
  // were built on still exist.
  std::unique_ptr<QmSearchNode> root_;
};

TEST_F(ParserTest, SyntaxErrors) {
  // Valid on its own, so each failure built from it comes from the connectives, NOTs and
  // parentheses around it.
  const std::string a = "{F} = 1";
  // Messages are compared whole. Note that empty parentheses count as mismatched, not as a missing
  // search, and that the last case puts the doubled AND in the right operand of an OR, to show
  // that the error survives the nesting.
  const std::pair<std::string, const char*> cases[] = {
      {"", "Search statement can not be empty."},
      {" \r\n\t ", "Search statement can not be empty."},
      {"NOT NOT " + a, "Consecutive NOTs are not permitted."},
      {"NOT AND " + a, "Simple search expected."},
      {a + " " + a, "Simple searches must be connected with AND or OR."},
      {"(" + a + ") (" + a + ")", "Simple searches must be connected with AND or OR."},
      {a + " AND OR " + a, "AND cannot be immediately followed by a connective."},
      {a + " OR AND " + a, "OR cannot be immediately followed by a connective."},
      {a + " AND", "Unexpected end of search statement."},
      {a + " OR", "Unexpected end of search statement."},
      {"( " + a, "Mismatched parentheses."},
      {"()", "Mismatched parentheses."},
      {") " + a, "Mismatched parentheses."},
      {"OR " + a, "Search string must start with a simple search."},
      {"(AND " + a + ")", "Search string must start with a simple search."},
      {a + " )", "Parse error : Final reduction, but unexpended input."},
      {a + " OR " + a + " AND AND " + a, "AND cannot be immediately followed by a connective."},
  };
  for (const auto& [statement, message] : cases) {
    EXPECT_EQ(ParseError(statement), message) << statement;
    // Several cases, such as a search followed by a lone AND, fail after a leaf has been read; the
    // list must still end up empty, since the tree that would own the leaf is never returned.
    EXPECT_TRUE(parser_.GetLeaves().empty());
  }
  // The class name and call path show that a structural error comes from the parser itself; errors
  // inside a simple search name the tokenizer instead, as TokenizerErrorsCarryTheStatement checks.
  const QmException error = Raised<QmException>([&] { Parse(a + " AND"); });
  EXPECT_STREQ(error.GetClassName(), "QmSearchParser");
  EXPECT_THAT(error.GetCallpath(), HasSubstr("ParseStatement() of QmSearchParser"));
}

// Checks tree shapes through the node types. Casting to a reference throws on a wrong type, so an
// unexpected shape fails the test instead of reading through a null pointer.
TEST_F(ParserTest, AndBindsTighterAndNotTurnsGroupsAround) {
  QmSearchNode* root = Parse("{F} = 1 or {F} = 2 and {F} = 3");
  auto* top = dynamic_cast<QmSearchInteriorNode*>(root);
  ASSERT_NE(top, nullptr);
  // Without precedence the root would be the AND. Here it is the OR, with F = 1 alone on the left
  // and the pair F = 2 and F = 3 on the right.
  EXPECT_FALSE(top->GetAndFlag());
  EXPECT_NE(dynamic_cast<QmSearchLeaf*>(top->GetLeftChild()), nullptr);
  EXPECT_TRUE(dynamic_cast<QmSearchInteriorNode&>(*top->GetRightChild()).GetAndFlag());

  root = Parse("{F} = 1 AND {F} = 2 And {F} = 3");
  top = dynamic_cast<QmSearchInteriorNode*>(root);
  EXPECT_TRUE(top->GetAndFlag());
  // Equal connectives group from the left: the first two searches form the left child and F = 3 is
  // the right one.
  EXPECT_TRUE(dynamic_cast<QmSearchInteriorNode&>(*top->GetLeftChild()).GetAndFlag());

  root = Parse("NOT({F} = 1 OR NOT {F} = 2)");
  top = dynamic_cast<QmSearchInteriorNode*>(root);
  // NOT is pushed down to the leaves: NOT (F = 1 OR NOT F = 2) becomes NOT F = 1 AND F = 2. The OR
  // turns into an AND, the left leaf gains a negation and the right one loses its own.
  EXPECT_TRUE(top->GetAndFlag());
  EXPECT_TRUE(dynamic_cast<QmSearchLeaf&>(*top->GetLeftChild()).GetNegated());
  EXPECT_FALSE(dynamic_cast<QmSearchLeaf&>(*top->GetRightChild()).GetNegated());

  // Keywords need nothing after them, in any case; a word that begins with one is that keyword and the rest.
  EXPECT_EQ(Found("NOT({F}=1)AND{F}<=2"), Found("NOT {F} = 1 AND {F} <= 2"));
  // ORDER is read as OR followed by DER, so only DER is reported; XOR does not begin with a
  // keyword, so the rest is reported from the X on.
  EXPECT_EQ(ParseError("{F} = 1 ORDER"), "Invalid token; this portion of string \"DER\" unparsed.");
  EXPECT_EQ(ParseError("{F} = 1 XOR {F} = 2"), "Invalid token; this portion of string \"XOR {F} = 2\" unparsed.");
}

TEST_F(ParserTest, ValueLists) {
  // One statement with the single values and the ranges its only leaf must hold; the leaf keeps
  // the two kinds in separate lists.
  struct Case {
    const char* statement;
    std::vector<std::string> singles;
    std::vector<std::string> ranges;
  };
  // Quotes decide what a dash means: 'C50-C54' is one value, C50-C54 a range. In -5--1 the first
  // and last dashes are signs and the middle one makes the range. Reversed ends are swapped, so 3
  // - 1 becomes 1..3. Single values come back sorted with capitals first, so b, a, B is returned
  // as B, a, b. An absent value is one empty text, not an empty list.
  const Case cases[] = {
      {"{F}>=20", {"20"}, {}},
      {"{F} = 1,2", {"1", "2"}, {}},
      {"{F} = 1, 2 ,3", {"1", "2", "3"}, {}},
      {"{F} = -5--1", {}, {"-5..-1"}},
      {"{F} = 3 - 1, 7", {"7"}, {"1..3"}},
      {"{A} = 'C50-C54'", {"C50-C54"}, {}},
      {"{A} = C50-C54", {}, {"C50..C54"}},
      {"{A} = \"a, b\" , 'c'-\"d\"", {"a, b"}, {"c..d"}},
      {"{A} = '#Missing#'", {"#Missing#"}, {}},
      {"{A} = b, a, B", {"B", "a", "b"}, {}},
      {"{A} =", {""}, {}},
      {"{Cases.[Age at diagnosis]} = 50", {"50"}, {}},
      {"{File.[x.y]} = 2", {"2"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    Parse(c.statement);
    // A list of plain values and ranges stays in one leaf however many entries it has. The check
    // must stop the test on failure, because the next lines read leaf 0.
    ASSERT_EQ(parser_.GetLeaves().size(), 1u);
    EXPECT_EQ(Singles(0), c.singles);
    EXPECT_EQ(Ranges(0), c.ranges);
  }
}

TEST_F(ParserTest, MissingValueMarker) {
  // Unquoted, the marker makes a null leaf; in quotes it is ordinary text, as ValueLists shows.
  Parse("{A} = #Missing#");
  ASSERT_EQ(parser_.GetLeaves().size(), 1u);
  EXPECT_NE(dynamic_cast<QmSearchLeafNull*>(&Leaf(0)), nullptr);
  EXPECT_EQ(Leaf(0).GetOperator(), 12);

  // A list that mixes a value with the marker is split into two leaves. Under != they are joined
  // by AND, because a record must be neither 1 nor missing, and both leaves carry the negation.
  QmSearchNode* root = Parse("{A} != 1, #Missing#");
  auto* both = dynamic_cast<QmSearchInteriorNode*>(root);
  ASSERT_NE(both, nullptr);
  EXPECT_TRUE(both->GetAndFlag());
  EXPECT_TRUE(dynamic_cast<QmSearchLeaf&>(*both->GetLeftChild()).GetNegated());
  EXPECT_NE(dynamic_cast<QmSearchLeafNull*>(both->GetRightChild()), nullptr);
  // The null leaf reports the same operator number for = and for !=; only the negated flag tells
  // them apart.
  EXPECT_EQ(dynamic_cast<QmSearchLeaf&>(*both->GetRightChild()).GetOperator(), 12);
  EXPECT_TRUE(dynamic_cast<QmSearchLeaf&>(*both->GetRightChild()).GetNegated());
  EXPECT_EQ(parser_.GetLeaves().size(), 2u);

  // The marker is refused with an ordering operator, although F could take the same operator with
  // a number.
  EXPECT_EQ(ParseError("{F} > #Missing#"), "NULL valid only in '=' expression");
}

TEST_F(ParserTest, LeafKindsAndConstantLeaves) {
  // All five operators come out as negated leaves. In list order the expected texts belong to F >
  // 5, F < 5, F != 1, A < b and A !& x, so a strict comparison is held as the negation of the
  // opposite inclusive one.
  Parse("{F} != 1 OR {F} < 5 OR {F} > 5 OR {A} !& x OR {A} < b");
  std::vector<std::string> kinds;
  for (QmSearchLeaf* leaf : parser_.GetLeaves()) {
    kinds.push_back(std::to_string(leaf->GetOperator()) + (leaf->GetNegated() ? "-" : "+"));
  }
  // Field F (0) before field A (2); a later leaf before an earlier one of the same field.
  EXPECT_THAT(kinds, ElementsAre("2-", "3-", "0-", "3-", "6-"));

  // The list reverses these three searches on one field, so leaf 2 is the equality, leaf 1 the
  // inequality and leaf 0 the last one. Comparing a field with itself gives a constant leaf, while
  // <= with no value stays an ordinary comparison.
  Parse("{A} = {A} OR {A} != {A} OR {A} <= ");
  EXPECT_NE(dynamic_cast<QmSearchLeafTautologyTrue*>(&Leaf(2)), nullptr);
  EXPECT_NE(dynamic_cast<QmSearchLeafTautologyFalse*>(&Leaf(1)), nullptr);
  EXPECT_NE(dynamic_cast<QmSearchLeafAlphaLTEquals<QmAlphaCompareNoCase>*>(&Leaf(0)), nullptr);
  // The constant leaves must also work in a real search: one selects all forty records, the other
  // none.
  EXPECT_THAT(Found("{A} = {A}"), ::testing::SizeIs(kRecords));
  EXPECT_THAT(Found("{A} != {A}"), ElementsAre());
}

TEST_F(ParserTest, OperatorsATypeDoesNotTake) {
  // Each refusal depends on the field's type letter in kFields. The numeric, date and Boolean rows
  // use operators that text accepts or other types take; T is refused even for =, and 19990229
  // fails because 1999 was no leap year.
  const std::pair<std::string, const char*> cases[] = {
      {"{F} =[Select First] 1", "Numeric fields do not support given operator"},
      {"{F} =[Select Last] 1", "Numeric fields do not support given operator"},
      {"{F} || 1", "Numeric fields do not support given operator"},
      {"{F} & 1", "Numeric fields do not support given operator"},
      {"{A} =[Select First] x", "Alpha fields do not support given operator"},
      {"{D} || 19990101", "Date fields do not support given operator"},
      {"{D} &> 1999", "Date fields do not support given operator"},
      {"{NOTE} = x", "Blob fields do not support given operator"},
      {"{NOTE} <= x", "Blob fields do not support given operator"},
      {"{L} & x", "Boolean fields do not support given operator"},
      {"{L} >= 1", "Boolean fields do not support given operator"},
      {"{T} = 1", "Unknown field type 'T'"},
      {"{A} &> a-b", "Cannot use range values with BeginsWith operator"},
      {"{NOTE} & {A}", "Cannot use field values with Contains operator ona MEMO field"},
      {"{D} = 19990229", "\"19990229\", unfiltered from \"19990229\", is not a valid date!"},
  };
  for (const auto& [statement, message] : cases) {
    EXPECT_EQ(ParseError(statement), message) << statement;
  }
}

TEST_F(ParserTest, TokenizerErrorsCarryTheStatement) {
  struct Case {
    std::string statement;
    std::string message;
  };
  // The text is built in layers: the reason, then, for an unclosed quote or bracket, the fragment
  // from the opening character on, and last the whole statement. For {A} = 'abc the fragment is
  // 'abc.
  const Case cases[] = {
      {"{Cases.Sex = 1", "File and field name must be followed by '}'.\nParsing \"{Cases.Sex = 1\""},
      {"{Cases[F]} = 1", "No period preceding '['.\nParsing \"{Cases[F]} = 1\""},
      {"{Cases.[F} = 1", "No closing brace found.\nParsing \"{Cases.[F} = 1\""},
      {"{F} ! 1", "Unrecognized operator in simple search.\nParsing \"{F} ! 1\""},
      {"{F} | 1", "Unrecognized operator in simple search.\nParsing \"{F} | 1\""},
      {"{F} 1", "Unrecognized operator in simple search.\nParsing \"{F} 1\""},
      {"{F} = 1 x-2", "Range expected but not found\nParsing \"{F} = 1 x-2\""},
      {"{A} = 'abc",
       "No corresponding closing single-quote (''') character found.\nParsing \"'abc\"\nParsing "
       "\"{A} = 'abc\""},
      {"{A} = x, \"abc",
       "No corresponding closing double-quote ('\"') character found.\nParsing \"\"abc\"\nParsing "
       "\"{A} = x, \"abc\""},
      {"{A} = {G",
       "No corresponding closing curly-bracket ('}') character found.\nParsing \"{G\"\nParsing \"{A} = {G\""},
  };
  for (const Case& c : cases) {
    const QmException error = Raised<QmException>([&] { Parse(c.statement); });
    EXPECT_EQ(error.GetErrorMessage(), c.message) << c.statement;
    EXPECT_THAT(error.GetCallpath(), HasSubstr("PrepareLeaf() of QmSearchStringTokenizer")) << c.statement;
  }
  // Without a comma, 2 is not part of the value list and is reported as a leftover token. In 1 x-2
  // above, by contrast, the dash makes the tokenizer expect a range.
  EXPECT_EQ(ParseError("{F} = 1 2"), "Invalid token; this portion of string \"2\" unparsed.");
  EXPECT_THROW(Parse("{Nope} = 1"), QmFieldNotFoundException);
  // A null statement must raise a message even over an empty relate tree, rather than be read as
  // text.
  EXPECT_EQ(RaisedMessage([] {
              QmRelateTree tree;
              QmSearchParser(tree, nullptr, nullptr).ParseStatement(nullptr);
            }),
            "QmSearchStringTokenizer requires a string to work with.");
}

TEST_F(ParserTest, LeavesAreListedByNodeNameThenField) {
  search_test::SearchOracle none;
  search_test::SearchTables tables(none);
  QmSearchParser parser(tables.tree, nullptr, nullptr);
  // The tree is held in a local until the end of the test, because the parser's leaf list points
  // into it.
  const std::unique_ptr<QmSearchNode> root = parser.ParseStatement(
      "{main.AGE1} = 1 AND {link.SEQ0} = 2 AND {main.ID} = 3 OR {main.AGE1} = 4 OR {link.ID} = 5");
  std::vector<std::string> order;
  for (QmSearchLeaf* leaf : parser.GetLeaves()) {
    QmVector<QmString> values;
    leaf->GetSingleValues(values);
    // Each search has its own value from 1 to 5, so node name and value together tell which search
    // a leaf came from.
    order.push_back(std::string(leaf->GetRelateNode(0).GetName()) + ":" + values.front().GetCString());
  }
  // All link leaves precede the main ones. Within main, ID comes before AGE1, so fields go by
  // position and not by alphabet; the two AGE1 leaves come later one first, 4 before 1.
  EXPECT_THAT(order, ElementsAre("link:5", "link:2", "main:3", "main:4", "main:1"));
  EXPECT_THROW(parser.ParseStatement("{elsewhere.ID} = 1"), QmRelateNodeNotFound);
}

// A braced value names a field of the leaf's own record: by its whole name first (which may hold a "."), else with the
// leaf's node before it; a field of another node is refused.
TEST_F(ParserTest, ComparisonFieldsMayNameTheirNode) {
  // Over one file every node name is the file's. F, G, "x.y" and "Age at diagnosis" hold the same values; "x.y" is
  // found by its whole name, not as field y.
  for (const char* value : {"{G}", "{Cases.G}", "{x.y}", "{Cases.[x.y]}", "{any.[Age at diagnosis]}"}) {
    // Both directions are needed: a comparison that matched every record would pass the equality
    // and fail the inequality below.
    EXPECT_THAT(Found(std::string("{F} = ") + value), ::testing::SizeIs(kRecords)) << value;
    EXPECT_THAT(Found(std::string("{F} != ") + value), ElementsAre()) << value;
  }
  EXPECT_THROW(Parse("{F} = {Nope}"), QmFieldNotFoundException);
  EXPECT_THROW(Parse("{F} = {Cases.Nope}"), QmFieldNotFoundException);

  search_test::SearchOracle none;
  search_test::SearchTables tables(none);
  QmSearchParser parser(tables.tree, nullptr, nullptr);
  // A list may name several fields as long as they all belong to the leaf's own node, with or
  // without square brackets.
  EXPECT_EQ(RaisedMessage([&] { parser.ParseStatement("{link.SEQ1} >= {link.SEQ0}, {link.[ID]}"); }),
            "(nothing raised)");
  EXPECT_EQ(RaisedMessage([&] { parser.ParseStatement("{main.ID} = {link.ID}"); }),
            "The comparison value {link.ID} names a field of link, not of main: a field is compared only with fields "
            "of its own record.\nParsing \"{main.ID} = {link.ID}\"");
  // A node that does not exist is reported as such, before any complaint about comparing across
  // records.
  EXPECT_THROW(parser.ParseStatement("{main.ID} = {elsewhere.ID}"), QmRelateNodeNotFound);
}

// Statements built to hurt: every one gives a result or a clear error.
TEST_F(ParserTest, HostileStatements) {
  // A value list of 100 kB.
  std::string list = "{F} = ";
  for (int32_t v = 0; list.size() < 100'000; ++v) {
    // The values come in overlapping runs of five, each starting 3 higher than the last: 0 to 4,
    // then 3 to 7, then 6 to 10. The list thus holds duplicates and steps backwards, and still
    // covers every digit, so all records match.
    list += (v == 0 ? "" : ",") + std::to_string(v % 5 + 3 * (v / 5));
  }
  EXPECT_THAT(Found(list), ::testing::SizeIs(kRecords));
  // 10^4 nested parentheses around one simple search, and groups nested 1000 deep.
  EXPECT_THAT(Found(std::string(10'000, '(') + "{F} = 1" + std::string(10'000, ')')), ElementsAre(1, 11, 21, 31));
  std::string deep;
  for (int32_t i = 0; i < 1000; ++i) {
    // Each NOT turns the group below it around, so the negation has to be carried correctly
    // through a thousand levels.
    deep += "NOT ({F} = " + std::to_string(i % 10) + " OR ";
  }
  deep += "{F} = 9" + std::string(1000, ')');
  // Level i is NOT (F = i % 10 OR the level below), worked out here from the innermost level outwards.
  std::vector<int32_t> expected;
  for (int32_t r = 1; r <= kRecords; ++r) {
    bool holds = r % 10 == 9;
    // Level i = r % 10 is false whatever lies below it, and each level outside it flips the
    // result. Digit 2 gives false at level 2, true at level 1 and false at level 0, so in the end
    // the records with odd digits are selected.
    for (int32_t i = 999; i >= 0; --i) {
      holds = !(r % 10 == i % 10 || holds);
    }
    if (holds) {
      expected.push_back(r);
    }
  }
  EXPECT_EQ(Found(deep), expected);
  // 10^5 ORs in a row are refused without building their tree.
  std::string ors = "{F} = 1";
  for (int32_t i = 0; i < 100'000; ++i) {
    ors += " OR {F} = 2";
  }
  // The refusal is recognised by its limit of 10000, a tenth of what the statement holds.
  EXPECT_THAT(ParseError(ors), HasSubstr("Search statement has more than 10000 simple searches"));
  // A chain of 3000 alternating ANDs and ORs, a tree 1500 levels deep.
  std::string chain = "{F} = 1";
  for (int32_t i = 1; i < 3000; ++i) {
    // F >= 0 holds for every record and G = 99 for none, so each added piece leaves the result at
    // F = 1. The 3000 searches stay below the limit, so this statement must really run.
    chain += i % 2 == 0 ? " OR {G} = 99" : " AND {F} >= 0";
  }
  EXPECT_THAT(Found(chain), ElementsAre(1, 11, 21, 31));
  // Fragments cut off in the middle of a token or group; only the fact that something is raised
  // matters here, not which message.
  for (const char* text : {"{", "{F", "{F}", "{F} = '", "{F} = {", "(((", "NOT", "{F} = 1 AND (", "'", "}"}) {
    EXPECT_NE(ParseError(text), "(nothing raised)") << text;
  }
}

// The form alone, without the file: what it refuses the parse over the file refuses with the same first line, at the
// same place; what only the file can refuse (names, values, types, compared fields) it passes.
TEST_F(ParserTest, GrammarCheckRefusesWhatEveryParseRefusesAndNoMore) {
  // The position is a zero-based character offset into the statement, shared by CheckGrammar and
  // GetFailurePosition.
  struct Refused {
    std::string statement;
    std::string reason;
    size_t position;
  };
  // One search plus kMaxSimpleSearches more is exactly one too many, so the last one triggers the
  // refusal. Its text is seven characters long, hence the expected position ors.size() - 7.
  std::string ors = "{F} = 1";
  for (int32_t i = 0; i < QmSearchParser::kMaxSimpleSearches; ++i) {
    ors += " OR {F} = 2";
  }
  // A leftover token is placed at its own start, a premature end at the statement's length, and an
  // error within a simple search at the start of that search: the unclosed quote in line two is
  // reported at 12, where {A} begins. A line break counts as two characters, which puts the x at
  // 20.
  const Refused refused[] = {
      {"", "Search statement can not be empty.", 0},
      {" \r\n", "Search statement can not be empty.", 3},
      {"{F} = 1 garbage", "Invalid token; this portion of string \"garbage\" unparsed.", 8},
      {"{F} = 1 9", "Invalid token; this portion of string \"9\" unparsed.", 8},
      {"{F} = 1 )", "Parse error : Final reduction, but unexpended input.", 8},
      {"{F} = 1 AND", "Unexpected end of search statement.", 11},
      {"{F} = 1 Or", "Unexpected end of search statement.", 10},
      {"{F} = 1 {F} = 1", "Simple searches must be connected with AND or OR.", 8},
      {"(({F} = 1)", "Mismatched parentheses.", 10},
      {"{F} = 1\r\nOr {F} = 2 x\r\nAnd {F} = 3", "Invalid token; this portion of string \"x\" unparsed.", 20},
      {"{F} = 1 OR\r\n{A} = 'abc", "No corresponding closing single-quote (''') character found.", 12},
      {"{F} > #Missing#", "NULL valid only in '=' expression", 0},
      {"{Cases[F]} = 1", "No period preceding '['.", 0},
      {"{F} ! 1", "Unrecognized operator in simple search.", 0},
      {ors, "Search statement has more than 10000 simple searches; write the values of one field as one value list.",
       ors.size() - 7},
  };
  for (const Refused& c : refused) {
    // Shortened because the statement with too many searches is over 100,000 characters long.
    SCOPED_TRACE(c.statement.substr(0, 60));
    const std::optional<QmSearchGrammarProblem> problem = QmSearchParser::CheckGrammar(c.statement.c_str());
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->reason, c.reason);
    EXPECT_EQ(problem->position, c.position);
    const std::string error = ParseError(c.statement);
    // The parse may add lines quoting the statement, so only its first line is compared; a message
    // with no line break is taken whole.
    EXPECT_EQ(error.substr(0, error.find('\n')), c.reason);
    // Reads the position left by the ParseError call just above, so the two must stay in this
    // order.
    EXPECT_EQ(parser_.GetFailurePosition(), c.position);
  }
  // Failures of the file's names, types and values pass the form, and so do statements that parse.
  for (const char* statement : {"{Nope} = 1", "{F} = abc", "{F} = {Nope}", "{D} = 19990229", "{F} || 1", "{T} = 1",
                                "{F} = 1 AND {A} = x OR {F} = {Cases.Nope}"}) {
    // The two checks belong together: the form passes, yet the same statement fails once the
    // file's fields are consulted.
    EXPECT_FALSE(QmSearchParser::CheckGrammar(statement).has_value()) << statement;
    EXPECT_NE(ParseError(statement), "(nothing raised)") << statement;
  }
  EXPECT_THAT(ParseError("{F} = 1 AND\r\n{Nope} = 1"), ::testing::StartsWith("Nope\n"));
  // The eleven characters up to AND and the two of the line break put {Nope} at 13.
  EXPECT_EQ(parser_.GetFailurePosition(), 13u);
  // A form the parse would refuse too, whose file fails first: the parse names the file's failure, at the token it
  // looks up (before the form's place, or at it when that token is the one the form cannot take).
  const struct {
    const char* statement;
    size_t parseAt;
  } fileFirst[] = {{"{Nope} = 1 {F} = 2", 0}, {"{F} = 1 {Nope} = 2", 8}, {"{F} = abc {F} = 2", 0}};
  for (const auto& c : fileFirst) {
    const std::optional<QmSearchGrammarProblem> problem = QmSearchParser::CheckGrammar(c.statement);
    ASSERT_TRUE(problem.has_value()) << c.statement;
    EXPECT_EQ(problem->reason, "Simple searches must be connected with AND or OR.") << c.statement;
    // Only the beginning is compared, since the parse's message may go on after its reason; it
    // must not start with the form's reason.
    EXPECT_NE(ParseError(c.statement).substr(0, problem->reason.size()), problem->reason) << c.statement;
    EXPECT_EQ(parser_.GetFailurePosition(), c.parseAt) << c.statement;
    EXPECT_LE(parser_.GetFailurePosition(), problem->position) << c.statement;
  }
  for (const char* statement : {"{F} = 1", "NOT({F}=1)AND{F}<=2", "{A} != 1, #Missing#", "{F} = {G} OR ({A} = 'a b')",
                                "{Cases.[Age at diagnosis]} >= 50\r\nAnd {F} = 3 - 1, 7\r\n"}) {
    // Statements that pass both ways guard against a form check stricter than the parse.
    EXPECT_FALSE(QmSearchParser::CheckGrammar(statement).has_value()) << statement;
    EXPECT_EQ(ParseError(statement), "(nothing raised)") << statement;
  }
  // CheckGrammar returns even the null statement as a problem, where ParseStatement raises the
  // same text.
  EXPECT_EQ(QmSearchParser::CheckGrammar(nullptr)->reason, "QmSearchStringTokenizer requires a string to work with.");
}

TEST_F(ParserTest, AFailedParseLeavesNoListenerBehind) {
  // The first statement fails between searches, after three have been read; the second fails while
  // its third leaf is being made. Both leave earlier leaves to be cleaned up.
  EXPECT_EQ(ParseError("{F} = 1 AND {A} = x OR {F} = 2 {F} = 3"), "Simple searches must be connected with AND or OR.");
  EXPECT_THAT(ParseError("{F} = 1 AND {A} = x OR {D} = 19990229"), HasSubstr("is not a valid date!"));
  // Records added now reach the file's listeners: none of them is a leaf of the failed statements.
  std::unique_ptr<QmFileRecord> record = file_.GetNewRecord();
  // Field 0 is F, so the new record joins the four that already hold 4.
  record->PutLong(0, 4);
  // The record is appended first, and the result of that is handed to the maintenance call. A leaf
  // still registered from a failed parse would be called here after its destruction.
  file_.FileMaintenanceAdd(file_.DataAppend(*record), *record);
  // Finding record 41 also shows that the index on F took in the addition.
  EXPECT_THAT(Found("{F} = 4"), ElementsAre(4, 14, 24, 34, kRecords + 1));
}

}  // namespace
