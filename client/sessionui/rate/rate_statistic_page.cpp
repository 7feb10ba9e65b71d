/*
 * Keeps a page of rate and trend choices consistent with the database, the session and the
 * dialog's MP-SIR mode. CheckStatisticAvailable caches what the database can offer, and
 * UpdateControls turns that cache, the checked statistic and the mode into enabled and checked
 * states. Loading and database changes therefore call them in that order. The command handlers add
 * the rules that depend on what the user just changed, such as when modified gamma intervals are
 * switched on. The chosen statistic is written to the session as soon as it changes, while the
 * other options wait for SaveToSession.
 */
#include "client/sessionui/rate/rate_statistic_page.h"

#include <string>

#include "client/sessionui/common/vell_dialog.h"
#include "client/sessionui/rate/rate_dialog.h"
#include "client/sessionui/rate/rate_sibling_pages.h"
#include "client/sessionui/rate/rate_templates.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/special_variable_kinds.h"
#include "engine/catalog/var_counter.h"
#include "engine/prerun/statistic_offer.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "engine/subset/merged_variable_checks.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_ini_section.h"

namespace {

// Longest age variable name, in characters, that SaveToSession passes on; the rest is cut off.
constexpr size_t kAgeTextLimit = 100;

int Checked(bool on) {
  return on ? BF_CHECKED : BF_UNCHECKED;
}

// Registers the first session variable of the type with the database when the database lacks its format; true when
// none needed it.
bool RegisterFirstOfType(TObDatabase& database, const TSession& session, int32_t type, const std::string& shown) {
  // An empty name means nothing is selected, and an existing format means the database already
  // knows the variable. Both count as success.
  if (shown.empty() || database.GetFormat(shown.c_str()) != nullptr) {
    return true;
  }
  for (const auto& variable : session.GetVariables()) {
    if (variable->GetType() == type) {
      // A copy and a throwaway counter are handed over, so the session's own variable is not the
      // object being registered.
      TSessionVar copy(*variable);
      TVarCounter scratch;
      return AddVariableFromSession(database, copy, &scratch, "");
    }
  }
  return true;
}

}  // namespace

TRateStatisticPage::TRateStatisticPage()
    : TStatisticPage(kRateStatisticTemplate),
      crudeRates_(this, kCrudeRatesId),
      ageAdjustedRates_(this, kAgeAdjustedRatesId),
      standardPopulationLabel_(this, kStandardPopulationLabelId),
      standardPopulation_(this, kStandardPopulationId),
      ageVariableLabel_(this, kAgeVariableLabelId),
      ageVariable_(this, kAgeVariableId),
      trendVariableLabel_(this, kTrendVariableLabelId),
      endPointsGroup_(this, kEndPointsGroupId),
      apcGroup_(this, kApcGroupId),
      modifiedGamma_(this, kModifiedGammaId),
      normalRatioIntervals_(this, kNormalRatioIntervalsId),
      mpsirNote_(this, kMpSirNoteId),
      rateRatios_(this, kRateRatiosId) {}

const TResponseTable& TRateStatisticPage::Table() {
  using P = TRateStatisticPage;
  static const TResponseTableFor<P> table(
      TStatisticPage::Table(),
      {Command(kCrudeRatesId, &P::CmStatisticChanged), Command(kAgeAdjustedRatesId, &P::CmStatisticChanged),
       Command(kTrendsId, &P::CmStatisticChanged), Command(kAgeAdjustedTrendsId, &P::CmStatisticChanged),
       Command(kWeightedId, &P::CmTrendOptionChanged), Command(kNonWeightedId, &P::CmTrendOptionChanged),
       Command(kShowIntervalsId, &P::CmShowConfidenceIntervals), Command(kRateRatiosId, &P::CmIncludeRateRatios),
       Command(kModifiedGammaId, &P::UpdateControls), Notify(kStandardPopulationId, CBN_SELCHANGE, &P::SetModified),
       Notify(kAgeVariableId, CBN_SELCHANGE, &P::SetModified)});
  return table;
}

bool TRateStatisticPage::EvInitDialog(HWND focus) {
  const bool result = TStatisticPage::EvInitDialog(focus);
  // The box is kept hidden but is still a live control: its check is loaded from the session,
  // corrected by UpdateControls and saved again.
  normalRatioIntervals_.ShowWindow(SW_HIDE);
  return result;
}

// Reads the radio buttons one by one and falls back to crude rates, so a page with no button
// checked still yields a valid statistic. The age-adjusted trends button is held by pointer and
// may be absent.
int32_t TRateStatisticPage::CheckedStatistic() const {
  if (ageAdjustedRates_.GetCheck() == BF_CHECKED) {
    return statistic_codes::kAgeAdjustedRates;
  }
  if (trends_.GetCheck() == BF_CHECKED) {
    return statistic_codes::kCrudeTrends;
  }
  if (ageAdjustedTrends_ != nullptr && ageAdjustedTrends_->GetCheck() == BF_CHECKED) {
    return statistic_codes::kAgeAdjustedTrends;
  }
  return statistic_codes::kCrudeRates;
}

// Sets every button explicitly, since setting a check from code does not clear the others in the
// group. A value outside the four statistics would leave them all unchecked, which is why
// LoadFromSession replaces such a value first.
void TRateStatisticPage::CheckStatistic(int32_t statistic) {
  crudeRates_.SetCheck(Checked(statistic == statistic_codes::kCrudeRates));
  ageAdjustedRates_.SetCheck(Checked(statistic == statistic_codes::kAgeAdjustedRates));
  trends_.SetCheck(Checked(statistic == statistic_codes::kCrudeTrends));
  if (ageAdjustedTrends_ != nullptr) {
    ageAdjustedTrends_->SetCheck(Checked(statistic == statistic_codes::kAgeAdjustedTrends));
  }
}

void TRateStatisticPage::SetAllDefaults() {
  if (TVELLDialog* dialog = GetSessionDialog()) {
    dialog->ForEachCreatedPage([](TVELLPage& page) { page.SetDefaults(); });
  }
}

bool TRateStatisticPage::LoadFromSession() {
  TSession& session = *GetSession();
  const int32_t statistic = session.GetStatistic();
  CheckStatistic(statistic >= statistic_codes::kCrudeRates && statistic <= statistic_codes::kAgeAdjustedTrends
                     ? statistic
                     : statistic_codes::kCrudeRates);
  // A year of 0 means no standard population has been stored yet. The default is chosen before the
  // list is filled.
  if (session.GetParameter(rate_parameters::kStandardPopulationYear) == 0) {
    SetDefaultStandardPopulation();
  }
  FillStandardPopulationList(standardPopulation_);
  // Points into the session's variable list and is used again after the age list is rebuilt, so
  // nothing in between may remove that variable from the session.
  const TSessionVar* ageVariable = nullptr;
  if (statistic == statistic_codes::kAgeAdjustedRates || statistic == statistic_codes::kAgeAdjustedTrends) {
    for (const auto& variable : session.GetVariables()) {
      if (variable->GetType() == TSessionVar::kOriginalAge) {
        ageVariable = variable.get();
        break;
      }
    }
    if (ageVariable != nullptr) {
      // The variable's format is registered before the age list is rebuilt and searched for its
      // name.
      RegisterFirstOfType(*GetDatabase(), session, TSessionVar::kOriginalAge, ageVariable->GetName());
    }
  }
  UpdateAgeVariableList();
  if (ageVariable != nullptr) {
    // When the name is not in the list the index is negative, and the selection made by
    // UpdateAgeVariableList stands.
    if (const int item = ageVariable_.FindStringExact(ageVariable->GetName(), -1); item >= 0) {
      ageVariable_.SetSelIndex(item);
    }
  }
  TStatisticPage::LoadFromSession();
  rateRatios_.SetCheck(Checked(session.GetParameter(rate_parameters::kIncludeRateRatios) != 0));
  modifiedGamma_.SetCheck(Checked(session.GetParameter(rate_parameters::kModifiedGamma) != 0));
  normalRatioIntervals_.SetCheck(Checked(session.GetParameter(rate_parameters::kNormalRatioIntervals) != 0));
  CheckStatisticAvailable();
  if (TRateDialog* dialog = GetRateDialog(*this)) {
    // The mode has to reach the dialog before UpdateControls, which asks the dialog for it and not
    // the session.
    dialog->SetRateForSIR(session.GetParameter(rate_parameters::kMpSirReferentRates) != 0);
  }
  UpdateControls();
  // Comes last, so that marks set while the controls were being filled do not make a freshly
  // loaded page look changed.
  ClearModified();
  return true;
}

// Collects failures in stored and still writes the remaining settings. An exception ends the save
// early, and the parameters written before it stay in the session.
bool TRateStatisticPage::SaveToSession() {
  try {
    TSession& session = *GetSession();
    const int32_t statistic = CheckedStatistic();
    session.SetStatistic(statistic);
    bool stored = TStatisticPage::SaveToSession();
    session.SetParameter(rate_parameters::kMpSirReferentRates, IsRateForSIR(*this) ? 1 : 0);
    StoreStandardPopulation(standardPopulation_);
    if (statistic == statistic_codes::kAgeAdjustedRates || statistic == statistic_codes::kAgeAdjustedTrends) {
      const int selected = ageVariable_.GetSelIndex();
      const std::string age = selected >= 0 ? ageVariable_.GetString(selected).substr(0, kAgeTextLimit) : "";
      // AddAgeVariable stands on the left of the && so that it runs even when the base page has
      // already failed. With nothing selected it receives an empty name.
      stored = AddAgeVariable(age.c_str()) && stored;
    }
    session.SetParameter(rate_parameters::kIncludeRateRatios, rateRatios_.GetCheck() == BF_CHECKED ? 1 : 0);
    session.SetParameter(rate_parameters::kStdErrorsAndIntervals, showIntervals_.GetCheck() == BF_CHECKED ? 1 : 0);
    session.SetParameter(rate_parameters::kPValuesForApc, showPValues_.GetCheck() == BF_CHECKED ? 1 : 0);
    session.SetParameter(rate_parameters::kModifiedGamma, modifiedGamma_.GetCheck() == BF_CHECKED ? 1 : 0);
    session.SetParameter(rate_parameters::kNormalRatioIntervals,
                         normalRatioIntervals_.GetCheck() == BF_CHECKED ? 1 : 0);
    return stored;
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
}

void TRateStatisticPage::DatabaseChanged() {
  CheckStatisticAvailable();
  // Works from the names still selected in the two lists, so it has to run before the lists are
  // rebuilt for the new database.
  RegisterRateVariables();
  UpdateAgeVariableList();
  UpdateTrendVar();
  if (QuietStore) {
    SetDefaultStandardPopulation();
    FillStandardPopulationList(standardPopulation_);
    if (CheckedStatistic() >= statistic_codes::kCrudeTrends) {
      SetDefaultEndPoints(true);
    }
  }
  UpdateControls();
}

void TRateStatisticPage::ShowHelp() {
  ShowHelpTopic(this, "Rate_Statistic_Tab");
}

// The flag decides only whether crude rates are forced. UpdateControls takes the mode from the
// dialog, so the dialog must already be in the new mode when this is called.
void TRateStatisticPage::SetMPSIRRates(bool on) {
  if (on && crudeRates_.GetCheck() != BF_CHECKED) {
    CheckStatistic(statistic_codes::kCrudeRates);
    CheckStatisticAvailable();
  }
  UpdateControls();
}

void TRateStatisticPage::UpdateAgeVariableList() {
  const int32_t statistic = CheckedStatistic();
  UpdateAgeVar(ageVariable_,
               statistic == statistic_codes::kAgeAdjustedRates || statistic == statistic_codes::kAgeAdjustedTrends);
}

bool TRateStatisticPage::RegisterRateVariables() {
  TObDatabase& database = *GetDatabase();
  const TSession& session = *GetSession();
  bool registered = true;
  for (const auto& [combo, type] :
       {std::pair{&ageVariable_, TSessionVar::kOriginalAge}, std::pair{&trendVariable_, TSessionVar::kOriginalTrend}}) {
    const int selected = combo->GetSelIndex();
    if (selected >= 0) {
      registered = RegisterFirstOfType(database, session, type, combo->GetString(selected));
    }
  }
  return registered;
}

// Refreshes canAgeAdjust_ and trendsAvailable_, which UpdateControls reads without recomputing
// them. After a change of database this must therefore run first. When the statistic moves,
// buttons and session are both updated before the pages take their defaults.
void TRateStatisticPage::CheckStatisticAvailable() {
  canAgeAdjust_ = CanAgeAdjust();
  trendsAvailable_ = DatabaseHasVariable(special_variable::kYear);
  const int32_t before = CheckedStatistic();
  const int32_t statistic = AvailableRateStatistic(before, canAgeAdjust_, trendsAvailable_);
  if (statistic != before) {
    CheckStatistic(statistic);
    GetSession()->SetStatistic(statistic);
    SetAllDefaults();
  }
}

// Works from causes to effects: the statistic first, then the trend options, rate ratios,
// confidence intervals, and last the p-values and gamma intervals that depend on them. Moving a
// block up would make it read a check that a later block still changes. It can also write a
// fallback statistic to the session, so callers should read CheckedStatistic again afterwards.
void TRateStatisticPage::UpdateControls() {
  const bool mpsir = IsRateForSIR(*this);
  bool ageAdjusted = CheckedStatistic() == statistic_codes::kAgeAdjustedRates ||
                     CheckedStatistic() == statistic_codes::kAgeAdjustedTrends;
  bool trend =
      CheckedStatistic() == statistic_codes::kCrudeTrends || CheckedStatistic() == statistic_codes::kAgeAdjustedTrends;
  const bool trendVariables = trendVariable_.GetCount() > 0;
  TSession& session = *GetSession();
  // A trend needs a trend variable. With an empty list the statistic falls back, and both flags
  // are corrected so that the rest of the method treats the page as rates.
  if (trend && !trendVariables) {
    trend = false;
    const int32_t fallback = RateStatisticWithTrendVariables(CheckedStatistic(), false);
    session.SetStatistic(fallback);
    CheckStatistic(fallback);
    ageAdjusted = fallback == statistic_codes::kAgeAdjustedRates;
  }
  if (!ageAdjusted && !trend) {
    // CheckedStatistic also reports crude rates when no button is checked; this makes the button
    // show it.
    CheckStatistic(statistic_codes::kCrudeRates);
  }
  ShowPValues();
  for (TWindow* control : std::initializer_list<TWindow*>{&standardPopulationLabel_, &standardPopulation_,
                                                          &ageVariableLabel_, &ageVariable_}) {
    control->EnableWindow(ageAdjusted);
  }
  trendVariableLabel_.EnableWindow(trend);
  trendVariable_.EnableWindow(trend);
  ageAdjustedRates_.EnableWindow(canAgeAdjust_ && !mpsir);
  trends_.EnableWindow(trendsAvailable_ && trendVariables && !mpsir);
  if (ageAdjustedTrends_ != nullptr) {
    ageAdjustedTrends_->EnableWindow(canAgeAdjust_ && trendsAvailable_ && trendVariables && !mpsir);
  }
  crudeRates_.EnableWindow(true);
  mpsirNote_.ShowWindow(mpsir ? SW_SHOW : SW_HIDE);
  for (TWindow* control : std::initializer_list<TWindow*>{&endPointsGroup_, &oneYear_, &twoYearAverage_, &apcGroup_,
                                                          &weighted_, &nonWeighted_}) {
    control->EnableWindow(trend);
  }
  if (trend) {
    // On entering a trend both option pairs may be blank, because the branch below clears them for
    // rates. Existing choices are kept.
    if (oneYear_.GetCheck() != BF_CHECKED && twoYearAverage_.GetCheck() != BF_CHECKED) {
      SetDefaultEndPoints(false);
    }
    if (weighted_.GetCheck() != BF_CHECKED && nonWeighted_.GetCheck() != BF_CHECKED) {
      weighted_.Check();
    }
  } else {
    for (TCheckBox* box : {&oneYear_, &twoYearAverage_, &weighted_, &nonWeighted_}) {
      box->Uncheck();
    }
  }
  if (mpsir || trend) {
    rateRatios_.Uncheck();
    rateRatios_.EnableWindow(false);
  } else {
    rateRatios_.EnableWindow(true);
  }
  // Weighted trends and rate ratios both require the intervals, so the box is checked and locked.
  // For age-adjusted rates with ratios checked, the intervals are forced on here, gamma becomes
  // available below and p-values stay disabled because there is no trend.
  if (weighted_.GetCheck() == BF_CHECKED || rateRatios_.GetCheck() == BF_CHECKED) {
    showIntervals_.Check();
    showIntervals_.EnableWindow(false);
  } else if (mpsir) {
    showIntervals_.Uncheck();
    showIntervals_.EnableWindow(false);
  } else {
    showIntervals_.EnableWindow(true);
  }
  const bool intervals = showIntervals_.GetCheck() == BF_CHECKED;
  if (!intervals) {
    showPValues_.Uncheck();
  }
  if (!intervals || !ageAdjusted) {
    modifiedGamma_.Uncheck();
  }
  showPValues_.EnableWindow(trend && intervals);
  modifiedGamma_.EnableWindow(intervals && ageAdjusted);
  // This option survives only while modified gamma and rate ratios are both checked.
  if (modifiedGamma_.GetCheck() != BF_CHECKED || rateRatios_.GetCheck() != BF_CHECKED) {
    normalRatioIntervals_.Uncheck();
  }
  normalRatioIntervals_.ShowWindow(SW_HIDE);
}

void TRateStatisticPage::SetDefaultEndPoints(bool alert) {
  QmIniSection* section = GetDatabaseSection();
  // Without a database section or without the key, the default is the two-year average.
  const bool oneYear = section != nullptr && section->GetBool("SingleYearPCEndPoints", false);
  TRadioButton& chosen = oneYear ? oneYear_ : twoYearAverage_;
  TRadioButton& other = oneYear ? twoYearAverage_ : oneYear_;
  // Noted before the buttons are changed. If one-year was checked and the default is the two-year
  // average, this is true and an alert may follow; if neither was checked, nothing has moved and
  // no alert appears.
  const bool moved = other.GetCheck() == BF_CHECKED;
  chosen.Check();
  other.Uncheck();
  if (alert && moved) {
    MessageBox(std::string("ALERT:\n\nThe end-point option for percent changes has been switched to the database "
                           "default:  ") +
                   (twoYearAverage_.GetCheck() == BF_CHECKED ? "Two-year average." : "One-year."),
               "Statistic", MB_OK | MB_ICONEXCLAMATION);
  }
}

void TRateStatisticPage::CmStatisticChanged() {
  TSession& session = *GetSession();
  // The button has already changed, but the session still holds the previous statistic. It must be
  // read before UpdateControls, which may overwrite it.
  const int32_t before = session.GetStatistic();
  SetModified();
  UpdateControls();
  // Read after UpdateControls because a trend without trend variables has been replaced by then.
  const int32_t statistic = CheckedStatistic();
  session.SetStatistic(statistic);
  SetAllDefaults();
  if (statistic == statistic_codes::kCrudeTrends || statistic == statistic_codes::kAgeAdjustedTrends) {
    if (trendVariable_.GetSelIndex() < 0) {
      const std::string year = GetDatabase()->GetDatabaseKey("Yearvar", false).GetCString();
      trendVariable_.SetSelIndex(trendVariable_.FindStringExact(year, -1));
    }
    // Gamma is set when arriving from another statistic: on for age-adjusted trends, off for crude
    // trends. Choosing age-adjusted trends again leaves the user's setting alone.
    if (before != statistic_codes::kAgeAdjustedTrends) {
      modifiedGamma_.SetCheck(Checked(statistic == statistic_codes::kAgeAdjustedTrends));
    }
  } else {
    if (before == statistic_codes::kCrudeTrends || before == statistic_codes::kAgeAdjustedTrends) {
      // Weighted trends had forced the intervals on, and UpdateControls does not uncheck them when
      // the trend ends. They are cleared here, and the boxes that depend on them are disabled by
      // hand because UpdateControls has already run.
      showIntervals_.Uncheck();
      modifiedGamma_.Uncheck();
      modifiedGamma_.EnableWindow(false);
      showPValues_.EnableWindow(false);
    }
    showPValues_.Uncheck();
    if (before != statistic_codes::kAgeAdjustedRates && statistic == statistic_codes::kAgeAdjustedRates) {
      // Gamma follows the intervals: going from crude rates with intervals checked turns it on,
      // while coming from a trend leaves it off because the intervals were just cleared.
      modifiedGamma_.SetCheck(showIntervals_.GetCheck());
    }
  }
}

// Choosing weighted locks the intervals on through UpdateControls. Choosing non-weighted unlocks
// them but leaves them checked.
void TRateStatisticPage::CmTrendOptionChanged() {
  SetModified();
  UpdateControls();
}

void TRateStatisticPage::CmShowConfidenceIntervals() {
  if (showIntervals_.GetCheck() == BF_CHECKED) {
    // Turning intervals on brings gamma with it for age-adjusted rates and clears it for other
    // statistics. When intervals go off under age-adjusted rates, neither branch acts and
    // UpdateControls clears gamma.
    modifiedGamma_.SetCheck(Checked(ageAdjustedRates_.GetCheck() == BF_CHECKED));
  } else if (ageAdjustedRates_.GetCheck() != BF_CHECKED) {
    modifiedGamma_.Uncheck();
  }
  SetModified();
  UpdateControls();
}

void TRateStatisticPage::TurnRateRatiosOff() {
  rateRatios_.Uncheck();
  SetModified();
  // Releases the intervals box that the ratios had locked; its check stays.
  UpdateControls();
}

void TRateStatisticPage::CmIncludeRateRatios() {
  SetModified();
  // Must run before the test below, since checking ratios forces the intervals on. With
  // age-adjusted rates and no intervals, one click on ratios thus ends with intervals and modified
  // gamma both checked.
  UpdateControls();
  if (showIntervals_.GetCheck() == BF_CHECKED) {
    modifiedGamma_.SetCheck(Checked(ageAdjustedRates_.GetCheck() == BF_CHECKED));
  }
  normalRatioIntervals_.Uncheck();
}
