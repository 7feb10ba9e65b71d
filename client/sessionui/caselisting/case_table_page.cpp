/*
 * Lets the user build the column and sort lists from a tree of database fields. Each list item
 * shows a variable name and carries its field number as item data; the names go to and from the
 * session, while the numbers serve to detect duplicates. Loading fills both lists with names, then
 * DatabaseChanged verifies them, reloads the tree and sets the numbers. The add and copy commands
 * compare those numbers, so they need DatabaseChanged to have run. Handlers that change a list or
 * a selection finish by refreshing the buttons that depend on it.
 */
#include "client/sessionui/caselisting/case_table_page.h"

#include <algorithm>

#include "client/sessionui/caselisting/case_templates.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "client/shell/shell_ids.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_flags.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "platform/ui/cursor.h"
#include "platform/ui/keyboard.h"

TCaseTablePage::TCaseTablePage()
    : TVELLPage(kCaseTableTemplate),
      columns_(this, kColumnListId),
      sortKeys_(this, kSortListId),
      tree_(this, kTreeId),
      columnLabel_(this, kColumnLabelId),
      sortLabel_(this, kSortLabelId),
      treeLabel_(this, kTreeLabelId),
      separator_(this, kSeparatorId),
      addColumn_(this, kAddColumnId),
      addSort_(this, kAddSortId),
      addBoth_(this, kAddBothId),
      find_(this, kFindId),
      up_(this, kUpId),
      down_(this, kDownId),
      delete_(this, kDeleteId),
      copyBoth_(this, kCopyBothId) {}

const TResponseTable& TCaseTablePage::Table() {
  using P = TCaseTablePage;
  // The range works because the three add ids are consecutive (208 to 210); AddToList receives the
  // id and tells them apart. Removing and moving are each reached by a button and by a menu
  // command.
  static const TResponseTableFor<P> table(
      TVELLPage::Table(),
      {CommandRange(kAddColumnId, kAddBothId, &P::AddToList), Command(kCopyBothId, &P::CmCopyBoth),
       Command(kDeleteId, &P::CmRemove), Command(kRemoveCommand, &P::CmRemove), Command(kUpId, &P::CmMoveUp),
       Command(kMoveUpCommand, &P::CmMoveUp), Command(kDownId, &P::CmMoveDown),
       Command(kMoveDownCommand, &P::CmMoveDown), Command(kFindId, &P::CmFind),
       Notify(kColumnListId, LBN_SELCHANGE, &P::EvColumnSelected),
       Notify(kSortListId, LBN_SELCHANGE, &P::EvSortSelected),
       Notify(kColumnListId, LBN_DBLCLK, &P::EvColumnDoubleClick),
       Notify(kSortListId, LBN_DBLCLK, &P::EvSortDoubleClick), Notify(kTreeId, TVN_SELCHANGED, &P::EvTreeSelected),
       Notify(kTreeId, NM_DBLCLK, &P::EvTreeDoubleClick)});
  return table;
}

bool TCaseTablePage::LoadFromSession() {
  // Cleared first, not last: DatabaseChanged may remove variables the database lacks and mark the
  // page changed, and that mark must survive the load.
  ClearModified();
  LoadAxis(sortKeys_, TSessionVar::kRow);
  LoadAxis(columns_, TSessionVar::kColumn);
  DatabaseChanged();
  return true;
}

void TCaseTablePage::LoadAxis(TListBox& list, int32_t dimension) {
  list.ClearList();
  const TSession& session = *GetSession();
  // Levels 0, 1 and 3 would load only the first two, since the loop ends at the gap. The items
  // have no field numbers yet; SetItemNumbers adds them later.
  for (int16_t level = 0;; ++level) {
    const TSessionVar* variable = session.GetVariableAt(dimension, level);
    if (variable == nullptr) {
      break;
    }
    list.AddString(variable->GetName());
  }
}

bool TCaseTablePage::SaveToSession() {
  try {
    // The sort keys go first, and if one of them is refused the columns are not written at all.
    return SaveAxis(sortKeys_, TSessionVar::kRow) && SaveAxis(columns_, TSessionVar::kColumn);
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
}

bool TCaseTablePage::SaveAxis(TListBox& list, int32_t dimension) {
  for (int item = 0; item < list.GetCount(); ++item) {
    const std::string name = list.GetString(item);
    // The first refused name ends the saving; names added before it stay in the session.
    if (!AddDimensionVariable(name.c_str(), dimension, TSessionVar::kNotSpecified, false, false, true)) {
      return false;
    }
  }
  return true;
}

void TCaseTablePage::DatabaseChanged() {
  // The result is not needed here, because rejected items have already been removed and reported.
  // This runs before the numbering, so that only the remaining names are looked up.
  VerifyVariables();
  {
    const TWaitCursor wait;
    TObDatabase& database = *GetDatabase();
    // The fields are hidden before the tree reads the database, so that it does not offer them.
    database.HideFields(kHiddenFieldMask, nullptr, true);
    tree_.LoadDatabase(database);
    tree_.Invalidate();
  }
  // Field numbers belong to one database, so both lists are numbered afresh after each change.
  SetItemNumbers(columns_);
  SetItemNumbers(sortKeys_);
  UpdateAddButtons();
  UpdateListButtons();
}

bool TCaseTablePage::VerifyVariables() {
  // One counter serves both lists, so the user gets a single report.
  TVarCounter counter;
  VerifyFieldExistence(columns_, counter, true, "Table");
  VerifyFieldExistence(sortKeys_, counter, true, "Table");
  if (counter.GetNumRejected() == 0) {
    return true;
  }
  MarkChanged();
  ReportInvalidVariables(counter, false);
  return false;
}

void TCaseTablePage::SetItemNumbers(TListBox& list) {
  TObDatabase& database = *GetDatabase();
  for (int item = 0; item < list.GetCount(); ++item) {
    QmString name(list.GetString(item).c_str());
    int32_t recordType = 0;
    ConvertVarPrefix(name, recordType, true);
    // A number of -1 would be stored as 65535; CopySelection and UpdateListButtons cast the data
    // back to int16_t and get -1 again.
    list.SetItemData(item, static_cast<uint16_t>(database.GetFieldNumber(name, false, false)));
  }
}

void TCaseTablePage::ShowHelp() {
  ShowHelpTopic(this, "Case_Listing_Table_Tab");
}

bool TCaseTablePage::GetSelectedVariable(TFieldSelection& selection) {
  selection = TFieldSelection{};
  if (tree_.GetSelectedField(selection) < 0) {
    selection.category = -1;
    return false;
  }
  return true;
}

// The selection handlers clear the opposite list, so usually one list at most has a selection and
// the order of the tests does not matter.
TListBox* TCaseTablePage::ActiveList() {
  if (sortKeys_.GetSelCount() > 0) {
    return &sortKeys_;
  }
  return columns_.GetSelCount() > 0 ? &columns_ : nullptr;
}

void TCaseTablePage::Deselect(TListBox& list) {
  // Deselecting by message sends no LBN_SELCHANGE, so the two selection handlers do not set each
  // other off.
  for (const int index : list.GetSelIndexes()) {
    list.SetSel(index, false);
  }
}

std::vector<uint16_t> TCaseTablePage::VisibleFieldsOf(int category) {
  std::vector<uint16_t> numbers;
  TObDatabase& database = *GetDatabase();
  for (uint16_t number = 0; number < database.GetNumVariables(); ++number) {
    const QmField& field = database.GetFieldByNumber(number);
    if (field.GetCategory() == category && (field.GetFlags(false) & kFieldHidden) == 0) {
      numbers.push_back(number);
    }
  }
  return numbers;
}

bool TCaseTablePage::ListHolds(const TListBox& list, const std::vector<uint16_t>& numbers) {
  // An empty set of numbers gives true, so a category without visible fields counts as covered and
  // its add buttons are disabled.
  return std::all_of(numbers.begin(), numbers.end(),
                     [&list](uint16_t number) { return ListHasItemData(list, number); });
}

bool TCaseTablePage::CopySelection(TListBox& from, TListBox& to) {
  const bool limited = &to == &sortKeys_;
  for (const int index : from.GetSelIndexes()) {
    const auto number = static_cast<int32_t>(static_cast<int16_t>(from.GetItemData(index)));
    if (ListHasItemData(to, number)) {
      continue;
    }
    // Tested after the duplicate check, so items already present never trip the limit. With 49
    // sort keys and three new items, the first is added, the second returns false, and the first
    // stays.
    if (limited && to.GetCount() >= kMaxSortKeys) {
      return false;
    }
    const int added = to.AddString(from.GetString(index));
    to.SetItemData(added, from.GetItemData(index));
  }
  return true;
}

bool TCaseTablePage::AddCategoryZero(TListBox& list, int maximum) {
  TObDatabase& database = *GetDatabase();
  for (const uint16_t number : VisibleFieldsOf(0)) {
    if (ListHasItemData(list, number)) {
      continue;
    }
    const QmString& name = database.GetFieldByNumber(number).GetName();
    const QmField* extra = database.GetFieldByName(name, true, false);
    // Only the Column list passes a maximum of 250, so calculated fields are skipped there but
    // still go into the Sort list, whose maximum is 50.
    if (maximum >= kMaxColumns && extra != nullptr && (extra->GetFlags(false) & kFieldCalculated) != 0) {
      continue;
    }
    // Reached only for a field the list lacks, so a full list that already holds the whole
    // category still gives true.
    if (list.GetCount() >= maximum) {
      return false;
    }
    list.SetItemData(list.AddString(name.GetCString()), number);
  }
  return true;
}

void TCaseTablePage::AddToList(uint32_t id) {
  TFieldSelection selection;
  const bool field = tree_.GetSelectedField(selection) >= 0;
  // The category is asked for only when no field is selected; -1 stands for none, which also keeps
  // a single field out of the category 0 branch below.
  const int category = field ? -1 : tree_.GetSelectedCategory();
  const bool toColumns = id == kAddColumnId || id == kAddBothId;
  const bool toSort = id == kAddSortId || id == kAddBothId;
  bool sortTookAll = true;
  if (field || category >= 0) {
    Deselect(columns_);
    Deselect(sortKeys_);
    const auto add = [&](TListBox& list, int maximum) {
      return category == 0 ? AddCategoryZero(list, maximum) : AddListVariables(list, tree_, maximum, 0);
    };
    if (toColumns) {
      add(columns_, kMaxColumns);
    }
    if (toSort) {
      sortTookAll = add(sortKeys_, kMaxSortKeys);
    }
  } else if (toColumns) {
    // With nothing chosen in the tree the command copies between the lists instead: Add Sort takes
    // the Column list's selection, the other two take the Sort list's.
    CopySelection(sortKeys_, columns_);
  } else {
    sortTookAll = CopySelection(columns_, sortKeys_);
  }
  if (!sortTookAll) {
    MessageBox("ALERT:\n\nA maximum of " + std::to_string(kMaxSortKeys) + " sort variables are allowed.",
               "Add Variable", MB_OK | MB_ICONINFORMATION);
  }
  SetModified();
  UpdateAddButtons();
  UpdateListButtons();
}

void TCaseTablePage::CmCopyBoth() {
  TListBox* active = ActiveList();
  if (active == nullptr) {
    return;
  }
  tree_.SelectField(nullptr);
  TListBox& other = OtherList(*active);
  // CopySelection fails only when the target is the Sort list, so the message can speak of sort
  // variables.
  if (!CopySelection(*active, other)) {
    MessageBox("ALERT:\n\nA maximum of " + std::to_string(kMaxSortKeys) + " sort variables are allowed.",
               "Add Variable", MB_OK | MB_ICONINFORMATION);
  }
  SetModified();
  UpdateAddButtons();
  UpdateListButtons();
}

void TCaseTablePage::CmRemove() {
  if (TListBox* active = ActiveList()) {
    RemoveSelectedItems(*active);
    // A removal can make a field addable again or bring the Sort list below its limit, so the add
    // buttons are refreshed too. Moving changes only the order, so the move commands leave them
    // alone.
    UpdateAddButtons();
    UpdateListButtons();
  }
}

void TCaseTablePage::CmMoveUp() {
  if (TListBox* active = ActiveList()) {
    MoveSelectedItems(*active, -1, true);
    UpdateListButtons();
  }
}

void TCaseTablePage::CmMoveDown() {
  if (TListBox* active = ActiveList()) {
    MoveSelectedItems(*active, 1, true);
    UpdateListButtons();
  }
}

void TCaseTablePage::CmFind() {
  FindVariableIn(tree_);
}

int TCaseTablePage::EvVKeyToItem(uint32_t key, int listBoxId, int caretIndex) {
  // The list that sent the key is used, not ActiveList, so the keys act on the list with the
  // focus.
  TListBox* list = listBoxId == kColumnListId ? &columns_ : listBoxId == kSortListId ? &sortKeys_ : nullptr;
  if (list == nullptr) {
    return TVELLPage::EvVKeyToItem(key, listBoxId, caretIndex);
  }
  // GetKeyState returns a negative value while the key is down.
  const bool control = GetKeyState(VK_CONTROL) < 0;
  if (control && (key == VK_UP || key == VK_DOWN)) {
    MoveSelectedItems(*list, key == VK_UP ? -1 : 1, true);
    UpdateListButtons();
    return kKeyHandled;
  }
  if (key == VK_DELETE) {
    RemoveSelectedItems(*list);
    UpdateAddButtons();
    UpdateListButtons();
    return kKeyHandled;
  }
  return kListHandles;
}

void TCaseTablePage::EvColumnSelected() {
  Deselect(sortKeys_);
  UpdateAddButtons();
  UpdateListButtons();
}

void TCaseTablePage::EvSortSelected() {
  Deselect(columns_);
  UpdateAddButtons();
  UpdateListButtons();
}

void TCaseTablePage::EvListDoubleClick(TListBox& list) {
  TFieldSelection selection;
  // When the item cannot be resolved to a field, the dictionary is asked for without a selection.
  ShowDictionary(GetListVariable(list, selection) ? &selection : nullptr);
}

void TCaseTablePage::EvTreeSelected() {
  TFieldSelection selection;
  // A change that leaves the tree with neither field nor category keeps the list selections.
  // CmCopyBoth needs this, as it calls the tree's SelectField before it copies the selected items.
  if (tree_.GetSelectedField(selection) >= 0 || tree_.GetSelectedCategory() >= 0) {
    Deselect(columns_);
    Deselect(sortKeys_);
    UpdateListButtons();
  }
  UpdateAddButtons();
}

void TCaseTablePage::EvTreeDoubleClick() {
  TFieldSelection selection;
  TVELLDialog* dialog = GetSessionDialog();
  if (tree_.GetSelectedField(selection) >= 0 && dialog != nullptr && dialog->GetParent() != nullptr) {
    // Posted rather than sent, so the double-click handler returns before the command is
    // processed.
    dialog->GetParent()->PostMessage(WM_COMMAND, CM_DICTIONARY, 0);
  }
}

void TCaseTablePage::UpdateAddButtons() {
  TFieldSelection selection;
  const int number = tree_.GetSelectedField(selection);
  const int category = number >= 0 ? -1 : tree_.GetSelectedCategory();
  const bool selected = number >= 0 || category >= 0;
  bool columnCovered = false;
  bool sortCovered = false;
  if (number >= 0) {
    columnCovered = ListHasItemData(columns_, number);
    // A full Sort list counts as covered: with 50 keys, Add Sort and Add Both are disabled even
    // for a field it lacks.
    sortCovered = ListHasItemData(sortKeys_, number) || sortKeys_.GetCount() >= kMaxSortKeys;
  } else if (category >= 0) {
    const std::vector<uint16_t> fields = VisibleFieldsOf(category);
    // A category is covered only when the list has all its visible fields. With four of five
    // present the button stays enabled.
    columnCovered = ListHolds(columns_, fields);
    sortCovered = ListHolds(sortKeys_, fields) || sortKeys_.GetCount() >= kMaxSortKeys;
  }
  addColumn_.EnableWindow(selected && !columnCovered);
  addSort_.EnableWindow(selected && !sortCovered);
  addBoth_.EnableWindow(selected && !columnCovered && !sortCovered);
}

void TCaseTablePage::UpdateListButtons() {
  TListBox* active = ActiveList();
  std::vector<int> selected;
  if (active != nullptr) {
    selected = active->GetSelIndexes();
    // The tests below take the front as the topmost and the back as the lowest selected item. In a
    // list of five with items 0 and 2 selected, Up is disabled and Down enabled, since 2 is less
    // than 4.
    std::sort(selected.begin(), selected.end());
  }
  const bool any = !selected.empty();
  // Testing any first keeps front, back and the null active pointer from being used when nothing
  // is selected.
  up_.EnableWindow(any && selected.front() >= 1);
  down_.EnableWindow(any && selected.back() < active->GetCount() - 1);
  delete_.EnableWindow(any);
  bool copies = false;
  if (any) {
    TListBox& other = OtherList(*active);
    const bool room = &other != &sortKeys_ || other.GetCount() < kMaxSortKeys;
    // One selected item missing from the other list is enough, because CopySelection skips those
    // already there.
    copies = room && std::any_of(selected.begin(), selected.end(), [&](int index) {
               return !ListHasItemData(other, static_cast<int16_t>(active->GetItemData(index)));
             });
  }
  copyBoth_.EnableWindow(copies);
}

void TCaseTablePage::EvSize(uint32_t sizeType, const TSize& size) {
  TVELLPage::EvSize(sizeType, size);
  if (!columns_.IsWindow()) {
    return;
  }
  const int m = LayoutMetrics.margin;
  const int g = LayoutMetrics.gap;
  const int s = LayoutMetrics.smallGap;
  const int bh = LayoutMetrics.buttonHeight;
  const int bw = LayoutMetrics.buttonWidth;
  // Scales a design size to pixels and drops the fraction: 14 at a scale of 1.25 gives 17.
  const auto units = [](double value) { return static_cast<int>(value * ScreenScale); };
  const int labelHeight = units(14);
  const int labelWidth = units(150);
  const int offset = m + units(10);
  const TRect upRect = up_.GetWindowRect();
  const int upWidth = upRect.Width();
  const int upHeight = upRect.Height();
  // Both lists and the tree share this height. With a page height of 600, margin 10, gap 8 and
  // label height 14 it is (600 - 20 - 8 - 28) / 2 = 272; at scale 1 the lists then start at 20,
  // the separator at 296 and the tree at 318.
  const int listHeight = (size.cy - 2 * m - g - 2 * labelHeight) / 2;
  // What remains beside the button strip is halved. A page width of 500, margin 10, button width
  // 24 and small gap 4 give 224, so the buttons start at 238 and the Sort list at 266.
  const int listWidth = (size.cx - 2 * m - upWidth - 2 * s) / 2;
  const uint32_t flags = SWP_NOZORDER | SWP_NOACTIVATE;
  // The lambda can use flags without a capture because it is a constant; a value computed at run
  // time would need one.
  const auto place = [](TWindow& control, int left, int top, int width, int height) {
    control.SetWindowPos(nullptr, left, top, width, height, flags);
  };
  const int sortLeft = size.cx - m - listWidth;
  place(columnLabel_, m, m - 5, labelWidth, labelHeight);
  place(sortLabel_, sortLeft, m - 5, labelWidth, labelHeight);
  place(columns_, m, offset, listWidth, listHeight);
  place(sortKeys_, sortLeft, offset, listWidth, listHeight);
  const int buttonLeft = m + listWidth + s;
  place(up_, buttonLeft, offset, upWidth, upHeight);
  place(down_, buttonLeft, offset + upHeight + s, upWidth, upHeight);
  // Placed from the bottom of the lists upwards, with Delete above Copy, while Up and Down hang
  // from the top.
  place(copyBoth_, buttonLeft, offset + listHeight - upHeight, upWidth, upHeight);
  place(delete_, buttonLeft, offset + listHeight - 2 * upHeight - s, upWidth, upHeight);
  const int separatorTop = offset + listHeight + g / 2;
  place(separator_, m, separatorTop, size.cx - 2 * m, 2);
  const int treeTop = size.cy - m - listHeight;
  place(tree_, m, treeTop, size.cx - 2 * m - bw - g, listHeight);
  place(treeLabel_, m, treeTop - labelHeight, labelWidth, labelHeight);
  const int right = size.cx - m - bw;
  place(addColumn_, right, treeTop, bw, bh);
  place(addSort_, right, treeTop + bh + s, bw, bh);
  place(addBoth_, right, treeTop + 2 * (bh + s), bw, bh);
  // Lines up with the bottom edge of the tree, apart from the add buttons, which start at its top.
  place(find_, right, size.cy - m - bh, bw, bh);
}
