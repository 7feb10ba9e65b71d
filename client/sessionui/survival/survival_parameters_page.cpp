/*
 * Moves the survival parameters between the session and the controls, and adapts the controls to
 * the statistic, period survival and the case listing, which it learns from the session and the
 * surrounding dialog. Loading goes from the dates to the year lists they determine, then to the
 * intervals and the Z-test list built from their count, and ends with UpdateControls. Saving
 * stores the edits first and then has the pre-run functions derive session variables from them.
 * While loading_ is set, text placed in the edits by the code does not count as a user's change.
 */
#include "client/sessionui/survival/survival_parameters_page.h"

#include <memory>
#include <string>

#include "client/sessionui/common/flag_scope.h"
#include "client/sessionui/common/level_dialogs.h"
#include "client/sessionui/common/page_access.h"
#include "client/sessionui/common/pre_run_box_answers.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/sessionui/survival/survival_dialog.h"
#include "client/sessionui/survival/survival_statistic_page.h"
#include "client/sessionui/survival/survival_templates.h"
#include "client/shell/help_topics.h"
#include "engine/catalog/ob_database.h"
#include "engine/prerun/survival_page_variables.h"
#include "engine/prerun/survival_pre_run.h"
#include "engine/prerun/survival_statistic_choices.h"
#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/surv_parameter_texts.h"
#include "engine/values/value_range.h"
#include "library/core/qm_string.h"
#include "platform/ui/up_down.h"

namespace {

// A new session's period settings.
constexpr int32_t kDefaultYearsPerCohort = 3;
constexpr int32_t kDefaultMaximumYears = 5;

// Four digits, at most 9999, so a typed number can exceed the highest value the arrows reach.
constexpr int kNumberEditLength = 4;
constexpr int kEstimateYearsLength = 64;
constexpr int kArrowsHighest = 999;
constexpr size_t kDateTextLimit = 42;

int Checked(bool on) {
  return on ? BF_CHECKED : BF_UNCHECKED;
}

bool IsChecked(const TCheckBox& box) {
  return box.GetCheck() == BF_CHECKED;
}

// The boxes of the estimate years' check on the page: its refusals only when asked for, its notices always.
class TEstimateYearsAnswers : public TPreRunAnswers {
 public:
  TEstimateYearsAnswers(TWindow& page, bool refusals) : page_(page), refusals_(refusals) {}

  void Refuse(const TPreRunBox& box) override {
    if (refusals_) {
      Show(box);
    }
  }
  // The box offers nothing but OK, so the answer is yes and the check goes on after the user has
  // read it.
  bool Ask(const TPreRunBox& box) override {
    Show(box);
    return true;
  }
  void Tell(const TPreRunBox& box) override { Show(box); }

 private:
  void Show(const TPreRunBox& box) { page_.MessageBox(box.text, box.caption, MB_OK | MB_ICONEXCLAMATION); }

  // A reference, so the page has to outlive the answers; CheckPeriodEstimateYears keeps them as a
  // local object for one check.
  TWindow& page_;
  bool refusals_;
};

}  // namespace

TSrvParamtersPage::TSrvParamtersPage()
    : TVELLPage(kSurvParametersTemplate),
      beginDate_(this, kBeginDateId),
      endDate_(this, kEndDateId),
      vitalStatus_(this, kVitalStatusId),
      cutoffMonth_(this, kCutoffMonthId),
      cutoffYear_(this, kCutoffYearId),
      lostMonth_(this, kLostMonthId),
      lostYear_(this, kLostYearId),
      intervalCountLabel_(this, kIntervalCountLabelId),
      intervalCount_(this, kIntervalCountId),
      intervalCountArrows_(this, kIntervalCountArrowsId, &intervalCount_),
      monthsPerIntervalLabel_(this, kMonthsPerIntervalLabelId),
      monthsPerInterval_(this, kMonthsPerIntervalId),
      monthsPerIntervalArrows_(this, kMonthsPerIntervalArrowsId, &monthsPerInterval_),
      periodYearsLabel_(this, kPeriodYearsLabelId),
      maximumYearsLabel_(this, kMaximumYearsLabelId),
      maximumYears_(this, kMaximumYearsId),
      maximumYearsArrows_(this, kMaximumYearsArrowsId, &maximumYears_),
      yearsPerCohortLabel_(this, kYearsPerCohortLabelId),
      yearsPerCohort_(this, kYearsPerCohortId),
      yearsPerCohortArrows_(this, kYearsPerCohortArrowsId, &yearsPerCohort_),
      estimateYearsLabel_(this, kEstimateYearsLabelId),
      estimateYears_(this, kEstimateYearsId),
      zerothInterval_(this, kZerothIntervalId),
      specialIntervalsLabel_(this, kSpecialIntervalsLabelId),
      specialIntervals_(this, kSpecialIntervalsId, "Special Intervals", true, false, true, 0),
      displayGroup_(this, kDisplayGroupId),
      cumulativeSummary_(this, kCumulativeSummaryId),
      standardLife_(this, kStandardLifeId),
      periodContributors_(this, kPeriodContributorsId),
      zTest_(this, kZTestId),
      zTestIntervalLabel_(this, kZTestIntervalLabelId),
      zTestInterval_(this, kZTestIntervalId),
      summaryGroup_(this, kSummaryGroupId),
      summaryIntervalsLabel_(this, kSummaryIntervalsLabelId),
      summaryIntervals_(this, kSummaryIntervalsId, "Summary Intervals", false, false, true, 0),
      define_(this, kDefineId),
      specialInSummary_(this, kSpecialInSummaryId),
      median_(this, kMedianId),
      dimensionLabel_(this, kDimensionLabelId),
      row_(this, kRowId),
      column_(this, kColumnId),
      observed_(this, kObservedId),
      expected_(this, kExpectedId),
      relative_(this, kRelativeId),
      crude_(this, kCrudeId),
      standardErrors_(this, kStandardErrorsId),
      confidenceIntervals_(this, kConfidenceIntervalsId) {}

const TResponseTable& TSrvParamtersPage::Table() {
  using P = TSrvParamtersPage;
  // The edits go to EnEdited because Windows sends EN_CHANGE for text set by the code as well,
  // while CBN_SELCHANGE comes from the user alone. The Z-test list is refilled when the interval
  // count loses the focus, not at each keystroke.
  static const TResponseTableFor<P> table(
      TVELLPage::Table(),
      {Notify(kBeginDateId, CBN_SELCHANGE, &P::SetModified), Notify(kCutoffMonthId, CBN_SELCHANGE, &P::SetModified),
       Notify(kCutoffYearId, CBN_SELCHANGE, &P::SetModified), Notify(kLostMonthId, CBN_SELCHANGE, &P::SetModified),
       Notify(kLostYearId, CBN_SELCHANGE, &P::SetModified), Notify(kZTestIntervalId, CBN_SELCHANGE, &P::SetModified),
       Notify(kEndDateId, CBN_SELCHANGE, &P::CmEndDateChanged), Notify(kIntervalCountId, EN_CHANGE, &P::EnEdited),
       Notify(kMonthsPerIntervalId, EN_CHANGE, &P::EnEdited), Notify(kSpecialIntervalsId, EN_CHANGE, &P::EnEdited),
       Notify(kYearsPerCohortId, EN_CHANGE, &P::EnEdited), Notify(kSummaryIntervalsId, EN_CHANGE, &P::EnEdited),
       // Typing the maximum years or the estimate years is an edit like the others.
       Notify(kMaximumYearsId, EN_CHANGE, &P::EnEdited), Notify(kEstimateYearsId, EN_CHANGE, &P::EnEdited),
       Notify(kIntervalCountId, EN_KILLFOCUS, &P::EnIntervalCountKillFocus),
       Notify(kIntervalCountArrowsId, UDN_DELTAPOS, &P::EvIntervalCountStep),
       Notify(kMonthsPerIntervalArrowsId, UDN_DELTAPOS, &P::EvMonthsPerIntervalStep),
       Notify(kYearsPerCohortArrowsId, UDN_DELTAPOS, &P::EvYearsPerCohortStep),
       Notify(kMaximumYearsArrowsId, UDN_DELTAPOS, &P::EvMaximumYearsStep), Command(kZerothIntervalId, &P::SetModified),
       Command(kStandardLifeId, &P::SetModified), Command(kPeriodContributorsId, &P::SetModified),
       Command(kSpecialInSummaryId, &P::SetModified), Command(kMedianId, &P::SetModified),
       Command(kExpectedId, &P::SetModified), Command(kStandardErrorsId, &P::SetModified),
       Command(kConfidenceIntervalsId, &P::SetModified), Command(kZTestId, &P::CmClickUpdate),
       Command(kRowId, &P::CmClickUpdate), Command(kColumnId, &P::CmClickUpdate),
       Command(kObservedId, &P::CmClickUpdate), Command(kRelativeId, &P::CmClickUpdate),
       Command(kCrudeId, &P::CmClickUpdate), Command(kCumulativeSummaryId, &P::CmCumulativeSummary),
       Command(kDefineId, &P::CmDefineSummaryIntervals)});
  return table;
}

// The base first, which makes the controls' windows (and loads the page): a limit set before would reach no window.
bool TSrvParamtersPage::EvInitDialog(HWND focus) {
  const bool result = TVELLPage::EvInitDialog(focus);
  for (TEdit* edit : {&intervalCount_, &monthsPerInterval_, &yearsPerCohort_, &maximumYears_}) {
    edit->LimitText(kNumberEditLength);
    // In a picture, # is a digit and * repeats what follows, so these edits take digits alone.
    edit->SetValidator(std::make_unique<TPXPictureValidator>("*#"));
  }
  estimateYears_.LimitText(kEstimateYearsLength);
  // Groups of a four-digit year, an optional second year after a dash and an optional comma, as in
  // "2004-2006,2008". The semicolon makes the comma literal; by itself a comma separates
  // alternatives in a picture.
  estimateYears_.SetValidator(std::make_unique<TPXPictureValidator>("*{####[-####][;,]}"));
  // The arrows of the two period edits are left out here, because their upper bound depends on the
  // dates and comes from SetPeriodYearRanges.
  intervalCountArrows_.SetRange(1, kArrowsHighest);
  monthsPerIntervalArrows_.SetRange(1, kArrowsHighest);
  return result;
}

// Outside a TSurvivalDialog, or before it has a statistic page, the answer is no, and the page
// behaves as for ordinary survival.
bool TSrvParamtersPage::IsPeriod() const {
  const TSurvivalDialog* dialog = DialogAs<TSurvivalDialog>(*this);
  const TSrvStatisticPage* statistic = dialog != nullptr ? dialog->GetStatisticPage() : nullptr;
  return statistic != nullptr && statistic->IsPeriodSurvival();
}

bool TSrvParamtersPage::IsListing() const {
  const TSurvivalDialog* dialog = DialogAs<TSurvivalDialog>(*this);
  return dialog != nullptr && dialog->IsCaseListing();
}

int32_t TSrvParamtersPage::Statistic() const {
  return GetSession()->GetStatistic();
}

// A number beyond 32 bits is held at the nearest limit, because a plain cast could turn it into an
// unrelated value.
int32_t TSrvParamtersPage::EditNumber(const TEdit& edit) {
  const int64_t value = ReadLeadingNumber(edit.GetText());
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

// The order matters: the end date has to be selected before the cut-off years are filled, the
// interval count set before the Z-test list, and the boxes checked before the last UpdateControls.
bool TSrvParamtersPage::LoadFromSession() {
  TSession& session = *GetSession();
  fellBack_ = false;
  // Held until the method returns, so that EnEdited ignores the EN_CHANGE messages set off by each
  // SetText below.
  const TFlagScope loading(loading_);
  FillDateList(beginDate_, "BeginDateName", special_strings::kBeginDate, false);
  FillDateList(endDate_, "EndDateName", special_strings::kEndDate, false);
  FillMonthLists();
  // Selects the database's month and year first; a choice saved in the session then replaces them,
  // and one that cannot be found leaves them standing.
  FillCutoffYears(true);
  // Months are saved from 1, with 0 for none, so 7 selects index 6. A cut-off month of 0 leaves
  // both month lists on the database's default.
  if (session.GetParameter(survival_parameters::kCutoffMonth) != 0) {
    cutoffMonth_.SetSelIndex(std::max(session.IntParameter(survival_parameters::kCutoffMonth) - 1, 0));
    lostMonth_.SetSelIndex(std::max(session.IntParameter(survival_parameters::kLostMonth) - 1, 0));
  }
  for (const auto& [list, parameter] :
       {std::pair{&cutoffYear_, survival_parameters::kCutoffYear}, {&lostYear_, survival_parameters::kLostYear}}) {
    if (session.GetParameter(parameter) != 0 && !SelectYear(*list, session.IntParameter(parameter))) {
      MessageBox("ALERT:\n\nCould not locate the study cutoff date.\n\nSwitching to default.", "Open",
                 MB_OK | MB_ICONEXCLAMATION);
      FellBack();
    }
  }
  intervalCount_.SetText(std::to_string(session.IntParameter(survival_parameters::kIntervalCount)));
  monthsPerInterval_.SetText(std::to_string(session.IntParameter(survival_parameters::kMonthsPerInterval)));
  specialIntervals_.SetText(session.GetInterval());
  zerothInterval_.SetCheck(Checked(session.GetParameter(survival_parameters::kZerothInterval) != 0));
  // Reads the count from the edit set above and builds the entries among which the saved interval
  // is looked up next.
  FillZTestIntervals();
  if (session.GetParameter(survival_parameters::kZTestInterval) != 0) {
    zTest_.Check();
    if (const int item = zTestInterval_.FindStringExact(
            std::to_string(session.IntParameter(survival_parameters::kZTestInterval)), -1);
        item >= 0) {
      zTestInterval_.SetSelIndex(item);
    }
  } else {
    zTest_.Uncheck();
  }
  SetPeriodYearRanges();
  // Years per cohort of 0 mean the period settings have not been set. The defaults 3 and 5 go into
  // the session itself, and the two edits are then filled from there.
  if (session.GetParameter(survival_parameters::kPeriodIntervalYears) == 0) {
    session.SetParameter(survival_parameters::kPeriodIntervalYears, kDefaultYearsPerCohort);
    session.SetParameter(survival_parameters::kPeriodMaxYears, kDefaultMaximumYears);
  }
  yearsPerCohort_.SetText(std::to_string(session.IntParameter(survival_parameters::kPeriodIntervalYears)));
  maximumYears_.SetText(std::to_string(session.IntParameter(survival_parameters::kPeriodMaxYears)));
  // Three sources in order: the text of estimate years, the single year saved as a number, and the
  // year before the database's cut-off, so that a "StudyCutYear" of 2010 gives 2009.
  if (*session.GetSpecialString(special_strings::kPeriodSurvivalEstimateYears) != '\0') {
    estimateYears_.SetText(session.GetSpecialString(special_strings::kPeriodSurvivalEstimateYears));
  } else if (session.GetParameter(survival_parameters::kPeriodSingleYear) > 0) {
    estimateYears_.SetText(std::to_string(session.IntParameter(survival_parameters::kPeriodSingleYear)));
  } else {
    estimateYears_.SetText(std::to_string(DatabaseNumber("StudyCutYear", 0) - 1));
  }
  standardLife_.SetCheck(Checked(session.GetParameter(survival_parameters::kStandardLifeTable) != 0));
  periodContributors_.SetCheck(Checked(session.GetParameter(survival_parameters::kPeriodDetail) != 0));
  // With false, nothing is converted and no message appears; controls and captions are just set
  // for the present mode. The summary boxes are loaded after it, since the UpdateControls inside
  // would judge them by marks not yet loaded.
  PeriodModeChanged(false);
  cumulativeSummary_.SetCheck(Checked(session.GetParameter(survival_parameters::kCumulativeSummary) != 0));
  summaryIntervals_.SetText(session.GetMatrixInterval());
  for (const auto& [box, parameter] : {std::pair{&observed_, survival_parameters::kCumObserved},
                                       {&expected_, survival_parameters::kCumExpected},
                                       {&relative_, survival_parameters::kCumRelative},
                                       {&crude_, survival_parameters::kCumCrude},
                                       {&standardErrors_, survival_parameters::kCumStandardErrors},
                                       {&confidenceIntervals_, survival_parameters::kSummaryIntervals},
                                       {&specialInSummary_, survival_parameters::kSpecialInSummary},
                                       {&median_, survival_parameters::kSummaryMedian}}) {
    box->SetCheck(Checked(session.GetParameter(parameter) != 0));
  }
  confidenceIntervals_.ShowWindow(SW_SHOW);
  // 0 is the row; the column stands for 1 and for the values without a button of their own (2 page, 3 none).
  const bool rowDimension = session.GetParameter(survival_parameters::kSummaryDimension) == 0;
  row_.SetCheck(Checked(rowDimension));
  column_.SetCheck(Checked(!rowDimension));
  // Runs again now that the summary boxes hold the session's values, and clears those the
  // statistic does not offer.
  UpdateControls();
  ClearModified();
  // A saved choice the database no longer offers leaves the page changed, so that the default is stored.
  if (fellBack_) {
    MarkChanged();
  }
  return true;
}

// LoadFromSession clears the modified mark at its end, which would lose the one set here;
// fellBack_ carries the fact past that point.
void TSrvParamtersPage::FellBack() {
  fellBack_ = true;
  SetModified();
}

// Stores the page in the session and then has session variables built from it. Those steps read
// the session, not the controls, so each value they need has to be stored before they are called.
bool TSrvParamtersPage::SaveToSession() {
  TSession& session = *GetSession();
  // Stores the selected date's text together with its month and year variables. All three belong
  // to the same list entry, since DateKey derives the key's number from the selection.
  const auto storeDate = [&](const TComboBox& list, int32_t textString, const char* monthKey, const char* yearKey,
                             int32_t monthString, int32_t yearString) {
    const int selected = list.GetSelIndex();
    const std::string text = selected >= 0 ? list.GetString(selected).substr(0, kDateTextLimit) : "";
    session.SetSpecialString(textString, text.c_str());
    session.SetSpecialString(monthString, DateKey(list, monthKey, true).c_str());
    session.SetSpecialString(yearString, DateKey(list, yearKey, true).c_str());
  };
  storeDate(beginDate_, special_strings::kBeginDate, "BeginDateMonthvar", "BeginDateYearvar",
            special_strings::kBeginMonthVar, special_strings::kBeginYearVar);
  storeDate(endDate_, special_strings::kEndDate, "EndDateMonthvar", "EndDateYearvar", special_strings::kEndMonthVar,
            special_strings::kEndYearVar);

  // Stores the month as index + 1 and the year as the number shown, with 0 for no selection, the
  // value LoadFromSession takes as nothing saved.
  const auto storeDateChoice = [&](const TComboBox& month, const TComboBox& year, int32_t monthParameter,
                                   int32_t yearParameter) {
    const int selectedMonth = month.GetSelIndex();
    session.SetParameter(monthParameter, selectedMonth >= 0 ? selectedMonth + 1 : 0);
    const int selectedYear = year.GetSelIndex();
    session.SetParameter(yearParameter,
                         selectedYear >= 0 ? static_cast<double>(ReadLeadingNumber(year.GetString(selectedYear))) : 0);
  };
  storeDateChoice(cutoffMonth_, cutoffYear_, survival_parameters::kCutoffMonth, survival_parameters::kCutoffYear);
  storeDateChoice(lostMonth_, lostYear_, survival_parameters::kLostMonth, survival_parameters::kLostYear);

  // The page shows just the label, so the whole entry with its two codes is looked up again. If
  // there is no label or no entry for it, the session keeps the string it had.
  if (const std::string label = vitalStatus_.GetText(); !label.empty()) {
    const std::string entry = VitalStatusEntry(label);
    if (!entry.empty()) {
      session.SetSpecialString(special_strings::kVitalStatusVar, entry.c_str());
    }
  }

  session.SetParameter(survival_parameters::kIntervalCount, EditNumber(intervalCount_));
  session.SetParameter(survival_parameters::kMonthsPerInterval, EditNumber(monthsPerInterval_));
  session.SetInterval(specialIntervals_.GetText().c_str());
  if (IsChecked(zerothInterval_)) {
    session.SetParameter(survival_parameters::kZerothInterval, 1);
  }
  // The index is the interval number because "None" stands at 0; max turns a missing selection,
  // -1, into 0 as well.
  session.SetParameter(survival_parameters::kZTestInterval, std::max(zTestInterval_.GetSelIndex(), 0));

  // The period variables are built from the estimate years as their check consolidates them in the edit, and the
  // years per cohort and maximum years stored here; years the check refuses get none.
  const bool period = IsPeriod();
  if (period) {
    CheckPeriodEstimateYears(false);
  }
  session.SetParameter(survival_parameters::kPeriodIntervalYears, EditNumber(yearsPerCohort_));
  session.SetParameter(survival_parameters::kPeriodMaxYears, EditNumber(maximumYears_));
  // LoadFromSession takes the single year only when it is above 0, so -1 leaves the text stored
  // next as the source of the estimate years.
  session.SetParameter(survival_parameters::kPeriodSingleYear, -1);
  session.SetSpecialString(special_strings::kPeriodSurvivalEstimateYears, estimateYears_.GetText().c_str());
  TWindowPreRunAnswers answers(*this);
  AddPeriodVariables(session, *GetDatabase(), answers);

  const bool listing = IsListing();
  if (listing) {
    AddCaseListingVariables(session, *GetDatabase(), answers);
  }

  session.SetParameter(survival_parameters::kStandardLifeTable, IsChecked(standardLife_) ? 1 : 0);
  session.SetParameter(survival_parameters::kCumulativeSummary, IsChecked(cumulativeSummary_) ? 1 : 0);
  session.SetMatrixInterval(summaryIntervals_.GetText().c_str());
  if (period && IsChecked(periodContributors_)) {
    session.SetParameter(survival_parameters::kPeriodDetail, 1);
  }
  for (const auto& [box, parameter] : {std::pair{&observed_, survival_parameters::kCumObserved},
                                       {&expected_, survival_parameters::kCumExpected},
                                       {&relative_, survival_parameters::kCumRelative},
                                       {&crude_, survival_parameters::kCumCrude},
                                       {&standardErrors_, survival_parameters::kCumStandardErrors},
                                       {&confidenceIntervals_, survival_parameters::kSummaryIntervals},
                                       {&specialInSummary_, survival_parameters::kSpecialInSummary},
                                       {&median_, survival_parameters::kSummaryMedian}}) {
    session.SetParameter(parameter, IsChecked(*box) ? 1 : 0);
  }
  // A dimension of 2 or 3, which LoadFromSession showed as the column, is stored as 1 from here
  // on.
  session.SetParameter(survival_parameters::kSummaryDimension, IsChecked(row_) ? 0 : 1);

  if (!listing) {
    // Receives nothing but the session, so it comes after the interval settings are stored. A case
    // listing gets the variables of AddCaseListingVariables instead.
    AddIntervalVariables(session);
  }
  return true;
}

// Date and cut-off lists are rebuilt only while QuietStore is set, and then from the first dates,
// because earlier choices belong to another database. The year ranges follow, since they are
// computed from the selected dates; the estimate years restart at the year before the new cut-off.
void TSrvParamtersPage::DatabaseChanged() {
  TObWaitCursor wait;
  if (QuietStore) {
    FillDateList(beginDate_, "BeginDateName", special_strings::kBeginDate, true);
    FillDateList(endDate_, "EndDateName", special_strings::kEndDate, true);
    FillCutoffYears(true);
  }
  SetPeriodYearRanges();
  estimateYears_.SetText(std::to_string(DatabaseNumber("StudyCutYear", 0) - 1));
}

void TSrvParamtersPage::SetDefaults() {
  for (TCheckBox* box :
       {&cumulativeSummary_, &observed_, &expected_, &relative_, &crude_, &standardErrors_, &confidenceIntervals_}) {
    box->Check();
  }
  // Removes again what does not apply: expected, relative or crude rates the statistic does not
  // offer, and the cumulative summary in a case listing.
  UpdateControls();
}

void TSrvParamtersPage::ShowHelp() {
  ShowHelpTopic(this, "Survival_Parameters_Tab");
}

// Brings marks and enabled states in line with statistic, case listing and period mode. Choices
// that do not apply are unchecked and not merely greyed, because SaveToSession reads the marks
// without asking whether a control is enabled.
void TSrvParamtersPage::UpdateControls() {
  const int32_t statistic = Statistic();
  const bool listing = IsListing();
  const bool period = IsPeriod();

  const bool zTestAllowed = survival_choices::ZTestOffered(statistic, listing, period);
  if (!zTestAllowed) {
    zTest_.Uncheck();
  }
  zTest_.EnableWindow(zTestAllowed);
  if (IsChecked(zTest_)) {
    // An index of 0 is "None", which does not go with a checked Z-test, so interval 1 is taken.
    // The count includes "None", hence more than one entry is needed for an interval to exist.
    if (zTestInterval_.GetSelIndex() <= 0 && zTestInterval_.GetCount() > 1) {
      zTestInterval_.SetSelIndex(1);
    }
  } else {
    // Back to "None", so that SaveToSession stores 0 for a Z-test that is off.
    zTestInterval_.SetSelIndex(0);
  }
  zTestInterval_.EnableWindow(IsChecked(zTest_));
  zTestIntervalLabel_.EnableWindow(IsChecked(zTest_));

  specialIntervals_.EnableWindow(!listing);
  specialIntervalsLabel_.EnableWindow(!listing);
  if (listing) {
    specialIntervals_.SetText("");
  }

  // The same box serves both statistics and is stored in kCumObserved under either caption.
  observed_.SetCaption(statistic == statistic_codes::kCauseSpecificSurvival ? "&Cause-Specific" : "&Observed");

  // The marks are dropped, not remembered; switching the listing off does not bring them back by
  // way of this method.
  if (listing) {
    standardLife_.Uncheck();
    cumulativeSummary_.Uncheck();
    zerothInterval_.Uncheck();
  }
  const bool contributors = period && !listing;
  if (!contributors) {
    periodContributors_.Uncheck();
  }
  periodContributors_.EnableWindow(contributors);
  for (TControl* control :
       std::initializer_list<TControl*>{&displayGroup_, &standardLife_, &cumulativeSummary_, &zerothInterval_}) {
    control->EnableWindow(!listing);
  }
  UpdateSummaryControls(true);
}

// Sets the summary controls from the cumulative box and the statistic. clearUnchecked decides
// whether standard errors and confidence intervals lose their marks when no rate is chosen, or are
// merely greyed.
void TSrvParamtersPage::UpdateSummaryControls(bool clearUnchecked) {
  const int32_t statistic = Statistic();
  const bool summary = IsChecked(cumulativeSummary_);
  const bool expectedStatistic = survival_choices::ExpectedSurvivalChoices(statistic);
  const bool crudeStatistic = survival_choices::CrudeRateOffered(statistic);
  if (!expectedStatistic) {
    relative_.Uncheck();
    expected_.Uncheck();
  }
  if (!crudeStatistic) {
    crude_.Uncheck();
  }
  summaryGroup_.EnableWindow(summary);
  observed_.EnableWindow(summary);
  relative_.EnableWindow(summary && expectedStatistic);
  expected_.EnableWindow(summary && expectedStatistic);
  crude_.EnableWindow(summary && crudeStatistic);
  for (TControl* control :
       std::initializer_list<TControl*>{&summaryIntervals_, &summaryIntervalsLabel_, &define_, &specialInSummary_,
                                        &median_, &dimensionLabel_, &row_, &column_}) {
    control->EnableWindow(summary);
  }
  // Evaluated after relative_ and crude_ may have been unchecked above. Expected survival does not
  // count here: chosen alone, it leaves standard errors and confidence intervals disabled.
  const bool rates = IsChecked(observed_) || IsChecked(relative_) || IsChecked(crude_);
  standardErrors_.EnableWindow(rates && summary);
  confidenceIntervals_.EnableWindow(rates && summary);
  if (!rates && clearUnchecked) {
    standardErrors_.Uncheck();
    confidenceIntervals_.Uncheck();
  }
}

// Adapts the page to period survival being switched on or off. With convert it also tries to carry
// the special and summary intervals over to the new mode, and tells the user whether they were
// changed.
void TSrvParamtersPage::PeriodModeChanged(bool convert) {
  const bool period = IsPeriod();
  bool converted = false;
  const std::string special = specialIntervals_.GetText();
  const std::string summary = summaryIntervals_.GetText();
  // Conversion is tried at one month per interval, the monthly basis that period survival also
  // calculates on, and only if there is some text to convert.
  if (convert && EditNumber(monthsPerInterval_) == 1 && (!special.empty() || !summary.empty())) {
    std::string specialOut;
    std::string summaryOut;
    // The limit comes from the new mode: maximum years for period survival, the interval count
    // otherwise. With a maximum of 5 years, a converted interval of 6 is rejected.
    const int32_t intervals = EditNumber(period ? maximumYears_ : intervalCount_);
    int32_t largestSpecial = 0;
    int32_t largestSummary = 0;
    bool messages = true;
    // The results stay in local strings until both texts are converted, parsed and within the
    // limit. One failure leaves both edits as they were, so they cannot end up in different units.
    if (ConvertPeriodTexts(special, summary, period, specialOut, summaryOut) &&
        TVELLDialog::ParseNumberList(specialOut, largestSpecial, messages) && largestSpecial <= intervals &&
        TSurvivalDialog::ParseSummaryIntervals(summaryOut, largestSummary, messages) && largestSummary <= intervals) {
      specialIntervals_.SetText(specialOut);
      summaryIntervals_.SetText(summaryOut);
      converted = true;
    }
  }
  if (convert) {
    std::string text = period
                           ? "For Period Survival, all calculations will be performed on a monthly basis.\n"
                             "However, only annual intervals can be displayed in the summary tables and\n"
                             "used for special intervals/conditional survival.\n\n"
                           : "When not using Period Survival, all summary intervals and special intervals/conditional\n"
                             "survival vary based on the months per interval setting on the parameters tab.\n\n";
    text += converted ? "THESE PARAMETERS HAVE BEEN CHANGED.  Please verify the changes."
                      : "NO CHANGES WERE MADE to these parameters, please verify that the summary\n"
                        "intervals and special intervals are specified correctly.";
    MessageBox(text, "Period Survival", MB_OK | MB_ICONEXCLAMATION);
  }
  // Walks a range of consecutive control ids and skips ids without a control. A new control with
  // an id in this range would be disabled in period mode too.
  for (int id = kIntervalCountId; id <= kMonthsPerIntervalLabelId; ++id) {
    if (TWindow* control = ChildWithId(id)) {
      control->EnableWindow(!period);
    }
  }
  // The counterpart for the period's own controls, which are enabled in period mode alone.
  for (int id = kYearsPerCohortId; id <= kEstimateYearsId; ++id) {
    if (TWindow* control = ChildWithId(id)) {
      control->EnableWindow(period);
    }
  }
  cumulativeSummary_.SetCaption(period ? "&Cumulative Summary (Period)" : "&Cumulative Summary");
  standardLife_.SetCaption(period ? "&Standard Life (Period)" : "&Standard Life");
  // The Z-test and the period contributors depend on the mode as well, and UpdateControls asks for
  // it afresh.
  UpdateControls();
}

// Checks the typed estimate years on a copy of the session, so a refusal leaves both the session
// and the edit unchanged. On success the edit receives the text as the check rewrote it, and
// storing it is left to SaveToSession.
bool TSrvParamtersPage::CheckPeriodEstimateYears(bool showMessages) {
  // Choosing another begin or end date does not refresh the arrows' ranges by itself, so they are
  // brought up to date here.
  SetPeriodYearRanges();
  // The check reads the years as the page would store them.
  TSession session = *GetSession();
  session.SetSpecialString(special_strings::kPeriodSurvivalEstimateYears, estimateYears_.GetText().c_str());
  session.SetParameter(survival_parameters::kPeriodMaxYears, EditNumber(maximumYears_));
  session.SetParameter(survival_parameters::kPeriodIntervalYears, EditNumber(yearsPerCohort_));
  TEstimateYearsAnswers answers(*this, showMessages);
  // The :: selects the pre-run function; without it the name would find this method.
  if (!::CheckPeriodEstimateYears(session, *GetDatabase(), answers)) {
    return false;
  }
  estimateYears_.SetText(session.GetSpecialString(special_strings::kPeriodSurvivalEstimateYears));
  return true;
}

// Replaces whatever is typed in the edit with the session's text.
void TSrvParamtersPage::ShowEstimateYears() {
  estimateYears_.SetText(GetSession()->GetSpecialString(special_strings::kPeriodSurvivalEstimateYears));
}

// Returns the upper bound last set by SetPeriodYearRanges, so after a change of date it is current
// once CheckPeriodEstimateYears has run.
int32_t TSrvParamtersPage::GetMaxPeriodYears() const {
  int lower = 0;
  int upper = 0;
  yearsPerCohortArrows_.GetRange(lower, upper);
  return upper;
}

void TSrvParamtersPage::EnEdited() {
  if (!loading_) {
    SetModified();
  }
}

// The years offered and the vital status belong to the end date and are rebuilt. With false the
// chosen years stay if the new date still covers them, and the months are not touched.
void TSrvParamtersPage::CmEndDateChanged() {
  FillCutoffYears(false);
  SetModified();
}

void TSrvParamtersPage::CmClickUpdate() {
  SetModified();
  UpdateControls();
}

// Switching the summary on with no intervals given suggests "5". Passing false keeps the marks of
// standard errors and confidence intervals, so turning the summary off and on again does not lose
// them.
void TSrvParamtersPage::CmCumulativeSummary() {
  if (IsChecked(cumulativeSummary_) && summaryIntervals_.GetText().empty()) {
    summaryIntervals_.SetText("5");
  }
  UpdateSummaryControls(false);
  SetModified();
}

void TSrvParamtersPage::CmDefineSummaryIntervals() {
  const bool period = IsPeriod();
  // Period survival defines its intervals in years, so the limit is the maximum years and the
  // months per interval edit, disabled in that mode, is not read.
  const int32_t months = period ? 1 : EditNumber(monthsPerInterval_);
  const int32_t intervals = EditNumber(period ? maximumYears_ : intervalCount_);
  // An empty or zero edit would leave the dialog without a single interval to offer, so it is not
  // opened.
  if (months < 1 || intervals < 1) {
    MessageBox(
        "WARNING:\n\nThere are no valid intervals for the current specifications.\nPlease change the months "
        "per interval and/or the maximum.",
        "Invalid Intervals", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The edits take four digits.
  TEstIntervalDialog dialog(this, summaryIntervals_, static_cast<int16_t>(std::min(months, int32_t{INT16_MAX})),
                            static_cast<int16_t>(std::min(intervals, int32_t{INT16_MAX})), IsChecked(zerothInterval_),
                            period);
  if (dialog.Execute() == IDOK) {
    SetModified();
  }
}

// Waiting until the edit is left matters: typing 12 passes through 1, and a refill at that moment
// would drop a chosen Z-test interval above 1.
void TSrvParamtersPage::EnIntervalCountKillFocus() {
  FillZTestIntervals();
}

// Applies one click of the arrows to the edit. A result outside the arrows' range changes nothing
// and returns false: at 1, a step of -1 gives 0, below the lower bound.
bool TSrvParamtersPage::StepEdit(TEdit& edit, const TUpDown& arrows, const TNmUpDown& step) {
  int lower = 0;
  int upper = 0;
  arrows.GetRange(lower, upper);
  // Added in 64 bits, because EditNumber can return INT32_MAX and a step up from there would
  // overflow 32 bits.
  const int64_t value = int64_t{EditNumber(edit)} + step.iDelta;
  if (value < lower || value > upper) {
    return false;
  }
  edit.SetText(std::to_string(value));
  edit.SetFocus();
  // Selects the whole text, so that a number typed next replaces it.
  edit.SetSelection(0, -1);
  SetModified();
  return true;
}

// The new count changes the Z-test list at once, since the focus stays in the edit and no loss of
// focus follows the click. A true answer to UDN_DELTAPOS keeps the arrows from moving their own
// position; StepEdit has already written the number.
bool TSrvParamtersPage::EvIntervalCountStep(TNmUpDown& step) {
  if (StepEdit(intervalCount_, intervalCountArrows_, step)) {
    FillZTestIntervals();
  }
  return true;
}

// No list on the page is built from the months per interval, so nothing needs refilling after the
// step.
bool TSrvParamtersPage::EvMonthsPerIntervalStep(TNmUpDown& step) {
  StepEdit(monthsPerInterval_, monthsPerIntervalArrows_, step);
  return true;
}

bool TSrvParamtersPage::EvYearsPerCohortStep(TNmUpDown& step) {
  StepEdit(yearsPerCohort_, yearsPerCohortArrows_, step);
  return true;
}

// The upper bound is the number of years of data set by SetPeriodYearRanges, not kArrowsHighest.
bool TSrvParamtersPage::EvMaximumYearsStep(TNmUpDown& step) {
  StepEdit(maximumYears_, maximumYearsArrows_, step);
  return true;
}
