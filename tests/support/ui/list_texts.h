// The texts of a list view's column, row by row: what the list tests compare.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/list_window.h"

inline std::vector<std::string> ColumnTexts(const TListWindow& list, int column) {
  std::vector<std::string> texts;
  for (int row = 0; row < list.GetItemCount(); ++row) {
    texts.push_back(list.GetItemText(row, column));
  }
  return texts;
}
