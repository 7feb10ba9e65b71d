// The rules by which the statement editor changes its text lines: the parentheses a line opens before its "{" and
// closes in the run of ")" and blanks that ends it, what a selected block of lines allows (adding, deleting and
// removing parentheses, deleting and moving lines), and the conjunction a line needs at its new position. Every
// function works on the editor's texts; a block is the lines from the first to the last selected one.
#pragma once

#include <string>
#include <vector>

struct TLineParentheses {
  int opening = 0;
  int closing = 0;
};

// "(" before the line's "{", and ")" in the run of ")" and blanks that ends it.
TLineParentheses CountParentheses(const std::string& line);

struct TBlockRules {
  bool balanced = false;
  bool canAdd = false;
  bool canDelete = false;
  bool canDeleteAll = false;
};

// The rules of the block first..last (which must be lines) with selectedCount lines selected, all of the
// statement's lines when allSelected.
TBlockRules ParenthesisRules(const std::vector<std::string>& lines, int first, int last, int selectedCount,
                             bool allSelected);

// Add (...): "(" before the first line's last "(" before "{" (before "{" without one), ")" after the last line.
void AddParentheses(std::vector<std::string>& lines, int first, int last);
// Delete (...): the first line's last "(" before "{" and the first ")" of the last line's closing run.
void DeleteParentheses(std::vector<std::string>& lines, int first, int last);
// Del All (...): every "(" before "{" and every ")" of the closing run of every line of the block.
void DeleteAllParentheses(std::vector<std::string>& lines, int first, int last);

// The line with the conjunction its position needs: line 0 none ("Not " for a bare NOT), any other line one ("And ",
// or "Or " when orChoice: a move in which the line taking line 0's place began with "OR").
std::string RepairConjunction(const std::string& line, bool first, bool orChoice);

// Whether the selected lines (selected[i] for line i) may move one place up (or down) without mismatching
// parentheses.
bool CanMoveLines(const std::vector<std::string>& lines, const std::vector<bool>& selected, bool up);
// Moves the selected lines one place and repairs the conjunctions of the lines that reach or leave line 0; the
// selection moves along.
void MoveLines(std::vector<std::string>& lines, std::vector<bool>& selected, bool up);

// A complete line: longer than one character, neither of its last two characters "=".
bool IsCompleteLine(const std::string& line);
