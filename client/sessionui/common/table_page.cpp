/*
 * Lets the user spread variables from a list of available fields over the page, row and column
 * axes of a table, and carries the result from and to the session. Loading fills the tree, drops
 * variables that cannot be used, then refreshes the list and the buttons; saving walks each axis
 * in tree order. List and tree compete for the current variable: a selection in the list wins, so
 * a click in one clears the other. CanAddToAxis decides silently for buttons and keys, while
 * AddToAxis tells the user why an addition is refused.
 */
#include "client/sessionui/common/table_page.h"

#include <array>
#include <utility>

#include "client/sessionui/common/statistic_page.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/layout_metrics.h"
#include "client/shell/shell_ids.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_flags.h"
#include "engine/prerun/case_listing_switch.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "platform/ui/cursor.h"
#include "platform/ui/keyboard.h"

namespace {

constexpr const char* kClass = "TTablePage";
// These names are captions, lookup keys and message text at once. They have to match the names in
// kAxisMaxima exactly; an axis that is not found has count 0 and maximum 0 and so takes nothing.
constexpr const char* kPage = "Page";
constexpr const char* kRow = "Row";
constexpr const char* kColumn = "Column";
// The axes in the order they are filled, verified and stored, with their session dimensions.
struct TAxis {
  const char* name;
  int32_t dimension;
};
constexpr std::array<TAxis, 3> kAxes = {
    {{kPage, TSessionVar::kPage}, {kRow, TSessionVar::kRow}, {kColumn, TSessionVar::kColumn}}};
// The most variables each axis takes.
constexpr const char* kAxisMaxima = "Page=8,Row=5,Column=5";

// A null field counts as no prevalence age, so callers can pass a lookup's result untested.
bool IsPrevalenceAge(const QmField* field) {
  return field != nullptr && (field->GetFlags(false) & kFieldCalculatedAge) != 0;
}

}  // namespace

TTablePage::TTablePage(const std::string& templateName)
    : TVELLPage(templateName),
      available_(this, kAvailableId),
      axes_(this, kAxesId),
      availableLabel_(this, kAvailableLabelId),
      axesLabel_(this, kAxesLabelId),
      page_(this, kPageId),
      row_(this, kRowId),
      column_(this, kColumnId),
      find_(this, kFindId),
      remove_(this, kRemoveId),
      moveUp_(this, kMoveUpId),
      moveDown_(this, kMoveDownId) {}

// The id has to belong to an existing child that is a button, since the result is cast and used
// without a test.
TButton& TTablePage::Button(int id) {
  return *static_cast<TButton*>(ChildWithId(id));
}

const TResponseTable& TTablePage::Table() {
  using P = TTablePage;
  // Built on the first call and shared by all pages of this class. A button and its command lead
  // to the same handler, so both ways act alike.
  static const TResponseTableFor<TTablePage> table(
      TVELLPage::Table(),
      {Command(kFindId, &P::CmFind), Command(kRemoveId, &P::Remove), Command(kRemoveCommand, &P::Remove),
       Command(kMoveUpId, &P::MoveVariableUp), Command(kMoveUpCommand, &P::MoveVariableUp),
       Command(kMoveDownId, &P::MoveVariableDown), Command(kMoveDownCommand, &P::MoveVariableDown),
       Notify(kAxesId, NM_CLICK, &P::EvAxesClick), Notify(kAvailableId, NM_CLICK, &P::EvAvailableClick),
       Notify(kAvailableId, NM_DBLCLK, &P::EvAvailableDoubleClick), Notify(kAxesId, NM_DBLCLK, &P::EvAxesDoubleClick),
       Notify(kAxesId, TVN_KEYDOWN, &P::EvAxesKey), Notify(kAxesId, TVN_SELCHANGED, &P::UpdateAxisButtons),
       Notify(kAvailableId, TVN_SELCHANGED, &P::UpdateAxisButtons)});
  return table;
}

bool TTablePage::LoadFromSession() {
  // Cleared first, because the verification below marks the page modified again when it rejects a
  // variable.
  ClearModified();
  axes_.SetAxes(kAxisMaxima);
  const TSession& session = *GetSession();
  for (const TAxis& axis : kAxes) {
    for (int16_t level = 0;; ++level) {
      const TSessionVar* variable = session.GetVariableAt(axis.dimension, level);
      if (variable == nullptr) {
        break;
      }
      axes_.LoadVariable(axis.name, variable->GetName());
    }
  }
  VerifyAxisVariables(true);
  ReloadAvailable();
  // The trend variables follow the database's variables; a Statistic page not made yet fills them when it loads.
  if (TStatisticPage* statistic = GetStatisticPage();
      statistic != nullptr && statistic->IsWindow() && session.GetSessionType() != TSession::kSurvival) {
    statistic->UpdateTrendVar();
  }
  UpdateAxisButtons();
  return true;
}

bool TTablePage::SaveToSession() {
  try {
    // The first axis that fails ends the chain: after a failure on Page, neither Row nor Column is
    // stored.
    return SaveAxis(TSessionVar::kPage, kPage) && SaveAxis(TSessionVar::kRow, kRow) &&
           SaveAxis(TSessionVar::kColumn, kColumn);
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
}

bool TTablePage::SaveAxis(int32_t dimension, const std::string& axis) try {
  bool stored = true;
  for (int n = 0; n < axes_.GetCount(axis); ++n) {
    // The call stands left of && so that it runs for the remaining variables even after one has
    // failed; with the operands swapped, the first failure would skip the rest of the axis.
    stored = AddDimensionVariable(axes_.GetVariable(axis, n).c_str(), dimension, 0, true, true, false) && stored;
  }
  return stored;
}
QM_TRAIL("SaveAxis()", kClass)

std::pair<int32_t, int16_t> TTablePage::AxisPlaceOf(const std::string& variable) {
  // The result is the session dimension and the zero-based position within the axis: the second
  // variable of Row gives kRow and 1. A variable on no axis gives kNotApplicable and 0.
  for (const TAxis& axis : kAxes) {
    for (int n = 0; n < axes_.GetCount(axis.name); ++n) {
      if (axes_.GetVariable(axis.name, n) == variable) {
        return {axis.dimension, static_cast<int16_t>(n)};
      }
    }
  }
  return {TSessionVar::kNotApplicable, 0};
}

void TTablePage::DatabaseChanged() {
  ReloadAvailable();
  UpdateAxisButtons();
}

void TTablePage::ReloadAvailable() {
  const TWaitCursor wait;
  available_.LoadDatabase(*GetDatabase());
  available_.Invalidate();
}

bool TTablePage::GetSelectedVariable(TFieldSelection& selection) {
  if (available_.GetSelectedField(selection) < 0) {
    // Overwrites whatever category the caller's selection held, so that an old value is not taken
    // for a selected variable.
    selection.category = -1;
  }
  return selection.category >= 0;
}

bool TTablePage::VerifyAxisVariables(bool report) {
  const TWaitCursor wait;
  TVarCounter counter;
  for (const TAxis& axis : kAxes) {
    VerifyAxis(axis.name, counter);
  }
  const bool valid = counter.GetNumRejected() == 0;
  if (!valid) {
    // The tree may now differ from the session. Without report only the message is left out; the
    // variables are removed and the page is marked all the same.
    SetModified();
    if (report) {
      ReportInvalidVariables(counter, false);
    }
  }
  return valid;
}

void TTablePage::VerifyAxis(const std::string& axis, TVarCounter& counter) {
  const std::string usage = axis + " Table";
  try {
    // Runs from the end because a deletion shifts the later indexes: when index 1 of three is
    // deleted, index 0 is still the next one to test. An exception ends this axis only, and the
    // caller goes on with the next.
    for (int n = axes_.GetCount(axis) - 1; n >= 0; --n) {
      const std::string name = axes_.GetVariable(axis, n);
      if (!IsVariableUsable(name.c_str(), name.c_str(), counter, usage.c_str())) {
        axes_.DeleteVariable(axis, n);
      }
    }
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
  }
}

QmField* TTablePage::FindField(const std::string& name) const {
  TObDatabase& database = *GetDatabase();
  QmField* field = database.GetFieldByName(name.c_str(), true, false);
  return field != nullptr ? field : database.GetFieldByName(name.c_str(), false, false);
}

bool TTablePage::AxesHoldPrevalenceAge() {
  TObDatabase& database = *GetDatabase();
  for (const TAxis& axis : kAxes) {
    for (int n = 0; n < axes_.GetCount(axis.name); ++n) {
      if (IsPrevalenceAge(database.GetFieldByName(axes_.GetVariable(axis.name, n).c_str(), true, false))) {
        return true;
      }
    }
  }
  return false;
}

bool TTablePage::CanAddToAxis(TTableAxisListBox& tree, const std::string& axis, const std::string& variable,
                              const QmField* field, bool fromTree) {
  // An empty axis is the target CanMoveSelection gives for a swap within one axis, which adds
  // nothing and so needs no further test.
  if (axis.empty() && fromTree) {
    return true;
  }
  if (tree.ContainsVariable(axis, variable) || tree.GetCount(axis) >= tree.GetAxisMaximum(axis)) {
    return false;
  }
  TObDatabase& database = *GetDatabase();
  if (field == nullptr) {
    field = database.GetFieldByName(variable.c_str(), true, false);
  }
  if (IsPrevalenceAge(field)) {
    // The table takes one such variable. One that comes from the tree is already that variable and
    // only changes its axis, so it passes.
    return fromTree || !AxesHoldPrevalenceAge();
  }
  if (fromTree) {
    return true;
  }
  if (field == nullptr) {
    field = database.GetFieldByName(variable.c_str(), false, false);
  }
  if (field == nullptr) {
    return false;
  }
  // A field for listings only is accepted just in a survival session while its case listing is on.
  if (IsListingOnlyField(*field)) {
    return GetSession()->GetSessionType() == TSession::kSurvival && IsSurvivalCaseListing();
  }
  return true;
}

bool TTablePage::AddToAxis(TTableAxisListBox& tree, const std::string& axis, const std::string& variable) {
  constexpr uint32_t kAlert = MB_OK | MB_ICONEXCLAMATION;
  if (tree.ContainsVariable(axis, variable)) {
    MessageBox("ALERT:\n\nThe variable " + variable + " already exists in the " + axis + " dimension.", "Add Variable",
               kAlert);
    return false;
  }
  if (tree.GetCount(axis) >= tree.GetAxisMaximum(axis)) {
    MessageBox("ALERT:\n\nA maximum of " + std::to_string(tree.GetAxisMaximum(axis)) +
                   " variables are allowed in the " + axis + " dimension.",
               "Add Variable", kAlert);
    return false;
  }
  if (!tree.AddVariable(axis, variable)) {
    MessageBox("ERROR:\n\n" + variable + " could not be added to the " + axis + " dimension.", "Add Variable", kAlert);
    return false;
  }
  SetModified();
  return true;
}

void TTablePage::CmAddToAxis(uint32_t id) {
  TFieldSelection selection;
  // A selection in the list goes before one in the tree. Without either, or with only an axis
  // selected, the candidate is empty and nothing is added.
  const bool fromList = available_.GetSelectedField(selection) >= 0;
  const std::string candidate = fromList ? selection.name : axes_.GetSelectedVariable();
  if (fromList && IsPrevalenceAge(GetDatabase()->GetFieldByName(candidate.c_str(), true, false)) &&
      AxesHoldPrevalenceAge()) {
    MessageBox(
        "ALERT:\n\nThe \"Age at Prevalence\" variable, or a variable derived from it,\nis already selected.  Only one "
        "such variable is allowed in the table.",
        "Add Table Variable", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (candidate.empty()) {
    return;
  }
  const std::string axis = id == kPageId ? kPage : id == kRowId ? kRow : kColumn;
  // The item is remembered before AddToAxis, because adding selects the new item and the old one
  // could no longer be found through the selection.
  const HTREEITEM moved = fromList ? nullptr : axes_.GetSelection().GetHTreeItem();
  if (AddToAxis(axes_, axis, candidate)) {
    if (fromList) {
      // The variable may already stand on another axis, and adding it here moves it: with Age on
      // Row, adding it to Column from the list leaves it on Column alone.
      for (const TAxis& other : kAxes) {
        if (other.name != axis) {
          axes_.RemoveVariable(other.name, candidate);
        }
      }
    } else {
      axes_.GetNode(moved).Delete();
    }
    // With the list's selection gone, UpdateAxisButtons goes by the tree, where the added variable
    // is now selected, and can enable removing and moving it.
    available_.SelectField(nullptr);
  }
  UpdateAxisButtons();
}

// Each button is enabled as soon as it is evaluated: when the evaluation raises, those after it stay disabled.
void TTablePage::UpdateAxisButtons() {
  if (!axes_.IsWindow()) {
    return;
  }
  constexpr std::array<int, 6> kButtons = {kRowId, kColumnId, kPageId, kRemoveId, kMoveUpId, kMoveDownId};
  for (const int id : kButtons) {
    Button(id).EnableWindow(false);
  }
  const auto enable = [this](int id, bool enabled) { Button(id).EnableWindow(enabled); };
  try {
    TFieldSelection selection;
    // While the list has a selection, only the three axis buttons are evaluated; Remove and the
    // move buttons stay disabled.
    if (available_.GetSelectedField(selection) >= 0) {
      const QmField* field = FindField(selection.name);
      for (const auto& [id, axis] :
           {std::pair{kRowId, kRow}, std::pair{kColumnId, kColumn}, std::pair{kPageId, kPage}}) {
        enable(id, CanAddToAxis(axes_, axis, selection.name, field, false));
      }
      return;
    }
    if (!axes_.GetSelection().IsValid()) {
      return;
    }
    // A selected axis can be emptied, so Remove is enabled for it too, provided that it holds a
    // variable.
    enable(kRemoveId, axes_.GetCount(axes_.GetSelectedAxis()) > 0);
    const std::string variable = axes_.GetSelectedVariable();
    if (variable.empty()) {
      return;
    }
    for (const auto& [id, up] : {std::pair{kMoveUpId, true}, std::pair{kMoveDownId, false}}) {
      enable(id, CanMoveAxisSelection(axes_, up));
    }
    for (const auto& [id, axis] : {std::pair{kRowId, kRow}, std::pair{kColumnId, kColumn}, std::pair{kPageId, kPage}}) {
      enable(id, CanAddToAxis(axes_, axis, variable, nullptr, true));
    }
  } catch (const QmException&) {
    // What was not evaluated stays disabled.
  }
}

void TTablePage::MoveVariableUp() {
  if (axes_.MoveSelection(true)) {
    // The variable may have reached an end or another axis, so what it can do next has to be
    // worked out again.
    UpdateAxisButtons();
    SetModified();
  }
}

void TTablePage::MoveVariableDown() {
  if (axes_.MoveSelection(false)) {
    UpdateAxisButtons();
    SetModified();
  }
}

void TTablePage::Remove() {
  // False for an axis that is already empty, which leaves the page unmodified.
  if (axes_.DeleteSelection()) {
    UpdateAxisButtons();
    SetModified();
  }
}

void TTablePage::CmFind() {
  FindVariableIn(available_);
}

void TTablePage::EvAxesClick() {
  // A selection left in the list would keep precedence over the item just clicked in the tree.
  available_.ClearSelection();
  UpdateAxisButtons();
}

void TTablePage::EvAvailableClick() {
  axes_.ClearSelection();
  UpdateAxisButtons();
}

void TTablePage::EvAvailableDoubleClick() {
  TFieldSelection selection;
  TVELLDialog* dialog = GetSessionDialog();
  if (available_.GetSelectedField(selection) >= 0 && dialog != nullptr && dialog->GetParent() != nullptr) {
    // Posted, not sent, so the command runs after this notification has been handled.
    dialog->GetParent()->PostMessage(WM_COMMAND, CM_DICTIONARY, 0);
  }
}

void TTablePage::EvAxesDoubleClick() {
  const std::string variable = axes_.GetSelectedVariable();
  if (variable.empty()) {
    return;
  }
  TFieldSelection selection;
  // The tree holds only names, so the category comes from the database. When the field is not
  // found, the dictionary is still shown, with the selection as constructed.
  if (const QmField* field = GetDatabase()->GetFieldByName(variable.c_str(), false, false)) {
    selection.name = field->GetName().GetCString();
    selection.category = field->GetCategory();
  }
  ShowDictionary(&selection);
}

void TTablePage::EvAxesKey(TTwKeyDownNotify& key) {
  // GetKeyState is negative while the key is down. Delete works with or without Ctrl; the arrows
  // need it, and without it they are left to the tree.
  const bool control = GetKeyState(VK_CONTROL) < 0;
  if (key.wVKey == VK_DELETE) {
    Remove();
    return;
  }
  if (!control || (key.wVKey != VK_UP && key.wVKey != VK_DOWN)) {
    return;
  }
  const bool up = key.wVKey == VK_UP;
  // MoveSelection knows only the tree's own rules, so the page's rules are tested here, as they
  // are for the buttons.
  if (CanMoveAxisSelection(axes_, up)) {
    if (up) {
      MoveVariableUp();
    } else {
      MoveVariableDown();
    }
  }
}

bool TTablePage::CanMoveAxisSelection(TTableAxisListBox& tree, bool up) {
  std::string target;
  return tree.CanMoveSelection(target, up) && CanAddToAxis(tree, target, tree.GetSelectedVariable(), nullptr, true);
}

void TTablePage::EvSize(uint32_t sizeType, const TSize& size) {
  TVELLPage::EvSize(sizeType, size);
  // A size message can arrive before the controls have windows, and then there is nothing to
  // place.
  if (axes_.IsWindow()) {
    LayoutControls(sizeType, size);
  }
}

void TTablePage::LayoutControls(uint32_t /*sizeType*/, const TSize& size) {
  const int m = LayoutMetrics.margin;
  const int g = LayoutMetrics.gap;
  const int v = LayoutMetrics.smallGap;
  const int bh = LayoutMetrics.buttonHeight;
  const int bw = LayoutMetrics.buttonWidth;
  const int cw = size.cx;
  const int ch = size.cy;
  const int c = axesLabel_.GetWindowRect().Height();
  const int t = static_cast<int>(10 * ScreenScale);
  // Tree and list share the height left after two margins and two label heights: with a height of
  // 400, margin 10 and label 20, each gets (400 - 20 - 40) / 2 = 170. With a ScreenScale of 1 the
  // tree then spans 20 to 190 and the list 220 to 390, with the list's label starting at 200.
  const int h = (ch - 2 * m - 2 * c) / 2;
  const int w = cw - (2 * m + bw + g);
  const int right = cw - bw - m;
  const uint32_t flags = SWP_NOZORDER | SWP_NOACTIVATE;
  axes_.SetWindowPos(nullptr, m, t + m, w, h, flags);
  moveUp_.SetWindowPos(nullptr, right, t + m, bw, bh, flags);
  moveDown_.SetWindowPos(nullptr, right, t + m + bh + v, bw, bh, flags);
  remove_.SetWindowPos(nullptr, right, t + m + h - bh, bw, bh, flags);
  available_.SetWindowPos(nullptr, m, ch - h - m, w, h, flags);
  availableLabel_.SetWindowPos(nullptr, m, ch - h - m - c, 100, t + 4, flags);
  find_.SetWindowPos(nullptr, right, ch - bh - m, bw, bh, flags);
}

void TTablePage::PlaceAxisButtonsBelowAxes(const TSize& size) {
  if (!axes_.IsWindow()) {
    return;
  }
  // Reads where the tree is now, so the tree has to be placed before this runs. The rectangle is
  // in screen coordinates and is converted to the page's. With the tree's bottom at 190, a small
  // gap of 4 and buttons 24 high, the tops are 194, 222 and 250.
  const TRect tree = axes_.GetWindowRect();
  TPoint bottom{tree.left, tree.bottom};
  ScreenToClient(bottom);
  const int bw = LayoutMetrics.buttonWidth;
  const int bh = LayoutMetrics.buttonHeight;
  int top = bottom.y + LayoutMetrics.smallGap;
  for (TButton* button : {&page_, &row_, &column_}) {
    button->SetWindowPos(nullptr, size.cx - bw - LayoutMetrics.margin, top, bw, bh, SWP_NOZORDER | SWP_NOACTIVATE);
    top += bh + LayoutMetrics.smallGap;
  }
}

void TTablePage::RemoveListingOnlyVariables() try {
  TObDatabase& database = *GetDatabase();
  TVarCounter counter;
  for (const TAxis& axis : kAxes) {
    for (int index = axes_.GetCount(axis.name) - 1; index >= 0; --index) {
      const std::string name = axes_.GetVariable(axis.name, index);
      const QmField* field = database.GetFieldByName(name.c_str(), false, false);
      // A name that the database does not know stays on its axis, since nothing shows that it is
      // for listings only.
      if (field != nullptr && IsListingOnlyField(*field)) {
        counter.AddVariableInfo(name.c_str(), nullptr, axis.name, nullptr, nullptr, false);
        axes_.DeleteVariable(axis.name, index);
      }
    }
  }
  // One message covers the variables removed from all three axes; when none was removed, nothing
  // is shown.
  if (counter.GetNumVariables() > 0) {
    counter.Heading() = "<F> <v>:";
    counter.Trailer() = "can be used for Case Listings, but will be removed from the table\nwhen producing statistics.";
    counter.ReportRejected(this, "Case Listing Variables", 0, false);
  }
} catch (const QmException& exception) {
  ShowExceptionDialog(this, exception);
}
