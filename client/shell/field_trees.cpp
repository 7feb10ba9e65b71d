#include "client/shell/field_trees.h"

#include <unordered_map>

#include "engine/catalog/ob_database.h"
#include "engine/catalog/variable_flags.h"
#include "library/core/qm_ascii_case.h"
#include "library/files/qm_field.h"

namespace {

constexpr int kClosedFolder = 0;
constexpr int kOpenFolder = 1;
constexpr const char* kOtherName = "Other and Unspecified";

// The picture of a variable by its flags (flags of the database, not the user's); base is the number of categories
// without the user's.
int FieldImage(const QmField& field, uint16_t base, const TObDatabase& database) {
  const uint32_t flags = field.GetFlags(false);
  const bool saved = (flags & kFieldUserDefined) != 0;
  const bool calculated = (flags & kFieldCalculated) != 0;
  const int16_t category = field.GetCategory();
  if (field.GetMappedFieldName().IsEmpty()) {
    return 2;
  }
  if (saved && calculated) {
    return 6;
  }
  if (saved && (category == base - 7 || category == base - 6)) {
    return 8;
  }
  if (saved) {
    return 4;
  }
  if (calculated && (flags & kFieldCalculatedAge) != 0 && field.GetName() != database.GetAgeOverride()) {
    return 7;
  }
  return calculated ? 5 : 3;
}

}  // namespace

TFileFldListBox::TFileFldListBox(TWindow* parent, int resourceId) : TTreeWindow(parent, resourceId) {}

void TFileFldListBox::SetupWindow() {
  TTreeWindow::SetupWindow();
  SetImageList(TCelArray(TBitmap(kImageBitmap), 0, {kImageWidth, 0}, TColor{255, 255, 255}));
}

void TFileFldListBox::ClearSelection() {
  SelectItem(nullptr);
}

int TFileFldListBox::GetSelectedField(TFieldSelection& selection) {
  const TTreeNode node = GetSelection();
  if (!node.IsValid() || ItemKind(node.GetItemData()) != kFieldItem) {
    return -1;
  }
  selection.name = node.GetText();
  selection.groupName = node.GetParent().GetText();
  return ItemNumber(node.GetItemData());
}

int TFileFldListBox::SelectField(const TFieldSelection* selection) {
  if (selection == nullptr) {
    return -1;
  }
  for (TTreeNode group = GetRoot().GetFirstChild(); group.IsValid(); group = group.GetNextSibling()) {
    if (EqualsNoCase(group.GetText(), selection->groupName)) {
      return SelectChild(group, selection->name);
    }
  }
  return -1;
}

int TFileFldListBox::SelectChild(TTreeNode parent, const std::string& name) {
  for (TTreeNode child = parent.GetFirstChild(); child.IsValid(); child = child.GetNextSibling()) {
    if (EqualsNoCase(child.GetText(), name)) {
      child.EnsureVisible();
      child.SelectItem();
      return ItemNumber(child.GetItemData());
    }
  }
  return -1;
}

void TCategoryFldListBox::LoadDatabase(TObDatabase& database) {
  if (!database.IsOpen()) {
    return;
  }
  const uint16_t base = database.GetNumCategories(false);
  const uint16_t total = database.GetNumCategories(true);
  const uint16_t count = database.GetNumVariables();
  TFieldSelection remembered;
  if (GetSelectedField(remembered) < 0) {
    remembered.category = -1;
  }
  DeleteAllItems();

  std::unordered_map<uint16_t, HTREEITEM> categories;
  const auto addCategory = [&](const std::string& text, uint16_t number) {
    TTreeNode node = GetRoot().AddChild(text);
    node.SetItemData(ItemData(kCategoryItem, number));
    node.SetImageIndex(kClosedFolder);
    node.SetSelectedImageIndex(number == kOtherCategory ? kClosedFolder : kOpenFolder);
    categories.emplace(number, node.GetHTreeItem());
    return node.GetHTreeItem();
  };
  const uint16_t prevalence = base - 2;
  addCategory(database.GetCategoryName(prevalence), prevalence + 1);
  for (uint16_t k = 0; k < total; ++k) {
    if (k != prevalence) {
      const std::string name = database.GetCategoryName(k);
      addCategory(k < base ? name : "User - " + name, static_cast<uint16_t>(k + 1));
    }
  }
  for (uint16_t j = 0; j < count; ++j) {
    const QmField& field = database.GetFieldByNumber(j);
    if ((field.GetFlags(false) & kFieldHidden) != 0 || field.GetName().IsEmpty()) {
      continue;
    }
    auto parent = categories.find(static_cast<uint16_t>(field.GetCategory()));
    if (field.GetCategory() < 0 || parent == categories.end()) {
      parent = categories.find(kOtherCategory);
    }
    const HTREEITEM group = parent != categories.end() ? parent->second : addCategory(kOtherName, kOtherCategory);
    TTreeNode item = GetNode(group).AddChild(field.GetName().GetCString());
    item.SetItemData(ItemData(kFieldItem, j));
    const int image = FieldImage(field, base, database);
    item.SetImageIndex(image);
    item.SetSelectedImageIndex(image);
  }
  for (TTreeNode group = GetRoot().GetFirstChild(); group.IsValid();) {
    const TTreeNode next = group.GetNextSibling();
    if (!group.GetFirstChild().IsValid()) {
      group.Delete();
    }
    group = next;
  }
  if (remembered.category >= 0) {
    SelectField(&remembered);
  }
}

int TCategoryFldListBox::GetSelectedCategory() {
  const TTreeNode node = GetSelection();
  if (!node.IsValid()) {
    return -1;
  }
  const LPARAM data = node.GetItemData();
  return ItemNumber(ItemKind(data) == kCategoryItem ? data : node.GetParent().GetItemData());
}

int TCategoryFldListBox::GetSelectedField(TFieldSelection& selection) {
  const int number = TFileFldListBox::GetSelectedField(selection);
  if (number >= 0) {
    selection.category = static_cast<int16_t>(ItemNumber(GetSelection().GetParent().GetItemData()));
  }
  return number;
}

int TCategoryFldListBox::SelectField(const TFieldSelection* selection) {
  if (selection == nullptr) {
    ClearSelection();
    return -1;
  }
  // A category without an item of its own (a field without a category among them) is looked for where
  // LoadDatabase put its fields, under "Other and Unspecified".
  TTreeNode other = GetNode(nullptr);
  for (TTreeNode group = GetRoot().GetFirstChild(); group.IsValid(); group = group.GetNextSibling()) {
    const int number = ItemNumber(group.GetItemData());
    const bool matches =
        selection->category != 0 ? number == selection->category : EqualsNoCase(group.GetText(), selection->groupName);
    if (matches) {
      return SelectChild(group, selection->name);
    }
    if (number == kOtherCategory) {
      other = group;
    }
  }
  return selection->category != 0 && other.IsValid() ? SelectChild(other, selection->name) : -1;
}
