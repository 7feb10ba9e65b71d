#include "platform/ui/list_box.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QVariant>

#include <algorithm>

#include "platform/ui/dialog_template.h"
#include "platform/ui/qt/control_widgets.h"
#include "platform/ui/qt/ui_runtime.h"

namespace {

QListWidget* List(const TWindow& window) {
  return qobject_cast<QListWidget*>(window.GetWidget());
}

bool InRange(const QListWidget* list, int index) {
  return list != nullptr && index >= 0 && index < list->count();
}

// An item as wide as the extent makes the list scroll across that width.
void ApplyExtent(QListWidgetItem* item, const QListWidget* list, int extent) {
  item->setSizeHint(extent > 0 ? QSize(extent, QFontMetrics(list->font()).height() + 2) : QSize());
}

}  // namespace

void TListBox::SetupWindow() {
  TControl::SetupWindow();
  SetHorizontalExtent(horizontalExtent_);
}

int TListBox::InsertString(const std::string& text, int index) {
  QListWidget* list = List(*this);
  if (list == nullptr) {
    return LB_ERR;
  }
  const int at = index < 0 || index > list->count() ? list->count() : index;
  TSilentChange silent(list);
  auto* item = new QListWidgetItem(ui_runtime::ToQt(text));  // owned by the list once inserted
  ApplyExtent(item, list, horizontalExtent_);
  list->insertItem(at, item);
  return at;
}

int TListBox::DeleteString(int index) {
  QListWidget* list = List(*this);
  if (!InRange(list, index)) {
    return LB_ERR;
  }
  TSilentChange silent(list);
  std::unique_ptr<QListWidgetItem> item(list->takeItem(index));
  return list->count();
}

void TListBox::ClearList() {
  if (QListWidget* list = List(*this)) {
    TSilentChange silent(list);
    list->clear();
  }
}

int TListBox::GetCount() const {
  const QListWidget* list = List(*this);
  return list != nullptr ? list->count() : 0;
}

std::string TListBox::GetString(int index) const {
  const QListWidget* list = List(*this);
  return InRange(list, index) ? ui_runtime::FromQt(list->item(index)->text()) : std::string();
}

int TListBox::GetSelIndex() const {
  const QListWidget* list = List(*this);
  if (list == nullptr) {
    return LB_ERR;
  }
  const QList<QListWidgetItem*> selected = list->selectedItems();
  return selected.isEmpty() ? LB_ERR : list->row(selected.first());
}

int TListBox::SetSelIndex(int index) {
  QListWidget* list = List(*this);
  if (list == nullptr || (index != -1 && !InRange(list, index))) {
    return LB_ERR;
  }
  TSilentChange silent(list);
  list->clearSelection();
  if (index >= 0) {
    list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  }
  return index;
}

int TListBox::GetSelCount() const {
  const QListWidget* list = List(*this);
  return list != nullptr ? static_cast<int>(list->selectedItems().size()) : 0;
}

std::vector<int> TListBox::GetSelIndexes() const {
  std::vector<int> indexes;
  if (const QListWidget* list = List(*this)) {
    for (int i = 0; i < list->count(); ++i) {
      if (list->item(i)->isSelected()) {
        indexes.push_back(i);
      }
    }
  }
  return indexes;
}

int TListBox::SetSel(int index, bool select) {
  QListWidget* list = List(*this);
  if (!InRange(list, index)) {
    return LB_ERR;
  }
  TSilentChange silent(list);
  list->item(index)->setSelected(select);
  return 0;
}

void TListBox::SetItemData(int index, uintptr_t data) {
  QListWidget* list = List(*this);
  if (InRange(list, index)) {
    list->item(index)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(data));
  }
}

uintptr_t TListBox::GetItemData(int index) const {
  const QListWidget* list = List(*this);
  return InRange(list, index) ? static_cast<uintptr_t>(list->item(index)->data(Qt::UserRole).toULongLong()) : 0;
}

int TListBox::GetTopIndex() const {
  const QListWidget* list = List(*this);
  if (list == nullptr || list->count() == 0) {
    return 0;
  }
  const QModelIndex top = list->indexAt(QPoint(1, 1));
  return top.isValid() ? top.row() : 0;
}

int TListBox::SetTopIndex(int index) {
  QListWidget* list = List(*this);
  if (!InRange(list, index)) {
    return LB_ERR;
  }
  list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
  return 0;
}

void TListBox::SetHorizontalExtent(int extent) {
  horizontalExtent_ = std::max(extent, 0);
  QListWidget* list = List(*this);
  if (list == nullptr) {
    return;
  }
  for (int i = 0; i < list->count(); ++i) {
    ApplyExtent(list->item(i), list, horizontalExtent_);
  }
  const bool scrolls = horizontalExtent_ > 0 || (StyleOf(list) & kHScroll) != 0;
  list->setHorizontalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}
