/*
 * Keeps a two-level tree of axes and their variables, with the tree items themselves as the only
 * record of names, order and maxima. SetAxes has to run first, because the other operations look
 * an axis up by its caption and change nothing when it is missing. A variable that a user adds, or
 * moves to another axis, passes CanTake and then Append, which also moves the selection to the new
 * item; a loaded one skips the maximum.
 */
#include "client/sessionui/common/table_axis_list_box.h"

#include "engine/catalog/variable_text.h"
#include "engine/values/value_range.h"

void TTableAxisListBox::SetAxes(const std::string& text) {
  DeleteAllItems();
  for (const QmString& entry : SplitText(text.c_str(), ',')) {
    const std::string item = entry.GetCString();
    const size_t equals = item.find('=');
    const std::string name = item.substr(0, equals);
    // An entry without "=" gets the maximum 0 and is skipped like any other that is not positive,
    // because IsAxis would take an item with data 0 for a variable. "Row=5" gives the name Row and
    // the maximum 5.
    const int64_t maximum = equals != std::string::npos ? ReadLeadingNumber(item.substr(equals + 1)) : 0;
    if (name.empty() || maximum <= 0) {
      continue;
    }
    TTreeNode axis = GetRoot().AddChild(name);
    axis.SetItemData(static_cast<LPARAM>(maximum));
    axis.SetState(TVIS_BOLD | TVIS_EXPANDED, TVIS_BOLD | TVIS_EXPANDED);
  }
}

TTreeNode TTableAxisListBox::FindAxis(const std::string& axis) {
  for (TTreeNode node = GetRoot().GetFirstChild(); node.IsValid(); node = node.GetNextSibling()) {
    if (node.GetText() == axis) {
      return node;
    }
  }
  return GetNode(nullptr);
}

TTreeNode TTableAxisListBox::FindChild(const TTreeNode& axis, const std::string& name) {
  for (TTreeNode node = axis.GetFirstChild(); node.IsValid(); node = node.GetNextSibling()) {
    if (node.GetText() == name) {
      return node;
    }
  }
  return GetNode(nullptr);
}

TTreeNode TTableAxisListBox::ChildAt(const TTreeNode& axis, int index) {
  TTreeNode node = axis.GetFirstChild();
  for (int n = 0; n < index && node.IsValid(); ++n) {
    node = node.GetNextSibling();
  }
  // A negative index leaves the loop unrun and node at the first child, so it has to become an
  // invalid node here; an index past the end has already run off the last child.
  return index >= 0 ? node : GetNode(nullptr);
}

int TTableAxisListBox::CountChildren(const TTreeNode& axis) {
  int count = 0;
  for (TTreeNode node = axis.GetFirstChild(); node.IsValid(); node = node.GetNextSibling()) {
    ++count;
  }
  return count;
}

bool TTableAxisListBox::CanTake(const TTreeNode& axis, const std::string& name) {
  // The validity test comes first, so the data of an axis that was not found is not read. An axis
  // that a session filled past its maximum, say 6 of 5, takes nothing more until it drops below 5.
  return axis.IsValid() && !FindChild(axis, name).IsValid() && CountChildren(axis) < axis.GetItemData();
}

TTreeNode TTableAxisListBox::Append(const TTreeNode& axis, const std::string& name) {
  TTreeNode node = axis.AddChild(name);
  node.SetItemData(0);
  node.SelectItem();
  node.EnsureVisible();
  return node;
}

bool TTableAxisListBox::AddVariable(const std::string& axis, const std::string& name) {
  const TTreeNode node = FindAxis(axis);
  if (!CanTake(node, name)) {
    return false;
  }
  Append(node, name);
  return true;
}

bool TTableAxisListBox::LoadVariable(const std::string& axis, const std::string& name) {
  const TTreeNode node = FindAxis(axis);
  if (!node.IsValid() || FindChild(node, name).IsValid()) {
    return false;
  }
  Append(node, name);
  return true;
}

int TTableAxisListBox::GetCount(const std::string& axis) {
  const TTreeNode node = FindAxis(axis);
  return node.IsValid() ? CountChildren(node) : 0;
}

int TTableAxisListBox::GetAxisMaximum(const std::string& axis) {
  const TTreeNode node = FindAxis(axis);
  return node.IsValid() ? static_cast<int>(node.GetItemData()) : 0;
}

std::string TTableAxisListBox::GetVariable(const std::string& axis, int index) {
  const TTreeNode node = FindAxis(axis);
  return node.IsValid() ? ChildAt(node, index).GetText() : std::string();
}

bool TTableAxisListBox::ContainsVariable(const std::string& axis, const std::string& name) {
  const TTreeNode node = FindAxis(axis);
  return node.IsValid() && FindChild(node, name).IsValid();
}

std::string TTableAxisListBox::GetSelectedAxis() {
  const TTreeNode selected = GetSelection();
  if (!selected.IsValid()) {
    return {};
  }
  return IsAxis(selected) ? selected.GetText() : selected.GetParent().GetText();
}

std::string TTableAxisListBox::GetSelectedVariable() {
  const TTreeNode selected = GetSelection();
  return selected.IsValid() && !IsAxis(selected) ? selected.GetText() : std::string();
}

bool TTableAxisListBox::CanMoveSelection(std::string& target, bool up) {
  const TTreeNode selected = GetSelection();
  if (!selected.IsValid() || IsAxis(selected)) {
    return false;
  }
  if ((up ? selected.GetPrevSibling() : selected.GetNextSibling()).IsValid()) {
    target.clear();
    return true;
  }
  const TTreeNode axis = selected.GetParent();
  const TTreeNode neighbour = up ? axis.GetPrevSibling() : axis.GetNextSibling();
  if (!CanTake(neighbour, selected.GetText())) {
    return false;
  }
  target = neighbour.GetText();
  return true;
}

bool TTableAxisListBox::MoveSelection(bool up) {
  TTreeNode selected = GetSelection();
  if (!selected.IsValid() || IsAxis(selected)) {
    return false;
  }
  const std::string name = selected.GetText();
  TTreeNode sibling = up ? selected.GetPrevSibling() : selected.GetNextSibling();
  if (sibling.IsValid()) {
    // The two items swap captions instead of places, and the selection then follows the name. With
    // a, b and b selected, moving up gives b, a with the first item selected.
    selected.SetText(sibling.GetText());
    sibling.SetText(name);
    sibling.SelectItem();
    return true;
  }
  const TTreeNode axis = selected.GetParent();
  const TTreeNode neighbour = up ? axis.GetPrevSibling() : axis.GetNextSibling();
  // Tested before the deletion, so a refused move loses nothing. The variable joins the end of the
  // neighbour in both directions: moved down from Page it becomes the last of Row, not the first.
  if (!CanTake(neighbour, name)) {
    return false;
  }
  selected.Delete();
  Append(neighbour, name);
  return true;
}

bool TTableAxisListBox::DeleteSelection() {
  TTreeNode selected = GetSelection();
  if (!selected.IsValid()) {
    return false;
  }
  if (!IsAxis(selected)) {
    selected.Delete();
    return true;
  }
  bool deleted = false;
  // The first child is fetched again after each deletion, since a deleted item cannot lead to its
  // next sibling. The axis item itself stays.
  for (TTreeNode node = selected.GetFirstChild(); node.IsValid(); node = selected.GetFirstChild()) {
    node.Delete();
    deleted = true;
  }
  return deleted;
}

void TTableAxisListBox::RemoveVariable(const std::string& axis, const std::string& name) {
  const TTreeNode node = FindAxis(axis);
  if (node.IsValid()) {
    TTreeNode variable = FindChild(node, name);
    if (variable.IsValid()) {
      variable.Delete();
    }
  }
}

// Later variables drop by one index, so a caller that deletes while it walks has to go from the
// last index to the first.
void TTableAxisListBox::DeleteVariable(const std::string& axis, int index) {
  const TTreeNode node = FindAxis(axis);
  if (node.IsValid()) {
    TTreeNode variable = ChildAt(node, index);
    if (variable.IsValid()) {
      variable.Delete();
    }
  }
}
