// The trees in which a user picks a variable of the opened database. TFileFldListBox is the tree with the
// program's pictures (bitmap 1000, eleven 20-pixel cells: 0 closed folder, 1 open folder, 2 blank page, 3 page "u",
// 4 "u" with a pin, 5 "c", 6 "c" with a pin, 7 "uc", 8 "s", 9 "s" with a pin, 10 "ue") and reads and sets the
// selected variable; TCategoryFldListBox fills it from a database: one top-level item per variable category with
// the variables beneath. Each item's data holds its kind in the low 16 bits (0 a category, 20 a variable) and its
// number in the high 16 bits (a category's number, 9999 for "Other and Unspecified"; a variable's number in the
// database).
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/tree_window.h"

class TObDatabase;

// The variable a tree or a page has selected: its name, its category number (1-based; -1 none, 0: the category is
// the one named groupName) and the name of its category (or of its file).
struct TFieldSelection {
  std::string name;
  int16_t category = -1;
  std::string groupName;
};

class TFileFldListBox : public TTreeWindow {
 public:
  static constexpr uint16_t kCategoryItem = 0;
  static constexpr uint16_t kFieldItem = 20;
  static constexpr int kImageBitmap = 1000;
  static constexpr int kImageWidth = 20;

  TFileFldListBox(TWindow* parent, int resourceId);

  // Selects no item.
  virtual void ClearSelection();
  // For a selected variable: its name and its parent's name into the selection; answers its number, else -1.
  virtual int GetSelectedField(TFieldSelection& selection);
  // Selects (and scrolls to) the variable named selection.name beneath the top-level item named
  // selection.groupName, both compared without regard to ASCII case; answers its number, or -1 when there is none
  // (or no selection).
  virtual int SelectField(const TFieldSelection* selection);

  // The item data of an item of that kind and number, and back.
  static LPARAM ItemData(uint16_t kind, uint16_t number) {
    return static_cast<LPARAM>((static_cast<uint32_t>(number) << 16) | kind);
  }
  static uint16_t ItemKind(LPARAM data) { return static_cast<uint16_t>(data & 0xFFFF); }
  static uint16_t ItemNumber(LPARAM data) {
    return static_cast<uint16_t>((static_cast<uint32_t>(data) >> 16) & 0xFFFF);
  }

 protected:
  void SetupWindow() override;
  // The variable item named name beneath parent (ASCII case ignored); selected and scrolled to, its number; or -1.
  int SelectChild(TTreeNode parent, const std::string& name);
};

class TCategoryFldListBox : public TFileFldListBox {
 public:
  static constexpr uint16_t kOtherCategory = 9999;

  using TFileFldListBox::TFileFldListBox;

  // Refills the tree from an open database (a closed one leaves it): "Age at Prevalence Date" first, then the
  // other categories in order (user categories as "User - " and the name), then "Other and Unspecified" for
  // variables whose category has no item; hidden and unnamed variables are left out, categories without variables
  // removed, and the variable selected before is selected again when this database has it in the category of the
  // same number.
  void LoadDatabase(TObDatabase& database);
  // The number of the selected category, or of the selected variable's category; -1 when nothing is selected.
  int GetSelectedCategory();
  // As the base, and the category number becomes the parent's number.
  int GetSelectedField(TFieldSelection& selection) override;
  // Null clears the selection (-1). Otherwise the category is found by number, or by name when the number is 0,
  // and the variable beneath it by name (ASCII case ignored).
  int SelectField(const TFieldSelection* selection) override;
};
