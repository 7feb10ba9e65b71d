// TCheckList: a list box whose items carry a check mark. Its items are TCheckListItem objects, the program's own
// (AddItem: they must outlive their place in the list) or the list's (AddString). The program changes an item
// through the object and then calls Invalidate to show it, as the list draws its items from them; SetCheck and
// the objects' own changes send nothing. A user's toggle (a click on the check mark, or Space) changes the item's
// object and sends LBN_SELCHANGE.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/list_box.h"
#include "platform/ui/win_values.h"

class TCheckListItem {
 public:
  explicit TCheckListItem(const std::string& text = {}, int state = BF_UNCHECKED) : text_(text), state_(state) {}

  void Check() { state_ = BF_CHECKED; }
  void Uncheck() { state_ = BF_UNCHECKED; }
  void Toggle() { state_ = IsChecked() ? BF_UNCHECKED : BF_CHECKED; }
  // BF_CHECKED or BF_UNCHECKED.
  void SetState(int state) { state_ = state; }
  int GetState() const { return state_; }
  bool IsChecked() const { return state_ == BF_CHECKED; }
  const std::string& GetText() const { return text_; }
  void SetText(const std::string& text) { text_ = text; }

 private:
  std::string text_;
  int state_;
};

class TCheckList : public TListBox {
 public:
  using TListBox::TListBox;
  ~TCheckList() override;

  // Answers the index, or LB_ERR without a window.
  int AddItem(TCheckListItem* item);
  int InsertItem(TCheckListItem* item, int index);
  // Null for an index outside the list.
  TCheckListItem* GetItem(int index) const;
  void SetCheck(int index, int state);
  // An unchecked item of the list's own.
  int InsertString(const std::string& text, int index) override;
  // Shows every item's text and check mark from its object.
  void Invalidate(bool erase = true) override;

 private:
  std::vector<std::unique_ptr<TCheckListItem>> ownItems_;
};
