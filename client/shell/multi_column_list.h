// TMultiColumnList: the program's report list with named columns, whole-row selection, sorting by a column (a
// second sort of the same column turns the order round) and a message to its owner when the user clicks a row:
// WM_USER + 51 with the list's id and the first selected row + 1. TMyComparator is the comparison it sorts with.
// Both stand for a list-view control (kListView) of the owner's dialog template.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/core/qm_string.h"
#include "platform/ui/list_window.h"

// The row click message to the owner: wParam the list's control id, lParam the selected row + 1.
constexpr uint32_t WM_ROWCLICKED = WM_USER + 51;

class TMultiColumnList : public TListWindow {
 public:
  TMultiColumnList(TWindow* parent, int resourceId);

  // Whether the list has a second column (index 1).
  bool HasColumns() const { return GetColumnCount() > 1; }
  // Nothing when HasColumns; otherwise inserts the columns left-aligned, column i widths[i] characters of
  // 6 ScreenScale pixels (cut toward zero) wide, and selects whole rows.
  void SetColumns(const std::vector<QmString>& names, const std::vector<int16_t>& widths);
  // Once the rows are in: a shown column (one wider than 0) narrower than its header or one of its texts becomes as
  // wide as they are, so that none of them is cut.
  void WidenColumnsToTexts();
  // A row at the end with text in the first column; answers its index.
  int AddRow(const std::string& text);
  // A row whose first column is texts[labelIndex], then every non-empty texts[i] into column i; its index.
  int AddRowTexts(const std::vector<QmString>& texts, int labelIndex);
  using TListWindow::GetItemText;
  // The text of the column in the row (a negative row: the first selected one; empty without a selection).
  QmString& GetItemText(QmString& result, int column, int row) const;
  // The first row whose column holds exactly text, or, when text is a decimal number n of fewer than 12
  // characters written as n is ("42", not "042"), whose column begins with the number n ("42b"); -1 when none.
  // With select, that row (or row 0 of a list without a match) is selected.
  int FindRow(const std::string& text, int column, bool select);
  // Sorts the rows by the column's texts: ascending for another column than the last sort or after a descending
  // sort, else descending. numeric compares the texts' leading decimal numbers (0 when they have none), otherwise
  // their bytes. Rows of equal texts keep their order. The selection is scrolled into view.
  void SortByColumn(int column, bool numeric);
  void EnsureSelectionVisible();
  // Gives the first selected row the focused state, as a change of the list's own.
  void FocusSelection();

  int GetSortColumn() const noexcept { return sortColumn_; }
  bool IsAscending() const noexcept { return ascending_; }
  // False while the list changes its selection on its own (a click being handled, FocusSelection); owners ignore
  // the item changes they hear of meanwhile.
  bool IsUserChange() const noexcept { return userChange_; }
  // An owner that changes the selection itself clears the flag meanwhile.
  void SetUserChange(bool userChange) noexcept { userChange_ = userChange; }

 protected:
  // The list selects the clicked row, then tells the owner.
  void EvLButtonDown(uint32_t modKeys, const TPoint& point) override;
  // One row per wheel message: up for a turn away from the user, down for one towards the user.
  void EvMouseWheel(uint32_t modKeys, int zDelta, const TPoint& point) override;

 private:
  int FirstSelected() const { return GetNextItem(-1, LVNI_SELECTED); }

  TWindow* owner_;
  int sortColumn_ = -1;
  bool ascending_ = false;
  bool userChange_ = true;
};

// Compares two rows, named by their item data (their positions when the sort began), by the sort column's texts
// as they stood then; the texts are copied once, when the comparator is made.
class TMyComparator : public TLwComparator {
 public:
  TMyComparator(const TMultiColumnList& list, int column, bool ascending, bool numeric);

  int Compare(LPARAM item1, LPARAM item2, LPARAM lParam) const override;

 private:
  std::vector<std::string> texts_;
  std::vector<int64_t> numbers_;
  bool ascending_;
  bool numeric_;
};
