// The items of a combo box: a text and a number (item data) each, the texts kept end to end in one list of the
// program's own characters. The texts turn into display strings only when shown or asked for, so a list of many
// thousands of items is replaced at once without building an object or an allocation for each.
#pragma once

#include <QAbstractListModel>

#include <cstdint>
#include <vector>

#include "platform/ui/text_list.h"

class TComboListModel : public QAbstractListModel {
 public:
  explicit TComboListModel(QObject* parent) : QAbstractListModel(parent) {}

  // Replaces every item by the texts (moved in), each with item data 0.
  void Replace(TTextList texts);
  // Appends the texts in their order as one insertion.
  void Append(const TTextList& texts);

  int rowCount(const QModelIndex& parent) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  bool insertRows(int row, int count, const QModelIndex& parent) override;
  bool removeRows(int row, int count, const QModelIndex& parent) override;

 private:
  TTextList texts_;
  std::vector<uintptr_t> data_;
};
