// TTreeWindow: a tree of items, each with a text, a number of its own (item data), the bold state, and an image and
// a selected image from the tree's cel array. Items are reached through TTreeNode, which names one item of one tree
// (or the tree's invisible root, whose children are the top-level items); a node of an item that was deleted is
// not valid and its operations do nothing. One item at most is selected.
//
// Notifications to the parent: TVN_SELCHANGED (TTwNotify) whenever the selection changes, the program's changes
// included; TVN_KEYDOWN (TTwKeyDownNotify) for each key pressed in the tree, before the tree acts on it; NM_CLICK
// and NM_DBLCLK after a click in the tree. Ctrl+Up and Ctrl+Down scroll the tree by a line without moving the
// selection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/bitmap.h"
#include "platform/ui/control.h"

class QTreeWidgetItem;
struct TTreeItemTag;
using HTREEITEM = TTreeItemTag*;
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<uintptr_t>(0xFFFF0000));

constexpr uint32_t TVIS_SELECTED = 0x0002;
constexpr uint32_t TVIS_BOLD = 0x0010;
constexpr uint32_t TVIS_EXPANDED = 0x0020;

struct TTwNotify : TNotify {
  HTREEITEM itemOld = nullptr;
  LPARAM lParamOld = 0;
  HTREEITEM itemNew = nullptr;
  LPARAM lParamNew = 0;
};

struct TTwKeyDownNotify : TNotify {
  uint16_t wVKey = 0;
};

class TTreeWindow;

class TTreeNode {
 public:
  TTreeNode(TTreeWindow& tree, HTREEITEM item) : tree_(&tree), item_(item) {}

  HTREEITEM GetHTreeItem() const { return item_; }
  // False for a node of no item, or of an item deleted since.
  bool IsValid() const;
  bool operator==(const TTreeNode& other) const { return tree_ == other.tree_ && item_ == other.item_; }

  // A new last child with that text; an invalid node when this one is not valid.
  TTreeNode AddChild(const std::string& text) const;
  // The root's children have the root as parent; the root has none (an invalid node).
  TTreeNode GetParent() const;
  TTreeNode GetFirstChild() const;
  TTreeNode GetNextSibling() const;
  TTreeNode GetPrevSibling() const;

  std::string GetText() const;
  bool SetText(const std::string& text);
  LPARAM GetItemData() const;
  bool SetItemData(LPARAM data);
  // TVIS_BOLD, TVIS_SELECTED and TVIS_EXPANDED under mask.
  bool SetState(uint32_t state, uint32_t mask);
  uint32_t GetState(uint32_t mask) const;
  // Cells of the tree's cel array; -1 shows none.
  bool SetImageIndex(int index);
  int GetImageIndex() const;
  bool SetSelectedImageIndex(int index);
  int GetSelectedImageIndex() const;

  bool SelectItem();
  bool EnsureVisible();
  // Deletes the item and its children.
  bool Delete();

 private:
  // The item (the invisible root for TVI_ROOT); null when the node is not valid.
  QTreeWidgetItem* Item() const;
  // The same, but null for the root too: an item of the tree's own.
  QTreeWidgetItem* RealItem() const;
  TTreeNode Node(QTreeWidgetItem* item) const;
  // The sibling step places on (-1 before, +1 after).
  TTreeNode Sibling(int step) const;
  bool SetImage(int role, int index);
  int GetImage(int role) const;

  TTreeWindow* tree_;
  HTREEITEM item_;
};

class TTreeWindow : public TControl {
 public:
  // The template control resourceId of the parent dialog, or a tree of its own (TControl's constructors).
  TTreeWindow(TWindow* parent, int resourceId);
  TTreeWindow(TWindow* parent, int id, uint32_t style, const std::string& text, const TRect& rect);
  ~TTreeWindow() override;

  TTreeNode GetRoot() { return TTreeNode(*this, TVI_ROOT); }
  // The node of a handle that a notification carries.
  TTreeNode GetNode(HTREEITEM item) { return TTreeNode(*this, item); }
  // The selected item's node, or an invalid node.
  TTreeNode GetSelection();
  // Selects the item (null: no item).
  bool SelectItem(HTREEITEM item);
  bool DeleteAllItems();
  int GetCount() const;
  // The items' images come from this cel array (a copy is kept); its transparent colour shows the tree behind.
  void SetImageList(const TCelArray& images);

 private:
  friend class TTreeNode;
  struct Impl;
  Impl& GetImpl();
  QTreeWidgetItem* ItemOf(HTREEITEM item);
  HTREEITEM Register(QTreeWidgetItem* item);
  void Forget(QTreeWidgetItem* item);
  void ShowImages(QTreeWidgetItem* item);

  std::unique_ptr<Impl> impl_;
};
