/*
 * Moves the choice of prevalence statistic, date, duration and display by time between the session
 * and the page, and keeps controls that depend on each other consistent. The selected year limits
 * the duration through UpdateDurationLimit, and the database decides in UpdateStatisticButtons
 * which statistics can be chosen. UpdateControls then derives the enabled state of the remaining
 * groups from the checked buttons and from the selection page's multiple-primary option.
 * UpdateStatisticButtons therefore has to run before UpdateControls, as it may move the check that
 * the latter reads.
 */
#include "client/sessionui/prevalence/prev_statistic_page.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "client/sessionui/common/page_access.h"
#include "client/sessionui/common/pre_run_box_answers.h"
#include "client/sessionui/prevalence/prev_dialog.h"
#include "client/sessionui/prevalence/prev_selection_page.h"
#include "client/sessionui/prevalence/prev_templates.h"
#include "client/shell/help_topics.h"
#include "engine/catalog/database_choice_lists.h"
#include "engine/catalog/ob_database.h"
#include "engine/prerun/display_time_variable.h"
#include "engine/prerun/statistic_offer.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/subset/merged_variable_checks.h"
#include "engine/values/interval_list.h"
#include "engine/values/value_range.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/cursor.h"
#include "platform/ui/picture_validator.h"

namespace {

// The session stores the month by its number, 1 or 7, while the list has just two items, at index
// 0 and 1.
constexpr int32_t kJuly = 7;
constexpr int kDurationDigits = 3;
constexpr size_t kYearTextLimit = 29;
constexpr size_t kNumberTextLimit = 99;

// A whole number at the start of a text (0 when there is none).
int64_t WholeNumber(const std::string& text) {
  return ReadLeadingNumber(std::string_view(text).substr(0, kNumberTextLimit));
}

std::string Text(int64_t number) {
  return std::to_string(number);
}

// The refusals of the cut points shown over the page; textRefused: the edit's text itself was refused, so that the
// edit takes the focus as its own check gives it.
class TCutPointAnswers : public TWindowPreRunAnswers {
 public:
  using TWindowPreRunAnswers::TWindowPreRunAnswers;

  void Refuse(const TPreRunBox& box) override {
    ShowBox(box);
    // Told apart by the box's caption. If several boxes are shown, the last one decides.
    textRefused = box.caption == kInvalidIntervalCaption;
  }

  bool textRefused = false;
};

}  // namespace

TPrevStatisticPage::TPrevStatisticPage()
    : TVELLPage(kPrevStatisticTemplate),
      dateLabel_(this, kDateLabelId),
      month_(this, kMonthId),
      year_(this, kYearId),
      duration_(this, kDurationId),
      durationStep_(this, kDurationStepId, &duration_),
      crude_(this, kCrudeId),
      ageAdjusted_(this, kAgeAdjustedId),
      counts_(this, kCountsId),
      standardPopulationLabel_(this, kStandardPopulationLabelId),
      standardPopulation_(this, kStandardPopulationId),
      ageVariableLabel_(this, kAgeVariableLabelId),
      ageVariable_(this, kAgeVariableId),
      errors_(this, kErrorsId),
      confidenceLabel_(this, kConfidenceLabelId),
      confidence_(this, kConfidenceId, "Confidence Limits", false, true, false, 0),
      percentLabel_(this, kPercentLabelId),
      displayTime_(this, kDisplayTimeId),
      cutPointsLabel_(this, kCutPointsLabelId),
      units_(this, kUnitsId),
      priorLabel_(this, kPriorLabelId),
      cutPoints_(this, kCutPointsId, "Cut-Points", false, false, true, 0),
      cumulative_(this, kCumulativeId),
      discrete_(this, kDiscreteId),
      overAllIntervals_(this, kOverAllIntervalsId),
      perInterval_(this, kPerIntervalId),
      displayLink_(this, kDisplayLinkId) {
  displayLink_.SetURL("Display_By_Time_Prior_to_Prevalence_Date");
}

const TResponseTable& TPrevStatisticPage::Table() {
  using P = TPrevStatisticPage;
  // Choices that affect other controls go to CmOptionChanged, and the year has its own handler
  // because it changes the duration limit. The remaining lists just mark the page modified, and
  // the two edits first pass the loading_ test in CmTextChanged.
  static const TResponseTableFor<P> table(
      TVELLPage::Table(),
      {Notify(kMonthId, CBN_SELCHANGE, &P::SetModified), Notify(kStandardPopulationId, CBN_SELCHANGE, &P::SetModified),
       Notify(kAgeVariableId, CBN_SELCHANGE, &P::SetModified), Notify(kUnitsId, CBN_SELCHANGE, &P::SetModified),
       Notify(kConfidenceId, EN_CHANGE, &P::CmTextChanged), Notify(kCutPointsId, EN_CHANGE, &P::CmTextChanged),
       Notify(kYearId, CBN_SELCHANGE, &P::CmPrevalenceYearChanged), Command(kCrudeId, &P::CmOptionChanged),
       Command(kAgeAdjustedId, &P::CmOptionChanged), Command(kCountsId, &P::CmOptionChanged),
       Command(kErrorsId, &P::CmOptionChanged), Command(kDisplayTimeId, &P::CmOptionChanged),
       Command(kCumulativeId, &P::CmOptionChanged), Command(kDiscreteId, &P::CmOptionChanged),
       Command(kOverAllIntervalsId, &P::CmOptionChanged), Command(kPerIntervalId, &P::CmOptionChanged),
       Notify(kDurationStepId, UDN_DELTAPOS, &P::EvDurationDeltaPos)});
  return table;
}

bool TPrevStatisticPage::EvInitDialog(HWND focus) {
  const bool result = TVELLPage::EvInitDialog(focus);
  // The picture "*#" accepts any number of digits and nothing else, so the length is limited
  // separately, to three digits.
  duration_.SetValidator(std::make_unique<TPXPictureValidator>("*#", true));
  duration_.LimitText(kDurationDigits);
  return result;
}

bool TPrevStatisticPage::LoadFromSession() {
  TSession& session = *GetSession();
  loading_ = true;
  // The duration must be in its edit before FillPrevalenceYears runs, because that ends in
  // UpdateDurationLimit, which reads this text and replaces it if it does not fit.
  duration_.SetText(Text(session.IntParameter(prevalence_parameters::kDurationYears)));
  month_.ClearList();
  month_.AddStrings({"January 1", "July 1"});
  month_.SetSelIndex(session.IntParameter(prevalence_parameters::kPrevalenceMonth) == kJuly ? 1 : 0);
  units_.ClearList();
  units_.AddStrings({"Years", "Months"});
  displayTime_.SetCheck(session.IntParameter(prevalence_parameters::kDisplayByTimePrior) != 0 ? BF_CHECKED
                                                                                              : BF_UNCHECKED);
  units_.SetSelIndex(session.GetParameter(prevalence_parameters::kCutPointMonths) != 0 ? 1 : 0);
  cutPoints_.SetText(session.GetInterval());
  (session.GetParameter(prevalence_parameters::kIntervalYears) == 1 ? discrete_ : cumulative_).Check();
  (session.GetParameter(prevalence_parameters::kIntervalsToTotals) != 0 ? overAllIntervals_ : perInterval_).Check();
  errors_.SetCheck(session.IntParameter(prevalence_parameters::kStdErrorsAndLimits) != 0 ? BF_CHECKED : BF_UNCHECKED);
  const double confidence = session.GetParameter(prevalence_parameters::kConfidenceLimit);
  char text[64];
  std::snprintf(text, sizeof text, "%g", confidence);
  // A stored 0 stands for no limit given and is shown as 95. The format %g drops trailing zeros,
  // so 95.0 reads "95" and 99.5 reads "99.5".
  confidence_.SetText(confidence == 0 ? "95" : text);
  loading_ = false;
  // Cleared before the years and statistics are filled in, because those steps may call
  // MarkChanged when the database cannot provide what the session asks for, and that mark must
  // remain.
  ClearModified();
  FillPrevalenceYears();
  // Year 0 means that the session has none; the year picked by FillPrevalenceYears then stays,
  // without an alert. A year that is not in the list is reported, the picked one is kept, and the
  // duration is fitted to it as after a change of year.
  if (const int32_t year = session.IntParameter(prevalence_parameters::kPrevalenceYear); year != 0) {
    if (const int item = year_.FindStringExact(Text(year), -1); item >= 0) {
      year_.SetSelIndex(item);
    } else {
      MessageBox("ALERT:\n\nCould not locate the prevalence year.\n\nSwitching to default.", "Open",
                 MB_OK | MB_ICONEXCLAMATION);
      MarkChanged();
      UpdateDurationLimit(true);
    }
  }
  // Any statistic other than crude or age-adjusted prevalence is shown as counts.
  const int32_t statistic = session.GetStatistic();
  (statistic == statistic_codes::kCrudePrevalence         ? crude_
   : statistic == statistic_codes::kAgeAdjustedPrevalence ? ageAdjusted_
                                                          : counts_)
      .Check();
  if (session.GetParameter(prevalence_parameters::kStandardPopulationYear) == 0) {
    SetDefaultStandardPopulation();
  }
  FillStandardPopulationList(standardPopulation_);
  const TSessionVar* ageVariable = nullptr;
  if (statistic == statistic_codes::kAgeAdjustedPrevalence) {
    // The first variable of the original-age type is taken; later ones are not looked at.
    for (const auto& variable : session.GetVariables()) {
      if (variable->GetType() == TSessionVar::kOriginalAge) {
        ageVariable = variable.get();
        break;
      }
    }
    if (ageVariable != nullptr && GetDatabase()->GetFormat(ageVariable->GetName()) == nullptr) {
      // A copy is handed over, so that the session's own variable stays as it is while the
      // database is given one it has no format for. This has to come before the age list is
      // filled.
      TSessionVar offered(*ageVariable);
      AddVariableFromSession(*GetDatabase(), offered, nullptr, nullptr);
    }
  }
  // Reads the check of the age-adjusted button, so it must follow the choice of statistic above.
  // The session's variable can be selected only once the list is filled; if it is not found, the
  // list keeps the selection it was given.
  UpdateAgeVariableList();
  if (ageVariable != nullptr) {
    if (const int item = ageVariable_.FindStringExact(ageVariable->GetName(), -1); item >= 0) {
      ageVariable_.SetSelIndex(item);
    }
  }
  UpdateStatisticButtons();
  UpdateControls();
  return true;
}

bool TPrevStatisticPage::SaveToSession() {
  TSession& session = *GetSession();
  // The result is kept for the end instead of stopping the save: with invalid confidence limits
  // the other settings are still stored, and the caller gets false.
  const bool confidenceValid = confidence_.Validate();
  session.SetParameter(prevalence_parameters::kDurationYears, static_cast<double>(Duration()));
  session.SetParameter(prevalence_parameters::kPrevalenceMonth, month_.GetSelIndex() == 1 ? kJuly : 1);
  // Without a selection the last year is taken. In an empty list GetCount() - 1 is -1, so nothing
  // becomes selected and the year is stored as 0.
  if (year_.GetSelIndex() < 0) {
    year_.SetSelIndex(year_.GetCount() - 1);
  }
  const int yearItem = year_.GetSelIndex();
  session.SetParameter(prevalence_parameters::kPrevalenceYear,
                       yearItem >= 0 ? static_cast<double>(WholeNumber(year_.GetString(yearItem))) : 0);
  const int32_t statistic = CheckedStatistic();
  session.SetStatistic(statistic);
  StoreStandardPopulation(standardPopulation_);
  // Stays true for the other statistics, which need no age variable, so only a failed
  // AddAgeVariable can make the save report false on this account.
  bool ageAdded = true;
  if (statistic == statistic_codes::kAgeAdjustedPrevalence) {
    const int selected = ageVariable_.GetSelIndex();
    ageAdded = AddAgeVariable(selected >= 0 ? ageVariable_.GetString(selected).c_str() : "");
  }
  session.SetParameter(prevalence_parameters::kStdErrorsAndLimits, errors_.GetCheck() == BF_CHECKED ? 1 : 0);
  // A text without a number gives 0, which LoadFromSession shows as 95 again.
  session.SetParameter(prevalence_parameters::kConfidenceLimit,
                       std::atof(confidence_.GetText().substr(0, kNumberTextLimit).c_str()));
  session.SetParameter(prevalence_parameters::kDisplayByTimePrior, displayTime_.GetCheck() == BF_CHECKED ? 1 : 0);
  if (overAllIntervals_.GetCheck() == BF_CHECKED) {
    session.SetParameter(prevalence_parameters::kIntervalsToTotals, 1);
  }
  if (units_.GetSelIndex() == 1) {
    session.SetParameter(prevalence_parameters::kCutPointMonths, 1);
  }
  session.SetInterval(cutPoints_.GetText().c_str());
  session.SetParameter(prevalence_parameters::kIntervalYears, discrete_.GetCheck() == BF_CHECKED ? 1 : 0);
  // The duration in months and one; a duration below one year still gives one interval.
  session.SetParameter(
      prevalence_parameters::kMaxIntervals,
      std::max<double>(1, static_cast<double>(session.IntParameter(prevalence_parameters::kDurationYears)) * 12 + 1));
  return confidenceValid && ageAdded;
}

void TPrevStatisticPage::DatabaseChanged() {
  const TWaitCursor wait;
  SetDefaultStandardPopulation();
  FillStandardPopulationList(standardPopulation_);
  UpdateAgeVariableList();
  if (QuietStore) {
    // Year and duration are emptied before the refill so that nothing is carried over from the
    // previous database: FillPrevalenceYears then picks the last year, and UpdateDurationLimit,
    // finding a duration of 0, sets a fresh one.
    year_.SetSelIndex(-1);
    duration_.SetText("");
    FillPrevalenceYears();
  }
  UpdateStatisticButtons();
  UpdateControls();
}

void TPrevStatisticPage::ShowHelp() {
  ShowHelpTopic(this, "LD_Prevalence_Statistic_Tab");
}

void TPrevStatisticPage::UpdateAgeVariableList() {
  UpdateAgeVar(ageVariable_, ageAdjusted_.GetCheck() == BF_CHECKED);
}

// Rebuilds the list from the database's range of years while keeping the shown year if it is still
// there. The year is remembered as text, because its index can mean another year in the new list.
void TPrevStatisticPage::FillPrevalenceYears() {
  const int shownItem = year_.GetSelIndex();
  const std::string shown = shownItem >= 0 ? year_.GetString(shownItem).substr(0, kYearTextLimit) : std::string();
  year_.ClearList();
  const auto [first, last] = PrevalenceYears(*GetDatabase());
  // A first year of 0 means that the database gives no range, and the list stays empty. Otherwise
  // both ends are included: 1975 to 2017 makes 43 items.
  if (first != 0) {
    std::vector<std::string> years;
    for (int32_t year = first; year <= last; ++year) {
      years.push_back(Text(year));
    }
    year_.AddStrings(std::move(years));
  }
  const int again = shown.empty() ? -1 : year_.FindStringExact(shown, -1);
  // Falls back to the last year; for an empty list this is -1, no selection.
  year_.SetSelIndex(again >= 0 ? again : year_.GetCount() - 1);
  UpdateDurationLimit(false);
}

int64_t TPrevStatisticPage::Duration() const {
  return WholeNumber(duration_.GetText());
}

// Fits the duration to the years available up to the selected one. yearChange tells whether the
// prevalence year was changed or replaced, in which case a stricter limit applies than when the
// list was merely refilled.
void TPrevStatisticPage::UpdateDurationLimit(bool yearChange) {
  const int64_t current = Duration();
  // The number of years from the first in the list to the selected one: in a list starting at
  // 1975, the year 2000 has index 25 and n is 26. Without a selection n is 0.
  const int64_t n = year_.GetSelIndex() + 1;
  QmIniSection* section = GetDatabaseSection();
  // A database without this entry, or with a blank one, counts as having all n years inconsistent;
  // the last line of the method then chooses n itself.
  const int64_t inconsistent = section != nullptr && *section->GetString("NumInconsistentYearsForGeoAreas", "") != '\0'
                                   ? section->GetInt("NumInconsistentYearsForGeoAreas", 0)
                                   : n;
  if (n <= 1) {
    durationStep_.SetRange(1, 1);
    duration_.SetText("1");
    return;
  }
  durationStep_.SetRange(1, static_cast<int>(n));
  // Take n as 26 and 5 inconsistent years. After a refill any duration from 1 to 26 is kept; after
  // a change of year only one up to 21 is.
  if (current != 0 && ((!yearChange && current <= n) || (yearChange && n - inconsistent >= current))) {
    return;
  }
  // With the same numbers, a duration of 30 after a refill becomes 26, and one of 24 after a
  // change of year becomes 21. If inconsistent is at least n, the difference would be zero or
  // less, so n is used.
  duration_.SetText(Text((current != 0 && !yearChange) || inconsistent >= n ? n : n - inconsistent));
  MarkChanged();
}

bool TPrevStatisticPage::EvDurationDeltaPos(TNmUpDown& step) {
  // Steps from the number in the edit, not from the control's own position, so a typed duration is
  // the starting point.
  const int64_t value = Duration() + step.iDelta;
  int lower = 0;
  int upper = 0;
  durationStep_.GetRange(lower, upper);
  // A step that would leave the range is ignored, not cut to the limit: with a range of 1 to 26,
  // stepping up from 26 leaves the text alone.
  if (value >= lower && value <= upper) {
    duration_.SetText(Text(value));
    duration_.SetFocus();
    duration_.SetSelection(0, -1);
    SetModified();
  }
  // A nonzero answer to UDN_DELTAPOS keeps the up-down control from moving its own position; the
  // text set above is what counts.
  return true;
}

// Counts is the answer when neither of the other two buttons is checked, so there is always a
// valid code to store.
int32_t TPrevStatisticPage::CheckedStatistic() const {
  return crude_.GetCheck() == BF_CHECKED         ? statistic_codes::kCrudePrevalence
         : ageAdjusted_.GetCheck() == BF_CHECKED ? statistic_codes::kAgeAdjustedPrevalence
                                                 : statistic_codes::kPrevalenceCounts;
}

void TPrevStatisticPage::UpdateStatisticButtons() {
  const bool population = HasPopulationHeader();
  const bool adjust = CanAgeAdjust();
  const int32_t checked = CheckedStatistic();
  // When the database does not support the checked statistic, the check moves to the one
  // AvailablePrevalenceStatistic returns. All three buttons are set, so that just that one ends up
  // checked, and the page is marked changed because it no longer shows the earlier choice.
  if (const int32_t kept = AvailablePrevalenceStatistic(checked, population, adjust); kept != checked) {
    crude_.SetCheck(kept == statistic_codes::kCrudePrevalence ? BF_CHECKED : BF_UNCHECKED);
    ageAdjusted_.SetCheck(kept == statistic_codes::kAgeAdjustedPrevalence ? BF_CHECKED : BF_UNCHECKED);
    counts_.SetCheck(kept == statistic_codes::kPrevalenceCounts ? BF_CHECKED : BF_UNCHECKED);
    MarkChanged();
  }
  // Age adjustment needs both conditions, crude prevalence only the population. The counts button
  // is not disabled here, so one choice remains for any database.
  ageAdjusted_.EnableWindow(population && adjust);
  crude_.EnableWindow(population);
}

void TPrevStatisticPage::UpdateControls() {
  const bool adjusted = ageAdjusted_.GetCheck() == BF_CHECKED;
  for (TWindow* control : std::initializer_list<TWindow*>{&standardPopulationLabel_, &standardPopulation_,
                                                          &ageVariableLabel_, &ageVariable_}) {
    control->EnableWindow(adjusted);
  }
  // Must come before the check of errors_ is read below: choosing age adjustment unchecks the box,
  // and the confidence controls are then disabled in the same pass.
  if (adjusted) {
    errors_.Uncheck();
  }
  errors_.EnableWindow(!adjusted);
  const bool errors = errors_.GetCheck() == BF_CHECKED;
  for (TWindow* control : std::initializer_list<TWindow*>{&confidenceLabel_, &confidence_, &percentLabel_}) {
    control->EnableWindow(errors);
  }
  const bool display = displayTime_.GetCheck() == BF_CHECKED;
  for (TWindow* control : std::initializer_list<TWindow*>{&cutPointsLabel_, &units_, &priorLabel_, &cutPoints_,
                                                          &cumulative_, &discrete_}) {
    control->EnableWindow(display);
  }
  const TPrevSelectionPage* selection = SiblingPageAs<TPrevSelectionPage>(*this, TPrevDialog::kSelectionTab);
  // The two interval choices apply only to discrete intervals in a display by time, with all
  // tumours selected. The tests for null and for a window come before IsAllTumorsSelected, which
  // reads a list on the other page.
  const bool firstCancer = display && discrete_.GetCheck() == BF_CHECKED && selection != nullptr &&
                           selection->IsWindow() && selection->IsAllTumorsSelected();
  overAllIntervals_.EnableWindow(firstCancer);
  perInterval_.EnableWindow(firstCancer);
  // Neither button stays checked while the pair does not apply. Once it applies, perInterval_ is
  // the default, unless overAllIntervals_ is already checked.
  if (!firstCancer) {
    overAllIntervals_.Uncheck();
    perInterval_.Uncheck();
  } else if (overAllIntervals_.GetCheck() != BF_CHECKED) {
    perInterval_.Check();
  }
}

void TPrevStatisticPage::CmPrevalenceYearChanged() {
  SetModified();
  // Passing true applies the stricter limit, so a duration that was fine for the old year may be
  // replaced.
  UpdateDurationLimit(true);
}

void TPrevStatisticPage::CmOptionChanged() {
  SetModified();
  UpdateControls();
}

bool TPrevStatisticPage::BuildDisplayTimeVariable() {
  TCutPointAnswers answers(*this);
  // The leading :: selects the free function; without it the name would find this method, which
  // takes no arguments. The function is given the session, not the edits, so cut points typed on
  // the page count only once SaveToSession has stored them.
  if (::BuildDisplayTimeVariable(*GetSession(), answers)) {
    return true;
  }
  if (answers.textRefused) {
    cutPoints_.SetFocus();
  }
  return false;
}

void TPrevStatisticPage::CmTextChanged() {
  if (!loading_) {
    SetModified();
  }
}
