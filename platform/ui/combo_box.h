// TComboBox: a drop-down list, or a drop-down with an edit field. Every item may carry a number (item data), which
// stays with its item. CBN_SELCHANGE is sent when the user picks an item, never for SetSelIndex.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/list_control.h"
#include "platform/ui/text_list.h"

class TComboBox : public TListControl {
 public:
  using TListControl::TListControl;

  int GetCount() const override;
  std::string GetString(int index) const override;
  int InsertString(const std::string& text, int index) override;
  // Appends the texts in their order at once (a long list fills much faster than item by item; an empty list takes
  // them over without copying); a sorted list puts each in its place. Answers the count, or CB_ERR without a control.
  int AddStrings(TTextList texts);
  int AddStrings(const std::vector<std::string>& texts) { return AddStrings(TTextList(texts)); }
  // Answers the number of items left, or CB_ERR for an index outside the list.
  int DeleteString(int index);
  void ClearList();
  // CB_ERR when nothing is selected.
  int GetSelIndex() const;
  // -1 clears the selection; answers CB_ERR for an index outside the list.
  int SetSelIndex(int index);
  void SetItemData(int index, uintptr_t data);
  uintptr_t GetItemData(int index) const;
  // The edit field's text, or the selected item's text.
  std::string GetText() const;
  void SetText(const std::string& text);
  void LimitText(int limit);
};
