/*
 * Moves variable names from a category tree into an ordered list and hands them back on OK. The
 * list box is the working store: adding, removing and reordering act on its strings directly, and
 * only CmOk copies them to names_. Commands that change the list finish with UpdateButtons,
 * because a list box sends its selection notice for the user's own clicks and keys, not for
 * changes made by code.
 */
#include "client/dictionary/merge_all_dialog.h"

#include <algorithm>

#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "engine/catalog/ob_database.h"

TMergeAllDialog::TMergeAllDialog(TWindow* parent, TObDatabase& database, const std::string& templateName)
    : TResizeDialog(parent, templateName),
      database_(database),
      tree_(this, kTreeId),
      chosen_(this, kChosenId),
      treeCaption_(this, kTreeCaptionId),
      chosenCaption_(this, kChosenCaptionId),
      add_(this, kAddId),
      remove_(this, kRemoveId),
      removeAll_(this, kRemoveAllId),
      up_(this, kUpId),
      down_(this, kDownId),
      ok_(this, IDOK),
      cancel_(this, IDCANCEL),
      help_(this, kHelpId) {}

const TResponseTable& TMergeAllDialog::Table() {
  using D = TMergeAllDialog;
  static const TResponseTableFor<D> table(
      TResizeDialog::Table(),
      {Command(kAddId, &D::CmAdd), Command(kRemoveId, &D::CmRemove), Command(kRemoveAllId, &D::CmRemoveAll),
       Command(kUpId, &D::CmUp), Command(kDownId, &D::CmDown), Command(kHelpId, &D::CmHelp),
       Notify(kTreeId, TVN_SELCHANGED, &D::UpdateButtons), Notify(kTreeId, NM_DBLCLK, &D::TreeDoubleClicked),
       Notify(kChosenId, LBN_SELCHANGE, &D::UpdateButtons)});
  return table;
}

bool TMergeAllDialog::EvInitDialog(HWND focus) {
  TResizeDialog::EvInitDialog(focus);
  tree_.LoadDatabase(database_);
  // The focus set here stays because the method returns false; true would let Windows give it to
  // the default control.
  tree_.SetFocus();
  UpdateButtons();
  SetWindowPos(nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER);
  // The tree has the focus.
  return false;
}

// Up and Down need exactly one selected row with a neighbour on that side: in a list of three, row
// 0 enables Down only and row 2 Up only.
void TMergeAllDialog::UpdateButtons() {
  TFieldSelection selection;
  add_.EnableWindow(tree_.GetSelectedField(selection) >= 0);
  const std::vector<int> selected = chosen_.GetSelIndexes();
  remove_.EnableWindow(!selected.empty());
  removeAll_.EnableWindow(chosen_.GetCount() > 0);
  up_.EnableWindow(selected.size() == 1 && selected[0] > 0);
  down_.EnableWindow(selected.size() == 1 && selected[0] < chosen_.GetCount() - 1);
}

void TMergeAllDialog::CmAdd() {
  TFieldSelection selection;
  if (tree_.GetSelectedField(selection) < 0) {
    return;
  }
  // The limit is tested before the search for duplicates, so a full list of 20 reports the limit
  // even for a name it already holds.
  if (static_cast<size_t>(chosen_.GetCount()) >= kMaxVariables) {
    MessageBox("ALERT:\n\nA maximum of " + std::to_string(kMaxVariables) + " variable are allowed to be selected.",
               "Add Variable", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  for (int i = 0; i < chosen_.GetCount(); ++i) {
    if (chosen_.GetString(i) == selection.name) {
      MessageBox(
          "ALERT:\n\n'" + selection.name + "' has already been selected.  Each variable\nmay only be selected once.",
          "Add Variable", MB_OK | MB_ICONEXCLAMATION);
      return;
    }
  }
  chosen_.AddString(selection.name);
  UpdateButtons();
}

void TMergeAllDialog::TreeDoubleClicked() {
  if (add_.IsWindowEnabled()) {
    CmAdd();
  }
}

void TMergeAllDialog::CmRemove() {
  std::vector<int> selected = chosen_.GetSelIndexes();
  // Sorts in descending order, so that a deletion shifts no row still to be deleted: with rows 1
  // and 3 selected, deleting 1 first would turn 3 into 2.
  std::sort(selected.rbegin(), selected.rend());
  for (const int index : selected) {
    chosen_.DeleteString(index);
  }
  UpdateButtons();
}

void TMergeAllDialog::CmRemoveAll() {
  chosen_.ClearList();
  UpdateButtons();
}

void TMergeAllDialog::Move(bool up) {
  const std::vector<int> selected = chosen_.GetSelIndexes();
  if (selected.size() != 1) {
    return;
  }
  const int from = selected[0];
  const int to = up ? from - 1 : from + 1;
  if (to < 0 || to >= chosen_.GetCount()) {
    return;
  }
  // The name is read before its row goes. After the deletion the target index fits both
  // directions: with A, B, C, moving B down inserts it at 2 for A, C, B, and moving it up inserts
  // it at 0 for B, A, C.
  const std::string name = chosen_.GetString(from);
  chosen_.DeleteString(from);
  chosen_.InsertString(name, to);
  chosen_.SetSel(to, true);
  UpdateButtons();
}

void TMergeAllDialog::CmUp() {
  Move(true);
}

void TMergeAllDialog::CmDown() {
  Move(false);
}

void TMergeAllDialog::CmHelp() {
  ShowHelpTopic(this, "Add_All_Groupings_to_a_Merged_Variable");
}

void TMergeAllDialog::CmOk() {
  if (chosen_.GetCount() == 0) {
    MessageBox("At least one variable must be selected.", "Add All", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // Copies the names while the list box still exists; an empty list returns above and leaves
  // names_ unchanged.
  names_.clear();
  for (int i = 0; i < chosen_.GetCount(); ++i) {
    names_.push_back(chosen_.GetString(i));
  }
  TResizeDialog::CmOk();
}

void TMergeAllDialog::EvGetMinMaxInfo(TMinMaxInfo& info) {
  TResizeDialog::EvGetMinMaxInfo(info);
  info.ptMinTrackSize = TPoint{ScaledPixels(553), ScaledPixels(318)};
}

void TMergeAllDialog::EvSize(uint32_t sizeType, const TSize& size) {
  TResizeDialog::EvSize(sizeType, size);
  if (!tree_.IsWindow()) {
    return;
  }
  const int m = LayoutMetrics.margin;
  const int g = LayoutMetrics.smallGap;
  const int bw = LayoutMetrics.buttonWidth;
  const int bh = LayoutMetrics.buttonHeight;
  const int sw = ScaledPixels(40);
  const int caption = ScaledPixels(16);
  // Each list gets half of what the margins, gaps and middle button column leave: with a margin of
  // 10, a gap of 5 and a column of 40, a width of 600 gives 265.
  const int listWidth = (size.cx - 2 * m - 2 * g - sw) / 2;
  const int top = m + caption;
  const int height = size.cy - top - 2 * m - bh;
  treeCaption_.MoveWindow(m, m, listWidth, caption);
  tree_.MoveWindow(m, top, listWidth, height);
  const int middle = m + listWidth + g;
  int y = top;
  for (TButton* button : {&add_, &remove_, &removeAll_}) {
    button->MoveWindow(middle, y, sw, bh);
    y += bh + g;
  }
  const int right = middle + sw + g;
  chosenCaption_.MoveWindow(right, m, listWidth, caption);
  // Shorter than the tree by one button and a gap, which Up and Down take up beneath it; their
  // lower edge lines up with the tree's.
  chosen_.MoveWindow(right, top, listWidth, height - bh - g);
  up_.MoveWindow(right, top + height - bh, sw, bh);
  down_.MoveWindow(right + sw + g, top + height - bh, sw, bh);
  const int buttons = size.cy - m - bh;
  help_.MoveWindow(size.cx - m - bw, buttons, bw, bh);
  cancel_.MoveWindow(size.cx - m - 2 * bw - g, buttons, bw, bh);
  ok_.MoveWindow(size.cx - m - 3 * bw - 2 * g, buttons, bw, bh);
}
