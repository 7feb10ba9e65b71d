/*
 * Edits the user-defined variable categories on private copies and writes them back on OK. names_
 * holds the category names, the default one at index 0 and the others sorted behind it; each entry
 * of variables_ refers to names_ by position, which is also the row in the category list. A
 * command changes the copies first, then FillCategories and RefreshVariables rebuild the lists
 * from them. Label edits continue through posted messages, so the list is rebuilt after the
 * control has finished its notification. CmOk turns positions back into the database's category
 * numbers.
 */
#include "client/dictionary/var_category_dialog.h"

#include <algorithm>
#include <utility>

#include "client/sessionui/common/vell_dialog.h"
#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/user_var_struct.h"
#include "engine/catalog/variable_flags.h"
#include "engine/subset/statement_text.h"
#include "library/files/qm_field.h"

namespace {

constexpr const char* kClass = "TVarCategoryDialog";
constexpr const char* kRenameCaption = "Rename Category";
constexpr int kMinWidth = 542;
constexpr int kMinHeight = 402;
constexpr int kMargin = 9;
constexpr int kGap = 4;
constexpr int kLabelHeight = 16;

}  // namespace

TVarCategoryDialog::TVarCategoryDialog(TWindow* parent, TVELLDialog& session)
    : TResizeDialog(parent, "ObCategoryBox"),
      categories_(this, kCategoriesId),
      categoryVariables_(this, kCategoryVariablesId),
      availableVariables_(this, kAvailableVariablesId),
      add_(this, kAddId),
      rename_(this, kRenameId),
      delete_(this, kDeleteId),
      moveIn_(this, kMoveInId),
      moveOut_(this, kMoveOutId),
      ok_(this, IDOK),
      cancel_(this, IDCANCEL),
      help_(this, kHelpId),
      categoriesLabel_(this, 100),
      categoryVariablesLabel_(this, 106),
      availableVariablesLabel_(this, 108),
      session_(session) {}

const TResponseTable& TVarCategoryDialog::Table() {
  using D = TVarCategoryDialog;
  static const TResponseTableFor<D> table(
      TResizeDialog::Table(),
      {Command(kAddId, &D::CmAdd), Command(kRenameId, &D::CmRename), Command(kDeleteId, &D::CmDelete),
       Command(kMoveInId, &D::CmMoveIn), Command(kMoveOutId, &D::CmMoveOut), Command(kHelpId, &D::CmHelp),
       Notify(kCategoryVariablesId, LBN_SELCHANGE, &D::UpdateButtons),
       Notify(kAvailableVariablesId, LBN_SELCHANGE, &D::UpdateButtons),
       Notify(kCategoriesId, LVN_ITEMCHANGED, &D::LvnItemChanged),
       Notify(kCategoriesId, LVN_BEGINLABELEDIT, &D::LvnBeginLabelEdit),
       Notify(kCategoriesId, LVN_ENDLABELEDIT, &D::LvnEndLabelEdit), Notify(kCategoriesId, LVN_KEYDOWN, &D::LvnKeyDown),
       Message(kEditMessage, &D::EvEdit), Message(kRefillMessage, &D::EvRefill)});
  return table;
}

bool TVarCategoryDialog::EvInitDialog(HWND focus) try {
  const bool result = TResizeDialog::EvInitDialog(focus);
  TObDatabase& database = *session_.Database;
  const int base = database.GetNumCategories(false);
  // The category number in a field is one above the index GetCategoryName takes. With base 12 the
  // default category has number 7 and its name index 6; the first user category has index 12, its
  // fields carry 13, and 13 - 12 gives position 1, which matches names_[1].
  const int userDefined = base - 5;
  names_.assign(1, QmString(" ") << database.GetCategoryName(static_cast<uint16_t>(userDefined - 1)));
  for (int category = base; category < database.GetNumCategories(true); ++category) {
    names_.emplace_back(database.GetCategoryName(static_cast<uint16_t>(category)));
  }
  variables_.clear();
  for (uint16_t number = database.GetNumDataFields(); number < database.GetNumVariables(); ++number) {
    const int category = database.GetFieldByNumber(number).GetCategory();
    // Variables with another category number up to base are left out, so CmOk does not change
    // them.
    if (category > base || category == userDefined) {
      variables_.push_back({number, static_cast<int16_t>(category > base ? category - base : 0)});
    }
  }
  categories_.InsertColumn(0, {"Category", 183});
  const TRect button = ok_.GetWindowRect();
  buttonSize_ = TSize{button.Width(), button.Height()};
  FillCategories(0);
  RefreshVariables();
  // Asking for 1 by 1 makes Windows apply the minimum from EvGetMinMaxInfo, and the resize runs
  // EvSize, which returns early as long as buttonSize_ is zero.
  SetWindowPos(nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER);
  return result;
}
QM_TRAIL("EvInitDialog()", kClass)

void TVarCategoryDialog::EvGetMinMaxInfo(TMinMaxInfo& info) {
  TResizeDialog::EvGetMinMaxInfo(info);
  info.ptMinTrackSize = TPoint{ScaledPixels(kMinWidth), ScaledPixels(kMinHeight)};
}

// The category list across the top beside the button column, the two variable lists below it side by side with
// the move buttons between them.
void TVarCategoryDialog::EvSize(uint32_t sizeType, const TSize& size) {
  TResizeDialog::EvSize(sizeType, size);
  if (buttonSize_.cx == 0) {
    return;
  }
  const TRect client = GetClientRect();
  const int width = client.Width();
  const int height = client.Height();
  const int m = ScaledPixels(kMargin);
  const int g = ScaledPixels(kGap);
  const int h = ScaledPixels(kLabelHeight);
  const int bw = buttonSize_.cx;
  const int bh = buttonSize_.cy;
  const int buttonLeft = width - m - bw;
  int y = m;
  for (TButton* button : {&ok_, &cancel_, &help_, &add_, &rename_, &delete_}) {
    button->MoveWindow(buttonLeft, y, bw, bh);
    y += bh + g;
  }
  categoriesLabel_.MoveWindow(m, m, buttonLeft - 2 * m, h);
  // Makes label and list together as tall as the six stacked buttons: with button height 23, gap 4
  // and label height 16 it is 142, so with a margin of 9 both columns end at 167.
  const int listHeight = 6 * bh + 5 * g - h;
  categories_.MoveWindow(m, m + h, buttonLeft - 2 * m, listHeight);
  const int top = m + h + listHeight + 2 * g;
  // For width 542, margin 9, gap 4 and buttons 75 wide this gives 216; the right list takes what
  // is left up to the margin, 225.
  const int listWidth = (width - 3 * m - bw - 2 * g) / 2;
  const int variablesHeight = height - top - h - m;
  categoryVariablesLabel_.MoveWindow(m, top, listWidth, h);
  categoryVariables_.MoveWindow(m, top + h, listWidth, variablesHeight);
  const int middle = m + listWidth + g;
  moveIn_.MoveWindow(middle, top + h + variablesHeight / 2 - bh - g, bw, bh);
  moveOut_.MoveWindow(middle, top + h + variablesHeight / 2 + g, bw, bh);
  const int right = middle + bw + g;
  availableVariablesLabel_.MoveWindow(right, top, width - right - m, h);
  availableVariables_.MoveWindow(right, top + h, width - right - m, variablesHeight);
}

int TVarCategoryDialog::Selected() const {
  return categories_.GetNextItem(-1, LVNI_SELECTED);
}

// Rows are added in names_ order because the other methods use a row number as a position. The
// latch is lowered meanwhile to hold back refreshes set off by the list's own notifications, so
// callers run RefreshVariables themselves afterwards.
void TVarCategoryDialog::FillCategories(int select) {
  updateLatch_ = false;
  categories_.DeleteAllItems();
  for (size_t position = 0; position < names_.size(); ++position) {
    categories_.AddItem(names_[position].GetCString(), static_cast<LPARAM>(position));
  }
  categories_.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
  if (select >= 0) {
    categories_.SetItemState(select, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  updateLatch_ = true;
}

// Splits variables_ by the selected row; with no row selected both lists stay empty. System
// variables appear in neither list, but one in the selected category sets systemSelected_, which
// makes UpdateButtons disable Rename and Delete. Each item carries its index in variables_, since
// the text shown may have a prefix.
void TVarCategoryDialog::RefreshVariables() {
  categoryVariables_.ClearList();
  availableVariables_.ClearList();
  systemSelected_ = false;
  const int selected = Selected();
  if (selected >= 0) {
    TObDatabase& database = *session_.Database;
    for (size_t index = 0; index < variables_.size(); ++index) {
      const TUserVariable& variable = variables_[index];
      const QmString& name = database.GetFieldByNumber(variable.number).GetName();
      const bool system = database.IsSystemField(variable.number);
      int item = -1;
      if (variable.position == selected) {
        systemSelected_ = systemSelected_ || system;
        if (!system) {
          item = categoryVariables_.AddString(name.GetCString());
          categoryVariables_.SetItemData(item, index);
        }
      } else if (!system) {
        item = availableVariables_.AddString(variable.position != 0 ? std::string("* ") + name.GetCString()
                                                                    : std::string(name.GetCString()));
        availableVariables_.SetItemData(item, index);
      }
    }
  }
  UpdateButtons();
}

// Relies on systemSelected_ from the last RefreshVariables. For row 0, the default category,
// Rename, Delete and moving out are disabled, but variables can still be moved into it.
void TVarCategoryDialog::UpdateButtons() {
  const int selected = Selected();
  const bool user = selected > 0;
  rename_.EnableWindow(user && !systemSelected_);
  delete_.EnableWindow(user && !systemSelected_);
  moveOut_.EnableWindow(user && categoryVariables_.GetCount() > 0);
  moveIn_.EnableWindow(availableVariables_.GetCount() > 0);
}

// Moving the selection reports one row losing its state and another gaining it, possibly in
// several steps. The loss raises the latch and the first gain uses it up, so further gains do not
// rebuild the variable lists again.
void TVarCategoryDialog::LvnItemChanged(TLwNotify& notify) {
  if (notify.uNewState == 0) {
    updateLatch_ = true;
  } else if (updateLatch_) {
    updateLatch_ = false;
    RefreshVariables();
  }
}

void TVarCategoryDialog::CmAdd() {
  QmString name;
  do {
    ++untitled_;
    name = QmString("Untitled") << std::to_string(untitled_).c_str();
  } while (std::find(names_.begin(), names_.end(), name) != names_.end());
  // The default name at index 0 is outside the sorted range, so the search starts at 1. Adding
  // "Untitled1" between "Alpha" at 1 and "Zeta" at 2 gives it position 2, and the variables of
  // "Zeta" must move on to 3.
  const auto at = std::lower_bound(names_.begin() + 1, names_.end(), name);
  const auto position = static_cast<int16_t>(at - names_.begin());
  names_.insert(at, name);
  for (TUserVariable& variable : variables_) {
    if (variable.position >= position) {
      ++variable.position;
    }
  }
  FillCategories(position);
  RefreshVariables();
  PostMessage(kEditMessage, static_cast<WPARAM>(position));
}

void TVarCategoryDialog::CmRename() {
  const int selected = Selected();
  if (selected > 0) {
    PostMessage(kEditMessage, static_cast<WPARAM>(selected));
  }
}

void TVarCategoryDialog::CmDelete() {
  // Goes from the bottom up so that the rows still to be visited keep matching names_; the list
  // itself stays unchanged until FillCategories. Deleting rows 2 and 4 takes a variable at 5 to 4
  // and then to 3, while variables of a deleted category fall back to 0.
  for (int row = categories_.GetItemCount() - 1; row > 0; --row) {
    if ((categories_.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) == 0) {
      continue;
    }
    names_.erase(names_.begin() + row);
    for (TUserVariable& variable : variables_) {
      if (variable.position == row) {
        variable.position = 0;
      } else if (variable.position > row) {
        --variable.position;
      }
    }
  }
  FillCategories(0);
  RefreshVariables();
}

void TVarCategoryDialog::CmMoveIn() {
  const int selected = Selected();
  if (selected < 0) {
    return;
  }
  for (const int item : availableVariables_.GetSelIndexes()) {
    variables_[availableVariables_.GetItemData(item)].position = static_cast<int16_t>(selected);
  }
  RefreshVariables();
}

void TVarCategoryDialog::CmMoveOut() {
  for (const int item : categoryVariables_.GetSelIndexes()) {
    variables_[categoryVariables_.GetItemData(item)].position = 0;
  }
  RefreshVariables();
}

// Returns the alert to show, or an empty string when the name can be used. It may shorten the name
// in place, so the caller must store it as it stands afterwards.
std::string TVarCategoryDialog::NameProblem(std::string& name, int position) {
  if (position == 0) {
    return "ALERT:\n\nThe default \"User-Defined\" category is required and can not be changed.";
  }
  if (name.empty()) {
    return "ALERT:\n\nThe category name can not be all blanks.";
  }
  if (name.size() > static_cast<size_t>(kMaxNameLength)) {
    // The name is trimmed: its first characters are never all blanks.
    name.resize(kMaxNameLength);
    MessageBox("ALERT:\n\nCategory name truncated to " + std::to_string(kMaxNameLength) + " characters.",
               kRenameCaption, MB_OK | MB_ICONEXCLAMATION);
    name = TrimName(name);
  }
  QmString ignored;
  if (name.find_first_of("{}") != std::string::npos ||
      !session_.Database->ValidateVariableName(name.c_str(), ignored, false)) {
    return "ALERT:\n\nInvalid category name.\nSingle quotes, tildes, equal signs and square brackets are not allowed.";
  }
  const std::string upper = UpperCopy(name);
  // The category's own entry is skipped, so changing "Sales" to "SALES" is allowed.
  for (size_t other = 1; other < names_.size(); ++other) {
    if (static_cast<int>(other) != position && UpperCopy(TrimName(names_[other].GetCString())) == upper) {
      return "ALERT:\n\nThe specified category name already exists.";
    }
  }
  return {};
}

// The lists show the variables of the category being renamed; the edit is always allowed (the end checks it).
bool TVarCategoryDialog::LvnBeginLabelEdit(TLwDispInfoNotify&) {
  RefreshVariables();
  return false;
}

void TVarCategoryDialog::LvnKeyDown(TLwKeyDownNotify& key) {
  if (key.wVKey == VK_DELETE) {
    CmDelete();
  }
}

bool TVarCategoryDialog::LvnEndLabelEdit(TLwDispInfoNotify& info) {
  // No text means that the edit was cancelled, and names_ stays as it is.
  if (!info.text.has_value() || info.iItem < 0) {
    return false;
  }
  const int position = info.iItem;
  std::string name = TrimName(*info.text);
  if (const std::string problem = NameProblem(name, position); !problem.empty()) {
    MessageBox(problem, kRenameCaption, MB_OK | MB_ICONEXCLAMATION);
    // Posted because the control is still ending this edit; EvEdit later puts the stored name back
    // and opens the editor again.
    PostMessage(kEditMessage, static_cast<WPARAM>(position));
    return false;
  }
  names_[static_cast<size_t>(position)] = name.c_str();
  // Resort has already moved the entry when the message is posted, so until EvRefill runs the rows
  // shown can differ from the positions.
  PostMessage(kRefillMessage, static_cast<WPARAM>(Resort(position)));
  return true;
}

// Moves a renamed entry to its sorted place and returns the new position. The entry is taken out
// first because lower_bound needs the remaining names in order. Renaming "A" to "D" in A, C, E
// takes it from 1 to 2: its variables go to 2, those of "C" from 2 to 1, and those of "E" stay at
// 3.
int TVarCategoryDialog::Resort(int from) {
  QmString name = std::move(names_[static_cast<size_t>(from)]);
  names_.erase(names_.begin() + from);
  const auto at = std::lower_bound(names_.begin() + 1, names_.end(), name);
  const auto to = static_cast<int>(at - names_.begin());
  names_.insert(at, std::move(name));
  for (TUserVariable& variable : variables_) {
    if (variable.position == from) {
      variable.position = static_cast<int16_t>(to);
    } else if (from < to && variable.position > from && variable.position <= to) {
      --variable.position;
    } else if (from > to && variable.position >= to && variable.position < from) {
      ++variable.position;
    }
  }
  return to;
}

TResult TVarCategoryDialog::EvRefill(WPARAM wParam, LPARAM) {
  FillCategories(static_cast<int>(wParam));
  RefreshVariables();
  return 0;
}

TResult TVarCategoryDialog::EvEdit(WPARAM wParam, LPARAM) {
  const int row = static_cast<int>(wParam);
  FillCategories(row);
  RefreshVariables();
  categories_.EditLabel(row);
  return 0;
}

void TVarCategoryDialog::CmOk() try {
  TObDatabase& database = *session_.Database;
  // The user's file first: a write that fails leaves the database with the categories the file still holds.
  std::vector<std::pair<QmString, QmString>> lines;
  std::vector<UserVarStruct> changes;
  for (const TUserVariable& variable : variables_) {
    QmField& field = database.GetFieldByNumber(variable.number);
    if ((field.GetFlags(false) & kFieldUserDefined) == 0 || database.IsSystemField(variable.number)) {
      continue;
    }
    // The default category is written as an empty name.
    const QmString category = variable.position > 0 ? names_[static_cast<size_t>(variable.position)] : QmString();
    lines.emplace_back(field.GetName(), category);
    UserVarStruct change;
    change.name = field.GetName();
    change.categoryName = category;
    changes.push_back(change);
  }
  database.WriteVariableCategories(lines);
  // The categories are replaced before the fields get their numbers, because those numbers count
  // into the new list.
  database.ReplaceUserCategories(std::vector<QmString>(names_.begin() + 1, names_.end()));
  const int base = database.GetNumCategories(false);
  for (const TUserVariable& variable : variables_) {
    // Reverses the mapping made in EvInitDialog: with base 12, position 2 becomes 14 and position
    // 0 becomes 7. Variables skipped in the loop above are renumbered too, since adding or
    // deleting a category can shift their positions as well.
    database.GetFieldByNumber(variable.number)
        .SetCategory(static_cast<int16_t>(variable.position > 0 ? base + variable.position : base - 5));
  }
  const std::string key = TVELLDialog::DatabaseKey(database);
  for (TVELLDialog* dialog : session_.SessionDialogs()) {
    for (const UserVarStruct& change : changes) {
      TVELLDialog::UpdateSessionsCategory(*dialog, key, change);
    }
  }
  TResizeDialog::CmOk();
}
QM_TRAIL("CmOk()", kClass)

void TVarCategoryDialog::CmHelp() {
  ShowHelpTopic(this, "Variable_Categories");
}
