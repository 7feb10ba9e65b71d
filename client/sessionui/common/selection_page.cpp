/*
 * Moves the case selection, the person selection and the standard selections between a session and
 * the controls of one dialog page. LoadFromSession fills the controls, SaveToSession writes them
 * back, and DatabaseChanged fits them to a newly chosen database. personSelection_ steers all
 * three: while it is on, the narrowing and inclusion controls are stored, and while it is off, the
 * first-match box is. User edits end in SetModified, and handlers that can change what is
 * available also call UpdateControls. Code that flips personSelection_ must call Relayout too,
 * because the layout shows and hides the person controls.
 */
#include "client/sessionui/common/selection_page.h"

#include <array>
#include <string_view>
#include <vector>

#include "client/sessionui/common/vell_dialog.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/repeat_warning.h"
#include "engine/catalog/hidden_fields_scope.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/special_variable_kinds.h"
#include "engine/catalog/var_counter.h"
#include "engine/prerun/selection_page_store.h"
#include "engine/session/case_listing_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/values/value_range.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/cursor.h"
#include "platform/ui/picture_validator.h"

namespace {

// The operator without a narrowing (session_parameters::kSelectionOperator).
constexpr int32_t kNoOperator = 3;
// Operator combo index i stores kOperatorCodes[i]: at least, at most, exactly.
constexpr std::array<int32_t, 3> kOperatorCodes = {2, 0, 1};
// A combo index, not a stored code: entry 2 is "exactly", which is stored as kOperatorCodes[2] =
// 1.
constexpr int kExactly = 2;

// The most characters of the count that are read when stored, and when stepped.
constexpr size_t kCountStoreLimit = 22;
constexpr size_t kCountStepLimit = 19;
// These bounds serve the spinner's range and the check in EvCountStep.
constexpr int kCountLowest = 0;
constexpr int kCountHighest = 99;

// Dictionary flag of the fields that the person selection may not use.
constexpr uint32_t kPersonHiddenMask = 128;

// The index whose code equals value in codes; -1 when none does.
template <size_t N>
int IndexOf(const std::array<int32_t, N>& codes, int32_t value) {
  // With kOperatorCodes, the stored value 0 gives index 1 ("at most"), while kNoOperator, 3, is in
  // no entry and gives -1, which the combo box takes as no selection.
  for (size_t n = 0; n < N; ++n) {
    if (codes[n] == value) {
      return static_cast<int>(n);
    }
  }
  return -1;
}

}  // namespace

TSelectionPage::TSelectionPage(const std::string& templateName)
    : TStandardSelectionPage(templateName, {kMalignantId, kSexId, kKnownAgeId, kLimitedUseId}),
      editMain_(this, kEditMainId),
      clearMain_(this, kClearMainId),
      personGroup_(this, kPersonGroupId),
      narrow_(this, kNarrowId),
      narrowLabel_(this, kNarrowLabelId),
      indexLabel_(this, kIndexLabelId),
      operator_(this, kOperatorId),
      count_(this, kCountId),
      spinner_(this, kSpinnerId, &count_),
      recordKind_(this, kRecordKindId),
      matchingLabel_(this, kMatchingLabelId),
      editPerson_(this, kEditPersonId),
      clearPerson_(this, kClearPersonId),
      firstMatch_(this, kFirstMatchId),
      includeLabel_(this, kIncludeLabelId),
      inclusion_(this, kInclusionId),
      standardGroup_(this, kStandardGroupId) {
  main_.Init(this, "Case Selection", kMainId, true, true, true);
  person_.Init(this, "Person Selection", kPersonId, true, true, true);
  spinner_.Attr.Style |= UDS_SETBUDDYINT | UDS_ALIGNRIGHT;
}

// The table is built on the first call and shared by all pages of this class. Operator and count
// changes both lead to CheckMatchCount, because either can make a count of 0 unacceptable: 0 may
// stand under "exactly" but not once the operator becomes "at least".
const TResponseTable& TSelectionPage::Table() {
  using P = TSelectionPage;
  static const TResponseTableFor<TSelectionPage> table(
      TStandardSelectionPage::Table(),
      {Command(kEditMainId, &P::CmEditMain), Command(kEditPersonId, &P::CmEditPerson),
       Command(kClearMainId, &P::CmClearMain), Command(kClearPersonId, &P::CmClearPerson),
       Command(kMalignantId, &P::CmMalignant), Command(kSexId, &P::CmSex), Command(kKnownAgeId, &P::CmKnownAge),
       Command(kLimitedUseId, &P::CmLimitedUse), Command(kNarrowId, &P::CmNarrow),
       Command(kFirstMatchId, &P::SetModified), Notify(kOperatorId, CBN_SELCHANGE, &P::CheckMatchCount),
       Notify(kCountId, EN_CHANGE, &P::CheckMatchCount), Notify(kRecordKindId, CBN_SELCHANGE, &P::SetModified),
       Notify(kInclusionId, CBN_SELCHANGE, &P::SetModified), Notify(kSpinnerId, UDN_DELTAPOS, &P::EvCountStep)});
  return table;
}

// Every session type other than kFrequency is treated as a case listing. The answer picks the
// parameter that holds the malignant flag and the statement type of the main selection, so loading
// and saving must both ask here.
bool TSelectionPage::IsFrequency() const {
  return GetSession()->GetSessionType() == TSession::kFrequency;
}

bool TSelectionPage::EvInitDialog(HWND focus) {
  const bool result = TStandardSelectionPage::EvInitDialog(focus);
  count_.SetValidator(std::make_unique<TPXPictureValidator>("*#", true));
  spinner_.SetRange(kCountLowest, kCountHighest);
  UpdateControls();
  return result;
}

bool TSelectionPage::LoadFromSession() {
  TSession& session = *GetSession();
  TObDatabase* database = GetDatabase();
  // Setting the count's text raises EN_CHANGE and so CheckMatchCount, which would mark the session
  // edited if this flag were not up.
  loading_ = true;
  const int32_t malignantParameter =
      IsFrequency() ? rate_parameters::kStdSelectionMalignant : case_listing_parameters::kMalignantOnly;
  LoadStandardSelections(session.GetParameter(malignantParameter) != 0 ? kMalignantBit : 0);

  // A subset the session does not hold is loaded as two empty texts, so that a statement from an
  // earlier load does not stay on the page.
  const auto load = [&](TObSubset& subset, uint32_t type) {
    const TSubset* stored = session.GetSubset(static_cast<int32_t>(type), 0);
    subset.SetStatements(database, type, stored != nullptr ? stored->GetDisplay() : "",
                         stored != nullptr ? stored->GetStatement() : "", false);
  };
  load(main_, IsFrequency() ? TObSubset::kCaseSelection : TObSubset::kListingSelection);
  load(person_, TObSubset::kPersonSelection);

  // The lists are emptied first because a page can be loaded more than once. The order of the
  // strings is part of the stored format: the record kind is saved as its index, the inclusion as
  // its index plus one, and the operator through kOperatorCodes.
  operator_.ClearList();
  operator_.AddStrings({"at least", "at most", "exactly"});
  recordKind_.ClearList();
  recordKind_.AddStrings({"additional record(s)", "prior record(s)", "subsequent record(s)"});
  inclusion_.ClearList();
  inclusion_.AddStrings({"only the index record", "all records except the index record", "all the person's records"});

  const int32_t selectionType = session.IntParameter(session_parameters::kSelectionType);
  const bool hasPersons = DatabaseHasVariable(special_variable::kPersonId);
  bool turnedOff = false;
  // Both conditions are needed: a session that asks for person selection on a database without
  // person identifiers falls through to the branch that turns it off.
  personSelection_ = selectionType == selection_type::kPerson && hasPersons;
  if (personSelection_) {
    const int32_t personType = session.IntParameter(session_parameters::kPersonSelectionType);
    // Stored 1 gives entry 0, 2 gives entry 1, and any other value gives entry 2, all the person's
    // records. SaveToSession adds the one back, so entry 2 is stored as 3.
    inclusion_.SetSelIndex(personType == 1 ? 0 : personType == 2 ? 1 : 2);
    narrow_.Check();
    // The operator is selected before the count's text is set, since the text's change
    // notification checks the count against the operator. A stored 0 stays under "exactly" but is
    // shown as 1 under "at least".
    const int index = IndexOf(kOperatorCodes, session.IntParameter(session_parameters::kSelectionOperator));
    operator_.SetSelIndex(index);
    // kNoOperator matches no code, which is how a session without narrowing is recognised; the box
    // ticked just above is then unticked again.
    if (index < 0) {
      narrow_.Uncheck();
    }
    count_.SetText(std::to_string(session.IntParameter(session_parameters::kMatchCount)));
    const int32_t option = session.IntParameter(session_parameters::kSelectionOption);
    // An option outside 0 to 2 leaves the combo box without a selection, and SaveToSession then
    // does not write the parameter.
    recordKind_.SetSelIndex(option >= 0 && option <= 2 ? option : -1);
  } else if (!hasPersons) {
    if (selectionType == selection_type::kPerson) {
      turnedOff = true;
      MessageBox(kNoPersonIdentifiersText, "Error Opening Session", MB_OK | MB_ICONEXCLAMATION);
      person_.Clear();
    }
    firstMatch_.Uncheck();
  } else {
    firstMatch_.SetCheck(selectionType == selection_type::kFirstMatch ? BF_CHECKED : BF_UNCHECKED);
  }
  loading_ = false;
  VerifySelections();
  UpdateControls();
  Relayout();
  // The modified state is settled last, after the steps that may touch it. Dropping person
  // selection is a real difference from the stored session and counts as an edit; a plain load
  // does not.
  if (turnedOff) {
    SetModified();
  } else {
    ClearModified();
  }
  return true;
}

bool TSelectionPage::SaveToSession() {
  TSession& session = *GetSession();
  TVarCounter counter;
  bool stored = SaveSubset(main_, counter);
  // SaveSubset stands before the && so that the person statement is stored even when the main one
  // failed; swapping the operands would skip it.
  stored = SaveSubset(person_, counter) && stored;
  const bool frequency = IsFrequency();
  const uint32_t offered = StoreStandardSelections();
  // The tick counts only if the database offers this selection, as told by the mask that
  // StoreStandardSelections returns.
  if ((standardSelections_ & offered & kMalignantBit) != 0) {
    session.SetParameter(frequency ? rate_parameters::kStdSelectionMalignant : case_listing_parameters::kMalignantOnly,
                         1);
  }

  if (personSelection_) {
    session.SetParameter(session_parameters::kSelectionType, selection_type::kPerson);
    if (const int index = inclusion_.GetSelIndex(); index >= 0) {
      session.SetParameter(session_parameters::kPersonSelectionType, index + 1);
    }
    const int index = operator_.GetSelIndex();
    // An empty operator box is stored as kNoOperator, which LoadFromSession reads back as
    // narrowing switched off.
    session.SetParameter(session_parameters::kSelectionOperator,
                         index >= 0 ? kOperatorCodes[static_cast<size_t>(index)] : kNoOperator);
    const std::string count = count_.GetText();
    session.SetParameter(session_parameters::kMatchCount,
                         static_cast<double>(ReadLeadingNumber(std::string_view(count).substr(0, kCountStoreLimit))));
    if (const int kind = recordKind_.GetSelIndex(); kind >= 0) {
      session.SetParameter(session_parameters::kSelectionOption, kind);
    }
  } else {
    session.SetParameter(session_parameters::kSelectionType, firstMatch_.GetCheck() == BF_CHECKED
                                                                 ? selection_type::kFirstMatch
                                                                 : selection_type::kAllMatches);
    if (frequency) {
      CheckStandardSelectionSummaryFiles();
    }
  }
  // This runs after both branches, so that 0 is the last value this method writes to the parameter
  // when persons or first matches are selected in a frequency session with such files.
  if (frequency && (personSelection_ || firstMatch_.GetCheck() == BF_CHECKED) && session.GetNumFiles(1) > 0) {
    session.SetParameter(session_parameters::kUseSummaryFiles, 0);
  }
  return stored;
}

void TSelectionPage::DatabaseChanged() {
  TSession& session = *GetSession();
  VerifySelections();
  if (!DatabaseHasVariable(special_variable::kPersonId)) {
    // The question comes before the page's choices are changed, so that on Cancel the exception
    // leaves personSelection_ and the person statement as they were.
    if (personSelection_ && GetSessionDialog()->MessageBox(kNoPersonIdentifiersText, "Selection",
                                                           MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL) {
      throw xCancelDatabaseChange();
    }
    personSelection_ = false;
    person_.Clear();
    Relayout();
    firstMatch_.Uncheck();
  } else if (!personSelection_ && IsFrequency() &&
             (session.GetParameter(session_parameters::kModified) == 0 || QuietStore) &&
             DatabaseTurnsFirstMatchOn(session, *GetDatabase())) {
    // Reached only for frequency sessions that are not marked modified, or under QuietStore, so a
    // choice in an edited session is otherwise kept. The session and the check box are set
    // together to stay in step.
    session.SetParameter(session_parameters::kSelectionType, selection_type::kFirstMatch);
    firstMatch_.Check();
    MessageBox(kFirstMatchTurnedOnText, "Selection", MB_OK | MB_ICONEXCLAMATION);
  }
  ShowStandardSelections();
  UpdateControls();
}

// A database without a settings section and a section without the key both give false.
bool TSelectionPage::SelectsFirstMatchingRecord() const {
  QmIniSection* section = GetDatabaseSection();
  return section != nullptr && section->GetBool("SelectFirstMatchingRecord", false);
}

void TSelectionPage::UpdateControls() {
  // Callers may come before the controls have windows; there is nothing to enable then.
  if (!editMain_.IsWindow()) {
    return;
  }
  clearMain_.EnableWindow(main_.GetStatement().GetNumLines() > 0);
  if (IsFrequency() && !personSelection_) {
    firstMatch_.EnableWindow(DatabaseHasVariable(special_variable::kPersonId));
  }
  const bool narrowing = narrow_.GetCheck() == BF_CHECKED;
  for (TWindow* control : std::initializer_list<TWindow*>{&narrowLabel_, &operator_, &spinner_, &count_, &recordKind_,
                                                          &matchingLabel_, &editPerson_}) {
    control->EnableWindow(narrowing);
  }
  // Clearing needs both narrowing and a statement with at least one line.
  clearPerson_.EnableWindow(narrowing && person_.GetStatement().GetNumLines() > 0);
}

// One counter gathers the variables of both statements, and the context set between them tells
// which statement a variable came from. An exception ends the check and is shown here, so loading
// or changing the database goes on afterwards.
void TSelectionPage::VerifySelections() {
  try {
    TVarCounter counter("Main Selection");
    main_.Verify(GetDatabase(), GetSession(), &counter, true);
    counter.SetContext("Person Selection");
    person_.Verify(GetDatabase(), GetSession(), &counter, true);
    if (counter.GetNumVariables() > 0) {
      counter.ReportRejected(this, counter.GetNumRejected() > 0 ? "Invalid Selection" : "Selection", 7, false);
    }
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
  }
}

void TSelectionPage::EditSelection(TObSubsetUI& subset, const char* keyList, uint32_t mask) {
  const TWaitCursor wait;
  TObDatabase& database = *GetDatabase();
  if (database.GetID() == 0) {
    MessageBox("ERROR:\n\nThe database must be chosen before the selection.", "Edit Selection", MB_OK | MB_ICONSTOP);
    return;
  }
  try {
    // The editor may raise; the dictionary's hidden marks go back on every path, so that later conversions
    // do not refuse statements on the fields hidden for the editor.
    const THiddenFieldsScope restore(database, keyList, mask);
    if (subset.Edit()) {
      SetModified();
      UpdateControls();
    }
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
  }
}

void TSelectionPage::CmEditMain() {
  EditSelection(main_, "Countvar", 0);
}

// Besides its own key list, this passes a flag mask, where the main editor passes 0, so that
// fields flagged as barred from person selection are hidden too.
void TSelectionPage::CmEditPerson() {
  EditSelection(person_, "PersonIDVars", kPersonHiddenMask);
}

void TSelectionPage::ClearSelection(TObSubset& subset) {
  subset.Clear();
  SetModified();
  UpdateControls();
}

void TSelectionPage::CmClearMain() {
  ClearSelection(main_);
}

void TSelectionPage::CmClearPerson() {
  ClearSelection(person_);
}

// Runs on a click and also from TogglePersonSelection, so it must cope with person selection being
// off: the box is then forced off and the clearing branch follows.
void TSelectionPage::CmNarrow() {
  if (!personSelection_) {
    narrow_.Uncheck();
  }
  if (narrow_.GetCheck() == BF_CHECKED) {
    // Defaults are filled in only when no operator is chosen, giving "at least 1 additional
    // record(s)"; an existing choice is kept.
    if (operator_.GetSelIndex() < 0) {
      operator_.SetSelIndex(0);
      count_.SetText("1");
      recordKind_.SetSelIndex(0);
    }
  } else {
    person_.Clear();
    operator_.SetSelIndex(-1);
    recordKind_.SetSelIndex(-1);
    count_.Clear();
    // The first-match box returns to the database's own default, ready for when person selection
    // is switched off.
    firstMatch_.SetCheck(SelectsFirstMatchingRecord() ? BF_CHECKED : BF_UNCHECKED);
  }
  UpdateControls();
  SetModified();
}

void TSelectionPage::CheckMatchCount() {
  if (narrow_.GetCheck() == BF_CHECKED && operator_.GetSelIndex() != kExactly) {
    const std::string text = count_.GetText();
    // A 0 is replaced by 1 and the text selected, so that the next digit typed overwrites it.
    // SetText raises EN_CHANGE again, but the nested call reads 1 and stops there.
    if (ReadLeadingNumber(text) == 0) {
      count_.SetText("1");
      count_.SetFocus();
      count_.SetSelection(0, -1);
    }
  }
  if (!loading_) {
    SetModified();
  }
}

bool TSelectionPage::EvCountStep(TNmUpDown& step) {
  const std::string text = count_.GetText();
  const int64_t value = ReadLeadingNumber(std::string_view(text).substr(0, kCountStepLimit)) + step.iDelta;
  // A step out of range is dropped, not clamped: 99 plus 1 gives 100 and the text stays. Stepping
  // from 1 to 0 under "at least" passes here, and CheckMatchCount then puts back 1.
  if (value >= kCountLowest && value <= kCountHighest) {
    count_.SetText(std::to_string(value));
    count_.SetFocus();
    count_.SetSelection(0, -1);
    CheckMatchCount();
  }
  return true;
}

// The switch is flipped first because Relayout and CmNarrow both read it. Listings start with all
// the person's records, and Layout keeps that combo box disabled for them; frequency sessions
// start with only the index record. Switching off lets CmNarrow clear the person statement.
void TSelectionPage::TogglePersonSelection() {
  personSelection_ = !personSelection_;
  Relayout();
  const bool listing = !IsFrequency();
  if (personSelection_) {
    inclusion_.SetSelIndex(listing ? 2 : 0);
  }
  CmNarrow();
  if (personSelection_ && listing) {
    ShowRepeatWarning(this, "PersonSelection", "Person Selection",
                      "When Person Selection is enabled, all records for each\n\nqualifying person will be included "
                      "in the resulting matrix.\n",
                      "", false);
  }
}
