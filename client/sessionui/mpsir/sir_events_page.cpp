/*
 * Lets the user choose the exit point of an MP-SIR analysis and the rate base's event groupings to
 * display, and carries those choices to and from the session. Loading sets the controls, fills the
 * variable list and then tries to match the stored event variable against it. Choosing a variable
 * refills the event list, applies default checks and rebuilds event_, which mirrors the selection.
 * An empty event_ name marks the mirror as stale, so it is cleared before a refill.
 * UpdateEventControls derives the enabled states from the current checks and lists. Saving
 * rebuilds event_ and adds it to the session.
 */
#include "client/sessionui/mpsir/sir_events_page.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "client/sessionui/common/vell_dialog.h"
#include "client/sessionui/mpsir/sir_templates.h"
#include "client/shell/control_helpers.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "client/shell/repeat_warning.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/catalog/special_variable_kinds.h"
#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_flags.h"
#include "engine/prerun/events_page_store.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/special_strings.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/search/qm_search_line.h"
#include "library/search/qm_search_statement.h"
#include "platform/ui/cursor.h"

namespace {

// ChosenVariable and UpdateEventVariables both cut the list text to this length, so that names
// taken from the list compare equal.
constexpr size_t kNameLength = 41;
// TVELLDialog::EditUserVariable modes.
constexpr int32_t kCreateMode = 0;
constexpr int32_t kModifyMode = 1;
constexpr int32_t kDeleteMode = 2;

// Gives the part of a label that is shown in the event list: "A~b~c" becomes "A". A label without
// a tilde is returned whole, because find then yields npos, and null gives an empty string.
std::string BeforeTilde(const char* text) {
  const std::string label = text != nullptr ? text : "";
  return label.substr(0, label.find('~'));
}

}  // namespace

// Undoes the suffix that BuildEventVariable appends to the chosen name, so a session name can be
// compared with the rate base's name. Other names come back unchanged.
std::string WithoutEventSuffix(const std::string& name) {
  const std::string suffix = kEventSuffix;
  if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return name.substr(0, name.size() - suffix.size());
  }
  return name;
}

TSIREventsPage::TSIREventsPage()
    : TVELLPage(kSIREventsTemplate),
      analysisGroup_(this, kAnalysisGroupId),
      multiple_(this, kMultipleId),
      single_(this, kSingleId),
      exitGroup_(this, kExitGroupId),
      exitAny_(this, kExitAnyId),
      exitDisplay_(this, kExitDisplayId),
      earlyMalignant_(this, kEarlyMalignantId),
      earlyCriteria_(this, kEarlyCriteriaId),
      editCriteria_(this, kEditCriteriaId),
      clearCriteria_(this, kClearCriteriaId),
      eventsLabel_(this, kEventsLabelId),
      events_(this, kEventsId),
      all_(this, kAllId),
      none_(this, kNoneId),
      variableLabel_(this, kVariableLabelId),
      variables_(this, kVariableId),
      create_(this, kCreateId),
      modify_(this, kModifyId),
      delete_(this, kDeleteId) {
  exit_.Init(this, "Early Exit Point Selection", kCriteriaId, true, true, true);
}

// The table is a function-local static, built on the first call and shared by every instance of
// the page. It chains to the base page's table.
const TResponseTable& TSIREventsPage::Table() {
  using P = TSIREventsPage;
  static const TResponseTableFor<P> table(
      TVELLPage::Table(),
      {Command(kMultipleId, &P::AnalysisTypeChanged), Command(kSingleId, &P::AnalysisTypeChanged),
       Command(kExitAnyId, &P::CmExitChanged), Command(kExitDisplayId, &P::CmExitChanged),
       Command(kEarlyMalignantId, &P::CmExitChanged), Command(kEarlyCriteriaId, &P::CmEarlyCriteria),
       Command(kEditCriteriaId, &P::EditExitCriteria), Command(kClearCriteriaId, &P::CmClearCriteria),
       Notify(kVariableId, CBN_SELCHANGE, &P::CmVariableChanged), Notify(kEventsId, LBN_SELCHANGE, &P::CmEventsChanged),
       Command(kAllId, &P::CmAll), Command(kNoneId, &P::CmNone), Command(kCreateId, &P::CmCreate),
       Command(kModifyId, &P::CmModify), Command(kDeleteId, &P::CmDelete)});
  return table;
}

bool TSIREventsPage::EvInitDialog(HWND focus) {
  const bool result = TVELLPage::EvInitDialog(focus);
  UpdateEventControls();
  return result;
}

TObRatebase* TSIREventsPage::Ratebase() const {
  return GetDatabase()->GetRatebase();
}

// Returns an empty string when nothing is selected. Callers use that as the sign that there is no
// variable to work on.
std::string TSIREventsPage::ChosenVariable() const {
  if (variables_.GetSelIndex() < 0) {
    return {};
  }
  return variables_.GetText().substr(0, kNameLength);
}

bool TSIREventsPage::IsOwnEventVariable(const std::string& name) const {
  TObRatebase* ratebase = Ratebase();
  return ratebase != nullptr && name == ratebase->GetEventVarName().GetCString();
}

bool TSIREventsPage::IsSingleOutcomeForced() const {
  return SingleOutcomeForced(*GetSession(), *GetDatabase());
}

// The order matters. The criteria check box is set before UpdateEventControls, which would
// otherwise clear the statement just loaded into exit_. ClearModified comes last because filling
// the event list marks the page as modified.
bool TSIREventsPage::LoadFromSession() {
  TSession& session = *GetSession();
  analysisGroup_.ShowWindow(SW_HIDE);
  if (session.GetParameter(mpsir_parameters::kMultipleOutcome) != 0) {
    multiple_.Check();
    single_.Uncheck();
  } else {
    single_.Check();
    multiple_.Uncheck();
    // The two exit buttons are set here for single outcome only. With multiple outcome,
    // UpdateEventControls unchecks and disables both.
    const bool atEvent = session.GetParameter(mpsir_parameters::kExitAtEvent) != 0;
    exitDisplay_.SetCheck(atEvent ? BF_CHECKED : BF_UNCHECKED);
    exitAny_.SetCheck(atEvent ? BF_UNCHECKED : BF_CHECKED);
  }
  earlyMalignant_.SetCheck(session.IntParameter(mpsir_parameters::kStopAtMalignantTumor) != 0 ? BF_CHECKED
                                                                                              : BF_UNCHECKED);
  earlyCriteria_.SetCheck(session.IntParameter(mpsir_parameters::kStopAtMatchingRecord) != 0 ? BF_CHECKED
                                                                                             : BF_UNCHECKED);
  const TSubset* stored = session.GetParameter(mpsir_parameters::kStopAtMatchingRecord) != 0
                              ? session.GetSubset(static_cast<int32_t>(TObSubset::kSirEarlyExit), 0)
                              : nullptr;
  exit_.SetStatements(GetDatabase(), TObSubset::kSirEarlyExit, stored != nullptr ? stored->GetDisplay() : "",
                      stored != nullptr ? stored->GetStatement() : "", false);
  UpdateEventControls();
  // With the name empty, UpdateEventVariables does not offer the variable of an earlier load to
  // the rate base again.
  event_.SetName("");
  UpdateEventVariables();
  RestoreEventVariable();
  ClearModified();
  return true;
}

// Selects the stored event variable only if the rate base still describes it in the same way. On
// each early return, the selection and default checks made by UpdateEventVariables stay in place.
void TSIREventsPage::RestoreEventVariable() {
  TSession& session = *GetSession();
  QmString stored;
  session.GetSpecialVariable(special_strings::kMpSirEventVar, stored);
  const TSessionVar* variable = session.GetVariableOfType(TSessionVar::kMpSirEvent);
  TObRatebase* ratebase = Ratebase();
  if (stored.IsEmpty() || variable == nullptr || ratebase == nullptr) {
    return;
  }
  std::string name = stored.GetCString();
  const std::string trimmed = WithoutEventSuffix(name);
  // Two stored spellings lead back to a list name: the usual suffix, or a single trailing
  // underscore after the rate base's own event variable. With an own variable "X", a stored "X_"
  // becomes "X".
  if (trimmed != name) {
    name = trimmed;
  } else if (!name.empty() && name.back() == '_' && IsOwnEventVariable(name.substr(0, name.size() - 1))) {
    name.pop_back();
  }
  int index = FindExactItem(variables_, name);
  // A variable that the session knows but the rate base does not is added to the rate base first,
  // so that its format can be looked up below.
  if (index < 0 && ratebase->AddVariable(*variable)) {
    variables_.InsertString(name, -1);
    index = FindExactItem(variables_, name);
  }
  if (index < 0) {
    return;
  }
  const std::shared_ptr<QmFormat> format = ratebase->GetFormat(name.c_str());
  // The base name must match unless the rate base's event variable is merged, and the numbers of
  // groupings must agree. The equal counts also let the loop below index both sides with the same
  // i.
  if (format == nullptr || !(ratebase->IsEventVarMerged() || ratebase->GetEventBaseName() == variable->GetBaseName()) ||
      variable->GetNumFormats() != format->GetNumLines()) {
    return;
  }
  // Saved event choices are positions in the grouping list. One differing label or value would
  // make them point at other groupings, so the whole restore is abandoned.
  for (int32_t i = 0; i < format->GetNumLines(); ++i) {
    const TVariableFormat& grouping = *variable->GetFormat(i);
    if (std::string(grouping.GetLabel()) != format->GetLine(i).GetLabel() ||
        std::string(grouping.GetValue()) != format->GetLine(i).GetValue()) {
      return;
    }
  }
  variables_.SetSelIndex(index);
  event_.SetName("");
  // FillEventList applies the default checks, so the stored set must be laid over them afterwards.
  // A missing or empty set leaves the defaults showing.
  FillEventList();
  QmSet* set = variable->GetEvents();
  if (set != nullptr && set->GetNumInSet() > 0) {
    CheckEventsFromSet(*set);
  }
}

// A parameter is written only when its control is on; an off control leaves the session's value as
// it is. A failed subset save does not stop the event variable from being built, but the method
// still returns false.
bool TSIREventsPage::SaveToSession() {
  try {
    TSession& session = *GetSession();
    if (multiple_.GetCheck() == BF_CHECKED) {
      session.SetParameter(mpsir_parameters::kMultipleOutcome, 1);
    } else if (exitDisplay_.GetCheck() == BF_CHECKED) {
      session.SetParameter(mpsir_parameters::kExitAtEvent, 1);
    }
    if (earlyMalignant_.GetCheck() == BF_CHECKED) {
      session.SetParameter(mpsir_parameters::kStopAtMalignantTumor, 1);
    }
    bool stored = true;
    if (earlyCriteria_.GetCheck() == BF_CHECKED) {
      session.SetParameter(mpsir_parameters::kStopAtMatchingRecord, 1);
      TVarCounter counter;
      stored = SaveSubset(exit_, counter);
    }
    // A rate base closed since the list was filled (its table gone) leaves no event variable to build.
    if (variables_.GetCount() > 0 && variables_.GetSelIndex() >= 0 && Ratebase() != nullptr) {
      BuildEventVariable(true);
    } else {
      session.SetSpecialString(special_strings::kMpSirEventVar, "");
    }
    return stored;
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
}

void TSIREventsPage::DatabaseChanged() {
  VerifyExitCriteria();
  UpdateEventControls();
}

void TSIREventsPage::ShowHelp() {
  ShowHelpTopic(this, "MP-SIR_Events_Tab");
}

// Brings dependent controls into line with the current checks, lists and database. It changes
// checks as well as enabled states, so it must run after each change that can affect them.
void TSIREventsPage::UpdateEventControls() {
  if (IsSingleOutcomeForced()) {
    single_.Check();
    multiple_.Uncheck();
    multiple_.EnableWindow(false);
  } else {
    multiple_.EnableWindow(true);
  }
  // Exit buttons have no meaning for multiple outcome, so both are cleared. On the way back to
  // single outcome neither is checked, and the branch below then picks exitAny_ as the default.
  if (multiple_.GetCheck() == BF_CHECKED) {
    exitAny_.Uncheck();
    exitDisplay_.Uncheck();
    exitAny_.EnableWindow(false);
    exitDisplay_.EnableWindow(false);
  } else {
    if (exitAny_.GetCheck() != BF_CHECKED && exitDisplay_.GetCheck() != BF_CHECKED) {
      exitAny_.Check();
    }
    exitAny_.EnableWindow(true);
    exitDisplay_.EnableWindow(true);
  }
  const bool behaviour = DatabaseHasVariable(special_variable::kBehaviour);
  if (!behaviour) {
    earlyMalignant_.Uncheck();
  }
  earlyMalignant_.EnableWindow(behaviour);
  const bool criteria = earlyCriteria_.GetCheck() == BF_CHECKED;
  // Unchecking the criteria box discards the statement and does not merely hide it. Checking the
  // box again starts from an empty one.
  if (!criteria) {
    exit_.Clear();
  }
  ChildWithId(kCriteriaId)->EnableWindow(criteria);
  editCriteria_.EnableWindow(criteria);
  clearCriteria_.EnableWindow(exit_.GetStatement().GetNumLines() > 0);
  const std::string name = variables_.GetCount() > 0 ? ChosenVariable() : std::string();
  const bool items = events_.GetCount() > 0;
  create_.EnableWindow(!name.empty() && items);
  // The rate base's own event variable can serve as the basis for a new one but cannot be modified
  // or deleted, so these two buttons need more than Create does.
  const bool editable = !name.empty() && Ratebase() != nullptr && !IsOwnEventVariable(name) && items;
  modify_.EnableWindow(editable);
  delete_.EnableWindow(editable);
}

void TSIREventsPage::AnalysisTypeChanged() {
  std::string notice;
  bool due = false;
  if (single_.GetCheck() == BF_CHECKED) {
    notice =
        "The Exit Point default settings for Single Outcome Analysis have changed as of Orbalux version 6.4.0.\n\n";
    // Both exit buttons are off when the user arrives from multiple outcome, since
    // UpdateEventControls cleared them. This test must therefore run before the call below, which
    // checks exitAny_.
    if (exitAny_.GetCheck() != BF_CHECKED && exitDisplay_.GetCheck() != BF_CHECKED) {
      notice += "The default Exit Point is now \"Exit at Any Event in Rate File\"\n";
      notice += "instead of \"Exit at Events Selected for Display\".\n";
      due = true;
    }
    if (DatabaseHasVariable(special_variable::kBehaviour) && earlyMalignant_.GetCheck() != BF_CHECKED) {
      notice += "\n\"Early Exit at Next Malignant Tumor\" has been added as a new option and is on by default.";
      due = true;
      earlyMalignant_.Check();
    }
  }
  if (multiple_.GetCheck() == BF_CHECKED) {
    earlyMalignant_.Uncheck();
  }
  SetModified();
  UpdateEventControls();
  if (due) {
    ShowRepeatWarning(this, "EarlyExitOnMalignant", "New Default Settings", notice.c_str(), nullptr, false);
  }
}

// Rebuilds the list from the rate base's fields and keeps the earlier choice if its name is still
// there. Otherwise the rate base's own event variable is selected. The event list is refilled in
// either case, which brings back the default checks.
void TSIREventsPage::UpdateEventVariables() {
  const std::string remembered = variables_.GetText().substr(0, kNameLength);
  variables_.ClearList();
  if (TObRatebase* ratebase = Ratebase(); ratebase != nullptr) {
    const std::string own = WithoutEventSuffix(event_.GetName());
    // A rate base that has no format for the variable mirrored in event_ is given it again, so
    // that the choice can appear in the list. This is skipped when the event variable is merged.
    if (!own.empty() && ratebase->GetFormat(own.c_str()) == nullptr && !ratebase->IsEventVarMerged()) {
      ratebase->AddVariable(event_);
    }
    for (int16_t n = 0; n < ratebase->GetNumFields(); ++n) {
      variables_.InsertString(ratebase->GetFieldByNumber(static_cast<uint16_t>(n)).GetName().GetCString(), -1);
    }
    int index = remembered.empty() ? -1 : FindExactItem(variables_, remembered);
    if (index < 0) {
      event_.SetName("");
      index = FindExactItem(variables_, ratebase->GetEventVarName().GetCString());
    }
    variables_.SetSelIndex(index);
  }
  event_.SetName("");
  FillEventList();
  variables_.Invalidate();
  events_.Invalidate();
}

// Shows the groupings of the chosen variable with their default checks and rebuilds event_ without
// storing it. It marks the page as modified even during a load, which is why LoadFromSession
// clears that mark at the end.
void TSIREventsPage::FillEventList() {
  events_.ClearList();
  const std::string name = ChosenVariable();
  TObRatebase* ratebase = Ratebase();
  if (variables_.GetCount() > 0 && !name.empty() && ratebase != nullptr) {
    const std::shared_ptr<QmFormat> format = ratebase->GetFormat(name.c_str());
    const QmField* field = ratebase->GetField(name.c_str(), false);
    // The caption tells where the variable comes from: the rate base's own, a field flagged as
    // user defined, or a variable that is neither.
    variableLabel_.SetText(IsOwnEventVariable(name) ? "Event Variable  (original):"
                           : field != nullptr && (field->GetFlags(false) & kFieldUserDefined) != 0
                               ? "Event Variable  (saved):"
                               : "Event Variable  (unsaved):");
    for (int32_t i = 0; format != nullptr && i < format->GetNumLines(); ++i) {
      events_.InsertString(BeforeTilde(format->GetLine(i).GetLabel()), -1);
    }
  } else {
    variableLabel_.SetText("Event Variable:");
    eventsLabel_.SetText("Events:");
  }
  if (events_.GetCount() > 0) {
    ApplyDefaultEvents();
    BuildEventVariable(false);
  }
  SetModified();
  UpdateEventControls();
}

// Clears every check first, then sets the defaults, so choices made by the user are lost. Callers
// that want a stored choice must apply it afterwards.
void TSIREventsPage::ApplyDefaultEvents() {
  const int count = events_.GetCount();
  for (int k = 0; k < count; ++k) {
    events_.GetItem(k)->Uncheck();
  }
  const std::string name = ChosenVariable();
  TObRatebase* ratebase = Ratebase();
  if (ratebase != nullptr && IsOwnEventVariable(name)) {
    // Checks the leading base groupings and the trailing value lines. With 10 items, 3 base
    // groupings and 2 value lines, items 0 to 2 and 8 to 9 are checked. The min and max keep both
    // loops in range when the two parts overlap or exceed the list.
    const int first = std::min<int>(ratebase->GetBaseGroupingCount(), count);
    for (int k = 0; k < first; ++k) {
      events_.GetItem(k)->Check();
    }
    for (int k = std::max(first, count - ratebase->GetValueLineCount()); k < count; ++k) {
      events_.GetItem(k)->Check();
    }
  } else if (ratebase != nullptr) {
    // For other variables the stored link text decides. Empty text or "true" checks everything;
    // other text is converted to a set of numbers that start at 1, so member 3 checks item 2.
    const std::string value = ratebase->GetEventLinks().GetString(name.c_str(), "");
    if (value.empty() || value == "true") {
      for (int k = 0; k < count; ++k) {
        events_.GetItem(k)->Check();
      }
    } else {
      QmString text(value.c_str());
      QmSet linked(count);
      ConvertSetText(linked, text, false);
      for (int k = 0; k < count; ++k) {
        if (linked.GetIsInSet(k + 1)) {
          events_.GetItem(k)->Check();
        }
      }
    }
  }
  events_.Invalidate();
  ShowEventCount();
}

// Set members count from 1 and list items from 0, hence k + 1. Items beyond the set's size are
// left unchecked instead of being looked up.
void TSIREventsPage::CheckEventsFromSet(QmSet& set) {
  const int count = events_.GetCount();
  for (int k = 0; k < count; ++k) {
    TCheckListItem& item = *events_.GetItem(k);
    item.Uncheck();
    if (k < set.GetNumRecords() && set.GetIsInSet(k + 1)) {
      item.Check();
    }
  }
  events_.Invalidate();
  ShowEventCount();
}

void TSIREventsPage::ShowEventCount() {
  int checked = 0;
  for (int k = 0; k < events_.GetCount(); ++k) {
    checked += events_.GetItem(k)->IsChecked() ? 1 : 0;
  }
  eventsLabel_.SetText("Events (" + std::to_string(checked) + " of " + std::to_string(events_.GetCount()) +
                       " Selected for Display):");
}

void TSIREventsPage::CheckAll(bool checked) {
  for (int k = 0; k < events_.GetCount(); ++k) {
    events_.GetItem(k)->SetState(checked ? BF_CHECKED : BF_UNCHECKED);
  }
  events_.Invalidate();
  ShowEventCount();
  SetModified();
}

// Fills event_ from the chosen variable and the checked events. With store false the session is
// left alone. The rate base must exist: SaveToSession tests for it, and FillEventList calls this
// only when the list holds events, which requires one.
bool TSIREventsPage::BuildEventVariable(bool store) {
  TObRatebase& ratebase = *Ratebase();
  TObDatabase& database = *GetDatabase();
  TSession& session = *GetSession();
  const std::string name = ChosenVariable();
  // The suffix keeps the session's variable apart from the rate base's variable of the same name.
  // CmVariableChanged strips it again to see which choice event_ stands for.
  event_.SetName((name + kEventSuffix).c_str());
  event_.SetBaseName(ratebase.GetEventBaseName().GetCString());
  event_.SetUserDescription(ratebase.GetVariableDescription(name.c_str()).GetCString());
  event_.SetType(TSessionVar::kMpSirEvent);
  event_.SetDimension(TSessionVar::kNotApplicable);
  const bool merged = ratebase.IsEventVarMerged();
  QmString sexVariable;
  // A merged variable's groupings also carry the text of their merged group. The sex variable's
  // name is fetched only here, so for an unmerged variable it stays empty.
  if (merged) {
    event_.SetOrigin(TSessionVar::kMerged);
    sexVariable = database.GetSectionValue("SexVar");
  } else {
    event_.SetOrigin(TSessionVar::kUser);
  }
  event_.ClearFormats();
  const std::shared_ptr<QmFormat> format = ratebase.GetFormat(name.c_str());
  for (int32_t i = 0; format != nullptr && i < format->GetNumLines(); ++i) {
    const QmFormatLine& line = format->GetLine(i);
    if (!merged) {
      event_.AddFormat(line.GetLabel(), line.GetValue(), nullptr);
      continue;
    }
    event_.AddFormat(line.GetLabel(), line.GetValue(), ratebase.GetMergedGroupText(static_cast<uint16_t>(i)));
    // Looks for the sex variable among the conditions in the label and sets the session parameter
    // if one uses it. This runs only when storing, because it writes to the session.
    if (store && !sexVariable.IsEmpty()) {
      const std::string label = line.GetLabel();
      const size_t tilde = label.find('~');
      // The statement's lines are the label's pieces after its first "~".
      std::string text;
      // The tildes after the first one become line breaks: "A~b~c" yields the two lines "b" and
      // "c". A label without a tilde leaves the text empty.
      if (tilde != std::string::npos) {
        for (const char c : std::string_view(label).substr(tilde + 1)) {
          text += c == '~' ? std::string("\r\n") : std::string(1, c);
        }
      }
      QmSearchStatement statement(text.c_str());
      for (int32_t l = 0; l < statement.GetNumLines(); ++l) {
        if (sexVariable == statement.GetLine(l).GetFieldName()) {
          session.SetParameter(mpsir_parameters::kSexInEventVariable, 1);
        }
      }
    }
  }
  // The set is sized to the list and numbered from 1, the same numbering that CheckEventsFromSet
  // reads back.
  QmSet set(events_.GetCount());
  for (int k = 0; k < events_.GetCount(); ++k) {
    if (events_.GetItem(k)->IsChecked()) {
      set.SelectRecord(k + 1, true);
    }
  }
  event_.SetEvents(&set);
  if (store) {
    // Stays 0 when the variable has no format, so the maximum is still assigned.
    int32_t largest = 0;
    if (format != nullptr) {
      format->GetMaxValue(&largest, 'I');
    }
    event_.SetMaxValue(largest);
    session.SetSpecialString(special_strings::kMpSirEventVar, event_.GetName());
    session.AddVariable(event_);
    AddVariable(ratebase.GetEventBaseName().GetCString(), nullptr, nullptr, TSessionVar::kNotSpecial, false);
  }
  return true;
}

// The criteria are edited against a database, so an ID of 0 is refused. The page is marked as
// modified only if the editor reports a change, and an exception is shown here without leaving the
// handler.
void TSIREventsPage::EditExitCriteria() {
  const TWaitCursor wait;
  try {
    if (GetDatabase()->GetID() == 0) {
      MessageBox("ERROR:\n\nThe database must be selected before the selection.", "Edit Selection",
                 MB_OK | MB_ICONSTOP);
      return;
    }
    if (exit_.Edit()) {
      SetModified();
      UpdateEventControls();
    }
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
  }
}

bool TSIREventsPage::VerifyExitCriteria() {
  return VerifySubsetShown(exit_, "Early Exit Point Selection", "Invalid Early Exit Point Selection",
                           "Early Exit Point Selection");
}

void TSIREventsPage::CmEarlyCriteria() {
  SetModified();
  UpdateEventControls();
}

void TSIREventsPage::CmClearCriteria() {
  exit_.Clear();
  SetModified();
  UpdateEventControls();
}

// Choosing the same variable again returns early. A refill would replace the user's event checks
// with the defaults.
void TSIREventsPage::CmVariableChanged() {
  if (WithoutEventSuffix(event_.GetName()) == ChosenVariable()) {
    return;
  }
  event_.SetName("");
  FillEventList();
}

void TSIREventsPage::CmEventsChanged() {
  ShowEventCount();
  SetModified();
}

void TSIREventsPage::CmCreate() {
  if (TVELLDialog* dialog = GetSessionDialog(); dialog != nullptr) {
    dialog->EditUserVariable("", kCreateMode, false);
  }
}

// After an accepted edit the checks return to the defaults, so earlier choices are not carried
// over. A cancelled edit leaves the page as it was.
void TSIREventsPage::CmModify() {
  const TWaitCursor wait;
  TVELLDialog* dialog = GetSessionDialog();
  if (dialog != nullptr && dialog->EditUserVariable(ChosenVariable().c_str(), kModifyMode, false)) {
    ApplyDefaultEvents();
    SetModified();
  }
}

// The name is read before the list entry is removed, because ChosenVariable depends on the
// selection. Clearing event_'s name keeps UpdateEventVariables from adding the deleted variable
// back to the rate base.
void TSIREventsPage::CmDelete() {
  const int chosen = variables_.GetSelIndex();
  TVELLDialog* dialog = GetSessionDialog();
  if (chosen < 0 || dialog == nullptr) {
    return;
  }
  const TWaitCursor wait;
  const std::string name = ChosenVariable();
  variables_.DeleteString(chosen);
  event_.SetName("");
  UpdateEventVariables();
  dialog->EditUserVariable(name.c_str(), kDeleteMode, false);
  SetModified();
}

void TSIREventsPage::EvSize(uint32_t sizeType, const TSize& size) {
  TVELLPage::EvSize(sizeType, size);
  // A size message can arrive before the child controls have windows, and there is nothing to
  // place yet.
  if (!all_.IsWindow()) {
    return;
  }
  const int m = LayoutMetrics.margin;
  const int bw = LayoutMetrics.buttonWidth;
  const int bh = LayoutMetrics.buttonHeight;
  const int v = LayoutMetrics.smallGap;
  const uint32_t flags = SWP_NOZORDER | SWP_NOACTIVATE;
  // Negative sizes are raised to 0, since in a small window the subtractions below can fall under
  // it.
  const auto place = [&](TWindow& control, int x, int y, int w, int h) {
    control.SetWindowPos(nullptr, x, y, std::max(w, 0), std::max(h, 0), flags);
  };
  // GetWindowRect gives screen coordinates, while SetWindowPos expects a child's position in its
  // parent's client area, hence the conversion.
  const auto origin = [&](TWindow& control) {
    TRect rect = control.GetWindowRect();
    TPoint point{rect.left, rect.top};
    ScreenToClient(point);
    return point;
  };
  // The left column: analysis type and exit point, the criteria edit stretching in height.
  const int left = std::max((size.cx - 3 * m) / 2, ScaledPixels(252));
  const TPoint groupTop = origin(exitGroup_);
  place(exitGroup_, m, groupTop.y, left, size.cy - m - groupTop.y);
  TWindow& criteria = *ChildWithId(kCriteriaId);
  const TPoint criteriaTop = origin(criteria);
  // Two margins are taken off: one below the group box and one inside it. The criteria edit then
  // ends a small gap above these buttons.
  const int buttonsTop = size.cy - 2 * m - bh;
  place(criteria, 2 * m, criteriaTop.y, left - 2 * m, buttonsTop - v - criteriaTop.y);
  place(editCriteria_, 2 * m, buttonsTop, bw, bh);
  place(clearCriteria_, 2 * m + bw + v, buttonsTop, bw, bh);
  // The right column: the variable with its buttons at the top, the events filling the rest.
  const int right = 2 * m + left;
  const int width = size.cx - m - right;
  const int labelHeight = variableLabel_.GetWindowRect().Height();
  int top = origin(variableLabel_).y;
  place(variableLabel_, right, top, width, labelHeight);
  top += labelHeight;
  place(variables_, right, top, width, variables_.GetWindowRect().Height());
  top += variables_.GetWindowRect().Height() + v;
  place(create_, right, top, bw, bh);
  place(modify_, right + bw + v, top, bw, bh);
  place(delete_, right + 2 * (bw + v), top, bw, bh);
  top += bh + v;
  place(eventsLabel_, right, top, width, labelHeight);
  top += labelHeight;
  // The All and None buttons are anchored to the bottom right corner, and the event list takes the
  // height left between its caption and them.
  const int bottom = size.cy - m - bh;
  place(events_, right, top, width, bottom - v - top);
  place(all_, size.cx - m - 2 * bw - v, bottom, bw, bh);
  place(none_, size.cx - m - bw, bottom, bw, bh);
}
