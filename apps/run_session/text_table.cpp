/*
 * Lays out the table in two passes, since a column's width is known only once every line is
 * measured in bytes.
 */
#include "apps/run_session/text_table.h"

#include <algorithm>

namespace run_session {

std::string TextTable::Text() const {
  std::vector<size_t> widths;
  for (const std::vector<std::string>& line : lines_) {
    // Lines may differ in length: after lines of 2 and 3 cells there are three widths, and the
    // shorter line just ends early.
    widths.resize(std::max(widths.size(), line.size()), 0);
    for (size_t i = 0; i < line.size(); ++i) {
      widths[i] = std::max(widths[i], line[i].size());
    }
  }
  std::string text;
  for (const std::vector<std::string>& line : lines_) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
      const std::string padding(widths[i] - line[i].size(), ' ');
      out += i == 0 ? "" : "  ";
      out += static_cast<int32_t>(i) < headingColumns_ ? line[i] + padding : padding + line[i];
    }
    // For a line of blanks only, find_last_not_of gives npos, and npos + 1 is 0, so everything is
    // erased.
    out.erase(out.find_last_not_of(' ') + 1);
    text += out + "\n";
  }
  return text;
}

std::string TextBlock(const std::string& text) {
  std::string block;
  for (const char c : text) {
    if (c != '\r') {
      block += c == '\t' ? ' ' : c;
    }
  }
  if (!block.empty() && block.back() != '\n') {
    block += '\n';
  }
  return block;
}

}  // namespace run_session
