#include "client/shell/order_level_dialog.h"

#include <string>

#include "client/shell/help_topics.h"
#include "engine/matrix/qm_table_desc.h"

TOrderLevelDialog::TOrderLevelDialog(TWindow* parent, const QmTableDesc& table, std::vector<int16_t>& order,
                                     int levelCount, bool rows)
    : TDialog(parent, "OrderBox"),
      list_(this, kListId),
      moveUp_(this, kMoveUpId),
      moveDown_(this, kMoveDownId),
      table_(table),
      order_(order),
      levelCount_(levelCount),
      rows_(rows) {}

const TResponseTable& TOrderLevelDialog::Table() {
  using D = TOrderLevelDialog;
  static const TResponseTableFor<D> table(
      TDialog::Table(), {Command(kHelpId, &D::CmHelp), Command(kMoveUpId, &D::CmMoveUp),
                         Command(kMoveDownId, &D::CmMoveDown), Notify(kListId, LBN_SELCHANGE, &D::UpdateButtons)});
  return table;
}

bool TOrderLevelDialog::EvInitDialog(HWND focus) {
  const bool result = TDialog::EvInitDialog(focus);
  const QmMatrixLabel& levels = *(rows_ ? table_.GetRowLevels() : table_.GetColLevels());
  for (int i = 0; i < levelCount_; ++i) {
    std::string text = i < levels.GetNumLabels() ? levels.GetLabel(static_cast<int16_t>(i)) : "";
    if (text.empty()) {
      text = "(Level " + std::to_string(i) + ")";
    }
    list_.SetItemData(list_.AddString(text), static_cast<uintptr_t>(i));
  }
  list_.SetSelIndex(0);
  UpdateButtons();
  return result;
}

void TOrderLevelDialog::CmOk() {
  std::vector<int16_t> order;
  for (int i = 0; i < levelCount_; ++i) {
    order.push_back(static_cast<int16_t>(list_.GetItemData(i)));
  }
  order.push_back(-1);
  order_ = std::move(order);
  TDialog::CmOk();
}

void TOrderLevelDialog::CmHelp() {
  ShowHelpTopic(this, "Working_with_Columns_and_Rows");
}

void TOrderLevelDialog::Move(int step) {
  const int selected = list_.GetSelIndex();
  const int target = selected + step;
  if (selected < 0 || target < 0 || target >= list_.GetCount()) {
    return;
  }
  const std::string text = list_.GetString(selected);
  const uintptr_t data = list_.GetItemData(selected);
  list_.DeleteString(selected);
  list_.InsertString(text, target);
  list_.SetItemData(target, data);
  list_.SetSelIndex(target);
  UpdateButtons();
}

void TOrderLevelDialog::UpdateButtons() {
  const int selected = list_.GetSelIndex();
  moveUp_.EnableWindow(selected > 0);
  moveDown_.EnableWindow(selected >= 0 && selected < list_.GetCount() - 1);
}
