/*
 * Lets the user choose the survival statistic, rate table, cause-of-death definition, treatment of
 * unknown causes, method and confidence level, and carries these to and from the session. The
 * statistic buttons lead: a change is written to the session at once, UpdateControls then enables
 * what the statistic, lists and database allow, and the dialog's pages are told to take their
 * defaults. Loading fills the rate tables and then the causes, either of which can change the
 * statistic, and ends with UpdateControls. The Selection page depends on this page for whether
 * there are rate tables and whether the chosen one uses other variables.
 */
#include "client/sessionui/survival/survival_statistic_page.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <utility>

#include "client/sessionui/common/page_access.h"
#include "client/sessionui/common/pre_run_box_answers.h"
#include "client/sessionui/survival/survival_dialog.h"
#include "client/sessionui/survival/survival_parameters_page.h"
#include "client/sessionui/survival/survival_selection_page.h"
#include "client/sessionui/survival/survival_templates.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/special_variable_kinds.h"
#include "engine/catalog/user_var_struct.h"
#include "engine/catalog/var_counter.h"
#include "engine/prerun/cause_of_death_variable.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "engine/subset/merged_variable_checks.h"
#include "library/core/qm_exception.h"
#include "library/formats/qm_format.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/cursor.h"

namespace {

// Longest cause name used when saving and when reselecting after a database change.
constexpr size_t kNameLimit = 199;
// Names passed to EditUserVariable are cut to this shorter length.
constexpr size_t kEditedNameLimit = 41;
// Used on loading when the session's level is 0 and on saving when the box is blank.
constexpr const char* kDefaultConfidence = "95";

int Checked(bool on) {
  return on ? BF_CHECKED : BF_UNCHECKED;
}

// The value of the first checked button of a group, or the fallback when none is checked.
template <typename T>
T FirstChecked(std::initializer_list<std::pair<const TRadioButton*, T>> buttons, T fallback) {
  // The caller's order decides only if more than one button is checked.
  for (const auto& [button, value] : buttons) {
    if (button->GetCheck() == BF_CHECKED) {
      return value;
    }
  }
  return fallback;
}

}  // namespace

TSrvStatisticPage::TSrvStatisticPage()
    : TVELLPage(kSurvStatisticTemplate),
      observed_(this, kObservedId),
      relative_(this, kRelativeId),
      causeSpecific_(this, kCauseSpecificId),
      expectedCrude_(this, kExpectedCrudeId),
      causeCrude_(this, kCauseCrudeId),
      rateTable_(this, kRateTableId),
      rateTableLabel_(this, kRateTableLabelId),
      causeGroup_(this, kCauseGroupId),
      causeList_(this, kCauseListId),
      editCause_(this, kEditCauseId),
      createCause_(this, kCreateCauseId),
      deleteCause_(this, kDeleteCauseId),
      unknownLabel_(this, kUnknownLabelId),
      excludeUnknown_(this, kExcludeUnknownId),
      unknownDead_(this, kUnknownDeadId),
      unknownOther_(this, kUnknownOtherId),
      unknownCensored_(this, kUnknownCensoredId),
      period_(this, kPeriodId),
      actuarial_(this, kActuarialId),
      kaplanMeier_(this, kKaplanMeierId),
      confidence_(this, kConfidenceId, "Confidence Levels", false, true, true, 0) {}

const TResponseTable& TSrvStatisticPage::Table() {
  using P = TSrvStatisticPage;
  // Built once and chained to the base table. The five statistic buttons share one handler, which
  // reads the group rather than the id. Edit and Delete also name CeCODSelected as their enabler,
  // and a double click in the cause list acts as Edit.
  static const TResponseTableFor<P> table(
      TVELLPage::Table(),
      {Command(kObservedId, &P::CmStatisticChanged), Command(kRelativeId, &P::CmStatisticChanged),
       Command(kCauseSpecificId, &P::CmStatisticChanged), Command(kExpectedCrudeId, &P::CmStatisticChanged),
       Command(kCauseCrudeId, &P::CmStatisticChanged), Command(kExcludeUnknownId, &P::SetModified),
       Command(kUnknownDeadId, &P::SetModified), Command(kUnknownCensoredId, &P::SetModified),
       Command(kPeriodId, &P::CmPeriodSurvival), Command(kActuarialId, &P::SetModified),
       Command(kKaplanMeierId, &P::SetModified), Command(kCreateCauseId, &P::CmCreateCOD),
       Command(kEditCauseId, &P::CmEditCOD, &P::CeCODSelected),
       Command(kDeleteCauseId, &P::CmDeleteCOD, &P::CeCODSelected), Notify(kCauseListId, LBN_DBLCLK, &P::CmEditCOD),
       Notify(kConfidenceId, EN_CHANGE, &P::EnTextChanged), Notify(kCauseListId, LBN_SELCHANGE, &P::CmCODSelChange),
       Notify(kRateTableId, CBN_SELCHANGE, &P::CmRateTableChanged)});
  return table;
}

// Gives kNone when no button is checked, which is how UpdateControls leaves the group when there
// is no cause or the database has no UnknownCODSelect value.
TUnknownCause TSrvStatisticPage::CheckedUnknownCause() const {
  return FirstChecked<TUnknownCause>({{&excludeUnknown_, TUnknownCause::kExclude},
                                      {&unknownCensored_, TUnknownCause::kCensored},
                                      {&unknownOther_, TUnknownCause::kDeadOfOthers},
                                      {&unknownDead_, TUnknownCause::kDead}},
                                     TUnknownCause::kNone);
}

// causeCrude_ is not tested because its code is the fallback, so a group with nothing checked also
// reads as kCauseSpecificProbSurvival.
int32_t TSrvStatisticPage::CheckedStatistic() const {
  return FirstChecked<int32_t>({{&observed_, statistic_codes::kObservedSurvival},
                                {&relative_, statistic_codes::kRelativeSurvival},
                                {&causeSpecific_, statistic_codes::kCauseSpecificSurvival},
                                {&expectedCrude_, statistic_codes::kCrudeProbSurvival}},
                               statistic_codes::kCauseSpecificProbSurvival);
}

// Sets all five buttons, since checking one from code does not by itself clear the others. A code
// outside the five leaves none checked.
void TSrvStatisticPage::CheckStatistic(int32_t statistic) {
  observed_.SetCheck(Checked(statistic == statistic_codes::kObservedSurvival));
  relative_.SetCheck(Checked(statistic == statistic_codes::kRelativeSurvival));
  causeSpecific_.SetCheck(Checked(statistic == statistic_codes::kCauseSpecificSurvival));
  expectedCrude_.SetCheck(Checked(statistic == statistic_codes::kCrudeProbSurvival));
  causeCrude_.SetCheck(Checked(statistic == statistic_codes::kCauseSpecificProbSurvival));
}

bool TSrvStatisticPage::IsPeriodSurvival() const {
  return period_.GetCheck() == BF_CHECKED;
}

// Settles the selection and checks first and the enabling after, because the enabling is worked
// out from them. It can be called at any time after the lists are filled, and calling it again
// changes nothing more.
void TSrvStatisticPage::UpdateControls() {
  hasTables_ = rateTable_.GetCount() > 0;
  rateTable_.EnableWindow(hasTables_);
  const bool causeStatistic = causeSpecific_.GetCheck() == BF_CHECKED || causeCrude_.GetCheck() == BF_CHECKED;
  // A cause statistic needs a definition, so the first one is taken when none is selected. The
  // empty name makes SelectCOD do this without a message and without marking the page modified.
  if (causeStatistic && causeList_.GetCount() > 0 && causeList_.GetSelIndex() < 0) {
    SelectCOD("", true);
  }
  const bool haveCause = causeStatistic && causeList_.GetSelIndex() >= 0;
  // The database is asked only when a cause is selected, as haveCause is tested first.
  const bool unknownSelect = haveCause && !GetDatabase()->GetSectionValue("UnknownCODSelect").IsEmpty();
  // Other statistics drop the selected cause. Going from cause-specific survival with the third
  // definition to relative and back therefore ends on the first definition, through the step
  // above.
  if (!causeStatistic || causeList_.GetSelIndex() < 0) {
    causeList_.SetSelIndex(-1);
  }
  TRadioButton* const unknownChoices[] = {&excludeUnknown_, &unknownDead_, &unknownOther_, &unknownCensored_};
  if (haveCause && unknownSelect) {
    bool anyChecked = false;
    for (const TRadioButton* choice : unknownChoices) {
      anyChecked = anyChecked || choice->GetCheck() == BF_CHECKED;
    }
    // Exclusion is the default when the choice first becomes available.
    if (!anyChecked) {
      excludeUnknown_.SetCheck(BF_CHECKED);
    }
    // Counting unknown causes as deaths of other causes is offered only with the cause-specific
    // crude statistic. Under plain cause-specific survival the choice moves to dead, so that no
    // disabled button stays checked.
    if (unknownOther_.GetCheck() == BF_CHECKED && causeCrude_.GetCheck() != BF_CHECKED) {
      unknownOther_.SetCheck(BF_UNCHECKED);
      unknownDead_.SetCheck(BF_CHECKED);
    }
  } else {
    // Cleared so that CheckedUnknownCause gives kNone rather than a choice the user can no longer
    // see as active.
    for (TRadioButton* choice : unknownChoices) {
      choice->SetCheck(BF_UNCHECKED);
    }
  }
  const bool hasCauses = DatabaseHasVariable(special_variable::kCauseOfDeath);
  causeSpecific_.EnableWindow(hasCauses);
  causeCrude_.EnableWindow(hasCauses);
  // Both of these statistics need expected rates; observed survival is never disabled here and
  // remains the way out.
  relative_.EnableWindow(hasTables_);
  expectedCrude_.EnableWindow(hasTables_);
  causeGroup_.EnableWindow(causeStatistic);
  causeList_.EnableWindow(causeStatistic);
  createCause_.EnableWindow(causeStatistic);
  const bool unknownEnabled = haveCause && unknownSelect;
  unknownLabel_.EnableWindow(unknownEnabled);
  excludeUnknown_.EnableWindow(unknownEnabled);
  unknownDead_.EnableWindow(unknownEnabled);
  unknownCensored_.EnableWindow(unknownEnabled);
  unknownOther_.EnableWindow(unknownEnabled && causeCrude_.GetCheck() == BF_CHECKED);
  const bool selected = causeStatistic && causeList_.GetSelIndex() >= 0;
  editCause_.EnableWindow(selected);
  deleteCause_.EnableWindow(selected);
}

// The same condition as the enabling of the two buttons at the end of UpdateControls; the two must
// be kept in step.
void TSrvStatisticPage::CeCODSelected(TCommandEnabler& enabler) {
  enabler.Enable((causeSpecific_.GetCheck() == BF_CHECKED || causeCrude_.GetCheck() == BF_CHECKED) &&
                 causeList_.GetSelIndex() >= 0);
}

// The session is set first because UpdateControls and SetDefaults on the other pages work from it:
// the Selection page, for one, reads the statistic from the session to decide which exclusions are
// forced.
void TSrvStatisticPage::CmStatisticChanged() {
  GetSession()->SetStatistic(CheckedStatistic());
  UpdateControls();
  SetModified();
  if (TVELLDialog* dialog = GetSessionDialog()) {
    dialog->ForEachCreatedPage([](TVELLPage& page) { page.SetDefaults(); });
  }
}

void TSrvStatisticPage::CmPeriodSurvival() {
  if (TSrvParamtersPage* parameters = SiblingPageAs<TSrvParamtersPage>(*this, TSurvivalDialog::kParametersTab)) {
    // The argument is true whether the box was turned on or off, so it does not carry the new
    // state; that is read with IsPeriodSurvival.
    parameters->PeriodModeChanged(true);
  }
  SetModified();
}

// False means that there are no expected rates for this database, and callers then move away from
// the statistics that need them.
bool TSrvStatisticPage::FillRateTables() {
  FillExpectedRateList(rateTable_, survival_parameters::kRateTableId);
  return rateTable_.GetCount() > 0;
}

void TSrvStatisticPage::SwitchToObserved() {
  GetSession()->SetStatistic(statistic_codes::kObservedSurvival);
  // Must come before CmStatisticChanged, which reads the buttons back into the session and would
  // otherwise restore the old statistic.
  CheckStatistic(statistic_codes::kObservedSurvival);
  CmStatisticChanged();
  hasTables_ = false;
}

bool TSrvStatisticPage::LoadFromSession() {
  TSession& session = *GetSession();
  int32_t statistic = session.GetStatistic();
  // A statistic that does not belong to this page becomes relative survival, in the session as
  // well as on the buttons. If it then turns out that there are no rate tables, SwitchToObserved
  // below changes it once more.
  if (statistic != statistic_codes::kRelativeSurvival && statistic != statistic_codes::kObservedSurvival &&
      statistic != statistic_codes::kCrudeProbSurvival && !IsCauseOfDeathStatistic(statistic)) {
    statistic = statistic_codes::kRelativeSurvival;
    session.SetStatistic(statistic);
  }
  CheckStatistic(statistic);
  kaplanMeier_.SetCheck(Checked(session.GetParameter(survival_parameters::kKaplanMeier) != 0));
  actuarial_.SetCheck(Checked(session.GetParameter(survival_parameters::kKaplanMeier) == 0));
  if (FillRateTables()) {
    // A stored id of 0 makes SelectExpectedRateTable take the database's default table.
    SelectExpectedRateTable(static_cast<int32_t>(session.GetParameter(survival_parameters::kRateTableId)));
    hasTables_ = true;
  } else {
    SwitchToObserved();
  }
  FillCODList();
  // Read from the session again, not from the local variable, because SwitchToObserved and
  // FillCODList may both have changed the statistic.
  if (IsCauseOfDeathStatistic(session.GetStatistic())) {
    std::string name;
    for (const auto& variable : session.GetVariables()) {
      if (variable->GetType() == TSessionVar::kCauseOfDeath) {
        name = variable->GetName();
        // A definition saved with the session may be unknown to the database. It is added from a
        // copy, which keeps the session's own variable as it was, and listed only if that
        // succeeds; otherwise SelectCOD below treats the name as missing.
        if (causeList_.FindStringExact(name, -1) < 0) {
          TSessionVar copy(*variable);
          TVarCounter scratch;
          if (AddVariableFromSession(*GetDatabase(), copy, &scratch, "")) {
            causeList_.AddString(name);
          }
        }
        // Only the first cause-of-death variable of the session is used.
        break;
      }
    }
    // The name is empty when the session has no such variable, and the first definition is then
    // selected silently.
    SelectCOD(name, true);
    // The first nonzero flag wins, in the order exclude, censor, other; none set means dead. With
    // both exclude and censor stored, exclude is checked. UpdateControls at the end clears the
    // choice again if the database does not support it.
    if (session.GetParameter(survival_parameters::kExcludeUnknownCause) != 0) {
      excludeUnknown_.SetCheck(BF_CHECKED);
    } else if (session.GetParameter(survival_parameters::kCensorUnknownCause) != 0) {
      unknownCensored_.SetCheck(BF_CHECKED);
    } else if (session.GetParameter(survival_parameters::kIncludeOtherCause) != 0) {
      unknownOther_.SetCheck(BF_CHECKED);
    } else {
      unknownDead_.SetCheck(BF_CHECKED);
    }
  }
  period_.SetCheck(Checked(session.GetParameter(survival_parameters::kPeriodMethod) != 0));
  const double confidence = session.GetParameter(survival_parameters::kConfidenceLevel);
  // Zero stands for no stored level. The %g format drops trailing zeros, so 95.0 shows as 95 and
  // 99.5 stays 99.5.
  if (confidence != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", confidence);
    confidence_.SetText(text);
  } else {
    confidence_.SetText(kDefaultConfidence);
  }
  if (TSurvivalDialog* dialog = DialogAs<TSurvivalDialog>(*this)) {
    dialog->SetCaseListing(session.GetParameter(survival_parameters::kCaseListing) != 0);
  }
  UpdateControls();
  return true;
}

// Stops with false when the cause cannot be added, the confidence level does not validate or an
// exception is thrown. Nothing is rolled back, so what was stored before that point stays in the
// session.
bool TSrvStatisticPage::SaveToSession() try {
  TSession& session = *GetSession();
  const int32_t statistic = CheckedStatistic();
  session.SetStatistic(statistic);
  if (kaplanMeier_.GetCheck() == BF_CHECKED) {
    session.SetParameter(survival_parameters::kKaplanMeier, 1);
  }
  // Comes before the selected index is read, since it can move the selection to another
  // definition.
  VerifyCODDefinitions(false);
  const int selected = causeList_.GetSelIndex();
  if (IsCauseOfDeathStatistic(statistic) && selected >= 0) {
    TWindowPreRunAnswers answers(*this);
    if (!AddCauseOfDeathVariable(session, *GetDatabase(), causeList_.GetString(selected).substr(0, kNameLimit), answers,
                                 QuietStore ? nullptr : this)) {
      return false;
    }
    StoreUnknownCause(session, CheckedUnknownCause());
  }
  session.SetRateTable(rateTable_.GetText().c_str());
  // With no table selected the stored id is left alone and no rate files are set. Otherwise the id
  // goes into the session first, because SetExpectedRateFiles is handed that session.
  const int table = rateTable_.GetSelIndex();
  if (table >= 0) {
    session.SetParameter(survival_parameters::kRateTableId,
                         static_cast<double>(static_cast<int32_t>(rateTable_.GetItemData(table))));
    GetDatabase()->SetExpectedRateFiles(session);
  }
  session.SetParameter(survival_parameters::kPeriodMethod, period_.GetCheck() == BF_CHECKED ? 1 : 0);
  // A blank box is filled in before validation, so the user sees the level that is stored.
  if (confidence_.GetText().empty()) {
    confidence_.SetText(kDefaultConfidence);
  }
  if (!confidence_.Validate()) {
    return false;
  }
  // std::atof gives 0 for text that is not a number, and LoadFromSession would read that as no
  // level, so this must follow Validate.
  session.SetParameter(survival_parameters::kConfidenceLevel, std::atof(confidence_.GetText().c_str()));
  return true;
} catch (const QmException& exception) {
  ShowExceptionDialog(this, exception);
  return false;
}

void TSrvStatisticPage::DatabaseChanged() {
  if (TSurvivalDialog* dialog = DialogAs<TSurvivalDialog>(*this)) {
    dialog->UpdateCaseListingAllowed();
  }
  // Dropping the selection leaves the name below empty, so a database without causes of death
  // brings no message about a missing definition.
  if (!DatabaseHasVariable(special_variable::kCauseOfDeath)) {
    causeList_.SetSelIndex(-1);
  }
  VerifyCODDefinitions(false);
  const int selected = causeList_.GetSelIndex();
  // Kept by name because FillCODList empties the list, and the same definition may have another
  // index in the new database.
  const std::string name = selected >= 0 ? causeList_.GetString(selected).substr(0, kNameLimit) : std::string();
  FillCODList();
  SelectCOD(name, true);
  if (QuietStore) {
    TSession& session = *GetSession();
    if (FillRateTables()) {
      // Zero asks for the new database's default, as the id of the previous table need not exist
      // here.
      SelectExpectedRateTable(0);
      hasTables_ = true;
    } else {
      // Only these two statistics need expected rates; the others stay as chosen when there are no
      // tables.
      const int32_t statistic = session.GetStatistic();
      if (statistic == statistic_codes::kRelativeSurvival || statistic == statistic_codes::kCrudeProbSurvival) {
        SwitchToObserved();
      }
      hasTables_ = false;
    }
    session.SetParameter(survival_parameters::kCutoffMonth, 12);
    session.SetParameter(survival_parameters::kLostMonth, 12);
    session.SetParameter(survival_parameters::kCutoffYear, 0);
    session.SetParameter(survival_parameters::kLostYear, 0);
  }
  UpdateControls();
}

void TSrvStatisticPage::ShowHelp() {
  ShowHelpTopic(this, "Survival_Statistic_Tab");
}

// Without cause-of-death data the list stays empty and a cause statistic moves to its counterpart
// based on expected rates: cause-specific crude to expected crude, cause-specific to relative.
// Going through CmStatisticChanged also updates the session and the other pages, so callers must
// not rely on a statistic read earlier.
void TSrvStatisticPage::FillCODList() try {
  causeList_.ClearList();
  if (DatabaseHasVariable(special_variable::kCauseOfDeath)) {
    for (const std::string& name : CauseOfDeathDefinitions(*GetDatabase())) {
      causeList_.AddString(name);
    }
  } else if (causeCrude_.GetCheck() == BF_CHECKED) {
    causeCrude_.SetCheck(BF_UNCHECKED);
    expectedCrude_.SetCheck(BF_CHECKED);
    CmStatisticChanged();
  } else if (causeSpecific_.GetCheck() == BF_CHECKED) {
    causeSpecific_.SetCheck(BF_UNCHECKED);
    relative_.SetCheck(BF_CHECKED);
    CmStatisticChanged();
  }
} catch (const QmException& exception) {
  ShowExceptionDialog(this, exception);
}

// With A and B listed, the name B selects index 1, an empty name selects index 0 silently, and C
// selects index 0 and counts as missing. With an empty list, any nonempty name is missing and
// nothing is selected.
void TSrvStatisticPage::SelectCOD(const std::string& name, bool allowMessage) {
  bool missing = false;
  bool selected = false;
  if (causeList_.GetCount() > 0) {
    int found = name.empty() ? 0 : causeList_.FindStringExact(name, -1);
    if (found < 0) {
      missing = true;
      found = 0;
    }
    causeList_.SetSelIndex(found);
    selected = true;
  } else {
    missing = !name.empty();
  }
  if (!missing) {
    return;
  }
  // A name containing a tilde is never reported, but the page is still marked modified below.
  if (name.find('~') == std::string::npos && allowMessage && QuietStore) {
    const std::string message =
        "ALERT:\n\nCould not locate Cause of Death variable:\n   " + name +
        (selected ? ".\n\nSwitching to first available definition." : ".\n\nCause of Death must be redefined.");
    MessageBox(message, "Cause of Death Definition", MB_OK | MB_ICONEXCLAMATION);
  }
  // Reached only when the name was not found: the selection no longer matches what was asked for,
  // whether or not a message was shown.
  SetModified();
}

// The name is taken before the check, which works on the list itself. If nothing is rejected the
// selection is left alone. SelectCOD may show its message only when report is false, so the user
// is not told twice.
void TSrvStatisticPage::VerifyCODDefinitions(bool report) {
  const int selected = causeList_.GetSelIndex();
  const std::string name = selected >= 0 ? causeList_.GetString(selected) : std::string();
  TVarCounter counter("COD");
  VerifyFieldExistence(causeList_, counter, false, "COD");
  if (counter.GetNumRejected() > 0) {
    if (report) {
      ReportInvalidVariables(counter, true);
    }
    SelectCOD(name, !report);
  }
}

void TSrvStatisticPage::SelectExpectedRateTable(int32_t id) {
  TSession& session = *GetSession();
  // The default is written to the session too, so later reads see the real id instead of 0. A
  // database without the entry leaves the id at 0.
  if (id == 0) {
    id = GetDatabase()->GetSection().GetInt("ExpRateTableID", 0);
    session.SetParameter(survival_parameters::kRateTableId, id);
  }
  int found = -1;
  for (int item = 0; item < rateTable_.GetCount() && found < 0; ++item) {
    if (static_cast<int32_t>(rateTable_.GetItemData(item)) == id) {
      found = item;
    }
  }
  if (found >= 0) {
    rateTable_.SetSelIndex(found);
  } else if (rateTable_.GetCount() > 0) {
    // The text depends on whether the session is marked modified, but either way the first table
    // is selected.
    const std::string message = std::string("ALERT:\n\nCould not locate the ") +
                                (session.GetParameter(session_parameters::kModified) != 0
                                     ? "saved expected rate table.\n\nSwitching to default."
                                     : "default expected rate table.\n\nSwitching to first available table.");
    MessageBox(message, "Open", MB_OK | MB_ICONEXCLAMATION);
    SetModified();
    rateTable_.SetSelIndex(0);
  }
  // Setting a combo box from code sends no CBN_SELCHANGE, so CmRateTableChanged does not run and
  // the flag has to be refreshed here, whichever table was selected.
  CheckRateTableVariables();
}

// Cleared first, so no selection or an unknown or empty section means no other variables. A
// section that names either Racevar or OtherVar1 is enough to set it; a missing entry reads as
// empty.
void TSrvStatisticPage::CheckRateTableVariables() {
  otherVariables_ = false;
  const int selected = rateTable_.GetSelIndex();
  if (selected < 0) {
    return;
  }
  const auto id = static_cast<int32_t>(rateTable_.GetItemData(selected));
  QmIniSection* section = GetSessionDialog()->Catalogue.GetSectionByID(id, kExpectedRateList);
  if (section != nullptr && section->GetNumLines() > 0) {
    otherVariables_ = *section->GetString("Racevar", "") != '\0' || *section->GetString("OtherVar1", "") != '\0';
  }
}

void TSrvStatisticPage::CmRateTableChanged() {
  // Must run before the Selection page is told, because that page asks this one whether the table
  // has other variables.
  CheckRateTableVariables();
  if (TSrvSelectionPage* selection = SiblingPageAs<TSrvSelectionPage>(*this, TSurvivalDialog::kSelectionTab)) {
    selection->UpdateRateTableExclusion();
  }
  SetModified();
}

void TSrvStatisticPage::CmCODSelChange() {
  // The unknown-cause choice and the Edit and Delete buttons depend on the selected cause.
  UpdateControls();
  SetModified();
}

void TSrvStatisticPage::CmCreateCOD() {
  const int selected = causeList_.GetSelIndex();
  // Remembered by name, since adding a definition can change the list and its indexes. Names of a
  // single character are not restored.
  const std::string remembered = selected >= 0 ? causeList_.GetString(selected) : std::string();
  const bool remember = remembered.size() > 1;
  if (!GetSessionDialog()->EditUserVariable("", UserVarStruct::kAdd, true, true)) {
    return;
  }
  if (remember) {
    const int found = causeList_.FindStringExact(remembered, -1);
    if (found >= 0) {
      causeList_.SetSelIndex(found);
    }
    excludeUnknown_.SetCheck(BF_CHECKED);
  } else {
    SetModified();
  }
  UpdateControls();
}

void TSrvStatisticPage::CmEditCOD() {
  TWaitCursor wait;
  const int selected = causeList_.GetSelIndex();
  // A double click in the list comes here without passing the enabler, so a missing selection has
  // to be caught.
  if (selected < 0) {
    return;
  }
  const std::string name = causeList_.GetString(selected).substr(0, kEditedNameLimit);
  if (GetSessionDialog()->EditUserVariable(name.c_str(), UserVarStruct::kReplace, true, true)) {
    UpdateControls();
  }
}

void TSrvStatisticPage::CmDeleteCOD() {
  const int selected = causeList_.GetSelIndex();
  if (selected < 0) {
    return;
  }
  // Copied before the entry is deleted, after which the index would refer to the following entry.
  const std::string name = causeList_.GetString(selected).substr(0, kEditedNameLimit);
  if (MessageBox("ALERT:\n\nYou are about to remove the variable '" + name + "'.\n\nAre you sure?",
                 "Delete Cause Of Death", MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return;
  }
  // Created only after the question is answered, so the wait cursor does not show over the message
  // box.
  TWaitCursor wait;
  causeList_.DeleteString(selected);
  GetSessionDialog()->EditUserVariable(name.c_str(), UserVarStruct::kDelete, true, true);
  // If the deletion left nothing selected, this picks the first remaining definition, or clears
  // the unknown-cause choice when the list is empty.
  UpdateControls();
  SetModified();
}
