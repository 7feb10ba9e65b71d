#include "platform/ui/combo_box.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVariant>

#include <cstddef>
#include <string>
#include <utility>

#include "platform/ui/dialog_template.h"
#include "platform/ui/qt/combo_list_model.h"
#include "platform/ui/qt/control_widgets.h"
#include "platform/ui/qt/ui_runtime.h"

namespace {

QComboBox* Combo(const TWindow& window) {
  return qobject_cast<QComboBox*>(window.GetWidget());
}

bool InRange(const QComboBox* combo, int index) {
  return combo != nullptr && index >= 0 && index < combo->count();
}

}  // namespace

int TComboBox::InsertString(const std::string& text, int index) {
  QComboBox* combo = Combo(*this);
  if (combo == nullptr) {
    return CB_ERR;
  }
  const int at = index < 0 || index > combo->count() ? combo->count() : index;
  const int selected = combo->currentIndex();
  const QString typed = combo->currentText();
  combo->insertItem(at, ui_runtime::ToQt(text));
  // The first item of a list is not selected by being added, as in the system's combo boxes.
  if (selected < 0) {
    combo->setCurrentIndex(-1);
    if (combo->isEditable()) {
      combo->setEditText(typed);
    }
  }
  return at;
}

int TComboBox::AddStrings(TTextList texts) {
  QComboBox* combo = Combo(*this);
  if (combo == nullptr) {
    return CB_ERR;
  }
  auto* model = dynamic_cast<TComboListModel*>(combo->model());
  if (model == nullptr || (StyleOf(GetWidget()) & kSort) != 0) {
    for (size_t i = 0; i < texts.Size(); ++i) {
      AddString(std::string(texts[i]));
    }
    return combo->count();
  }
  const int selected = combo->currentIndex();
  const QString typed = combo->currentText();
  if (combo->count() == 0) {
    model->Replace(std::move(texts));
  } else {
    model->Append(texts);
  }
  if (selected < 0) {
    combo->setCurrentIndex(-1);
    if (combo->isEditable()) {
      combo->setEditText(typed);
    }
  }
  return combo->count();
}

int TComboBox::DeleteString(int index) {
  QComboBox* combo = Combo(*this);
  if (!InRange(combo, index)) {
    return CB_ERR;
  }
  combo->removeItem(index);
  return combo->count();
}

void TComboBox::ClearList() {
  if (QComboBox* combo = Combo(*this)) {
    combo->clear();
  }
}

int TComboBox::GetCount() const {
  const QComboBox* combo = Combo(*this);
  return combo != nullptr ? combo->count() : 0;
}

std::string TComboBox::GetString(int index) const {
  const QComboBox* combo = Combo(*this);
  return InRange(combo, index) ? ui_runtime::FromQt(combo->itemText(index)) : std::string();
}

int TComboBox::GetSelIndex() const {
  const QComboBox* combo = Combo(*this);
  return combo != nullptr && combo->currentIndex() >= 0 ? combo->currentIndex() : CB_ERR;
}

int TComboBox::SetSelIndex(int index) {
  QComboBox* combo = Combo(*this);
  if (combo == nullptr || (index != -1 && !InRange(combo, index))) {
    return CB_ERR;
  }
  combo->setCurrentIndex(index);
  return index;
}

void TComboBox::SetItemData(int index, uintptr_t data) {
  QComboBox* combo = Combo(*this);
  if (InRange(combo, index)) {
    combo->setItemData(index, QVariant::fromValue<qulonglong>(data), Qt::UserRole);
  }
}

uintptr_t TComboBox::GetItemData(int index) const {
  const QComboBox* combo = Combo(*this);
  return InRange(combo, index) ? static_cast<uintptr_t>(combo->itemData(index, Qt::UserRole).toULongLong()) : 0;
}

std::string TComboBox::GetText() const {
  const QComboBox* combo = Combo(*this);
  return combo != nullptr ? ui_runtime::FromQt(combo->currentText()) : std::string();
}

void TComboBox::SetText(const std::string& text) {
  QComboBox* combo = Combo(*this);
  if (combo != nullptr && combo->isEditable()) {
    combo->setEditText(ui_runtime::ToQt(text));
  }
}

void TComboBox::LimitText(int limit) {
  QComboBox* combo = Combo(*this);
  if (combo != nullptr && combo->lineEdit() != nullptr) {
    combo->lineEdit()->setMaxLength(limit > 0 ? limit : 32767);
  }
}
