// TListBox: a list with single, multiple or extended selection; items carry a number (item data). LBN_SELCHANGE is
// sent when the user changes the selection, never for the program's own changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/list_control.h"

class TListBox : public TListControl {
 public:
  using TListControl::TListControl;

  int GetCount() const override;
  std::string GetString(int index) const override;
  int InsertString(const std::string& text, int index) override;
  // Answers the number of items left, or LB_ERR for an index outside the list.
  int DeleteString(int index);
  void ClearList();
  // Single selection: the selected item or LB_ERR.
  int GetSelIndex() const;
  // Single selection: -1 clears; LB_ERR for an index outside the list.
  int SetSelIndex(int index);
  // Multiple or extended selection.
  int GetSelCount() const;
  std::vector<int> GetSelIndexes() const;
  int SetSel(int index, bool select);
  void SetItemData(int index, uintptr_t data);
  uintptr_t GetItemData(int index) const;
  // The first item shown; SetTopIndex scrolls the item to the top as far as the list can scroll (LB_ERR for an
  // index outside the list).
  int GetTopIndex() const;
  int SetTopIndex(int index);
  // The width in pixels the list may be scrolled across.
  void SetHorizontalExtent(int extent);
  int GetHorizontalExtent() const { return horizontalExtent_; }

 protected:
  void SetupWindow() override;

 private:
  int horizontalExtent_ = 0;
};
