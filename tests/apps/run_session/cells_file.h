// The cells run-session writes with --cells: a line each of page, row, column, value and flag word.
#pragma once

#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <utility>

namespace run_session_test {

// The cells of a --cells file by page, row and column: the value text and the flag word.
inline std::map<std::tuple<int, int, int>, std::pair<std::string, std::string>> CellsOf(const std::string& path) {
  std::map<std::tuple<int, int, int>, std::pair<std::string, std::string>> cells;
  std::ifstream file(path);
  int page = 0;
  int row = 0;
  int column = 0;
  std::string value;
  std::string flags;
  while (file >> page >> row >> column >> value >> flags) {
    cells[{page, row, column}] = {value, flags};
  }
  return cells;
}

}  // namespace run_session_test
