// TTableAxisListBox: the Table page's tree of the result table's axes. Each top-level item is an axis (bold; its
// item data is the axis's maximum number of variables, always positive), its children are the axis's variables in
// display order (item data 0). Names compare exactly. Every operation works on the live tree.
#pragma once

#include <string>

#include "platform/ui/tree_window.h"

class TTableAxisListBox : public TTreeWindow {
 public:
  TTableAxisListBox(TWindow* parent, int resourceId) : TTreeWindow(parent, resourceId) {}

  // Replaces every item with the axes of text: comma-separated entries "name=maximum".
  void SetAxes(const std::string& text);
  // Appends the variable to the axis and selects it, unless the axis holds it already, is full or does not exist.
  bool AddVariable(const std::string& axis, const std::string& name);
  // Appends a session's variable to the axis as the session places it, past the axis's maximum as well (which bounds
  // what a user adds), unless the axis holds it already or does not exist.
  bool LoadVariable(const std::string& axis, const std::string& name);
  // 0 for an unknown axis.
  int GetCount(const std::string& axis);
  int GetAxisMaximum(const std::string& axis);
  // The index-th variable of the axis; empty when there is none.
  std::string GetVariable(const std::string& axis, int index);
  bool ContainsVariable(const std::string& axis, const std::string& name);
  // The selected axis, or the axis of the selected variable; empty without a selection.
  std::string GetSelectedAxis();
  // Empty when nothing or an axis is selected.
  std::string GetSelectedVariable();
  // Whether the selected variable can move up (down): within its axis (target empty), or to the end of the previous
  // (next) axis named target, which must not hold it already nor be full. Changes nothing.
  bool CanMoveSelection(std::string& target, bool up);
  bool MoveSelection(bool up);
  void ClearSelection() { SelectItem(nullptr); }
  // A selected variable is deleted; a selected axis loses its variables (false when it had none).
  bool DeleteSelection();
  void RemoveVariable(const std::string& axis, const std::string& name);
  void DeleteVariable(const std::string& axis, int index);

 private:
  static bool IsAxis(const TTreeNode& node) { return node.GetItemData() != 0; }
  // An invalid node when there is none.
  TTreeNode FindAxis(const std::string& axis);
  TTreeNode FindChild(const TTreeNode& axis, const std::string& name);
  TTreeNode ChildAt(const TTreeNode& axis, int index);
  static int CountChildren(const TTreeNode& axis);
  // Whether the variable can join the end of the axis node.
  bool CanTake(const TTreeNode& axis, const std::string& name);
  TTreeNode Append(const TTreeNode& axis, const std::string& name);
};
