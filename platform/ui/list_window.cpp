#include "platform/ui/list_window.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/dialog_template.h"
#include "platform/ui/qt/control_widgets.h"
#include "platform/ui/qt/item_roles.h"
#include "platform/ui/qt/ui_runtime.h"
#include "platform/ui/qt/view_wiring.h"

namespace {

QTreeWidget* View(const TWindow& window) {
  return qobject_cast<QTreeWidget*>(window.GetWidget());
}

QTreeWidgetItem* Row(const TWindow& window, int index) {
  const QTreeWidget* view = View(window);
  return view != nullptr && index >= 0 && index < view->topLevelItemCount() ? view->topLevelItem(index) : nullptr;
}

Qt::Alignment AlignmentOf(int format) {
  return (format == LVCFMT_RIGHT ? Qt::AlignRight : (format == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft)) |
         Qt::AlignVCenter;
}

// The alignment of each column's text, from the formats its header keeps.
std::vector<Qt::Alignment> ColumnAlignments(const QTreeWidget& view) {
  std::vector<Qt::Alignment> alignments;
  for (int c = 0; c < view.columnCount(); ++c) {
    alignments.push_back(AlignmentOf(view.headerItem()->data(c, Qt::UserRole).toInt()));
  }
  return alignments;
}

// A new editable row with its item data and the columns' alignments, not yet in a view.
QTreeWidgetItem* NewRow(const std::string& text, LPARAM data, const std::vector<Qt::Alignment>& alignments) {
  auto* item = new QTreeWidgetItem;  // owned by the view once inserted
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  item->setText(0, ui_runtime::ToQt(text));
  item->setData(0, kItemDataRole, QVariant::fromValue<qlonglong>(data));
  item->setData(0, kNotifiedStateRole, 0U);
  for (size_t c = 0; c < alignments.size(); ++c) {
    item->setTextAlignment(static_cast<int>(c), alignments[c]);
  }
  return item;
}

// The header's text, format, width and hidden state of a column, to shift columns when one comes or goes.
struct TColumn {
  QString text;
  QVariant format;
  int width;
  bool hidden;
};

TColumn ColumnOf(const QTreeWidget* view, int column) {
  return {view->headerItem()->text(column), view->headerItem()->data(column, Qt::UserRole), view->columnWidth(column),
          view->isColumnHidden(column)};
}

void PutColumn(QTreeWidget* view, int column, const TColumn& values) {
  view->headerItem()->setText(column, values.text);
  view->headerItem()->setData(column, Qt::UserRole, values.format);
  view->setColumnHidden(column, values.hidden);
  if (!values.hidden) {
    view->setColumnWidth(column, values.width);
  }
}

// Moves every row's text of column from to column to (and the header's), in the order that leaves no text lost.
void MoveColumn(QTreeWidget* view, int from, int to) {
  PutColumn(view, to, ColumnOf(view, from));
  for (int row = 0; row < view->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = view->topLevelItem(row);
    item->setText(to, item->text(from));
    item->setTextAlignment(to, Qt::Alignment(item->textAlignment(from)));
  }
}

}  // namespace

int TListWindow::InsertColumn(int index, const TListWindColumn& column) {
  QTreeWidget* view = View(*this);
  if (view == nullptr) {
    return -1;
  }
  const int count = view->columnCount();
  const int at = index < 0 || index > count ? count : index;
  view->setColumnCount(count + 1);
  for (int c = count; c > at; --c) {
    MoveColumn(view, c - 1, c);
  }
  PutColumn(view, at, {ui_runtime::ToQt(column.text), column.format, column.width, column.width == 0});
  for (int row = 0; row < view->topLevelItemCount(); ++row) {
    view->topLevelItem(row)->setText(at, QString());
    view->topLevelItem(row)->setTextAlignment(at, AlignmentOf(column.format));
  }
  return at;
}

bool TListWindow::DeleteColumn(int index) {
  QTreeWidget* view = View(*this);
  if (view == nullptr || index < 0 || index >= view->columnCount()) {
    return false;
  }
  for (int c = index; c + 1 < view->columnCount(); ++c) {
    MoveColumn(view, c + 1, c);
  }
  view->setColumnCount(view->columnCount() - 1);
  return true;
}

int TListWindow::GetColumnCount() const {
  const QTreeWidget* view = View(*this);
  return view != nullptr ? view->columnCount() : 0;
}

bool TListWindow::SetColumnWidth(int column, int width) {
  QTreeWidget* view = View(*this);
  if (view == nullptr || column < 0 || column >= view->columnCount()) {
    return false;
  }
  view->setColumnHidden(column, width == 0);
  if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
    const int contents = static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column);
    const int header = width == LVSCW_AUTOSIZE_USEHEADER ? view->header()->sectionSizeHint(column) : 0;
    view->setColumnWidth(column, std::max({contents, header, 1}));
  } else if (width > 0) {
    view->setColumnWidth(column, width);
  }
  return true;
}

int TListWindow::GetColumnWidth(int column) const {
  const QTreeWidget* view = View(*this);
  if (view == nullptr || column < 0 || column >= view->columnCount() || view->isColumnHidden(column)) {
    return 0;
  }
  return view->columnWidth(column);
}

uint32_t TListWindow::SetExtendedListViewStyle(uint32_t style) {
  return std::exchange(extendedStyle_, style);
}

int TListWindow::InsertItem(int index, const std::string& text, LPARAM data) {
  QTreeWidget* view = View(*this);
  if (view == nullptr) {
    return -1;
  }
  const int count = view->topLevelItemCount();
  const int at = index < 0 || index > count ? count : index;
  QTreeWidgetItem* item = NewRow(text, data, ColumnAlignments(*view));
  TSilentChange silent(view);
  view->insertTopLevelItem(at, item);
  SyncListStates(view, nullptr);
  return at;
}

int TListWindow::AddItems(const std::vector<std::string>& texts) {
  QTreeWidget* view = View(*this);
  if (view == nullptr) {
    return -1;
  }
  const std::vector<Qt::Alignment> alignments = ColumnAlignments(*view);
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(texts.size()));
  for (const std::string& text : texts) {
    items.append(NewRow(text, 0, alignments));
  }
  TSilentChange silent(view);
  view->addTopLevelItems(items);
  SyncListStates(view, nullptr);
  return view->topLevelItemCount();
}

bool TListWindow::DeleteItem(int index) {
  QTreeWidget* view = View(*this);
  if (Row(*this, index) == nullptr) {
    return false;
  }
  TSilentChange silent(view);
  const std::unique_ptr<QTreeWidgetItem> taken(view->takeTopLevelItem(index));
  SyncListStates(view, nullptr);
  return true;
}

bool TListWindow::DeleteAllItems() {
  QTreeWidget* view = View(*this);
  if (view == nullptr) {
    return false;
  }
  TSilentChange silent(view);
  view->clear();
  return true;
}

int TListWindow::GetItemCount() const {
  const QTreeWidget* view = View(*this);
  return view != nullptr ? view->topLevelItemCount() : 0;
}

bool TListWindow::SetItemText(int index, int subItem, const std::string& text) {
  QTreeWidgetItem* item = Row(*this, index);
  if (item == nullptr || subItem < 0) {
    return false;
  }
  item->setText(subItem, ui_runtime::ToQt(text));
  return true;
}

std::string TListWindow::GetItemText(int index, int subItem) const {
  const QTreeWidgetItem* item = Row(*this, index);
  return item != nullptr && subItem >= 0 ? ui_runtime::FromQt(item->text(subItem)) : std::string();
}

bool TListWindow::SetItemData(int index, LPARAM data) {
  QTreeWidgetItem* item = Row(*this, index);
  if (item == nullptr) {
    return false;
  }
  item->setData(0, kItemDataRole, QVariant::fromValue<qlonglong>(data));
  return true;
}

LPARAM TListWindow::GetItemData(int index) const {
  const QTreeWidgetItem* item = Row(*this, index);
  return item != nullptr ? static_cast<LPARAM>(item->data(0, kItemDataRole).toLongLong()) : 0;
}

bool TListWindow::SetItemState(int index, uint32_t state, uint32_t mask) {
  QTreeWidget* view = View(*this);
  if (view == nullptr || (index != -1 && Row(*this, index) == nullptr)) {
    return false;
  }
  QItemSelectionModel* selection = view->selectionModel();
  const bool single = view->selectionMode() == QAbstractItemView::SingleSelection;
  const int first = index == -1 ? 0 : index;
  const int last = index == -1 ? view->topLevelItemCount() - 1 : index;
  for (int row = first; row <= last; ++row) {
    const QModelIndex at = view->model()->index(row, 0);
    if ((mask & LVIS_SELECTED) != 0) {
      const bool select = (state & LVIS_SELECTED) != 0;
      if (select != selection->isRowSelected(row, QModelIndex())) {
        selection->select(at, (select ? (single ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select)
                                      : QItemSelectionModel::Deselect) |
                                  QItemSelectionModel::Rows);
      }
    }
    if ((mask & LVIS_FOCUSED) != 0) {
      if ((state & LVIS_FOCUSED) != 0) {
        selection->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
      } else if (selection->currentIndex().row() == row) {
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
      }
    }
  }
  return true;
}

uint32_t TListWindow::GetItemState(int index, uint32_t mask) const {
  return Row(*this, index) != nullptr ? ListRowState(View(*this), index) & mask : 0;
}

int TListWindow::GetNextItem(int start, uint32_t flags) const {
  const QTreeWidget* view = View(*this);
  if (view == nullptr) {
    return -1;
  }
  const uint32_t wanted =
      ((flags & LVNI_SELECTED) != 0 ? LVIS_SELECTED : 0) | ((flags & LVNI_FOCUSED) != 0 ? LVIS_FOCUSED : 0);
  for (int row = std::max(start + 1, 0); row < view->topLevelItemCount(); ++row) {
    if ((ListRowState(view, row) & wanted) == wanted) {
      return row;
    }
  }
  return -1;
}

int TListWindow::GetSelectedCount() const {
  const QTreeWidget* view = View(*this);
  return view != nullptr ? static_cast<int>(view->selectionModel()->selectedRows().size()) : 0;
}

bool TListWindow::SortItems(const TLwComparator& comparator, LPARAM lParam) {
  QTreeWidget* view = View(*this);
  if (view == nullptr) {
    return false;
  }
  // The rows take their states along (read before the first row leaves, which changes the selection); each row's
  // item data is read once.
  struct TRow {
    QTreeWidgetItem* item;
    uint32_t state;
    LPARAM data;
  };
  std::vector<TRow> rows;
  rows.reserve(static_cast<size_t>(view->topLevelItemCount()));
  for (int row = 0; row < view->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = view->topLevelItem(row);
    rows.push_back({item, ListRowState(view, row), static_cast<LPARAM>(item->data(0, kItemDataRole).toLongLong())});
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const TRow& a, const TRow& b) { return comparator.Compare(a.data, b.data, lParam) < 0; });
  TSilentChange silent(view);
  view->invisibleRootItem()->takeChildren();
  QList<QTreeWidgetItem*> sorted;
  sorted.reserve(static_cast<qsizetype>(rows.size()));
  for (const TRow& row : rows) {
    sorted.push_back(row.item);
  }
  view->addTopLevelItems(sorted);
  for (size_t row = 0; row < rows.size(); ++row) {
    SetItemState(static_cast<int>(row), rows[row].state, LVIS_SELECTED | LVIS_FOCUSED);
  }
  SyncListStates(view, nullptr);
  return true;
}

bool TListWindow::EnsureVisible(int index, bool) {
  QTreeWidgetItem* item = Row(*this, index);
  if (item == nullptr) {
    return false;
  }
  View(*this)->scrollToItem(item, QAbstractItemView::EnsureVisible);
  return true;
}

int TListWindow::GetTopIndex() const {
  const QTreeWidget* view = View(*this);
  if (view == nullptr) {
    return 0;
  }
  const QModelIndex top = view->indexAt(QPoint(1, 1));
  return top.isValid() ? top.row() : 0;
}

int TListWindow::GetCountPerPage() const {
  const QTreeWidget* view = View(*this);
  if (view == nullptr) {
    return 0;
  }
  const int row = view->topLevelItemCount() > 0 ? view->visualItemRect(view->topLevelItem(0)).height()
                                                : QFontMetrics(view->font()).height() + 2;
  return row > 0 ? view->viewport()->height() / row : 0;
}

void TListWindow::EditLabel(int index) {
  if (QTreeWidgetItem* item = Row(*this, index)) {
    View(*this)->editItem(item, 0);
  }
}
