/*
 * Keeps the choice between plain frequencies and trends in step among the radio buttons, the
 * session's trends parameter and the database. The parameter leads: a click is written to it
 * first, then UpdateControls reads it back and derives the checked and enabled states from it.
 * Loading and a change of database pass through CheckTrendsAvailable before that, so a database
 * without the year variable falls back to frequencies. A change of statistic ends by giving every
 * created page of the dialog its defaults, because other pages depend on the same parameter.
 */
#include "client/sessionui/frequency/freq_statistic_page.h"

#include <initializer_list>
#include <string>

#include "client/sessionui/common/vell_dialog.h"
#include "client/sessionui/frequency/freq_templates.h"
#include "client/shell/help_topics.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/special_variable_kinds.h"
#include "engine/catalog/var_counter.h"
#include "engine/prerun/trend_variables.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "engine/subset/merged_variable_checks.h"
#include "library/io/qm_ini_section.h"

namespace {

// Values of the percentages parameter. Loading shows any other value as "None", and saving stores
// "None" as 0.
constexpr int32_t kRowPercentages = 1;
constexpr int32_t kColumnPercentages = 2;
// The most characters of the chosen trend variable that are read.
constexpr size_t kTrendTextLimit = 41;

}  // namespace

TFreqStatisticPage::TFreqStatisticPage()
    : TStatisticPage(kFreqStatisticTemplate),
      frequencies_(this, kFrequenciesId),
      percentagesGroup_(this, kPercentagesGroupId),
      none_(this, kNoneId),
      row_(this, kRowId),
      column_(this, kColumnId),
      trendVariableLabel_(this, kTrendVariableLabelId),
      pValuesLabel_(this, kPValuesLabelId),
      pValues_(this, kPValuesId),
      editPValues_(this, kEditPValuesId),
      endPointsGroup_(this, kEndPointsGroupId),
      apcGroup_(this, kApcGroupId) {}

const TResponseTable& TFreqStatisticPage::Table() {
  using P = TFreqStatisticPage;
  // The percentage buttons only mark the page modified, since no other control depends on them;
  // the statistic buttons and the trend options also refresh the controls.
  static const TResponseTableFor<P> table(
      TStatisticPage::Table(),
      {Command(kFrequenciesId, &P::CmStatisticChanged), Command(kTrendsId, &P::CmStatisticChanged),
       Command(kNoneId, &P::SetModified), Command(kRowId, &P::SetModified), Command(kColumnId, &P::SetModified),
       Command(kWeightedId, &P::CmTrendOptionChanged), Command(kNonWeightedId, &P::CmTrendOptionChanged),
       Command(kShowIntervalsId, &P::CmTrendOptionChanged)});
  return table;
}

// Looks for the year variable only. UpdateControls asks FrequencyTrendsOffered, which can still
// rule trends out afterwards.
bool TFreqStatisticPage::DatabaseOffersTrends() const {
  return DatabaseHasVariable(special_variable::kYear);
}

// Sets the pair of buttons so that exactly one is checked; the session parameter is left to the
// caller.
void TFreqStatisticPage::CheckTrends(bool on) {
  trends_.SetCheck(on ? BF_CHECKED : BF_UNCHECKED);
  frequencies_.SetCheck(on ? BF_UNCHECKED : BF_CHECKED);
}

void TFreqStatisticPage::SetAllDefaults() {
  // Without a session dialog there are no pages to reach, and the call does nothing.
  if (TVELLDialog* dialog = GetSessionDialog()) {
    dialog->ForEachCreatedPage([](TVELLPage& page) { page.SetDefaults(); });
  }
}

bool TFreqStatisticPage::LoadFromSession() {
  const TSession& session = *GetSession();
  CheckTrends(session.GetParameter(rate_parameters::kTrendsOnFrequencies) != 0);
  const double percentages = session.GetParameter(rate_parameters::kPercentagesDimension);
  // The three tests leave exactly one button checked: a stored 2 checks Column alone, while 0 or
  // an unexpected 5 checks None.
  none_.SetCheck(percentages != kRowPercentages && percentages != kColumnPercentages ? BF_CHECKED : BF_UNCHECKED);
  row_.SetCheck(percentages == kRowPercentages ? BF_CHECKED : BF_UNCHECKED);
  column_.SetCheck(percentages == kColumnPercentages ? BF_CHECKED : BF_UNCHECKED);
  TStatisticPage::LoadFromSession();
  // Comes before UpdateControls because it may reset the trends parameter that UpdateControls
  // reads.
  CheckTrendsAvailable();
  UpdateControls();
  ClearModified();
  return true;
}

bool TFreqStatisticPage::SaveToSession() {
  TSession& session = *GetSession();
  session.SetStatistic(statistic_codes::kFrequency);
  session.SetParameter(rate_parameters::kTrendsOnFrequencies, trends_.GetCheck() == BF_CHECKED ? 1 : 0);
  // Stays 0 when neither Row nor Column is checked, which is also the case with trends on, since
  // UpdateControls unchecks both then.
  int32_t percentages = 0;
  if (row_.GetCheck() == BF_CHECKED) {
    percentages = kRowPercentages;
  } else if (column_.GetCheck() == BF_CHECKED) {
    percentages = kColumnPercentages;
  }
  session.SetParameter(rate_parameters::kPercentagesDimension, percentages);
  session.SetParameter(rate_parameters::kStdErrorsAndIntervals, showIntervals_.GetCheck() == BF_CHECKED ? 1 : 0);
  return TStatisticPage::SaveToSession();
}

void TFreqStatisticPage::DatabaseChanged() {
  // Comes first because it can clear the trends button that the next condition tests.
  CheckTrendsAvailable();
  if (QuietStore && trends_.GetCheck() == BF_CHECKED) {
    SetDefaultEndPoints(true);
  }
  RegisterTrendVariable();
  UpdateTrendVar();
  UpdateControls();
}

void TFreqStatisticPage::ShowHelp() {
  ShowHelpTopic(this, "Frequency_Statistic_Tab");
}

void TFreqStatisticPage::TurnPercentagesOff() {
  none_.Check();
  row_.Uncheck();
  column_.Uncheck();
  // Written to the session at once, without waiting for the page to be saved.
  GetSession()->SetParameter(rate_parameters::kPercentagesDimension, 0);
  SetModified();
}

void TFreqStatisticPage::UpdateControls() {
  TSession& session = *GetSession();
  const bool possible = FrequencyTrendsOffered(*GetDatabase());
  trends_.EnableWindow(possible);
  bool on = session.GetParameter(rate_parameters::kTrendsOnFrequencies) != 0;
  // The session asks for trends that this database does not offer. Resetting the parameter keeps
  // the session and the buttons in agreement.
  if (on && !possible) {
    session.SetParameter(rate_parameters::kTrendsOnFrequencies, 0);
    on = false;
  }
  CheckTrends(on);
  // Percentages and trends exclude each other. If Row is checked and trends are turned on and off
  // again, Row has been cleared by the first pass, and the second finds neither Row nor Column and
  // checks None.
  if (on) {
    for (TRadioButton* button : {&none_, &row_, &column_}) {
      button->Uncheck();
    }
  } else if (row_.GetCheck() != BF_CHECKED && column_.GetCheck() != BF_CHECKED) {
    none_.Check();
  }
  for (TWindow* control : std::initializer_list<TWindow*>{&percentagesGroup_, &none_, &row_, &column_}) {
    control->EnableWindow(!on);
  }
  ShowPValues();
  for (TWindow* control : std::initializer_list<TWindow*>{&pValuesLabel_, &pValues_, &editPValues_,
                                                          &trendVariableLabel_, &trendVariable_}) {
    control->EnableWindow(on);
  }
  for (TWindow* control : std::initializer_list<TWindow*>{&endPointsGroup_, &oneYear_, &twoYearAverage_, &apcGroup_,
                                                          &weighted_, &nonWeighted_, &showIntervals_}) {
    control->EnableWindow(on);
  }
  // Only gaps are filled: end points come from the database default, without an alert, and the
  // method becomes weighted. Choices already made survive repeated calls.
  if (on) {
    if (oneYear_.GetCheck() != BF_CHECKED && twoYearAverage_.GetCheck() != BF_CHECKED) {
      SetDefaultEndPoints(false);
    }
    if (weighted_.GetCheck() != BF_CHECKED && nonWeighted_.GetCheck() != BF_CHECKED) {
      weighted_.Check();
    }
  } else {
    // Clearing the end points and the method lets the branch above supply its defaults when it
    // next finds them unset.
    for (TCheckBox* box :
         std::initializer_list<TCheckBox*>{&oneYear_, &twoYearAverage_, &weighted_, &nonWeighted_, &showIntervals_}) {
      box->Uncheck();
    }
  }
}

void TFreqStatisticPage::CheckTrendsAvailable() {
  if (DatabaseOffersTrends()) {
    return;
  }
  CheckTrends(false);
  GetSession()->SetParameter(rate_parameters::kTrendsOnFrequencies, 0);
  // Called after the parameter is zeroed, because pages such as the Output page enable their trend
  // controls by it in SetDefaults.
  SetAllDefaults();
}

void TFreqStatisticPage::SetDefaultEndPoints(bool alert) {
  QmIniSection* section = GetDatabaseSection();
  // A database without a settings section, or without this key, gets the two-year average.
  const bool oneYear = section != nullptr && section->GetBool("SingleYearPCEndPoints", false);
  TRadioButton& chosen = oneYear ? oneYear_ : twoYearAverage_;
  TRadioButton& other = oneYear ? twoYearAverage_ : oneYear_;
  // Read before the buttons change. If One Year was checked and the default is the two-year
  // average, the choice has moved and the alert names the new one; if neither was checked, nothing
  // moved and no alert appears.
  const bool moved = other.GetCheck() == BF_CHECKED;
  chosen.Check();
  other.Uncheck();
  if (alert && moved) {
    MessageBox(std::string("ALERT:\n\nThe end point option for percent changes has been switched\nto the database "
                           "default:  ") +
                   (oneYear ? "one-year." : "two-year average."),
               "Statistic", MB_OK | MB_ICONEXCLAMATION);
  }
}

void TFreqStatisticPage::RegisterTrendVariable() {
  const int selected = trendVariable_.GetSelIndex();
  if (selected < 0) {
    return;
  }
  TObDatabase& database = *GetDatabase();
  // The name is cut to the limit before the lookup, so a longer entry is looked up by its first 41
  // characters.
  const std::string chosen = trendVariable_.GetString(selected).substr(0, kTrendTextLimit);
  if (database.GetFormat(chosen.c_str()) != nullptr) {
    return;
  }
  // Only the first original trend variable of the session is added. The call gets a local copy and
  // a throwaway counter, so the session's own variable is not passed to it.
  for (const auto& variable : GetSession()->GetVariables()) {
    if (variable->GetType() == TSessionVar::kOriginalTrend) {
      TSessionVar copy(*variable);
      TVarCounter scratch;
      AddVariableFromSession(database, copy, &scratch, "");
      return;
    }
  }
}

void TFreqStatisticPage::CmStatisticChanged() {
  TSession& session = *GetSession();
  session.SetStatistic(statistic_codes::kFrequency);
  if (trends_.GetCheck() == BF_CHECKED) {
    // Set before UpdateControls, which rechecks the two buttons from this parameter; with the old
    // value still there it would undo the click.
    session.SetParameter(rate_parameters::kTrendsOnFrequencies, 1);
    // A trend needs a variable, so when none is chosen the list entry that exactly matches the
    // database's "Yearvar" key is selected. An existing choice is kept.
    if (trendVariable_.GetSelIndex() < 0) {
      const std::string year = GetDatabase()->GetDatabaseKey("Yearvar", false).GetCString();
      trendVariable_.SetSelIndex(trendVariable_.FindStringExact(year, -1));
    }
  } else {
    session.SetParameter(rate_parameters::kTrendsOnFrequencies, 0);
  }
  SetModified();
  UpdateControls();
  // Comes last because UpdateControls may still turn trends off, and the pages should see the
  // final parameter.
  SetAllDefaults();
}

void TFreqStatisticPage::CmTrendOptionChanged() {
  SetModified();
  UpdateControls();
}
