/*
 * Reads the radio buttons, boxes and edits of one dialog page out of the session and writes them
 * back, and keeps them consistent while the user works. EnableControls is the centre: the handlers
 * for output type, counted records and database changes set a few controls and then let it clear
 * and grey out the rest. A change of output type goes into the session at once, because the table
 * page lays itself out from that parameter. A change of the counted records is passed to the table
 * page directly, which asks back through IsCountChecked. Loading ends with DatabaseChanged, so
 * stored choices are fitted to the open database.
 */
#include "client/sessionui/mpsir/sir_statistic_page.h"

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "client/sessionui/common/level_dialogs.h"
#include "client/sessionui/common/pre_run_box_answers.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/sessionui/mpsir/sir_dialog.h"
#include "client/sessionui/mpsir/sir_table_page.h"
#include "client/sessionui/mpsir/sir_templates.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "engine/catalog/ob_database.h"
#include "engine/prerun/case_listing_switch.h"
#include "engine/prerun/mpsir_frequency_records.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "library/core/qm_exception.h"

namespace {

// Values of the session's output type. Reading treats anything other than 1 and 2 as SIR tables,
// so an unknown value such as 7 still leaves one of the three buttons checked.
constexpr int32_t kSirTables = 0;
constexpr int32_t kCaseListing = 1;
constexpr int32_t kFrequencies = 2;
// The most characters of the event list that SaveToSession stores; the rest is cut off.
constexpr size_t kEventsLength = 149;

}  // namespace

TSIRStatisticPage::TSIRStatisticPage()
    : TVELLPage(kSIRStatisticTemplate),
      sirTables_(this, kSirTablesId),
      frequencies_(this, kFrequenciesId),
      caseListing_(this, kCaseListingId),
      limitToEvents_(this, kLimitToEventsId),
      countGroup_(this, kCountGroupId),
      indexOnly_(this, kIndexOnlyId),
      nonIndex_(this, kNonIndexId),
      eventRecords_(this, kEventRecordsId),
      nonEventRecords_(this, kNonEventRecordsId),
      priorRecords_(this, kPriorRecordsId),
      eventsOfInterest_(this, kEventsOfInterestId, "Event Records", true, false, true, 0),
      intervalsGroup_(this, kIntervalsGroupId),
      approximate_(this, kApproximateId),
      exact_(this, kExactId),
      level_(this, kLevelId, "Confidence Levels", false, true, true, 0),
      levelLabel_(this, kLevelLabelId),
      percentSign_(this, kPercentSignId),
      percentagesGroup_(this, kPercentagesGroupId),
      noPercentages_(this, kNoPercentagesId),
      rowPercentages_(this, kRowPercentagesId),
      columnPercentages_(this, kColumnPercentagesId) {}

const TResponseTable& TSIRStatisticPage::Table() {
  using P = TSIRStatisticPage;
  // The table is built on the first call and shared by all pages of this class. Controls that
  // affect no others go straight to SetModified, while those that change what else applies have
  // handlers of their own.
  static const TResponseTableFor<P> table(
      TVELLPage::Table(),
      {Command(kSirTablesId, &P::EvStatisticChange), Command(kFrequenciesId, &P::EvStatisticChange),
       Command(kCaseListingId, &P::EvStatisticChange), Command(kLimitToEventsId, &P::SetModified),
       Command(kNonEventRecordsId, &P::SetModified), Command(kPriorRecordsId, &P::SetModified),
       Notify(kEventsOfInterestId, EN_CHANGE, &P::EnTextChanged), Notify(kLevelId, EN_CHANGE, &P::EnTextChanged),
       Command(kIndexOnlyId, &P::EvCountTypeChange), Command(kNonIndexId, &P::EvCountTypeChange),
       Command(kEventRecordsId, &P::EvEventRecordsChange), Command(kApproximateId, &P::EvCIMethodChange),
       Command(kExactId, &P::EvCIMethodChange)});
  return table;
}

bool TSIRStatisticPage::LoadFromSession() {
  TSession& session = *GetSession();
  const int32_t output = session.IntParameter(mpsir_parameters::kOutputTableType);
  sirTables_.SetCheck(output != kCaseListing && output != kFrequencies ? BF_CHECKED : BF_UNCHECKED);
  frequencies_.SetCheck(output == kFrequencies ? BF_CHECKED : BF_UNCHECKED);
  caseListing_.SetCheck(output == kCaseListing ? BF_CHECKED : BF_UNCHECKED);
  if (output == kCaseListing) {
    limitToEvents_.SetCheck(session.IntParameter(mpsir_parameters::kLimitToEvents) != 0 ? BF_CHECKED : BF_UNCHECKED);
  }
  const double level = session.GetParameter(mpsir_parameters::kConfidenceLevel);
  // A level of 0 stands for one not stored yet. The page then starts with the exact method, and
  // EvCIMethodChange fills in "95" if the edit is empty. With a stored level, the method comes
  // from the session too.
  if (level != 0) {
    level_.SetText(LevelText(level).c_str());
    const bool exact = session.GetParameter(mpsir_parameters::kExactMethod) != 0;
    exact_.SetCheck(exact ? BF_CHECKED : BF_UNCHECKED);
    approximate_.SetCheck(exact ? BF_UNCHECKED : BF_CHECKED);
  } else {
    exact_.Check();
    approximate_.Uncheck();
    EvCIMethodChange();
  }
  const bool events = session.GetParameter(mpsir_parameters::kEventRecordsForFrequency) != 0;
  const bool prior = session.GetParameter(mpsir_parameters::kPriorRecordsForFrequency) != 0;
  const bool nonEvents = session.GetParameter(mpsir_parameters::kNonEventRecordsForFrequency) != 0;
  // With the index record counted, the other three record kinds are not shown here; EnableControls
  // unchecks them and empties the event list when DatabaseChanged runs below.
  if (CountsTheIndexRecord(session)) {
    indexOnly_.Check();
    nonIndex_.Uncheck();
  } else {
    nonIndex_.Check();
    indexOnly_.Uncheck();
    eventRecords_.SetCheck(events ? BF_CHECKED : BF_UNCHECKED);
    if (events) {
      eventsOfInterest_.SetText(session.GetSpecialString(special_strings::kMpSirFrequencyEventVar));
    }
    priorRecords_.SetCheck(prior ? BF_CHECKED : BF_UNCHECKED);
    nonEventRecords_.SetCheck(nonEvents ? BF_CHECKED : BF_UNCHECKED);
  }
  const int32_t percentages = session.IntParameter(mpsir_parameters::kPercentagesDimension);
  noPercentages_.SetCheck(percentages != 1 && percentages != 2 ? BF_CHECKED : BF_UNCHECKED);
  rowPercentages_.SetCheck(percentages == 1 ? BF_CHECKED : BF_UNCHECKED);
  columnPercentages_.SetCheck(percentages == 2 ? BF_CHECKED : BF_UNCHECKED);
  DatabaseChanged();
  // Filling the controls can itself mark the page changed, as EvCIMethodChange does, so the mark
  // is cleared last.
  ClearModified();
  return true;
}

bool TSIRStatisticPage::SaveToSession() {
  try {
    TSession& session = *GetSession();
    session.SetParameter(mpsir_parameters::kOutputTableType, Checked(caseListing_)   ? kCaseListing
                                                             : Checked(frequencies_) ? kFrequencies
                                                                                     : kSirTables);
    if (Checked(limitToEvents_)) {
      session.SetParameter(mpsir_parameters::kLimitToEvents, 1);
    }
    // A failed level check does not stop the save: the remaining choices are still stored, and the
    // failure is reported through the return value.
    bool stored = level_.Validate();
    const std::string level = level_.GetText();
    // An empty level leaves both the level and the method parameter untouched, since the method
    // has no meaning without a level.
    if (!level.empty()) {
      session.SetParameter(mpsir_parameters::kConfidenceLevel, std::strtod(level.c_str(), nullptr));
      if (Checked(exact_)) {
        session.SetParameter(mpsir_parameters::kExactMethod, 1);
      }
    }
    if (Checked(indexOnly_)) {
      session.SetParameter(mpsir_parameters::kIndexOnlyForFrequency, 1);
    } else {
      if (Checked(eventRecords_)) {
        session.SetParameter(mpsir_parameters::kEventRecordsForFrequency, 1);
        session.SetSpecialString(special_strings::kMpSirFrequencyEventVar,
                                 eventsOfInterest_.GetText().substr(0, kEventsLength).c_str());
      }
      if (Checked(priorRecords_)) {
        session.SetParameter(mpsir_parameters::kPriorRecordsForFrequency, 1);
      }
      if (Checked(nonEventRecords_)) {
        session.SetParameter(mpsir_parameters::kNonEventRecordsForFrequency, 1);
      }
    }
    TWindowPreRunAnswers answers(*this);
    // The check stands before "&& stored" so that it runs even when the level was already found
    // invalid; the other way round, short-circuiting would skip it.
    stored = CheckFrequencyRecordKinds(session, answers) && stored;
    session.SetParameter(mpsir_parameters::kPercentagesDimension, Checked(rowPercentages_)      ? 1
                                                                  : Checked(columnPercentages_) ? 2
                                                                                                : 0);
    return stored;
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
}

// Where the database does not allow a case listing, a chosen listing falls back to SIR tables. The
// buttons are switched before EvStatisticChange, because that handler works out the new type from
// them and passes it to the other pages.
void TSIRStatisticPage::DatabaseChanged() {
  TObDatabase* database = GetDatabase();
  const bool noListing = database != nullptr && !CaseListingAllowed(TSession::kMpSir, *database);
  if (noListing && Checked(caseListing_)) {
    SwitchCaseListingOff(*GetSession(), *database);
    caseListing_.Uncheck();
    sirTables_.Check();
    EvStatisticChange();
  }
  caseListing_.EnableWindow(!noListing);
  EnableControls();
}

void TSIRStatisticPage::ShowHelp() {
  ShowHelpTopic(this, "MP-SIR_Statistic_Tab");
}

bool TSIRStatisticPage::IsCountChecked(int kind) const {
  if (kind == kIndexRecordCount) {
    return Checked(indexOnly_);
  }
  return kind == kEventRecordCount && Checked(eventRecords_);
}

void TSIRStatisticPage::TurnPercentagesOff() {
  noPercentages_.Check();
  rowPercentages_.Uncheck();
  columnPercentages_.Uncheck();
  GetSession()->SetParameter(mpsir_parameters::kPercentagesDimension, 0);
  SetModified();
}

// The three clearing steps depend on their order: a separate event date forces the index record,
// without the non-index choice no record kind stays checked, and without event records the event
// list is emptied. Unchecking one button can thus run through all of them. The enabled states are
// set afterwards, from the settled checks.
void TSIRStatisticPage::EnableControls() {
  if (GetDatabase()->IsEventDateSeparate()) {
    indexOnly_.Check();
    nonIndex_.Uncheck();
  }
  if (!Checked(nonIndex_)) {
    eventRecords_.Uncheck();
    priorRecords_.Uncheck();
    nonEventRecords_.Uncheck();
  }
  if (!Checked(eventRecords_)) {
    eventsOfInterest_.SetText("");
  }
  const bool frequencies = Checked(frequencies_);
  const bool nonIndex = frequencies && Checked(nonIndex_);
  const bool separate = GetDatabase()->IsEventDateSeparate();
  countGroup_.EnableWindow(frequencies);
  indexOnly_.EnableWindow(frequencies);
  nonIndex_.EnableWindow(frequencies && !separate);
  eventRecords_.EnableWindow(nonIndex);
  priorRecords_.EnableWindow(nonIndex);
  nonEventRecords_.EnableWindow(nonIndex);
  eventsOfInterest_.EnableWindow(frequencies && Checked(eventRecords_));
  for (TWindow* control :
       std::initializer_list<TWindow*>{&percentagesGroup_, &noPercentages_, &rowPercentages_, &columnPercentages_}) {
    control->EnableWindow(frequencies);
  }
  const bool tables = Checked(sirTables_);
  for (TWindow* control : std::initializer_list<TWindow*>{&intervalsGroup_, &approximate_, &exact_, &level_,
                                                          &levelLabel_, &percentSign_}) {
    control->EnableWindow(tables);
  }
  limitToEvents_.EnableWindow(Checked(caseListing_));
}

void TSIRStatisticPage::EvStatisticChange() {
  SetModified();
  EnableControls();
  // Choosing a case listing turns the limit to events on by default, and leaving it turns the
  // limit off, so an earlier choice does not survive a switch away and back.
  limitToEvents_.SetCheck(Checked(caseListing_) ? BF_CHECKED : BF_UNCHECKED);
  // The type must be in the session before the pages are called: the table page's SetDefaults
  // reads it from there to decide which controls to show.
  GetSession()->SetParameter(mpsir_parameters::kOutputTableType, Checked(caseListing_)   ? kCaseListing
                                                                 : Checked(frequencies_) ? kFrequencies
                                                                                         : kSirTables);
  if (TVELLDialog* dialog = GetSessionDialog(); dialog != nullptr) {
    dialog->ForEachCreatedPage([](TVELLPage& page) { page.SetDefaults(); });
  }
}

// Keeps at least one record kind checked under the non-index choice. Coming from the index record,
// where EnableControls had cleared all three, event records are checked and the call below gives
// them the list "1,2,3+".
void TSIRStatisticPage::EvCountTypeChange() {
  if (Checked(nonIndex_) && !Checked(priorRecords_) && !Checked(nonEventRecords_)) {
    eventRecords_.Check();
  }
  EvEventRecordsChange();
}

void TSIRStatisticPage::EvEventRecordsChange() {
  // The default list has to be set before EnableControls, which enables the edit or, with event
  // records unchecked, empties it again. Unchecking and rechecking the box therefore brings back
  // "1,2,3+" and not the earlier text.
  if (eventsOfInterest_.GetText().empty() && Checked(eventRecords_)) {
    eventsOfInterest_.SetText("1,2,3+");
  }
  SetModified();
  EnableControls();
  // The table page drops variables that no longer suit the counted records. It reads this page's
  // boxes, so it is called once EnableControls has settled them, and skipped while it has no
  // window.
  auto* dialog = dynamic_cast<TSIRDialog*>(GetSessionDialog());
  if (TSIRTablePage* table = dialog != nullptr ? dialog->GetTablePage() : nullptr;
      table != nullptr && table->IsWindow()) {
    table->RefreshCalculatedVariables();
  }
}

// The approximate method goes back to a level of 95, whatever was typed; the exact method keeps
// the text. With "99" typed under exact, choosing approximate gives "95", and returning to exact
// leaves it at "95".
void TSIRStatisticPage::EvCIMethodChange() {
  if (level_.GetText().empty() || Checked(approximate_)) {
    level_.SetText("95");
  }
  SetModified();
}
