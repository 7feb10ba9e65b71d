#include "client/shell/multi_column_list.h"

#include <cstring>

#include "client/shell/layout_metrics.h"
#include "engine/values/value_range.h"

namespace {

// Texts of at least this many characters are never taken for numbers by FindRow.
constexpr size_t kNumericLength = 12;

}  // namespace

TMultiColumnList::TMultiColumnList(TWindow* parent, int resourceId) : TListWindow(parent, resourceId), owner_(parent) {}

void TMultiColumnList::SetColumns(const std::vector<QmString>& names, const std::vector<int16_t>& widths) {
  if (HasColumns()) {
    return;
  }
  const int unit = static_cast<int>(6.0 * ScreenScale);
  for (size_t i = 0; i < names.size() && i < widths.size(); ++i) {
    InsertColumn(static_cast<int>(i), {names[i].GetCString(), widths[i] * unit, LVCFMT_LEFT});
  }
  SetExtendedListViewStyle(GetExtendedListViewStyle() | LVS_EX_FULLROWSELECT);
}

void TMultiColumnList::WidenColumnsToTexts() {
  for (int column = 0; column < GetColumnCount(); ++column) {
    const int width = GetColumnWidth(column);
    if (width <= 0) {
      continue;
    }
    SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
    if (GetColumnWidth(column) < width) {
      SetColumnWidth(column, width);
    }
  }
}

int TMultiColumnList::AddRow(const std::string& text) {
  return InsertItem(GetItemCount(), text);
}

int TMultiColumnList::AddRowTexts(const std::vector<QmString>& texts, int labelIndex) {
  const int row = AddRow(labelIndex >= 0 && static_cast<size_t>(labelIndex) < texts.size()
                             ? texts[static_cast<size_t>(labelIndex)].GetCString()
                             : "");
  for (size_t i = 0; i < texts.size(); ++i) {
    if (!texts[i].IsEmpty()) {
      SetItemText(row, static_cast<int>(i), texts[i].GetCString());
    }
  }
  return row;
}

QmString& TMultiColumnList::GetItemText(QmString& result, int column, int row) const {
  const int at = row < 0 ? FirstSelected() : row;
  result = at < 0 ? "" : GetItemText(at, column).c_str();
  return result;
}

int TMultiColumnList::FindRow(const std::string& text, int column, bool select) {
  const int64_t number = ReadLeadingNumber(text);
  const bool numeric = text.size() < kNumericLength && text == std::to_string(number);
  int found = -1;
  for (int row = 0; row < GetItemCount() && found < 0; ++row) {
    const std::string cell = GetItemText(row, column);
    if (cell == text || (numeric && ReadLeadingNumber(cell) == number)) {
      found = row;
    }
  }
  if (select) {
    if (found >= 0) {
      SetItemState(found, LVIS_SELECTED, LVIS_SELECTED);
    } else if (GetItemCount() > 0) {
      SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    }
  }
  return found;
}

void TMultiColumnList::SortByColumn(int column, bool numeric) {
  ascending_ = column != sortColumn_ || !ascending_;
  sortColumn_ = column;
  for (int row = 0; row < GetItemCount(); ++row) {
    SetItemData(row, row);
  }
  SortItems(TMyComparator(*this, column, ascending_, numeric));
  EnsureSelectionVisible();
}

void TMultiColumnList::EnsureSelectionVisible() {
  const int row = FirstSelected();
  if (row >= 0) {
    EnsureVisible(row, false);
  }
}

void TMultiColumnList::FocusSelection() {
  const int row = FirstSelected();
  if (row < 0) {
    return;
  }
  const bool userChange = userChange_;
  userChange_ = false;
  SetItemState(row, LVIS_FOCUSED, LVIS_FOCUSED);
  userChange_ = userChange;
}

void TMultiColumnList::EvLButtonDown(uint32_t, const TPoint&) {
  userChange_ = false;
  DefaultProcessing();
  userChange_ = true;
  const int row = FirstSelected();
  if (row >= 0 && owner_ != nullptr) {
    owner_->SendMessage(WM_ROWCLICKED, static_cast<WPARAM>(GetId()), row + 1);
  }
}

void TMultiColumnList::EvMouseWheel(uint32_t, int zDelta, const TPoint&) {
  const int top = GetTopIndex();
  if (zDelta > 0) {
    if (top > 0) {
      EnsureVisible(top - 1, false);
    }
  } else if (zDelta < 0) {
    const int below = top + GetCountPerPage();
    if (below < GetItemCount()) {
      EnsureVisible(below, false);
    }
  }
}

TMyComparator::TMyComparator(const TMultiColumnList& list, int column, bool ascending, bool numeric)
    : ascending_(ascending), numeric_(numeric) {
  const int rows = list.GetItemCount();
  texts_.reserve(static_cast<size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    texts_.push_back(list.GetItemText(row, column));
  }
  if (numeric_) {
    numbers_.reserve(texts_.size());
    for (const std::string& text : texts_) {
      numbers_.push_back(ReadLeadingNumber(text));
    }
  }
}

int TMyComparator::Compare(LPARAM item1, LPARAM item2, LPARAM) const {
  const auto a = static_cast<size_t>(item1);
  const auto b = static_cast<size_t>(item2);
  if (a >= texts_.size() || b >= texts_.size()) {
    return 0;
  }
  int result = 0;
  if (numeric_) {
    result = numbers_[a] < numbers_[b] ? -1 : (numbers_[a] > numbers_[b] ? 1 : 0);
  } else {
    const int order = std::strcmp(texts_[a].c_str(), texts_[b].c_str());
    result = order < 0 ? -1 : (order > 0 ? 1 : 0);
  }
  return ascending_ ? result : -result;
}
