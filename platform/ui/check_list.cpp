#include "platform/ui/check_list.h"

#include <QListWidget>
#include <QVariant>

#include "platform/ui/qt/control_widgets.h"
#include "platform/ui/qt/item_roles.h"
#include "platform/ui/qt/ui_runtime.h"

namespace {

QListWidget* List(const TWindow& window) {
  return qobject_cast<QListWidget*>(window.GetWidget());
}

TCheckListItem* ItemObject(const QListWidgetItem* item) {
  return reinterpret_cast<TCheckListItem*>(item->data(kCheckItemRole).value<qulonglong>());
}

void Show(QListWidgetItem* item, const TCheckListItem& object) {
  item->setText(ui_runtime::ToQt(object.GetText()));
  item->setCheckState(object.IsChecked() ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

TCheckList::~TCheckList() = default;

int TCheckList::AddItem(TCheckListItem* item) {
  return InsertItem(item, -1);
}

int TCheckList::InsertItem(TCheckListItem* item, int index) {
  QListWidget* list = List(*this);
  if (list == nullptr || item == nullptr) {
    return LB_ERR;
  }
  const int at = index < 0 || index > list->count() ? list->count() : index;
  TSilentChange silent(list);
  auto* row = new QListWidgetItem;  // owned by the list once inserted
  row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
  row->setData(kCheckItemRole, QVariant::fromValue<qulonglong>(reinterpret_cast<uintptr_t>(item)));
  Show(row, *item);
  list->insertItem(at, row);
  return at;
}

TCheckListItem* TCheckList::GetItem(int index) const {
  const QListWidget* list = List(*this);
  return list != nullptr && index >= 0 && index < list->count() ? ItemObject(list->item(index)) : nullptr;
}

void TCheckList::SetCheck(int index, int state) {
  if (TCheckListItem* item = GetItem(index)) {
    item->SetState(state);
    TSilentChange silent(List(*this));
    Show(List(*this)->item(index), *item);
  }
}

int TCheckList::InsertString(const std::string& text, int index) {
  ownItems_.push_back(std::make_unique<TCheckListItem>(text));
  return InsertItem(ownItems_.back().get(), index);
}

void TCheckList::Invalidate(bool erase) {
  if (QListWidget* list = List(*this)) {
    TSilentChange silent(list);
    for (int i = 0; i < list->count(); ++i) {
      if (const TCheckListItem* item = ItemObject(list->item(i))) {
        Show(list->item(i), *item);
      }
    }
  }
  TListBox::Invalidate(erase);
}
