#include "platform/ui/qt/combo_list_model.h"

#include <cstddef>
#include <iterator>

#include "platform/ui/qt/ui_runtime.h"

void TComboListModel::Replace(std::vector<std::string> texts) {
  beginResetModel();
  texts_ = std::move(texts);
  data_.assign(texts_.size(), 0);
  endResetModel();
}

void TComboListModel::Append(const std::vector<std::string>& texts) {
  if (texts.empty()) {
    return;
  }
  const int first = static_cast<int>(texts_.size());
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(texts.size()) - 1);
  texts_.insert(texts_.end(), texts.begin(), texts.end());
  data_.resize(texts_.size(), 0);
  endInsertRows();
}

int TComboListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(texts_.size());
}

QVariant TComboListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(texts_.size())) {
    return {};
  }
  const auto row = static_cast<size_t>(index.row());
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    return ui_runtime::ToQt(texts_[row]);
  }
  if (role == Qt::UserRole) {
    return QVariant::fromValue<qulonglong>(data_[row]);
  }
  return {};
}

bool TComboListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.row() >= static_cast<int>(texts_.size())) {
    return false;
  }
  const auto row = static_cast<size_t>(index.row());
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    texts_[row] = ui_runtime::FromQt(value.toString());
  } else if (role == Qt::UserRole) {
    data_[row] = static_cast<uintptr_t>(value.toULongLong());
  } else {
    return false;
  }
  emit dataChanged(index, index, {role});
  return true;
}

bool TComboListModel::insertRows(int row, int count, const QModelIndex& parent) {
  if (parent.isValid() || row < 0 || row > static_cast<int>(texts_.size()) || count <= 0) {
    return false;
  }
  beginInsertRows(parent, row, row + count - 1);
  texts_.insert(std::next(texts_.begin(), row), static_cast<size_t>(count), std::string());
  data_.insert(std::next(data_.begin(), row), static_cast<size_t>(count), 0);
  endInsertRows();
  return true;
}

bool TComboListModel::removeRows(int row, int count, const QModelIndex& parent) {
  if (parent.isValid() || row < 0 || count <= 0 || row + count > static_cast<int>(texts_.size())) {
    return false;
  }
  beginRemoveRows(parent, row, row + count - 1);
  texts_.erase(std::next(texts_.begin(), row), std::next(texts_.begin(), row + count));
  data_.erase(std::next(data_.begin(), row), std::next(data_.begin(), row + count));
  endRemoveRows();
  return true;
}
