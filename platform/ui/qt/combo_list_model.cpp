/*
 * Keeps the items in two parallel lists, texts and item data, where a row of one belongs to the
 * same row of the other. Each change to the number of rows alters both lists between Qt's begin
 * and end calls, so that attached views update their indexes in step. setData keeps the rows and
 * only reports dataChanged.
 */
#include "platform/ui/qt/combo_list_model.h"

#include <cstddef>
#include <iterator>
#include <string>
#include <utility>

#include "platform/ui/qt/ui_runtime.h"

void TComboListModel::Replace(TTextList texts) {
  beginResetModel();
  texts_ = std::move(texts);
  // assign overwrites what is there; resize would leave the old items' numbers under the new
  // texts.
  data_.assign(texts_.Size(), 0);
  endResetModel();
}

void TComboListModel::Append(const TTextList& texts) {
  // Nothing to add must stop here, as the inserted range would end one row before it starts.
  if (texts.Empty()) {
    return;
  }
  const int first = static_cast<int>(texts_.Size());
  // Qt takes the last row inclusively: 2 texts added to 3 items are rows 3 to 4.
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(texts.Size()) - 1);
  texts_.Append(texts);
  data_.resize(texts_.Size(), 0);
  endInsertRows();
}

int TComboListModel::rowCount(const QModelIndex& parent) const {
  // The list is flat, so an item, as a parent, has no rows.
  return parent.isValid() ? 0 : static_cast<int>(texts_.Size());
}

QVariant TComboListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(texts_.Size())) {
    return {};
  }
  const auto row = static_cast<size_t>(index.row());
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    return ui_runtime::ToQt(std::string(texts_[row]));
  }
  if (role == Qt::UserRole) {
    return QVariant::fromValue<qulonglong>(data_[row]);
  }
  return {};
}

bool TComboListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.row() >= static_cast<int>(texts_.Size())) {
    return false;
  }
  const auto row = static_cast<size_t>(index.row());
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    texts_.Set(row, ui_runtime::FromQt(value.toString()));
  } else if (role == Qt::UserRole) {
    data_[row] = static_cast<uintptr_t>(value.toULongLong());
  } else {
    return false;
  }
  emit dataChanged(index, index, {role});
  return true;
}

bool TComboListModel::insertRows(int row, int count, const QModelIndex& parent) {
  // A row equal to the row count is accepted and appends.
  if (parent.isValid() || row < 0 || row > static_cast<int>(texts_.Size()) || count <= 0) {
    return false;
  }
  beginInsertRows(parent, row, row + count - 1);
  texts_.InsertEmpty(static_cast<size_t>(row), static_cast<size_t>(count));
  data_.insert(std::next(data_.begin(), row), static_cast<size_t>(count), 0);
  endInsertRows();
  return true;
}

bool TComboListModel::removeRows(int row, int count, const QModelIndex& parent) {
  if (parent.isValid() || row < 0 || count <= 0 || row + count > static_cast<int>(texts_.Size())) {
    return false;
  }
  beginRemoveRows(parent, row, row + count - 1);
  texts_.Erase(static_cast<size_t>(row), static_cast<size_t>(count));
  data_.erase(std::next(data_.begin(), row), std::next(data_.begin(), row + count));
  endRemoveRows();
  return true;
}
