/*
 * Maintains the list of variables that divide a prevalence session's survival cohorts, along with
 * the survival method and the expected rate table. The user moves fields from the tree of
 * available variables into the cohort list, whose item data holds each field's number in the
 * current database. Refresh recomputes those numbers after a load or a database change, and the
 * Add button relies on them to recognise a field already listed. Handlers that change the list or
 * the selection end in UpdateButtons, which sets the enabled states afresh from the controls.
 */
#include "client/sessionui/prevalence/prev_cohorts_page.h"

#include <algorithm>
#include <string>
#include <vector>

#include "client/sessionui/common/page_access.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/sessionui/prevalence/prev_dialog.h"
#include "client/sessionui/prevalence/prev_table_page.h"
#include "client/sessionui/prevalence/prev_templates.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "client/shell/shell_ids.h"
#include "engine/catalog/hidden_fields_scope.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/var_counter.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_var.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/cursor.h"
#include "platform/ui/keyboard.h"

namespace {

constexpr size_t kRateTextLimit = 199;

}  // namespace

TPrevCohortsPage::TPrevCohortsPage()
    : TVELLPage(kPrevCohortTemplate),
      methodLink_(this, kMethodLinkId),
      observed_(this, kObservedId),
      profile_(this, kProfileId),
      ratesLabel_(this, kRatesLabelId),
      rates_(this, kRatesId),
      cohortsLabel_(this, kCohortsLabelId),
      cohorts_(this, kCohortsId),
      remove_(this, kRemoveId),
      moveUp_(this, kMoveUpId),
      moveDown_(this, kMoveDownId),
      availableLabel_(this, kAvailableLabelId),
      tree_(this, kTreeId),
      add_(this, kAddId),
      find_(this, kFindId) {}

const TResponseTable& TPrevCohortsPage::Table() {
  using P = TPrevCohortsPage;
  // Selection changes in the list and the tree lead straight to UpdateButtons, and both method
  // buttons share one handler.
  static const TResponseTableFor<P> table(
      TVELLPage::Table(),
      {Command(kAddId, &P::CmAdd), Command(kRemoveId, &P::CmRemove), Command(kFindId, &P::CmFind),
       Command(kMoveUpId, &P::CmMoveUp), Command(kMoveDownId, &P::CmMoveDown),
       Command(kObservedId, &P::CmMethodChanged), Command(kProfileId, &P::CmMethodChanged),
       Notify(kCohortsId, LBN_SELCHANGE, &P::UpdateButtons), Notify(kCohortsId, LBN_DBLCLK, &P::EvListDoubleClick),
       Notify(kTreeId, TVN_SELCHANGED, &P::UpdateButtons), Notify(kTreeId, NM_DBLCLK, &P::EvTreeDoubleClick)});
  return table;
}

bool TPrevCohortsPage::EvInitDialog(HWND focus) {
  methodLink_.SetURL("LD_Prevalence_Survival_Cohorts_Tab");
  return TVELLPage::EvInitDialog(focus);
}

bool TPrevCohortsPage::LoadFromSession() {
  TSession& session = *GetSession();
  (session.GetParameter(prevalence_parameters::kSurvivalMethod) == 1 ? profile_ : observed_).Check();
  cohorts_.ClearList();
  for (const auto& variable : session.GetVariables()) {
    // Only this pair of dimension and type marks a cohort variable, and SaveToSession stores the
    // list with the same pair. Changing it on one side would lose the cohorts at the next load.
    if (variable->GetDimension() == TSessionVar::kNotApplicable && variable->GetType() == TSessionVar::kCohort) {
      cohorts_.AddString(variable->GetName());
    }
  }
  // The load chooses the table itself (below): one alert at most.
  Refresh(false);
  if (rates_.GetCount() == 0) {
    session.SetParameter(prevalence_parameters::kSurvivalMethod, 0);
  } else {
    // An id of 0 makes SelectExpectedRateTable look up the database's default. The saved id counts
    // only when the session uses method 1.
    SelectExpectedRateTable(session.GetParameter(prevalence_parameters::kSurvivalMethod) == 1
                                ? session.IntParameter(prevalence_parameters::kRateTableId)
                                : 0);
  }
  return true;
}

// Stores the method, then the cohorts in list order. The first variable that is refused ends the
// saving with false, and those before it stay in the session; an exception is shown to the user
// and also gives false.
bool TPrevCohortsPage::SaveToSession() {
  try {
    TSession& session = *GetSession();
    const bool profile = profile_.GetCheck() == BF_CHECKED;
    session.SetParameter(prevalence_parameters::kSurvivalMethod, profile ? 1 : 0);
    if (profile) {
      session.SetRateTable(rates_.GetText().substr(0, kRateTextLimit).c_str());
      // Without a selected table there is no item data to read, so the id and the rate files are
      // left as they are.
      if (const int selected = rates_.GetSelIndex(); selected >= 0) {
        session.SetParameter(prevalence_parameters::kRateTableId, static_cast<double>(rates_.GetItemData(selected)));
        GetDatabase()->SetExpectedRateFiles(session);
      }
    }
    for (int item = 0; item < cohorts_.GetCount(); ++item) {
      const std::string name = cohorts_.GetString(item);
      if (!AddDimensionVariable(name.c_str(), TSessionVar::kNotApplicable, TSessionVar::kCohort, false, false, false)) {
        return false;
      }
    }
    return true;
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
}

void TPrevCohortsPage::DatabaseChanged() {
  Refresh(true);
}

// Brings the page in line with the current database. The cohorts are verified first, then the tree
// is filled and the list items get their new field numbers; UpdateButtons has to come last because
// it compares those numbers with the field selected in the tree.
void TPrevCohortsPage::Refresh(bool selectTable) {
  VerifyCohortVariables(true);
  RefreshAvailableVariables();
  TObDatabase& database = *GetDatabase();
  for (int item = 0; item < cohorts_.GetCount(); ++item) {
    // Field numbers belong to one database, so the numbers kept from the previous one could match
    // the wrong field. They are looked up again by name.
    cohorts_.SetItemData(item, database.GetFieldNumber(cohorts_.GetString(item).c_str(), false, false));
  }
  tree_.Invalidate();
  // The Table page offers variables from the same database. It is refreshed only if it already has
  // a window, since the call works on its controls.
  if (TPrevTablePage* table = SiblingPageAs<TPrevTablePage>(*this, TPrevDialog::kTableTab);
      table != nullptr && table->IsWindow()) {
    table->RefreshAvailableVariables();
  }
  if (QuietStore) {
    FillExpectedRateList(rates_, prevalence_parameters::kRateTableId);
    if (rates_.GetCount() > 0) {
      if (selectTable) {
        SelectExpectedRateTable(0);
      }
    } else if (profile_.GetCheck() == BF_CHECKED) {
      profile_.Uncheck();
      observed_.Check();
    }
  }
  UpdateButtons();
}

void TPrevCohortsPage::ShowHelp() {
  ShowHelpTopic(this, "LD_Prevalence_Survival_Cohorts_Tab");
}

// The selection is reset before the query. On failure the category is set to -1 as well, so a
// caller that looks only at the selection can still tell that no field was chosen.
bool TPrevCohortsPage::GetSelectedVariable(TFieldSelection& selection) {
  selection = TFieldSelection{};
  if (tree_.GetSelectedField(selection) < 0) {
    selection.category = -1;
    return false;
  }
  return true;
}

// Selects the table with the given id, where 0 asks for the database's default. If the id is not
// in the list, an alert is shown, the page is marked as changed and the first table is taken: with
// tables 3 and 7 listed in that order, id 12 ends up at table 3. An empty list is left alone
// without an alert.
void TPrevCohortsPage::SelectExpectedRateTable(int32_t id) {
  if (id == 0) {
    if (QmIniSection* section = GetDatabaseSection()) {
      // The prevalence key goes before the general one, so a database can name a separate default
      // for prevalence sessions. If neither is set, or there is no section, the id stays 0.
      id = section->GetInt("PrevExpRateTableID", 0);
      if (id == 0) {
        id = section->GetInt("ExpRateTableID", 0);
      }
    }
  }
  for (int item = 0; item < rates_.GetCount(); ++item) {
    if (static_cast<int32_t>(rates_.GetItemData(item)) == id) {
      rates_.SetSelIndex(item);
      return;
    }
  }
  if (rates_.GetCount() == 0) {
    return;
  }
  const bool fresh = GetSession()->GetParameter(session_parameters::kModified) == 0;
  MessageBox(std::string("ALERT:\n\nCould not locate the ") +
                 (fresh ? "default expected rate table.\n\nSwitching to first available table."
                        : "saved expected rate table.\n\nSwitching to default."),
             "Open", MB_OK | MB_ICONEXCLAMATION);
  MarkChanged();
  rates_.SetSelIndex(0);
}

void TPrevCohortsPage::RefreshAvailableVariables() {
  const TWaitCursor wait;
  TObDatabase& database = *GetDatabase();
  // These marks stay in force after the method returns, unlike those of the scope below. Both must
  // be in place before LoadDatabase fills the tree.
  database.HideFields(kHiddenFieldMask, nullptr, true);
  {
    // The calculated ages are hidden for the tree only, however the fill ends.
    const THiddenFieldsScope calculatedAges(database, "", kCalculatedAgeMask);
    tree_.LoadDatabase(database);
  }
  tree_.Invalidate();
}

// Returns true only if no cohort variable was rejected. A rejection marks the page as changed even
// when it is not reported, because the session no longer matches what the page can use.
bool TPrevCohortsPage::VerifyCohortVariables(bool report) {
  try {
    TVarCounter counter;
    VerifyFieldExistence(cohorts_, counter, false, "Survival Cohorts");
    if (counter.GetNumRejected() == 0) {
      return true;
    }
    if (report) {
      ReportInvalidVariables(counter, false);
    }
    MarkChanged();
    return false;
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
}

void TPrevCohortsPage::UpdateButtons() {
  profile_.Uncheck();
  observed_.Check();
  profile_.EnableWindow(false);
  const bool profile = profile_.GetCheck() == BF_CHECKED;
  ratesLabel_.EnableWindow(profile);
  rates_.EnableWindow(profile);
  const std::vector<int> selected = cohorts_.GetSelIndexes();
  remove_.EnableWindow(!selected.empty());
  // Judged by the outermost selected items, as the selection moves together. In a list of five
  // with items 1 and 3 selected both directions are open; with 0 and 3 selected Move Up is
  // disabled. The empty test comes first because there is no smallest or largest element to
  // dereference in an empty selection.
  moveUp_.EnableWindow(!selected.empty() && *std::min_element(selected.begin(), selected.end()) > 0);
  moveDown_.EnableWindow(!selected.empty() &&
                         *std::max_element(selected.begin(), selected.end()) < cohorts_.GetCount() - 1);
  TFieldSelection field;
  const int number = tree_.GetSelectedField(field);
  // A negative number means the tree's selection is not a variable. A field whose number is
  // already in the item data cannot be added twice.
  add_.EnableWindow(number >= 0 && !ListHasItemData(cohorts_, number));
}

void TPrevCohortsPage::CmAdd() {
  // A false result is taken to mean that the limit was reached, and the alert names that limit.
  if (!AddListVariables(cohorts_, tree_, kMaxCohortVariables, 0)) {
    MessageBox("ALERT:\n\nA maximum of " + std::to_string(kMaxCohortVariables) + " cohort variables are allowed.",
               "Add Field", MB_OK | MB_ICONEXCLAMATION);
  }
  // With nothing left selected in the list, UpdateButtons disables Remove and both Move buttons
  // until the user picks an item again.
  for (const int index : cohorts_.GetSelIndexes()) {
    cohorts_.SetSel(index, false);
  }
  UpdateButtons();
}

void TPrevCohortsPage::CmRemove() {
  RemoveSelectedItems(cohorts_);
  // A removed field may still be selected in the tree, so the Add button has to be judged again.
  UpdateButtons();
}

void TPrevCohortsPage::CmMoveUp() {
  MoveSelectedItems(cohorts_, -1, true);
  UpdateButtons();
}

void TPrevCohortsPage::CmMoveDown() {
  MoveSelectedItems(cohorts_, 1, true);
  UpdateButtons();
}

void TPrevCohortsPage::CmFind() {
  FindVariableIn(tree_);
}

void TPrevCohortsPage::CmMethodChanged() {
  SetModified();
  UpdateButtons();
}

void TPrevCohortsPage::EvListDoubleClick() {
  TFieldSelection selection;
  // With no variable to take from the list the dictionary still opens, given a null selection. A
  // double click in the tree, by contrast, does nothing unless it hits a variable.
  ShowDictionary(GetListVariable(cohorts_, selection) ? &selection : nullptr);
}

void TPrevCohortsPage::EvTreeDoubleClick() {
  TFieldSelection selection;
  if (tree_.GetSelectedField(selection) >= 0) {
    ShowDictionary(&selection);
  }
}

// Gives the cohort list keyboard shortcuts: Ctrl with Up or Down moves the selected items and
// Delete removes them. Other keys, plain arrows included, are returned to the list box for its
// usual handling, and keys from other lists go to the base class.
int TPrevCohortsPage::EvVKeyToItem(uint32_t key, int listBoxId, int caretIndex) {
  if (listBoxId != kCohortsId) {
    return TVELLPage::EvVKeyToItem(key, listBoxId, caretIndex);
  }
  // GetKeyState sets the high bit while the key is down, which makes the result negative.
  const bool control = GetKeyState(VK_CONTROL) < 0;
  if (control && (key == VK_UP || key == VK_DOWN)) {
    MoveSelectedItems(cohorts_, key == VK_UP ? -1 : 1, true);
  } else if (key == VK_DELETE) {
    RemoveSelectedItems(cohorts_);
  } else {
    return kListHandles;
  }
  // A list box sends no LBN_SELCHANGE for changes made by the program, so the buttons have to be
  // updated here.
  UpdateButtons();
  return kKeyHandled;
}

void TPrevCohortsPage::EvSize(uint32_t sizeType, const TSize& size) {
  TVELLPage::EvSize(sizeType, size);
  // Sizing can happen before the child controls have windows, and the code below measures and
  // moves them.
  if (!tree_.IsWindow()) {
    return;
  }
  const int m = LayoutMetrics.margin;
  const int bw = LayoutMetrics.buttonWidth;
  const int bh = LayoutMetrics.buttonHeight;
  const int v = LayoutMetrics.smallGap;
  const uint32_t flags = SWP_NOZORDER | SWP_NOACTIVATE;
  // The method and rate rows keep their places; the cohort list and the tree share the rest.
  const TRect label = cohortsLabel_.GetWindowRect();
  TPoint labelBottom{label.left, label.bottom};
  ScreenToClient(labelBottom);
  const int listTop = labelBottom.y + v;
  const int right = size.cx - m - bw;
  const int rest = size.cy - listTop - m;
  // The list gets two fifths of the remaining height, but at least the height of the three buttons
  // stacked beside it with their two gaps. With a height of 600, listTop 150 and margin 10, rest
  // is 440 and the list is 176 high.
  const int listHeight = std::max(rest * 2 / 5, 3 * bh + 2 * v);
  cohorts_.SetWindowPos(nullptr, m, listTop, right - v - m, listHeight, flags);
  int top = listTop;
  for (TButton* button : {&moveUp_, &moveDown_, &remove_}) {
    button->SetWindowPos(nullptr, right, top, bw, bh, flags);
    top += bh + v;
  }
  const int labelTop = listTop + listHeight + v;
  const int labelHeight = availableLabel_.GetWindowRect().Height();
  availableLabel_.SetWindowPos(nullptr, m, labelTop, right - v - m, labelHeight, flags);
  const int treeTop = labelTop + labelHeight;
  // The tree fills the space down to the bottom margin and keeps at least a button's height in a
  // short window. Add lines up with its top edge, and Find is placed from the bottom margin.
  tree_.SetWindowPos(nullptr, m, treeTop, right - v - m, std::max(size.cy - m - treeTop, bh), flags);
  add_.SetWindowPos(nullptr, right, treeTop, bw, bh, flags);
  find_.SetWindowPos(nullptr, right, size.cy - m - bh, bw, bh, flags);
}
