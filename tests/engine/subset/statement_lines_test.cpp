// The statement editor's rules for parentheses, conjunctions and moving lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/subset/statement_lines.h"

namespace {

using Lines = std::vector<std::string>;

// Checks the editor's line rules as plain functions on a vector of strings, with no database or
// window. Blocks are given as first and last index, both inclusive. The functions that add, delete
// or move edit the vector in place, so within a test each expectation builds on the calls before
// it and their order matters.
TEST(StatementLinesTest, ParenthesesOfALine) {
  struct Case {
    const char* line;
    int opening;
    int closing;
  };
  // Parentheses inside a quoted value do not count: the last line has two of each kind but yields
  // 1 and 1.
  const Case cases[] = {
      {"{Tumor.Site} = 'Lung'", 0, 0},
      {"AND NOT(({Tumor.Site} = 'Lung'", 2, 0},
      {"OR {Tumor.Site} = 'Lung') )", 0, 2},
      {"({Tumor.Site} = '(x)')", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(CountParentheses(c.line).opening, c.opening);
    EXPECT_EQ(CountParentheses(c.line).closing, c.closing);
  }
}

TEST(StatementLinesTest, WhatABlockAllows) {
  // The depth after each line is 1, 0, 1, 2, 0, 0; the expected rules below follow from it.
  const Lines lines{"({Tumor.Site} = 'Lung'",        "OR {Tumor.Site} = 'Colon')",  "AND ({Demographics.Sex} = 'Male'",
                    "AND ({Demographics.Age} = 1-4", "OR {Demographics.Age} = 9))", "AND {Tumor.Year} = 1990"};
  struct Case {
    int first;
    int last;
    int selected;
    bool all;
    bool balanced;
    bool add;
    bool remove;
    bool removeAll;
  };
  const Case cases[] = {
      {0, 1, 2, false, true, true, true, true},      // one group
      {0, 0, 1, false, false, false, false, false},  // its opening line alone
      {1, 2, 2, false, false, false, false, false},  // a close then an open
      {2, 4, 3, false, true, true, true, true},      // nested groups
      {3, 4, 2, false, false, true, true, false},    // the inner group with an extra close
      {0, 5, 6, true, true, true, false, true},      // everything
      {5, 5, 1, false, true, false, false, true},    // a plain line
      {1, 5, 5, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "-" + std::to_string(c.last));
    const TBlockRules rules = ParenthesisRules(lines, c.first, c.last, c.selected, c.all);
    EXPECT_EQ(rules.balanced, c.balanced);
    EXPECT_EQ(rules.canAdd, c.add);
    EXPECT_EQ(rules.canDelete, c.remove);
    EXPECT_EQ(rules.canDeleteAll, c.removeAll);
  }
}

TEST(StatementLinesTest, AddingAndRemovingParentheses) {
  Lines lines{"NOT({Tumor.Site} = 'Lung'", "OR {Tumor.Site} = 'Colon'", "AND {Tumor.Year} = 1990)"};
  AddParentheses(lines, 0, 1);
  EXPECT_EQ(lines, (Lines{"NOT(({Tumor.Site} = 'Lung'", "OR {Tumor.Site} = 'Colon')", "AND {Tumor.Year} = 1990)"}));
  AddParentheses(lines, 1, 2);
  EXPECT_EQ(lines[1], "OR ({Tumor.Site} = 'Colon')");
  EXPECT_EQ(lines[2], "AND {Tumor.Year} = 1990))");
  // Takes away one pair, which restores the lines as they were before the second add.
  DeleteParentheses(lines, 1, 2);
  EXPECT_EQ(lines, (Lines{"NOT(({Tumor.Site} = 'Lung'", "OR {Tumor.Site} = 'Colon')", "AND {Tumor.Year} = 1990)"}));
  // NOT stays when its parentheses go, with no space put in.
  DeleteAllParentheses(lines, 0, 2);
  EXPECT_EQ(lines, (Lines{"NOT{Tumor.Site} = 'Lung'", "OR {Tumor.Site} = 'Colon'", "AND {Tumor.Year} = 1990"}));
}

TEST(StatementLinesTest, ConjunctionsForANewPosition) {
  struct Case {
    const char* line;
    bool first;
    bool orChoice;
    const char* repaired;
  };
  // A first line loses its conjunction but keeps its negation. A later line without one gets And,
  // or Or when that is chosen; the choice also turns an existing AND into Or, while an existing OR
  // stays even when And would be the default.
  const Case cases[] = {
      {"AND {Tumor.Site} = 'Lung'", true, false, "{Tumor.Site} = 'Lung'"},
      {"AND NOT ({Tumor.Site} = 'Lung'", true, false, "Not ({Tumor.Site} = 'Lung'"},
      {"{Tumor.Site} = 'Lung'", false, false, "And {Tumor.Site} = 'Lung'"},
      {"NOT({Tumor.Site} = 'Lung'", false, false, "And NOT ({Tumor.Site} = 'Lung'"},
      {"{Tumor.Site} = 'Lung'", false, true, "Or {Tumor.Site} = 'Lung'"},
      {"AND NOT {Tumor.Site} = 'Lung'", false, true, "Or Not {Tumor.Site} = 'Lung'"},
      {"OR {Tumor.Site} = 'Lung'", false, false, "OR {Tumor.Site} = 'Lung'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(RepairConjunction(c.line, c.first, c.orChoice), c.repaired);
  }
}

TEST(StatementLinesTest, MovingLinesKeepsParenthesesAndConjunctions) {
  Lines lines{"{Tumor.Site} = 'Lung'", "OR {Tumor.Site} = 'Colon'", "AND ({Tumor.Year} = 1990",
              "OR {Tumor.Year} = 1991)"};
  // One flag per line. MoveLines shifts the flags along with the lines, so the selection still
  // marks the same line afterwards.
  std::vector<bool> selected{false, true, false, false};
  ASSERT_TRUE(CanMoveLines(lines, selected, true));
  MoveLines(lines, selected, true);
  EXPECT_EQ(lines[0], "{Tumor.Site} = 'Colon'");
  EXPECT_EQ(lines[1], "Or {Tumor.Site} = 'Lung'") << "the line taking line 0's place began with OR";
  EXPECT_EQ(selected, (std::vector<bool>{true, false, false, false}));

  std::vector<bool> closing{false, false, false, true};
  EXPECT_FALSE(CanMoveLines(lines, closing, true));
  std::vector<bool> opening{false, false, true, false};
  EXPECT_FALSE(CanMoveLines(lines, opening, false));
  std::vector<bool> both{false, false, true, true};
  EXPECT_TRUE(CanMoveLines(lines, both, true));
  MoveLines(lines, both, true);
  EXPECT_EQ(lines[1], "AND ({Tumor.Year} = 1990");
  EXPECT_EQ(lines[3], "Or {Tumor.Site} = 'Lung'");
}

TEST(StatementLinesTest, CompleteLines) {
  // A line counts as complete once a value follows the operator; a blank line or a bare operator
  // does not.
  EXPECT_FALSE(IsCompleteLine(" "));
  EXPECT_FALSE(IsCompleteLine("{Tumor.Site} = "));
  EXPECT_FALSE(IsCompleteLine("{Tumor.Site} ="));
  EXPECT_TRUE(IsCompleteLine("{Tumor.Site} = 'Lung'"));
}

}  // namespace
