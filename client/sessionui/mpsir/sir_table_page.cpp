/*
 * Runs one dialog page that has three forms, one for each output type in the session: axes for SIR
 * tables, a second set of axes for frequencies, and column and sort lists for a case listing. The
 * controls of all forms exist together; ArrangeControls shows one form's controls and hides the
 * others'. Loading fills both axis trees and both lists, removes what the database or the counted
 * records do not allow, and then loads the field tree. After that, user actions go through the
 * add, move and remove handlers, which end by recomputing the buttons. The lists carry field
 * numbers as item data, and the button logic compares those numbers, so they must be set again
 * whenever the lists or the database change.
 */
#include "client/sessionui/mpsir/sir_table_page.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

#include "client/sessionui/mpsir/sir_dialog.h"
#include "client/sessionui/mpsir/sir_statistic_page.h"
#include "client/sessionui/mpsir/sir_templates.h"
#include "client/shell/control_helpers.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/field_trees.h"
#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/catalog/selection_fields.h"
#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_flags.h"
#include "engine/catalog/variable_text.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/cursor.h"
#include "platform/ui/keyboard.h"

namespace {

using P = TSIRTablePage;

// Any other output type counts as SIR tables, as it does on the Statistic page.
constexpr int32_t kCaseListing = 1;
constexpr int32_t kFrequencies = 2;
// Session record versions from this one keep the listing's sort variables in dimension 5.
constexpr int16_t kSortVersion = 123;
// The axis names in this text must be the same as those in kAxisNames, which are used to address
// the axes afterwards.
constexpr const char* kAxisMaxima = "Page=8,Row=5,Column=5";
// The order matters: loading and saving pair entry n with dimension code n, so Page, Row and
// Column must keep the order of the code arrays there.
constexpr std::array<const char*, 3> kAxisNames = {"Page", "Row", "Column"};
// The fields the page keeps hidden from the database tree: cause-of-death and age-at-prevalence extras.
constexpr uint32_t kHiddenFlags = kFieldCauseOfDeath | kFieldCalculatedAge;
// These names are shown in the trees and also compared as text when axis variables are checked, so
// a changed wording affects both.
constexpr const char* kReasonForExit = "Reason for Exit";
constexpr const char* kTotalEvents = "Total Number of Events";
constexpr const char* kSelectedEvents = "Selected Events";
constexpr const char* kEventNumber = "Event Number";
constexpr const char* kIndexPrefix = "Index Record.";
// The image of the calculated variables in the field trees' images.
constexpr int kCalculatedImage = 5;

// Gives the name without its record-type prefix, the form used for looking fields up in the
// database. The record type that the conversion takes along is dropped.
std::string StrippedName(const std::string& name) {
  QmString text(name.c_str());
  int32_t recordType = 0;
  return ConvertVarPrefix(text, recordType, true);
}

bool IsIndexRecordVariable(const std::string& name) {
  // Searching backwards from position 0 can match at the very start only, so this is a prefix test
  // that does not scan the rest of the name.
  return name.rfind(kIndexPrefix, 0) == 0;
}

}  // namespace

TSIRTablePage::TSIRTablePage()
    : TTablePage(kSIRTableTemplate),
      separator_(this, kSeparatorId),
      eventLabel_(this, kEventLabelId),
      eventTree_(this, kEventTreeId),
      cohortLabel_(this, kCohortLabelId),
      frequencyAxes_(this, kFrequencyAxesId),
      calculatedLabel_(this, kCalculatedLabelId),
      calculatedTree_(this, kCalculatedTreeId),
      frequencyCohortLabel_(this, kFrequencyCohortLabelId),
      indexRecord_(this, kIndexRecordId),
      columnLabel_(this, kColumnLabelId),
      columns_(this, kColumnListId),
      sortLabel_(this, kSortLabelId),
      sort_(this, kSortListId),
      listUp_(this, kListUpId),
      listDown_(this, kListDownId),
      listDelete_(this, kListDeleteId),
      recommendedLabel_(this, kRecommendedLabelId),
      recommended_(this, kRecommendedId),
      listAvailableLabel_(this, kListAvailableLabelId),
      addColumn_(this, kAddColumnId),
      addSort_(this, kAddSortId),
      sortGroup_(this, kSortGroupId),
      sortIndex_(this, kSortIndexId),
      sortFirstEvent_(this, kSortFirstEventId) {}

// Buttons and keyboard commands for moving and removing share their handlers. A selection in the
// recommended list is handled like a click in a calculated tree, since both are sources to add
// from and must clear the same other selections.
const TResponseTable& TSIRTablePage::Table() {
  static const TResponseTableFor<P> table(TTablePage::Table(),
                                          {Command(kPageId, &P::CmAddToPage),
                                           Command(kRowId, &P::CmAddToRow),
                                           Command(kColumnId, &P::CmAddToColumn),
                                           Command(kAddColumnId, &P::CmAddColumn),
                                           Command(kAddSortId, &P::CmAddSort),
                                           Command(kMoveUpId, &P::EvMoveUp),
                                           Command(kMoveUpCommand, &P::EvMoveUp),
                                           Command(kMoveDownId, &P::EvMoveDown),
                                           Command(kMoveDownCommand, &P::EvMoveDown),
                                           Command(kRemoveId, &P::EvRemove),
                                           Command(kRemoveCommand, &P::EvRemove),
                                           Command(kListUpId, &P::CmListUp),
                                           Command(kListDownId, &P::CmListDown),
                                           Command(kListDeleteId, &P::CmListRemove),
                                           Notify(kAxesId, NM_CLICK, &P::EvAxisTreeClick),
                                           Notify(kFrequencyAxesId, NM_CLICK, &P::EvAxisTreeClick),
                                           Notify(kAvailableId, NM_CLICK, &P::EvFieldTreeClick),
                                           Notify(kEventTreeId, NM_CLICK, &P::EvCalculatedTreeClick),
                                           Notify(kCalculatedTreeId, NM_CLICK, &P::EvCalculatedTreeClick),
                                           Notify(kRecommendedId, LBN_SELCHANGE, &P::EvCalculatedTreeClick),
                                           Notify(kAxesId, TVN_SELCHANGED, &P::UpdateButtons),
                                           Notify(kFrequencyAxesId, TVN_SELCHANGED, &P::UpdateButtons),
                                           Notify(kEventTreeId, TVN_SELCHANGED, &P::UpdateButtons),
                                           Notify(kCalculatedTreeId, TVN_SELCHANGED, &P::UpdateButtons),
                                           Notify(kAvailableId, TVN_SELCHANGED, &P::UpdateButtons),
                                           Notify(kColumnListId, LBN_SELCHANGE, &P::EvColumnListSelChange),
                                           Notify(kSortListId, LBN_SELCHANGE, &P::EvSortListSelChange),
                                           Notify(kAxesId, TVN_KEYDOWN, &P::EvAxisTreeKeyDown),
                                           Notify(kFrequencyAxesId, TVN_KEYDOWN, &P::EvAxisTreeKeyDown),
                                           Notify(kFrequencyAxesId, NM_DBLCLK, &P::EvAxisTreeDblClk),
                                           Notify(kColumnListId, LBN_DBLCLK, &P::EvColumnListDblClk),
                                           Notify(kSortListId, LBN_DBLCLK, &P::EvSortListDblClk)});
  return table;
}

bool TSIRTablePage::EvInitDialog(HWND focus) {
  // The base goes first because the image lists and the arrangement below work on the windows of
  // the page's controls.
  const bool result = TTablePage::EvInitDialog(focus);
  const TCelArray images(TBitmap(TFileFldListBox::kImageBitmap), 0, {TFileFldListBox::kImageWidth, 0},
                         TColor{255, 255, 255});
  eventTree_.SetImageList(images);
  calculatedTree_.SetImageList(images);
  ArrangeControls();
  return result;
}

// The same image is set for the normal and the selected state, so the icon does not change when
// the item is chosen.
void TSIRTablePage::AddCalculatedItem(TTreeWindow& tree, const char* name) {
  TTreeNode node = tree.GetRoot().AddChild(name);
  node.SetImageIndex(kCalculatedImage);
  node.SetSelectedImageIndex(kCalculatedImage);
}

// Read from the session and not from the Statistic page's buttons. That page writes the type there
// as soon as it changes, so this is current even before anything is saved.
int32_t TSIRTablePage::OutputType() const {
  return GetSession()->IntParameter(mpsir_parameters::kOutputTableType);
}

bool TSIRTablePage::IsFrequencyForm() const {
  return OutputType() == kFrequencies;
}

bool TSIRTablePage::IsListingForm() const {
  return OutputType() == kCaseListing;
}

// The case listing has no axes of its own and gets the SIR tree here, so handlers test for the
// listing form first where it matters.
TTableAxisListBox& TSIRTablePage::ActiveAxes() {
  return IsFrequencyForm() ? frequencyAxes_ : GetAxisTree();
}

// Asks the Statistic page's button, because the choice reaches the session only when that page is
// saved. The answer is false while that page does not exist or has no window.
bool TSIRTablePage::CountsIndexOnly() const {
  auto* dialog = dynamic_cast<TSIRDialog*>(GetSessionDialog());
  TSIRStatisticPage* statistic = dialog != nullptr ? dialog->GetStatisticPage() : nullptr;
  return statistic != nullptr && statistic->IsWindow() &&
         statistic->IsCountChecked(TSIRStatisticPage::kIndexRecordCount);
}

bool TSIRTablePage::CountsEventRecords() const {
  auto* dialog = dynamic_cast<TSIRDialog*>(GetSessionDialog());
  TSIRStatisticPage* statistic = dialog != nullptr ? dialog->GetStatisticPage() : nullptr;
  return statistic != nullptr && statistic->IsWindow() &&
         statistic->IsCountChecked(TSIRStatisticPage::kEventRecordCount);
}

bool TSIRTablePage::HasSeparateEventDate() const {
  return GetDatabase()->IsEventDateSeparate();
}

// The order of the steps matters. The changed mark is cleared first, so that corrections made
// while loading leave the page marked. The recommended list is filled before the case-listing
// variables, which for older sessions may be copied from it. Special fields are hidden before the
// field tree loads, and the field numbers are set once the lists have been verified.
bool TSIRTablePage::LoadFromSession() {
  ClearModified();
  GetAxisTree().SetAxes(kAxisMaxima);
  frequencyAxes_.SetAxes(kAxisMaxima);
  // Each tree has its own three dimension codes in the session, so the layout of SIR tables and
  // that of frequencies are kept apart and both survive a change of output type.
  for (const auto& [tree, codes] :
       {std::pair{&GetAxisTree(), std::array<int32_t, 3>{TSessionVar::kPage, TSessionVar::kRow, TSessionVar::kColumn}},
        std::pair{&frequencyAxes_,
                  std::array<int32_t, 3>{TSessionVar::kAltPage, TSessionVar::kAltRow, TSessionVar::kAltColumn}}}) {
    for (size_t n = 0; n < kAxisNames.size(); ++n) {
      LoadAxis(codes[n], *tree, kAxisNames[n]);
    }
  }
  FillCalculatedTrees();
  RefreshCalculatedVariables();
  FillRecommendedList();
  LoadCaseListVariables();
  VerifyTableVariables(true);
  HideSpecialFields();
  {
    const TWaitCursor wait;
    GetAvailableTree().LoadDatabase(*GetDatabase());
  }
  SetListItemData();
  UpdateButtons();
  return true;
}

// Both axis trees and the lists are saved whatever form is showing. The first axis that fails ends
// the save with false, and the axes after it and the lists are then not written.
bool TSIRTablePage::SaveToSession() {
  try {
    for (const auto& [tree, codes] :
         {std::pair{&GetAxisTree(),
                    std::array<int32_t, 3>{TSessionVar::kPage, TSessionVar::kRow, TSessionVar::kColumn}},
          std::pair{&frequencyAxes_,
                    std::array<int32_t, 3>{TSessionVar::kAltPage, TSessionVar::kAltRow, TSessionVar::kAltColumn}}}) {
      for (size_t n = 0; n < kAxisNames.size(); ++n) {
        if (!SaveAxis(codes[n], *tree, kAxisNames[n])) {
          return false;
        }
      }
    }
    return SaveCaseListVariables();
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
}

// Field numbers belong to one database, so the item data is renewed here, after verification. The
// recommended list is rebuilt as well, because it comes from the database's rates and settings.
void TSIRTablePage::DatabaseChanged() {
  VerifyTableVariables(true);
  HideSpecialFields();
  TTablePage::DatabaseChanged();
  FillCalculatedTrees();
  FillRecommendedList();
  SetListItemData();
  UpdateButtons();
}

// The Statistic page triggers this on every created page when the output type changes. Only the
// form and the calculated trees are renewed; the variables already placed on the axes stay.
void TSIRTablePage::SetDefaults() {
  ArrangeControls();
  FillCalculatedTrees();
  UpdateButtons();
}

void TSIRTablePage::ShowHelp() {
  ShowHelpTopic(this, "MP-SIR_Table_Tab");
}

void TSIRTablePage::ReloadVariables() {
  DatabaseChanged();
  GetAvailableTree().Invalidate();
}

void TSIRTablePage::LoadAxis(int32_t code, TTableAxisListBox& tree, const char* axis) {
  const TSession& session = *GetSession();
  // Levels are read from 0 up to the first one without a variable, so a gap ends the axis: with
  // levels 0, 1 and 3 in the session, only 0 and 1 are loaded.
  for (int16_t level = 0;; ++level) {
    const TSessionVar* variable = session.GetVariableAt(code, level);
    if (variable == nullptr) {
      break;
    }
    tree.LoadVariable(axis, variable->GetName());
  }
}

void TSIRTablePage::FillCalculatedTrees() {
  FillEventTree();
  FillFrequencyCalculatedTree();
}

void TSIRTablePage::FillEventTree() {
  eventTree_.DeleteAllItems();
  for (const char* name : {"Attained Age", "Attained Calendar Year", "Latency", kSelectedEvents}) {
    AddCalculatedItem(eventTree_, name);
  }
}

// Which items appear follows the counted records. Event records without a separate event date give
// Selected Events, Event Number and Reason for Exit. Index records only, with a separate date,
// give Selected Events, Total Number of Events and Reason for Exit.
void TSIRTablePage::FillFrequencyCalculatedTree() {
  calculatedTree_.DeleteAllItems();
  const bool events = CountsEventRecords();
  const bool separate = HasSeparateEventDate();
  if (events || separate) {
    AddCalculatedItem(calculatedTree_, kSelectedEvents);
  }
  // "Event Number" by one rule in both fills: event records counted and no separate event date.
  if (events && !separate) {
    AddCalculatedItem(calculatedTree_, kEventNumber);
  }
  if (CountsIndexOnly()) {
    AddCalculatedItem(calculatedTree_, kTotalEvents);
  }
  AddCalculatedItem(calculatedTree_, kReasonForExit);
}

// Applies the rules of FillFrequencyCalculatedTree to variables already on the frequency axes. One
// counter collects the removals of all passes, so the user gets a single message. With index
// records only and no separate event date, "Event Number" goes in the first pass, a plain "Sex"
// goes in the second, and "Index Record.Sex" stays.
void TSIRTablePage::RefreshCalculatedVariables() {
  FillFrequencyCalculatedTree();
  TVarCounter counter;
  counter.Heading() =
      "<F> <v> <h> been removed from the table bacause <i> <b>\nnot valid for the records that are to be counted:";
  const bool separate = HasSeparateEventDate();
  if (CountsEventRecords() || separate) {
    if (separate) {
      RemoveInvalidAxisVariables(counter, [](const std::string& name) { return name == kEventNumber; });
    }
  } else {
    RemoveInvalidAxisVariables(counter,
                               [](const std::string& name) { return name == kSelectedEvents || name == kEventNumber; });
  }
  if (CountsIndexOnly()) {
    RemoveInvalidAxisVariables(counter, [](const std::string& name) {
      // Selected Events is let through here because the pass above has already removed it where it
      // does not apply. It remains on an index-only table when the event date is separate.
      return !IsIndexRecordVariable(name) && name != kReasonForExit && name != kTotalEvents && name != kSelectedEvents;
    });
  } else {
    RemoveInvalidAxisVariables(counter, [](const std::string& name) { return name == kTotalEvents; });
  }
  if (counter.GetNumVariables() > 0) {
    counter.ReportRejected(this, "Record Type Change", 0, false);
    SetModified();
  }
  UpdateButtons();
}

// The test is a plain function pointer, so the lambdas passed in must not capture anything. Only
// the frequency axes are searched.
void TSIRTablePage::RemoveInvalidAxisVariables(TVarCounter& counter, bool (*remove)(const std::string& name)) {
  for (const char* axis : kAxisNames) {
    // Counting down keeps the remaining indexes right, since a deletion moves up just the entries
    // that have already been looked at.
    for (int n = frequencyAxes_.GetCount(axis) - 1; n >= 0; --n) {
      const std::string name = frequencyAxes_.GetVariable(axis, n);
      if (remove(name)) {
        frequencyAxes_.DeleteVariable(axis, n);
        counter.AddVariableInfo(name.c_str(), "", "", "", nullptr, false);
      }
    }
  }
}

void TSIRTablePage::FillRecommendedList() {
  recommended_.ClearList();
  TObDatabase& database = *GetDatabase();
  // Skips names already listed, as the rate session and the extra variables may name the same
  // field. An index of -1 appends at the end, which keeps the order of the sources. The field
  // number is stored so that later comparisons need no names.
  const auto add = [this, &database](const char* name) {
    if (FindExactItem(recommended_, name) < 0) {
      const int index = recommended_.InsertString(name, -1);
      recommended_.SetItemData(index, static_cast<uintptr_t>(database.GetFieldNumber(name, false, false)));
    }
  };
  if (TObRatebase* ratebase = database.GetRatebase(); ratebase != nullptr) {
    // Variables of the rate session are recommended only if they have a place in its table, are
    // neither merged nor the event base, and have a format in this database. Merged ones are left
    // out because the name alone is not a field of the database.
    for (const auto& variable : ratebase->GetSession().GetVariables()) {
      if (variable->GetDimension() < TSessionVar::kNotApplicable &&
          variable->GetType() != TSessionVar::kMpSirEventBase && variable->GetOrigin() != TSessionVar::kMerged &&
          database.GetFormat(variable->GetBaseName()) != nullptr) {
        add(variable->GetBaseName());
      }
    }
  }
  // The database can name further fields, separated by "~". Empty parts, unknown names and hidden
  // fields are passed over.
  for (const QmString& name : SplitText(database.GetSectionValue("MPSIRExtraCaseVars").GetCString(), '~')) {
    const QmField* field = name.IsEmpty() ? nullptr : database.GetFieldByName(name.GetCString(), false, false);
    if (field != nullptr && (field->GetFlags(false) & kFieldHidden) == 0) {
      add(name.GetCString());
    }
  }
}

void TSIRTablePage::LoadCaseListVariables() {
  columns_.ClearList();
  sort_.ClearList();
  const TSession& session = *GetSession();
  // From version 123 on, both lists are stored in one dimension and told apart by the record type:
  // zero means a column, anything else a sort variable. A version 122 session goes to the code
  // below.
  if (session.GetVersion() >= kSortVersion) {
    for (const auto& variable : session.GetVariables()) {
      if (variable->GetDimension() == TSessionVar::kCaseListingSpecial) {
        (variable->GetRecordType() != 0 ? sort_ : columns_).InsertString(variable->GetName(), -1);
      }
    }
    return;
  }
  // An older session has no lists of its own, so columns are derived from its table variables and
  // the sort list stays empty. Calculated variables and dimensions beyond the page are left out.
  for (const auto& variable : session.GetVariables()) {
    if (variable->GetDimension() > TSessionVar::kPage || variable->GetOrigin() == TSessionVar::kCalculated) {
      continue;
    }
    if (variable->GetOrigin() == TSessionVar::kMerged) {
      // A merged variable is replaced by the fields it was built from, each added once. Fields
      // "A~B" become two columns, or one if "A" is already there.
      for (const QmString& field : SplitText(GetVariableFieldsText(*variable, "~").GetCString(), '~')) {
        if (!field.IsEmpty() && FindExactItem(columns_, field.GetCString()) < 0) {
          columns_.InsertString(field.GetCString(), -1);
        }
      }
    } else if (FindExactItem(columns_, variable->GetName()) < 0) {
      columns_.InsertString(variable->GetName(), -1);
    }
  }
  // Index-only sessions also get the recommended variables as columns, which is why
  // FillRecommendedList has to run before this method.
  if (session.GetParameter(mpsir_parameters::kIndexOnlyForFrequency) != 0) {
    for (int n = 0; n < recommended_.GetCount(); ++n) {
      if (FindExactItem(columns_, recommended_.GetString(n)) < 0) {
        columns_.InsertString(recommended_.GetString(n), -1);
      }
    }
  }
}

// Returns true when nothing was rejected. On false, the unusable axis variables have already been
// removed and the page is marked changed, so the caller has nothing left to undo. The report flag
// decides only whether the user is told.
bool TSIRTablePage::VerifyTableVariables(bool report) {
  try {
    TObDatabase& database = *GetDatabase();
    const std::vector<std::string> special = {"Latency",       "Attained Age", "Attained Calendar Year",
                                              kSelectedEvents, kEventNumber,   kReasonForExit,
                                              kTotalEvents};
    const auto setHidden = [&database, &special](bool hidden) {
      for (const std::string& name : special) {
        if (QmField* field = database.GetFieldByName(name.c_str(), false, false); field != nullptr) {
          field->SetHidden(hidden);
        }
      }
    };
    // The special calculated fields are made visible for the length of the check and hidden again
    // after it, so that they are offered through the calculated trees and not through the database
    // tree.
    setHidden(false);
    TVarCounter counter;
    // Names on the frequency axes may carry a record-type prefix, so they are stripped for the
    // lookup. The full name goes along as well.
    for (const auto& [tree, prefixed] : {std::pair{&GetAxisTree(), false}, std::pair{&frequencyAxes_, true}}) {
      for (const char* axis : kAxisNames) {
        const std::string usage = std::string(axis) + " Table";
        for (int n = tree->GetCount(axis) - 1; n >= 0; --n) {
          const std::string name = tree->GetVariable(axis, n);
          const std::string bare = prefixed ? StrippedName(name) : name;
          if (!IsVariableUsable(bare.c_str(), name.c_str(), counter, usage.c_str())) {
            tree->DeleteVariable(axis, n);
          }
        }
      }
    }
    VerifyFieldExistence(columns_, counter, false, "Table");
    VerifyFieldExistence(sort_, counter, true, "Table");
    setHidden(true);
    const bool valid = counter.GetNumRejected() == 0;
    if (!valid) {
      SetModified();
      if (report) {
        ReportInvalidVariables(counter, false);
      }
    }
    return valid;
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
}

// The hidden state is kept in the database's fields and not in the tree, so it has to be set
// before LoadFromSession loads the tree from them.
void TSIRTablePage::HideSpecialFields() {
  TObDatabase& database = *GetDatabase();
  for (uint16_t n = 0; n < database.GetNumVariables(); ++n) {
    QmField& field = database.GetFieldByNumber(n);
    if ((field.GetFlags(false) & kHiddenFlags) != 0) {
      field.SetHidden(true);
    }
  }
}

// Sort entries can carry a record-type prefix, which has to come off before the lookup. A field
// sorted by both record types then gets the same number twice, and UpdateButtons relies on that to
// count its uses.
void TSIRTablePage::SetListItemData() {
  TObDatabase& database = *GetDatabase();
  for (int n = 0; n < columns_.GetCount(); ++n) {
    columns_.SetItemData(n,
                         static_cast<uintptr_t>(database.GetFieldNumber(columns_.GetString(n).c_str(), false, false)));
  }
  for (int n = 0; n < sort_.GetCount(); ++n) {
    sort_.SetItemData(
        n, static_cast<uintptr_t>(database.GetFieldNumber(StrippedName(sort_.GetString(n)).c_str(), false, false)));
  }
}

// Takes the variable from the first source that has a selection: the calculated tree, the database
// tree, or the axis tree itself. In the last case the variable is moved, not added. The click
// handlers clear the competing selections, so an old choice does not win over the latest one.
void TSIRTablePage::EvAddToAxis(const char* axis) {
  TTableAxisListBox& tree = ActiveAxes();
  std::string name;
  bool moved = false;
  TFieldSelection selection;
  TTreeWindow& calculated = IsFrequencyForm() ? calculatedTree_ : eventTree_;
  if (const TTreeNode chosen = calculated.GetSelection(); chosen.IsValid()) {
    name = chosen.GetText();
    calculated.SelectItem(nullptr);
  } else if (GetAvailableTree().GetSelectedField(selection) >= 0) {
    // With the box checked, the field "Sex" is added as "Index Record.Sex", and the two names
    // count as different variables on the axes.
    name = (IsFrequencyForm() && indexRecord_.GetCheck() == BF_CHECKED ? kIndexPrefix : "") + selection.name;
    GetAvailableTree().ClearSelection();
  } else {
    name = tree.GetSelectedVariable();
    moved = true;
  }
  if (name.empty()) {
    return;
  }
  // The old item is remembered before the add, because adding may change the selection. It is
  // deleted only after success, so a refused move leaves the variable where it was.
  const HTREEITEM old = moved ? tree.GetSelection().GetHTreeItem() : nullptr;
  if (AddToAxis(tree, axis, name)) {
    if (moved) {
      tree.GetNode(old).Delete();
    } else {
      // A newly added variable is taken off the other two axes, so it stands on one axis at a
      // time.
      for (const char* other : kAxisNames) {
        if (std::string(other) != axis) {
          tree.RemoveVariable(other, name);
        }
      }
    }
  }
  UpdateButtons();
}

// Adds from two sources in turn, the selection in the database tree and the chosen recommended
// variables. Columns use record type 0; sort variables use the index record unless the first-event
// button is checked.
void TSIRTablePage::EvAddToList(bool sortList) {
  TListBox& list = sortList ? sort_ : columns_;
  const int32_t recordType = !sortList                                  ? 0
                             : sortFirstEvent_.GetCheck() == BF_CHECKED ? kFirstEventRecordType
                                                                        : kIndexRecordType;
  bool added = true;
  if (sortList) {
    added = AddListVariables(sort_, GetAvailableTree(), kMostSortVariables, recordType);
  } else {
    AddListVariables(columns_, GetAvailableTree(), kMostColumns, 0);
  }
  for (const int index : recommended_.GetSelIndexes()) {
    const auto field = static_cast<int32_t>(recommended_.GetItemData(index));
    QmString name(recommended_.GetString(index).c_str());
    int32_t type = recordType;
    const std::string prefixed = ConvertVarPrefix(name, type, false);
    bool present = false;
    for (int n = 0; n < list.GetCount() && !present; ++n) {
      // For columns the field number alone decides whether an entry is present. For the sort list
      // the prefixed name must match too, so a field may appear once for the index record and once
      // for the first event.
      present = static_cast<int32_t>(list.GetItemData(n)) == field && (!sortList || list.GetString(n) == prefixed);
    }
    if (present) {
      continue;
    }
    // The loop stops at the first variable that no longer fits. Those added before it stay, and
    // the message below tells the user about the limit.
    if (sortList && list.GetCount() >= kMostSortVariables) {
      added = false;
      break;
    }
    const int at = list.InsertString(prefixed, -1);
    list.SetItemData(at, static_cast<uintptr_t>(field));
    SetModified();
  }
  if (!added) {
    MessageBox("ALERT:\n\nA maximum of " + std::to_string(kMostSortVariables) + " sort variables are allowed.",
               "Add Variable", MB_OK | MB_ICONINFORMATION);
  }
  UpdateButtons();
  UpdateListButtons();
}

// The sort list wins if both have a selection. The selection handlers clear the other list, so
// normally just one qualifies; null means there is nothing to move or remove.
TListBox* TSIRTablePage::GetActiveList() {
  if (sort_.GetSelCount() > 0) {
    return &sort_;
  }
  return columns_.GetSelCount() > 0 ? &columns_ : nullptr;
}

void TSIRTablePage::ListMove(int step) {
  if (TListBox* list = GetActiveList(); list != nullptr) {
    MoveListItems(*list, step);
  }
  UpdateListButtons();
}

void TSIRTablePage::CmListRemove() {
  if (TListBox* list = GetActiveList(); list != nullptr) {
    RemoveListItems(*list);
  }
  UpdateListButtons();
}

void TSIRTablePage::MoveListItems(TListBox& list, int step) {
  MoveSelectedItems(list, step, true);
  SetModified();
}

void TSIRTablePage::RemoveListItems(TListBox& list) {
  RemoveSelectedItems(list);
  SetModified();
  // A removed column can be added again, so the add buttons have to be worked out anew, not just
  // those of the lists.
  UpdateButtons();
}

// Acts on the list that sent the key and not on the active one. Keys other than Delete and Ctrl
// with Up or Down go back to the list box for its usual handling, and other lists go to the base.
// A negative GetKeyState means that the key is held down.
int TSIRTablePage::EvVKeyToItem(uint32_t key, int listBoxId, int caretIndex) {
  TListBox* list = listBoxId == kColumnListId ? &columns_ : listBoxId == kSortListId ? &sort_ : nullptr;
  if (list == nullptr) {
    return TTablePage::EvVKeyToItem(key, listBoxId, caretIndex);
  }
  if (GetKeyState(VK_CONTROL) < 0 && (key == VK_UP || key == VK_DOWN)) {
    MoveListItems(*list, key == VK_UP ? -1 : 1);
  } else if (key == VK_DELETE) {
    RemoveListItems(*list);
  } else {
    return kListHandles;
  }
  UpdateListButtons();
  return kKeyHandled;
}

void TSIRTablePage::EvAxisTreeKeyDown(TTwKeyDownNotify& key) {
  if (key.wVKey == VK_DELETE) {
    EvRemove();
    return;
  }
  // Up and Down without Ctrl are left alone, so they keep moving the tree's selection. With Ctrl
  // they move the variable, but only where CanMoveAxisSelection allows it.
  if (GetKeyState(VK_CONTROL) >= 0 || (key.wVKey != VK_UP && key.wVKey != VK_DOWN)) {
    return;
  }
  const bool up = key.wVKey == VK_UP;
  if (CanMoveAxisSelection(ActiveAxes(), up)) {
    if (up) {
      EvMoveUp();
    } else {
      EvMoveDown();
    }
  }
}

void TSIRTablePage::EvAxisTreeDblClk() {
  const std::string variable = frequencyAxes_.GetSelectedVariable();
  // A selection that is not a variable opens nothing. A variable without a field in the database,
  // as a calculated one can be, opens the dictionary with no field given.
  if (variable.empty()) {
    return;
  }
  const QmField* field = GetDatabase()->GetFieldByName(StrippedName(variable).c_str(), false, false);
  TFieldSelection selection;
  if (field != nullptr) {
    selection.name = field->GetName().GetCString();
    selection.category = field->GetCategory();
  }
  ShowDictionary(field != nullptr ? &selection : nullptr);
}

void TSIRTablePage::EvListDblClk(TListBox& list) {
  TFieldSelection selection;
  ShowDictionary(GetListVariable(list, selection) ? &selection : nullptr);
}

// The move button and the keyboard command both end here, so the form decides what moves: list
// entries in a case listing, otherwise the selection of the visible axis tree. The page is marked
// changed only if the tree really moved something.
void TSIRTablePage::EvMoveUp() {
  if (IsListingForm()) {
    ListMove(-1);
  } else if (ActiveAxes().MoveSelection(true)) {
    UpdateButtons();
    SetModified();
  }
}

void TSIRTablePage::EvMoveDown() {
  if (IsListingForm()) {
    ListMove(1);
  } else if (ActiveAxes().MoveSelection(false)) {
    UpdateButtons();
    SetModified();
  }
}

// Follows the same split as EvMoveUp: list entries for a case listing, the selected axis item for
// the two table forms.
void TSIRTablePage::EvRemove() {
  if (IsListingForm()) {
    CmListRemove();
  } else if (ActiveAxes().DeleteSelection()) {
    UpdateButtons();
    SetModified();
  }
}

// Leaves the axis tree as the one place with a selection. EvAddToAxis prefers the calculated and
// database trees, so a leftover choice there would be added when the user meant to move the
// clicked variable.
void TSIRTablePage::EvAxisTreeClick() {
  GetAvailableTree().ClearSelection();
  eventTree_.SelectItem(nullptr);
  calculatedTree_.SelectItem(nullptr);
  UpdateButtons();
}

// Besides the trees, the lists lose their selections, since in a case listing the recommended
// variables would otherwise be added along with the clicked field.
void TSIRTablePage::EvFieldTreeClick() {
  GetAxisTree().ClearSelection();
  frequencyAxes_.ClearSelection();
  eventTree_.SelectItem(nullptr);
  calculatedTree_.SelectItem(nullptr);
  for (TListBox* list : {&columns_, &sort_, &recommended_}) {
    for (const int index : list->GetSelIndexes()) {
      list->SetSel(index, false);
    }
  }
  UpdateButtons();
}

void TSIRTablePage::EvCalculatedTreeClick() {
  GetAxisTree().ClearSelection();
  frequencyAxes_.ClearSelection();
  GetAvailableTree().ClearSelection();
  UpdateButtons();
}

// The sort list must be deselected here because GetActiveList looks at it first; otherwise the
// move and delete buttons would act on it and not on the columns.
void TSIRTablePage::EvColumnListSelChange() {
  for (TListBox* list : {&sort_, &recommended_}) {
    for (const int index : list->GetSelIndexes()) {
      list->SetSel(index, false);
    }
  }
  GetAvailableTree().ClearSelection();
  UpdateButtons();
  UpdateListButtons();
}

void TSIRTablePage::EvSortListSelChange() {
  for (TListBox* list : {&columns_, &recommended_}) {
    for (const int index : list->GetSelIndexes()) {
      list->SetSel(index, false);
    }
  }
  GetAvailableTree().ClearSelection();
  UpdateButtons();
  UpdateListButtons();
}

// Turns every add, move and remove button off and then on again where the current selection allows
// it. Sources are examined in the order EvAddToAxis uses, so an enabled button matches what a
// click would add. It does nothing before the controls have windows, as it can be called earlier.
void TSIRTablePage::UpdateButtons() {
  if (!frequencyAxes_.IsWindow()) {
    return;
  }
  const std::array<std::pair<int, const char*>, 3> axisButtons = {
      {{kPageId, "Page"}, {kRowId, "Row"}, {kColumnId, "Column"}}};
  for (const int id : {kPageId, kRowId, kColumnId, kRemoveId, kMoveUpId, kMoveDownId, kAddColumnId, kAddSortId}) {
    ChildWithId(id)->EnableWindow(false);
  }
  // Can turn a button on but never off, so repeated calls add up: with several recommended
  // variables chosen, one that fits is enough to enable the button.
  const auto enable = [this](int id, bool enabled) {
    if (enabled) {
      ChildWithId(id)->EnableWindow(true);
    }
  };
  TFieldSelection selection;
  const bool fieldChosen = GetAvailableTree().GetSelectedField(selection) >= 0;
  if (IsListingForm()) {
    TObDatabase& database = *GetDatabase();
    const QmField* field = fieldChosen ? database.GetFieldByName(selection.name.c_str(), false, false) : nullptr;
    const auto test = [&](int32_t number) {
      bool inColumns = false;
      int inSort = 0;
      for (int n = 0; n < columns_.GetCount(); ++n) {
        inColumns = inColumns || static_cast<int32_t>(columns_.GetItemData(n)) == number;
      }
      for (int n = 0; n < sort_.GetCount(); ++n) {
        inSort += static_cast<int32_t>(sort_.GetItemData(n)) == number ? 1 : 0;
      }
      enable(kAddColumnId, !inColumns);
      // A field may be sorted by twice, once per record type. With one entry the button stays on,
      // with two it goes off, and a full sort list turns it off for all fields.
      enable(kAddSortId, sort_.GetCount() < kMostSortVariables && inSort < 2);
    };
    if (field != nullptr && (field->GetFlags(false) & kFieldCalculated) == 0) {
      test(database.GetFieldNumber(selection.name.c_str(), false, false));
    } else if (!fieldChosen && GetAvailableTree().GetSelectedCategory() >= 0) {
      // A whole category can be added as columns but not as sort variables.
      enable(kAddColumnId, true);
    } else {
      for (const int index : recommended_.GetSelIndexes()) {
        test(static_cast<int32_t>(recommended_.GetItemData(index)));
      }
    }
    const bool sortable = ChildWithId(kAddSortId)->IsWindowEnabled();
    for (TWindow* control : std::initializer_list<TWindow*>{&sortGroup_, &sortIndex_, &sortFirstEvent_}) {
      control->EnableWindow(sortable);
    }
    // When sorting becomes possible, the index record is the default and an earlier choice of
    // first event is kept. When it is not possible, both buttons are cleared, so the next time
    // starts from the default.
    if (sortable && sortIndex_.GetCheck() != BF_CHECKED && sortFirstEvent_.GetCheck() != BF_CHECKED) {
      sortIndex_.Check();
    }
    if (!sortable) {
      sortIndex_.Uncheck();
      sortFirstEvent_.Uncheck();
    }
    UpdateListButtons();
    return;
  }
  TTableAxisListBox& tree = ActiveAxes();
  TTreeWindow& calculated = IsFrequencyForm() ? calculatedTree_ : eventTree_;
  bool fieldFits = false;
  if (const TTreeNode chosen = calculated.GetSelection(); chosen.IsValid()) {
    for (const auto& [id, axis] : axisButtons) {
      // A calculated variable can go to each axis that does not hold it yet; adding it there takes
      // it off the others.
      enable(id, !tree.ContainsVariable(axis, chosen.GetText()));
    }
  } else if (fieldChosen) {
    const std::string name =
        (IsFrequencyForm() && indexRecord_.GetCheck() == BF_CHECKED ? kIndexPrefix : "") + selection.name;
    for (const auto& [id, axis] : axisButtons) {
      const bool fits = CanAddToAxis(tree, axis, name, nullptr, false);
      enable(id, fits);
      fieldFits = fieldFits || fits;
    }
  } else if (tree.GetSelection().IsValid()) {
    // If the selection is not a variable, Remove is the only button that can come on, and only
    // when the selected axis holds something.
    enable(kRemoveId, tree.GetCount(tree.GetSelectedAxis()) > 0);
    const std::string variable = tree.GetSelectedVariable();
    if (!variable.empty()) {
      for (const auto& [id, up] : {std::pair{kMoveUpId, true}, std::pair{kMoveDownId, false}}) {
        enable(id, CanMoveAxisSelection(tree, up));
      }
      for (const auto& [id, axis] : axisButtons) {
        enable(id, CanAddToAxis(tree, axis, variable, nullptr, true));
      }
    }
  }
  // The index-record box is usable only while a database field fits on some axis. If only index
  // records are counted, it is checked and locked, because plain names would be removed by
  // RefreshCalculatedVariables.
  if (IsFrequencyForm()) {
    if (fieldFits) {
      const bool indexOnly = CountsIndexOnly();
      indexRecord_.EnableWindow(!indexOnly);
      if (indexOnly) {
        indexRecord_.Check();
      }
    } else {
      indexRecord_.Uncheck();
      indexRecord_.EnableWindow(false);
    }
  }
}

// The first and last chosen entries decide. With five entries and 0 and 3 chosen, Up is off
// because 0 is at the top, and Down is on because 3 is less than 4.
void TSIRTablePage::UpdateListButtons() {
  TListBox* list = GetActiveList();
  const std::vector<int> chosen = list != nullptr ? list->GetSelIndexes() : std::vector<int>{};
  listUp_.EnableWindow(!chosen.empty() && chosen.front() > 0);
  listDown_.EnableWindow(!chosen.empty() && chosen.back() < list->GetCount() - 1);
  listDelete_.EnableWindow(!chosen.empty());
}

void TSIRTablePage::EvSize(uint32_t sizeType, const TSize& size) {
  TTablePage::EvSize(sizeType, size);
  // A size message can arrive before the child controls have been created.
  if (frequencyAxes_.IsWindow()) {
    ArrangeControls();
  }
}

// Shows the controls of the current form and places them. The forms share the database tree, the
// Find button and some axis buttons, so everything is placed anew for each form and size.
void TSIRTablePage::ArrangeControls() {
  if (!frequencyAxes_.IsWindow()) {
    return;
  }
  const int32_t output = OutputType();
  const bool tables = output != kCaseListing && output != kFrequencies;
  const bool frequencies = output == kFrequencies;
  const bool listing = output == kCaseListing;
  const auto show = [](TWindow& control, bool shown) { control.ShowWindow(shown ? SW_SHOW : SW_HIDE); };
  for (const int id : {kAxesLabelId, kMoveUpId, kMoveDownId, kRemoveId, kPageId, kRowId, kColumnId}) {
    show(*ChildWithId(id), !listing);
  }
  show(GetAxisTree(), tables);
  show(eventLabel_, tables);
  show(eventTree_, tables);
  show(cohortLabel_, tables);
  for (TWindow* control : std::initializer_list<TWindow*>{&frequencyAxes_, &calculatedLabel_, &calculatedTree_,
                                                          &frequencyCohortLabel_, &indexRecord_}) {
    show(*control, frequencies);
  }
  for (TWindow* control : std::initializer_list<TWindow*>{
           &columnLabel_, &columns_, &sortLabel_, &sort_, &listUp_, &listDown_, &listDelete_, &recommendedLabel_,
           &recommended_, &listAvailableLabel_, &addColumn_, &addSort_, &sortGroup_, &sortIndex_, &sortFirstEvent_}) {
    show(*control, listing);
  }
  // The cohort and listing labels stand over the database tree in place of the base's.
  show(*ChildWithId(kAvailableLabelId), false);
  const TRect client = GetClientRect();
  const int m = LayoutMetrics.margin;
  const int v = LayoutMetrics.smallGap;
  const int bw = LayoutMetrics.buttonWidth;
  const int bh = LayoutMetrics.buttonHeight;
  const int label = eventLabel_.GetWindowRect().Height();
  // Three margins are taken off: left, right and the one between the list and the buttons. With a
  // client width of 400, a margin of 10 and buttons of 60, the lists are 310 wide and the buttons
  // start at 330.
  const int width = client.Width() - 3 * m - bw;
  const int right = client.Width() - m - bw;
  const uint32_t flags = SWP_NOZORDER | SWP_NOACTIVATE;
  const auto place = [&](TWindow& control, int x, int y, int w, int h) {
    // Negative sizes become 0, so a very small window collapses the controls. Their stacking
    // order, and with it the tab order, is left as it is.
    control.SetWindowPos(nullptr, x, y, std::max(w, 0), std::max(h, 0), flags);
  };
  if (!listing) {
    // Three panes share the height left after margins, labels and gaps. With a height of 400,
    // margin 10, labels of 12 and gaps of 4, each gets 336 / 3 = 112. The last pane runs to the
    // bottom margin and so takes up the rounding remainder.
    const int pane = (client.Height() - 2 * m - 3 * label - 2 * v) / 3;
    int top = m;
    place(*ChildWithId(kAxesLabelId), m, top, width, label);
    top += label;
    place(tables ? static_cast<TWindow&>(GetAxisTree()) : frequencyAxes_, m, top, width, pane);
    place(*ChildWithId(kMoveUpId), right, top, bw, bh);
    place(*ChildWithId(kMoveDownId), right, top + bh + v, bw, bh);
    place(*ChildWithId(kRemoveId), right, top + pane - bh, bw, bh);
    top += pane + v;
    place(tables ? eventLabel_ : calculatedLabel_, m, top, width, label);
    top += label;
    place(tables ? eventTree_ : calculatedTree_, m, top, width, pane);
    place(*ChildWithId(kPageId), right, top, bw, bh);
    place(*ChildWithId(kRowId), right, top + bh + v, bw, bh);
    place(*ChildWithId(kColumnId), right, top + 2 * (bh + v), bw, bh);
    if (frequencies) {
      // The box is wider than the buttons and reaches into the margins on both sides to make room
      // for its caption. With the widths above it runs from 320 to 396.
      place(indexRecord_, right - m, top + 3 * (bh + v), bw + 2 * m - v, bh);
    }
    top += pane + v;
    place(tables ? cohortLabel_ : frequencyCohortLabel_, m, top, width, label);
    top += label;
    place(GetAvailableTree(), m, top, width, client.Height() - m - top);
    place(*ChildWithId(kFindId), right, client.Height() - m - bh, bw, bh);
    return;
  }
  // The listing's right column is wider: it holds the record-type group.
  const int wide = bw * 8 / 5;
  const int listWidth = client.Width() - 3 * m - wide;
  const int listRight = client.Width() - m - wide;
  // Columns and sort variables stand side by side with the move buttons between them. At width
  // 400, each list is (400 - 30 - 60) / 2 = 155 wide; the buttons start at 170 and the sort list
  // at 235, with half a margin on either side of the buttons.
  const int half = (client.Width() - 3 * m - bw) / 2;
  const int pane = (client.Height() - 2 * m - 3 * label - 2 * v) / 3;
  int top = m;
  place(columnLabel_, m, top, half, label);
  place(sortLabel_, 2 * m + half + bw, top, half, label);
  top += label;
  place(columns_, m, top, half, pane);
  place(listUp_, m + half + m / 2, top, bw, bh);
  place(listDown_, m + half + m / 2, top + bh + v, bw, bh);
  place(listDelete_, m + half + m / 2, top + pane - bh, bw, bh);
  place(sort_, 2 * m + half + bw, top, half, pane);
  top += pane + v;
  place(recommendedLabel_, m, top, listWidth, label);
  top += label;
  place(recommended_, m, top, listWidth, pane);
  place(addColumn_, listRight, top, wide, bh);
  place(addSort_, listRight, top + bh + v, wide, bh);
  // The group starts below the two add buttons. Its height covers the caption, the two radio
  // buttons stacked without a gap, and a small gap at the bottom.
  const int groupTop = top + 2 * (bh + v);
  place(sortGroup_, listRight, groupTop, wide, label + 2 * bh + v);
  place(sortIndex_, listRight + v, groupTop + label, wide - 2 * v, bh);
  place(sortFirstEvent_, listRight + v, groupTop + label + bh, wide - 2 * v, bh);
  top += pane + v;
  place(listAvailableLabel_, m, top, listWidth, label);
  top += label;
  place(GetAvailableTree(), m, top, listWidth, client.Height() - m - top);
  place(*ChildWithId(kFindId), listRight, client.Height() - m - bh, wide, bh);
}
