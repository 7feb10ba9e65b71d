// Plain-text tables for the terminal: lines of cells, each column padded to its widest cell, heading columns on the
// left aligned left and the other columns aligned right, two blanks between columns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace run_session {

class TextTable {
 public:
  explicit TextTable(int32_t headingColumns) : headingColumns_(headingColumns) {}
  void AddLine(std::vector<std::string> cells) { lines_.push_back(std::move(cells)); }
  std::string Text() const;

 private:
  int32_t headingColumns_;
  std::vector<std::vector<std::string>> lines_;
};

// A title or footnote text as lines: carriage returns dropped, tabs turned into blanks, and a line end added after
// a text that is not empty; nothing for an empty text.
std::string TextBlock(const std::string& text);

}  // namespace run_session
