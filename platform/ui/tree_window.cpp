#include "platform/ui/tree_window.h"

#include <QIcon>
#include <QPixmap>
#include <QTreeWidget>

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/ui/qt/gdi_qt.h"
#include "platform/ui/qt/item_roles.h"
#include "platform/ui/qt/ui_runtime.h"

namespace {

QTreeWidget* View(const TWindow& window) {
  return qobject_cast<QTreeWidget*>(window.GetWidget());
}

HTREEITEM HandleOf(const QTreeWidgetItem* item) {
  return item != nullptr ? reinterpret_cast<HTREEITEM>(item->data(0, kTreeIdRole).value<qulonglong>()) : nullptr;
}

// A cell as an icon picture: the transparent colour, when there is one, lets the tree show through.
QPixmap CellPicture(const TCelArray& images, int index) {
  QImage cell =
      TGdiQt::Image(images.GetBitmap()).copy(ToQRect(images.CelRect(index))).convertToFormat(QImage::Format_ARGB32);
  if (images.GetTransparentColor().has_value()) {
    const QRgb clear = ToQColor(*images.GetTransparentColor()).rgb() & 0xFFFFFF;
    for (int y = 0; y < cell.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(cell.scanLine(y));
      for (int x = 0; x < cell.width(); ++x) {
        if ((line[x] & 0xFFFFFF) == clear) {
          line[x] = 0;
        }
      }
    }
  }
  return QPixmap::fromImage(cell);
}

}  // namespace

struct TTreeWindow::Impl {
  std::unordered_map<uintptr_t, QTreeWidgetItem*> items;
  std::vector<QPixmap> pictures;
};

TTreeWindow::TTreeWindow(TWindow* parent, int resourceId) : TControl(parent, resourceId) {}

TTreeWindow::TTreeWindow(TWindow* parent, int id, uint32_t style, const std::string& text, const TRect& rect)
    : TControl(parent, id, style, text, rect) {}

TTreeWindow::~TTreeWindow() = default;

TTreeWindow::Impl& TTreeWindow::GetImpl() {
  if (impl_ == nullptr) {
    impl_ = std::make_unique<Impl>();
  }
  return *impl_;
}

QTreeWidgetItem* TTreeWindow::ItemOf(HTREEITEM item) {
  QTreeWidget* view = View(*this);
  if (view == nullptr || item == nullptr) {
    return nullptr;
  }
  if (item == TVI_ROOT) {
    return view->invisibleRootItem();
  }
  const auto found = GetImpl().items.find(reinterpret_cast<uintptr_t>(item));
  return found != GetImpl().items.end() ? found->second : nullptr;
}

HTREEITEM TTreeWindow::Register(QTreeWidgetItem* item) {
  static uintptr_t next = 1;
  const uintptr_t id = next++;
  item->setData(0, kTreeIdRole, QVariant::fromValue<qulonglong>(id));
  item->setData(0, kImageRole, -1);
  item->setData(0, kSelectedImageRole, -1);
  GetImpl().items[id] = item;
  return reinterpret_cast<HTREEITEM>(id);
}

void TTreeWindow::Forget(QTreeWidgetItem* item) {
  GetImpl().items.erase(reinterpret_cast<uintptr_t>(HandleOf(item)));
  for (int i = 0; i < item->childCount(); ++i) {
    Forget(item->child(i));
  }
}

void TTreeWindow::ShowImages(QTreeWidgetItem* item) {
  const std::vector<QPixmap>& pictures = GetImpl().pictures;
  auto valid = [&pictures](int index) { return index >= 0 && index < static_cast<int>(pictures.size()); };
  const int image = item->data(0, kImageRole).toInt();
  const int selected = item->data(0, kSelectedImageRole).toInt();
  QIcon icon;
  if (valid(image)) {
    icon.addPixmap(pictures[static_cast<size_t>(image)], QIcon::Normal);
  }
  if (valid(selected)) {
    icon.addPixmap(pictures[static_cast<size_t>(selected)], QIcon::Selected);
  }
  item->setIcon(0, icon);
}

TTreeNode TTreeWindow::GetSelection() {
  const QTreeWidget* view = View(*this);
  const QTreeWidgetItem* current = view != nullptr ? view->currentItem() : nullptr;
  return TTreeNode(*this, current != nullptr && current->isSelected() ? HandleOf(current) : nullptr);
}

bool TTreeWindow::SelectItem(HTREEITEM item) {
  if (item != nullptr) {
    return TTreeNode(*this, item).SelectItem();
  }
  QTreeWidget* view = View(*this);
  if (view == nullptr) {
    return false;
  }
  view->setCurrentItem(nullptr);
  view->clearSelection();
  return true;
}

bool TTreeWindow::DeleteAllItems() {
  QTreeWidget* view = View(*this);
  if (view == nullptr) {
    return false;
  }
  GetImpl().items.clear();
  view->clear();
  return true;
}

int TTreeWindow::GetCount() const {
  return impl_ != nullptr ? static_cast<int>(impl_->items.size()) : 0;
}

void TTreeWindow::SetImageList(const TCelArray& images) {
  Impl& impl = GetImpl();
  impl.pictures.clear();
  for (int i = 0; i < images.NumCels(); ++i) {
    impl.pictures.push_back(CellPicture(images, i));
  }
  if (QTreeWidget* view = View(*this)) {
    view->setIconSize(QSize(images.CelSize().cx, images.CelSize().cy));
  }
  for (const auto& entry : impl.items) {
    ShowImages(entry.second);
  }
}

QTreeWidgetItem* TTreeNode::Item() const {
  return tree_->ItemOf(item_);
}

TTreeNode TTreeNode::Node(QTreeWidgetItem* item) const {
  return TTreeNode(*tree_, item == nullptr                             ? nullptr
                           : item == View(*tree_)->invisibleRootItem() ? TVI_ROOT
                                                                       : HandleOf(item));
}

QTreeWidgetItem* TTreeNode::RealItem() const {
  return item_ != TVI_ROOT ? Item() : nullptr;
}

bool TTreeNode::IsValid() const {
  return Item() != nullptr;
}

TTreeNode TTreeNode::AddChild(const std::string& text) const {
  QTreeWidgetItem* parent = Item();
  if (parent == nullptr) {
    return TTreeNode(*tree_, nullptr);
  }
  auto* item = new QTreeWidgetItem(QStringList{ui_runtime::ToQt(text)});  // owned by its parent once added
  const HTREEITEM handle = tree_->Register(item);
  parent->addChild(item);
  return TTreeNode(*tree_, handle);
}

TTreeNode TTreeNode::GetParent() const {
  const QTreeWidgetItem* item = RealItem();
  if (item == nullptr) {
    return TTreeNode(*tree_, nullptr);
  }
  return item->parent() != nullptr ? Node(item->parent()) : TTreeNode(*tree_, TVI_ROOT);
}

TTreeNode TTreeNode::GetFirstChild() const {
  QTreeWidgetItem* item = Item();
  return Node(item != nullptr && item->childCount() > 0 ? item->child(0) : nullptr);
}

TTreeNode TTreeNode::Sibling(int step) const {
  QTreeWidgetItem* item = RealItem();
  if (item == nullptr) {
    return TTreeNode(*tree_, nullptr);
  }
  QTreeWidgetItem* parent = item->parent() != nullptr ? item->parent() : View(*tree_)->invisibleRootItem();
  const int index = parent->indexOfChild(item) + step;
  return Node(index >= 0 && index < parent->childCount() ? parent->child(index) : nullptr);
}

TTreeNode TTreeNode::GetNextSibling() const {
  return Sibling(1);
}

TTreeNode TTreeNode::GetPrevSibling() const {
  return Sibling(-1);
}

std::string TTreeNode::GetText() const {
  const QTreeWidgetItem* item = Item();
  return item != nullptr ? ui_runtime::FromQt(item->text(0)) : std::string();
}

bool TTreeNode::SetText(const std::string& text) {
  QTreeWidgetItem* item = RealItem();
  if (item == nullptr) {
    return false;
  }
  item->setText(0, ui_runtime::ToQt(text));
  return true;
}

LPARAM TTreeNode::GetItemData() const {
  const QTreeWidgetItem* item = Item();
  return item != nullptr ? static_cast<LPARAM>(item->data(0, kItemDataRole).toLongLong()) : 0;
}

bool TTreeNode::SetItemData(LPARAM data) {
  QTreeWidgetItem* item = RealItem();
  if (item == nullptr) {
    return false;
  }
  item->setData(0, kItemDataRole, QVariant::fromValue<qlonglong>(data));
  return true;
}

bool TTreeNode::SetState(uint32_t state, uint32_t mask) {
  QTreeWidgetItem* item = RealItem();
  if (item == nullptr) {
    return false;
  }
  if ((mask & TVIS_BOLD) != 0) {
    QFont font = item->font(0);
    font.setBold((state & TVIS_BOLD) != 0);
    item->setFont(0, font);
  }
  if ((mask & TVIS_EXPANDED) != 0) {
    item->setExpanded((state & TVIS_EXPANDED) != 0);
  }
  if ((mask & TVIS_SELECTED) != 0) {
    if ((state & TVIS_SELECTED) != 0) {
      SelectItem();
    } else if (item->isSelected()) {
      tree_->SelectItem(nullptr);
    }
  }
  return true;
}

uint32_t TTreeNode::GetState(uint32_t mask) const {
  const QTreeWidgetItem* item = RealItem();
  if (item == nullptr) {
    return 0;
  }
  uint32_t state = item->font(0).bold() ? TVIS_BOLD : 0;
  state |= item->isExpanded() ? TVIS_EXPANDED : 0;
  state |= item->isSelected() && View(*tree_)->currentItem() == item ? TVIS_SELECTED : 0;
  return state & mask;
}

bool TTreeNode::SetImage(int role, int index) {
  QTreeWidgetItem* item = RealItem();
  if (item == nullptr) {
    return false;
  }
  item->setData(0, role, index);
  tree_->ShowImages(item);
  return true;
}

int TTreeNode::GetImage(int role) const {
  const QTreeWidgetItem* item = RealItem();
  return item != nullptr ? item->data(0, role).toInt() : -1;
}

bool TTreeNode::SetImageIndex(int index) {
  return SetImage(kImageRole, index);
}

int TTreeNode::GetImageIndex() const {
  return GetImage(kImageRole);
}

bool TTreeNode::SetSelectedImageIndex(int index) {
  return SetImage(kSelectedImageRole, index);
}

int TTreeNode::GetSelectedImageIndex() const {
  return GetImage(kSelectedImageRole);
}

bool TTreeNode::SelectItem() {
  QTreeWidgetItem* item = RealItem();
  if (item == nullptr) {
    return false;
  }
  View(*tree_)->setCurrentItem(item);
  return true;
}

bool TTreeNode::EnsureVisible() {
  QTreeWidgetItem* item = RealItem();
  if (item == nullptr) {
    return false;
  }
  for (QTreeWidgetItem* parent = item->parent(); parent != nullptr; parent = parent->parent()) {
    parent->setExpanded(true);
  }
  View(*tree_)->scrollToItem(item);
  return true;
}

bool TTreeNode::Delete() {
  QTreeWidgetItem* item = RealItem();
  if (item == nullptr) {
    return false;
  }
  tree_->Forget(item);
  QTreeWidgetItem* parent = item->parent() != nullptr ? item->parent() : View(*tree_)->invisibleRootItem();
  const std::unique_ptr<QTreeWidgetItem> taken(parent->takeChild(parent->indexOfChild(item)));
  return true;
}
