/*
 * Edits the lines of a selection statement as plain text, without parsing them. The first "{"
 * splits a line: conjunction and opening parentheses stand before it, and closing parentheses
 * count only in the run that ends the line. ParenthesisRules and CanMoveLines say whether an edit
 * is allowed, while the functions that edit do not ask them, so the caller has to check first.
 * Indexes must be valid, and the selection flags must be as many as the lines.
 */
#include "engine/subset/statement_lines.h"

#include <algorithm>

#include "engine/subset/statement_text.h"

namespace {

size_t BracePosition(const std::string& line) {
  const size_t brace = line.find('{');
  return brace == std::string::npos ? line.size() : brace;
}

// Where the run of ")" and blanks that ends the line begins.
size_t ClosingRunStart(const std::string& line) {
  // The run cannot reach back past the brace, and a line without a brace has an empty run.
  size_t start = line.size();
  while (start > BracePosition(line) && (line[start - 1] == ')' || line[start - 1] == ' ')) {
    --start;
  }
  return start;
}

bool ContainsNot(const std::string& text) {
  return UpperCopy(text).find("NOT") != std::string::npos;
}

}  // namespace

// "And (({A = 1}) )" counts 2 opening and 2 closing. Parentheses within the braces are left out,
// as in "{A = (1)}", which counts none.
TLineParentheses CountParentheses(const std::string& line) {
  const size_t brace = BracePosition(line);
  TLineParentheses counts;
  counts.opening = static_cast<int>(std::count(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(brace), '('));
  const size_t run = ClosingRunStart(line);
  counts.closing = static_cast<int>(std::count(line.begin() + static_cast<std::ptrdiff_t>(run), line.end(), ')'));
  return counts;
}

TBlockRules ParenthesisRules(const std::vector<std::string>& lines, int first, int last, int selectedCount,
                             bool allSelected) {
  int opened = 0;
  int closed = 0;
  bool everBelow = false;        // O < C at some line
  bool belowBeforeLast = false;  // O < C at a line before the last
  bool closedBeforeLast = true;  // C < O at every line before the last
  // The counts run on from line to line, so a block whose totals agree is still unbalanced when a
  // ")" comes before its "(".
  for (int i = first; i <= last; ++i) {
    const TLineParentheses counts = CountParentheses(lines[static_cast<size_t>(i)]);
    opened += counts.opening;
    closed += counts.closing;
    everBelow = everBelow || opened < closed;
    if (i < last) {
      belowBeforeLast = belowBeforeLast || opened < closed;
      closedBeforeLast = closedBeforeLast && closed < opened;
    }
  }
  const int firstOpening = CountParentheses(lines[static_cast<size_t>(first)]).opening;
  const int lastClosing = CountParentheses(lines[static_cast<size_t>(last)]).closing;
  TBlockRules rules;
  rules.balanced = !everBelow && opened == closed;
  // The new pair has to enclose the whole block. For "{A = 1}" and "Or ({B = 2}" the sum is 0 >= 1
  // - 0, which fails, because the added ")" would close the parenthesis of the second line
  // instead.
  rules.canAdd = selectedCount > 1 && !belowBeforeLast && (rules.balanced || closed >= opened - firstOpening);
  // The pair taken away must belong together, so something has to stay open after every line
  // before the last. "({A = 1})" and "Or ({B = 2})" fail this: removing the outer two would leave
  // "{A = 1})" and "Or ({B = 2}".
  rules.canDelete =
      firstOpening > 0 && lastClosing > 0 && closedBeforeLast && (rules.balanced || opened - firstOpening < closed);
  rules.canDeleteAll = rules.balanced || allSelected;
  return rules;
}

void AddParentheses(std::vector<std::string>& lines, int first, int last) {
  std::string& head = lines[static_cast<size_t>(first)];
  const size_t brace = BracePosition(head);
  // The new parenthesis goes beside the last one before the brace, or directly before the brace
  // when there is none: "And {A = 1}" becomes "And ({A = 1}".
  const size_t open = head.rfind('(', brace == 0 ? 0 : brace - 1);
  head.insert(open != std::string::npos && open < brace ? open : brace, "(");
  lines[static_cast<size_t>(last)] += ")";
}

void DeleteParentheses(std::vector<std::string>& lines, int first, int last) {
  std::string& head = lines[static_cast<size_t>(first)];
  const size_t brace = BracePosition(head);
  const size_t open = brace == 0 ? std::string::npos : head.rfind('(', brace - 1);
  if (open != std::string::npos) {
    head.erase(open, 1);
  }
  std::string& tail = lines[static_cast<size_t>(last)];
  // Searched after the erase above, since first and last may be the same line and its positions
  // have then shifted.
  const size_t close = tail.find(')', ClosingRunStart(tail));
  if (close != std::string::npos) {
    tail.erase(close, 1);
  }
}

void DeleteAllParentheses(std::vector<std::string>& lines, int first, int last) {
  for (int i = first; i <= last; ++i) {
    std::string& line = lines[static_cast<size_t>(i)];
    // Only the closing run and the part before the brace are cleaned, so parentheses inside the
    // condition survive. Blanks in the run stay.
    const size_t run = ClosingRunStart(line);
    std::string tail = line.substr(run);
    std::erase(tail, ')');
    line.erase(run);
    line += tail;
    const size_t brace = BracePosition(line);
    std::string head = line.substr(0, brace);
    std::erase(head, '(');
    line = head + line.substr(brace);
  }
}

std::string RepairConjunction(const std::string& line, bool first, bool orChoice) {
  const size_t brace = BracePosition(line);
  const std::string lead = line.substr(0, brace);
  const size_t paren = lead.find('(');
  std::string conjunction = TrimBlanks(lead.substr(0, paren));
  const std::string parentheses = paren == std::string::npos ? std::string() : TrimBlanks(lead.substr(paren));
  // The first line has nothing to join to, so it keeps at most a "Not": "And Not {A = 1}" becomes
  // "Not {A = 1}".
  if (first) {
    if (!conjunction.empty()) {
      conjunction = ContainsNot(conjunction) ? "Not" : "";
    }
  } else if (conjunction.empty() || conjunction[0] == 'N' || conjunction[0] == 'n') {
    conjunction = (orChoice ? "Or " : "And ") + conjunction;
  } else if (orChoice) {
    conjunction = ContainsNot(conjunction) ? "Or Not" : "Or";
  }
  conjunction = TrimBlanks(conjunction);
  if (!conjunction.empty()) {
    conjunction += " ";
  }
  return conjunction + parentheses + line.substr(brace);
}

bool CanMoveLines(const std::vector<std::string>& lines, const std::vector<bool>& selected, bool up) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!selected[i]) {
      continue;
    }
    // Refuses a swap in which the upper line opens and the lower one closes, as with "({A = 1}"
    // above "Or {B = 2})", where the closing line would come first. The test looks at counts, not
    // at which parentheses pair up.
    if (up && i > 0 && !selected[i - 1] && CountParentheses(lines[i - 1]).opening > 0 &&
        CountParentheses(lines[i]).closing > 0) {
      return false;
    }
    if (!up && i + 1 < lines.size() && !selected[i + 1] && CountParentheses(lines[i]).opening > 0 &&
        CountParentheses(lines[i + 1]).closing > 0) {
      return false;
    }
  }
  return true;
}

void MoveLines(std::vector<std::string>& lines, std::vector<bool>& selected, bool up) {
  const int count = static_cast<int>(lines.size());
  // Line 0 takes part when it moves down, or when line 1 moves up into its place.
  const bool firstMoves = count > 1 && (up ? selected[1] && !selected[0] : selected[0] && !selected[1]);
  for (int k = 0; k < count; ++k) {
    // Going in the direction of the move lets a selected block shift by one place: each swap
    // leaves an unselected line behind for the next selected line to change with. A block already
    // at the edge stays put.
    const int i = up ? k : count - 1 - k;
    const int j = up ? i - 1 : i + 1;
    if (!selected[static_cast<size_t>(i)] || j < 0 || j >= count || selected[static_cast<size_t>(j)]) {
      continue;
    }
    std::swap(lines[static_cast<size_t>(i)], lines[static_cast<size_t>(j)]);
    // The flags travel with their lines, so the same lines are still selected afterwards. The
    // static swap is needed because vector<bool> hands out proxy objects, not references to bool.
    std::vector<bool>::swap(selected[static_cast<size_t>(i)], selected[static_cast<size_t>(j)]);
  }
  if (!firstMoves) {
    return;
  }
  const bool orChoice = UpperCopy(TrimBlanks(lines.front())).rfind("OR", 0) == 0;
  // A move is one place: the line that left line 0 is line 1 now.
  lines.front() = RepairConjunction(lines.front(), true, false);
  lines[1] = RepairConjunction(lines[1], false, orChoice);
}

bool IsCompleteLine(const std::string& line) {
  if (line.size() <= 1) {
    return false;
  }
  // Looking at the last two characters catches an operator still waiting for its value, with or
  // without one character after it: "{A =" and "{A = " are both incomplete.
  return line[line.size() - 1] != '=' && line[line.size() - 2] != '=';
}
