// TCaseTablePage: the Table page of case-listing sessions. The user builds two ordered lists of database variables:
// the Column list (the listing's columns, at most 250) and the Sort list (its sort keys, at most 50), from a tree of
// the database's available variables by category. Buttons add the tree's field or category to either list or both,
// copy the selection of one list into the other, move and remove items and find a variable by name.
#pragma once

#include <cstdint>
#include <vector>

#include "client/sessionui/common/vell_page.h"
#include "client/shell/field_trees.h"
#include "platform/ui/button.h"
#include "platform/ui/list_box.h"
#include "platform/ui/static_control.h"

class TCaseTablePage : public TVELLPage {
 public:
  static constexpr int kColumnLabelId = 201;
  static constexpr int kSortLabelId = 202;
  static constexpr int kTreeLabelId = 203;
  static constexpr int kColumnListId = 204;
  static constexpr int kSortListId = 205;
  static constexpr int kTreeId = 206;
  static constexpr int kSeparatorId = 207;
  static constexpr int kAddColumnId = 208;
  static constexpr int kAddSortId = 209;
  static constexpr int kAddBothId = 210;
  static constexpr int kFindId = 211;
  static constexpr int kUpId = 213;
  static constexpr int kDownId = 214;
  static constexpr int kDeleteId = 215;
  static constexpr int kCopyBothId = 216;
  // The menu commands of moving and removing.
  static constexpr int kMoveUpCommand = 1900;
  static constexpr int kMoveDownCommand = 1901;
  static constexpr int kRemoveCommand = 1902;
  static constexpr int kMaxColumns = 250;
  static constexpr int kMaxSortKeys = 50;
  // The extra variables' dictionary flags that the tree does not offer: cause-of-death definitions, calculated ages.
  static constexpr uint32_t kHiddenFieldMask = 0xA00;

  TCaseTablePage();

  bool LoadFromSession() override;
  // The Sort list as dimension 0 (Row), then the Column list as dimension 1 (Column).
  bool SaveToSession() override;
  void DatabaseChanged() override;
  bool ShowsVariables() const override { return true; }
  void ShowHelp() override;
  // The tree's selected field (category -1 for a category or nothing).
  bool GetSelectedVariable(TFieldSelection& selection) override;

  void UpdateAddButtons();
  void UpdateListButtons();

  TListBox& GetColumnList() noexcept { return columns_; }
  TListBox& GetSortList() noexcept { return sortKeys_; }
  TCategoryFldListBox& GetTree() noexcept { return tree_; }

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  void EvSize(uint32_t sizeType, const TSize& size) override;
  int EvVKeyToItem(uint32_t key, int listBoxId, int caretIndex) override;

 private:
  // The session's variables of the dimension, level 0 on, up to the first missing level.
  void LoadAxis(TListBox& list, int32_t dimension);
  bool SaveAxis(TListBox& list, int32_t dimension);
  // Removes, and reports, the list variables the database does not offer; true when none was removed.
  bool VerifyVariables();
  void SetItemNumbers(TListBox& list);
  // The list with a selection (the Sort list first); null when neither has one.
  TListBox* ActiveList();
  TListBox& OtherList(const TListBox& list) { return &list == &columns_ ? sortKeys_ : columns_; }
  // Copies the selected items of from that to lacks; into the Sort list while it holds fewer than 50. False when
  // the limit stopped the copying.
  bool CopySelection(TListBox& from, TListBox& to);
  // The visible fields of category 0, which the shared adding leaves out, into the list; false when it was full.
  bool AddCategoryZero(TListBox& list, int maximum);
  std::vector<uint16_t> VisibleFieldsOf(int category);
  // Whether every number is in the list.
  static bool ListHolds(const TListBox& list, const std::vector<uint16_t>& numbers);
  void AddToList(uint32_t id);
  void CmCopyBoth();
  void CmRemove();
  void CmMoveUp();
  void CmMoveDown();
  void CmFind();
  void EvColumnSelected();
  void EvSortSelected();
  void EvListDoubleClick(TListBox& list);
  void EvColumnDoubleClick() { EvListDoubleClick(columns_); }
  void EvSortDoubleClick() { EvListDoubleClick(sortKeys_); }
  void EvTreeSelected();
  void EvTreeDoubleClick();
  static void Deselect(TListBox& list);

  TListBox columns_;
  TListBox sortKeys_;
  TCategoryFldListBox tree_;
  TStatic columnLabel_;
  TStatic sortLabel_;
  TStatic treeLabel_;
  TStatic separator_;
  TButton addColumn_;
  TButton addSort_;
  TButton addBoth_;
  TButton find_;
  TButton up_;
  TButton down_;
  TButton delete_;
  TButton copyBoth_;
};
