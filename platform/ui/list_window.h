// TListWindow: a report list: rows of texts in columns, each row with a number of its own (item data) and the
// states selected and focused. Columns of width 0 are hidden. The template kind kListView with kExtendedSel
// allows several selected rows (else one), kNoColumnHeader hides the header, kShowSelAlways keeps the selection
// visible without the focus and kEditLabels lets the first column's texts be edited in place; rows are always
// selected whole.
//
// Notifications to the parent (TNotify records): LVN_ITEMCHANGED (TLwNotify, iItem with uOldState and uNewState)
// whenever a row's selected or focused state changes, the program's changes included; LVN_COLUMNCLICK (iSubItem
// the column) when the user clicks a header; NM_CLICK and NM_DBLCLK (iItem the row under the mouse, or -1) after
// a click; LVN_KEYDOWN (TLwKeyDownNotify) for each key pressed in the list, before the list acts on it;
// LVN_BEGINLABELEDIT (TLwDispInfoNotify, iItem and the row's text) when an edit of a row's text is to start (by the
// program's EditLabel or the user's click or key), a non-zero answer refusing it; LVN_ENDLABELEDIT
// (TLwDispInfoNotify) when an edit of a row's text ends: the text typed, or none when the edit was cancelled; a
// non-zero answer keeps the new text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/control.h"

constexpr uint32_t LVIS_FOCUSED = 0x0001;
constexpr uint32_t LVIS_SELECTED = 0x0002;
constexpr uint32_t LVIF_STATE = 0x0008;
// GetNextItem flags.
constexpr uint32_t LVNI_ALL = 0x0;
constexpr uint32_t LVNI_FOCUSED = 0x1;
constexpr uint32_t LVNI_SELECTED = 0x2;
// SetColumnWidth: fit the texts of the column, or of the column and its header.
constexpr int LVSCW_AUTOSIZE = -1;
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;
constexpr uint32_t LVS_EX_FULLROWSELECT = 0x0020;

struct TLwNotify : TNotify {
  int iItem = -1;
  int iSubItem = 0;
  uint32_t uNewState = 0;
  uint32_t uOldState = 0;
  uint32_t uChanged = 0;  // LVIF_STATE for a change of state
  LPARAM lParam = 0;      // the row's item data
};

struct TLwDispInfoNotify : TNotify {
  int iItem = -1;
  std::optional<std::string> text;  // none: the edit was cancelled
};

struct TLwKeyDownNotify : TNotify {
  uint16_t wVKey = 0;
};

struct TListWindColumn {
  std::string text;
  int width = 0;
  int format = LVCFMT_LEFT;
};

// Compares two rows by their item data for SortItems: negative, 0 or positive.
class TLwComparator {
 public:
  virtual ~TLwComparator() = default;
  virtual int Compare(LPARAM item1, LPARAM item2, LPARAM lParam) const = 0;
};

class TListWindow : public TControl {
 public:
  using TControl::TControl;

  // At index (past the end: at the end); answers the index, or -1 without a window.
  int InsertColumn(int index, const TListWindColumn& column);
  bool DeleteColumn(int index);
  int GetColumnCount() const;
  // A width in pixels (0 hides the column), LVSCW_AUTOSIZE or LVSCW_AUTOSIZE_USEHEADER.
  bool SetColumnWidth(int column, int width);
  int GetColumnWidth(int column) const;
  // LVS_EX_FULLROWSELECT is kept and answered; rows are selected whole anyway.
  uint32_t SetExtendedListViewStyle(uint32_t style);
  uint32_t GetExtendedListViewStyle() const { return extendedStyle_; }

  // A row with text in the first column, at index (-1 or past the end: at the end); answers its index or -1.
  int InsertItem(int index, const std::string& text, LPARAM data = 0);
  int AddItem(const std::string& text, LPARAM data = 0) { return InsertItem(-1, text, data); }
  // Rows appended at once with those first-column texts and data 0 (tens of thousands of rows fill much faster
  // than row by row); answers the row count.
  int AddItems(const std::vector<std::string>& texts);
  bool DeleteItem(int index);
  bool DeleteAllItems();
  int GetItemCount() const;
  bool SetItemText(int index, int subItem, const std::string& text);
  // Empty for a row or column that does not exist.
  std::string GetItemText(int index, int subItem) const;
  bool SetItemData(int index, LPARAM data);
  LPARAM GetItemData(int index) const;
  // LVIS_SELECTED and LVIS_FOCUSED under mask; index -1 is every row. In a list of single selection a selected
  // row is the only one.
  bool SetItemState(int index, uint32_t state, uint32_t mask);
  uint32_t GetItemState(int index, uint32_t mask) const;
  // The first row after start (-1: from the first row) with the states of flags (LVNI_ALL: any row); -1 if none.
  int GetNextItem(int start, uint32_t flags) const;
  int GetSelectedCount() const;
  // Reorders the rows by the comparator on their item data (a stable sort); states go with their rows; nothing is
  // notified.
  bool SortItems(const TLwComparator& comparator, LPARAM lParam = 0);
  // Scrolls the row into view (partialOk: a partly shown row is enough).
  bool EnsureVisible(int index, bool partialOk);
  // The first row shown, and how many rows fit the view whole.
  int GetTopIndex() const;
  int GetCountPerPage() const;
  // Starts the edit of the row's first-column text (LVN_BEGINLABELEDIT first, LVN_ENDLABELEDIT when it ends).
  void EditLabel(int index);

 private:
  uint32_t extendedStyle_ = 0;
};
