/*
 * Moves the trend settings between the session, the page's controls and the database's list of
 * trend variables. Loading brings a saved user variable back into the database before the list is
 * filled, since the list is built from the database. Storing writes the levels and radio choices
 * and, for a trend session, has AddTrendVariables build the session variables from the selected
 * name. The session's statistic decides whether it is a trend session, while the boxes decide
 * whether trends are chosen on the page, and the two can differ while the user edits.
 */
#include "client/sessionui/common/statistic_page.h"

#include <algorithm>
#include <string>
#include <vector>

#include "client/sessionui/common/level_dialogs.h"
#include "client/sessionui/common/pre_run_box_answers.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/var_counter.h"
#include "engine/prerun/trend_variables.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "engine/subset/merged_variable_checks.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "platform/ui/dialog_template.h"

namespace {

constexpr const char* kClass = "TStatisticPage";
constexpr size_t kSelectedTextLimit = 99;
constexpr size_t kRememberedTextLimit = 41;

// Lets the constructor create the age-adjusted box only where the template has a control for it;
// elsewhere the pointer stays null and has to be tested before use.
bool TemplateHasControl(const std::string& templateName, int id) {
  const std::vector<TControlTemplate>& controls = FindDialogTemplate(templateName).controls;
  return std::any_of(controls.begin(), controls.end(), [id](const TControlTemplate& c) { return c.id == id; });
}

std::string SelectedText(const TComboBox& combo, size_t limit) {
  const int selected = combo.GetSelIndex();
  return selected >= 0 ? combo.GetString(selected).substr(0, limit) : std::string();
}

}  // namespace

TStatisticPage::TStatisticPage(const std::string& templateName)
    : TVELLPage(templateName),
      trendVariable_(this, kTrendVariableId),
      trends_(this, kTrendsId),
      oneYear_(this, kOneYearId),
      twoYearAverage_(this, kTwoYearAverageId),
      weighted_(this, kWeightedId),
      nonWeighted_(this, kNonWeightedId),
      showIntervals_(this, kShowIntervalsId),
      showPValues_(this, kShowPValuesId) {
  if (TemplateHasControl(templateName, kAgeAdjustedTrendsId)) {
    ageAdjustedTrends_ = std::make_unique<TCheckBox>(this, kAgeAdjustedTrendsId);
  }
}

const TResponseTable& TStatisticPage::Table() {
  using P = TStatisticPage;
  static const TResponseTableFor<P> table(
      TVELLPage::Table(),
      {Command(kOneYearId, &P::SetModified), Command(kTwoYearAverageId, &P::SetModified),
       Command(kShowPValuesId, &P::SetModified), Notify(kTrendVariableId, CBN_SELCHANGE, &P::SetModified),
       Command(kEditPValuesId, &P::CmEditPValues)});
  return table;
}

bool TStatisticPage::IsTrendSession() const {
  const TSession& session = *GetSession();
  const int32_t statistic = session.GetStatistic();
  return statistic == statistic_codes::kCrudeTrends || statistic == statistic_codes::kAgeAdjustedTrends ||
         session.GetParameter(rate_parameters::kTrendsOnFrequencies) != 0;
}

bool TStatisticPage::TrendChosen() const {
  return trends_.GetCheck() == BF_CHECKED ||
         (ageAdjustedTrends_ != nullptr && ageAdjustedTrends_->GetCheck() == BF_CHECKED);
}

const TSessionVar* TStatisticPage::SavedTrendVariable() const {
  for (const auto& variable : GetSession()->GetVariables()) {
    // The first match wins. The pointer belongs to the session and is good only while the session
    // keeps that variable.
    if (variable->GetType() == TSessionVar::kOriginalTrend) {
      return variable.get();
    }
  }
  return nullptr;
}

bool TStatisticPage::LoadFromSession() {
  const TSession& session = *GetSession();
  const bool trend = IsTrendSession();
  // For other sessions the four radio buttons are left as they are.
  if (trend) {
    (session.GetParameter(rate_parameters::kOneYearForPc) != 0 ? oneYear_ : twoYearAverage_).Check();
    (session.GetParameter(rate_parameters::kNonWeightedApcs) != 0 ? nonWeighted_ : weighted_).Check();
  }
  // The four levels lie under consecutive parameter numbers, so levels_[3] comes from kPLevelRate
  // + 3. SaveToSession relies on the same order.
  for (size_t i = 0; i < levels_.size(); ++i) {
    levels_[i] = session.GetParameter(rate_parameters::kPLevelRate + static_cast<int32_t>(i));
  }
  ShowPValues();
  const TSessionVar* saved = trend ? SavedTrendVariable() : nullptr;
  TObDatabase& database = *GetDatabase();
  if (saved != nullptr && database.GetFormat(saved->GetName()) == nullptr) {
    // A user variable of the session comes back into the database where it can; what it finds is not shown.
    TSessionVar copy(*saved);
    TVarCounter scratch;
    AddVariableFromSession(database, copy, &scratch, "");
  }
  // The choice comes from the session alone, also when the page loads again after a cancelled change of database.
  trendVariable_.SetSelIndex(-1);
  // With nothing selected, this fills the list and selects the default without an alert; the saved
  // name is then tried on top of it. It must follow AddVariableFromSession, or a regrouping just
  // brought back would be missing from the list.
  UpdateTrendVar();
  if (saved != nullptr) {
    SelectTrendVariable(saved->GetName(), true);
  }
  showIntervals_.SetCheck(session.GetParameter(rate_parameters::kStdErrorsAndIntervals) != 0 ? BF_CHECKED
                                                                                             : BF_UNCHECKED);
  showPValues_.SetCheck(session.GetParameter(rate_parameters::kPValuesForApc) != 0 ? BF_CHECKED : BF_UNCHECKED);
  return true;
}

bool TStatisticPage::SaveToSession() {
  TSession& session = *GetSession();
  for (size_t i = 0; i < levels_.size(); ++i) {
    session.SetParameter(rate_parameters::kPLevelRate + static_cast<int32_t>(i), levels_[i]);
  }
  TWindowPreRunAnswers answers(*this);
  // IsTrendSession reads the session, so the statistic has to be stored there before this runs.
  // Any other session skips the build and counts as a success. A failed build does not stop the
  // two settings below from being stored.
  const bool ok =
      !IsTrendSession() || AddTrendVariables(session, *GetDatabase(), SelectedText(trendVariable_, kSelectedTextLimit),
                                             answers, QuietStore ? nullptr : this);
  session.SetParameter(rate_parameters::kOneYearForPc, oneYear_.GetCheck() == BF_CHECKED ? 1 : 0);
  session.SetParameter(rate_parameters::kNonWeightedApcs, nonWeighted_.GetCheck() == BF_CHECKED ? 1 : 0);
  return ok;
}

void TStatisticPage::UpdateTrendVar() try {
  TObDatabase& database = *GetDatabase();
  const bool chosen = TrendChosen();
  // Read before ClearList, which would lose the selection.
  const std::string remembered = SelectedText(trendVariable_, kRememberedTextLimit);
  trendVariable_.ClearList();
  for (const std::string& name : OfferedTrendVariables(database)) {
    trendVariable_.AddString(name);
  }
  const std::string fallback = database.GetDatabaseKey("YearVar", false).GetCString();
  // Without a YearVar key there is no default, and the list is left with nothing selected.
  if (fallback.empty()) {
    return;
  }
  // The default goes in first, so that it stands when the remembered name is no longer offered. If
  // the default itself is not in the list, the index is -1 and nothing is selected.
  trendVariable_.SetSelIndex(trendVariable_.FindStringExact(fallback, -1));
  if (!remembered.empty()) {
    SelectTrendVariable(remembered, chosen);
  }
}
QM_TRAIL("UpdateTrendVar()", kClass)

void TStatisticPage::SelectTrendVariable(const std::string& name, bool alert) {
  if (const int item = trendVariable_.FindStringExact(name, -1); item >= 0) {
    trendVariable_.SetSelIndex(item);
    return;
  }
  const std::string fallback = GetDatabase()->GetDatabaseKey("YearVar", false).GetCString();
  if (alert && !fallback.empty()) {
    MessageBox("ALERT:\n\nAn unknown or invalid trend variable:\n\n" + name +
                   "\n\nwas replaced with the database default (" + fallback + ").",
               "Data", MB_OK | MB_ICONEXCLAMATION);
    // The page now shows another variable than the one saved or remembered, so it has to count as
    // changed even if the user edits nothing.
    MarkChanged();
  }
}

bool TStatisticPage::GetSelectedVariable(TFieldSelection& selection) try {
  // -1 stands for no variable. It remains when no trend box that counts is checked or the database
  // finds no field for the text, and selection.name is then left untouched.
  selection.category = -1;
  // The age-adjusted box counts in rate sessions alone.
  const bool rate = GetSession()->GetSessionType() == TSession::kRate;
  if (trends_.GetCheck() == BF_CHECKED ||
      (rate && ageAdjustedTrends_ != nullptr && ageAdjustedTrends_->GetCheck() == BF_CHECKED)) {
    const std::string text = SelectedText(trendVariable_, kSelectedTextLimit);
    if (const QmField* field = GetDatabase()->GetFieldByName(text.c_str(), false, false)) {
      selection.category = field->GetCategory();
      selection.name = field->GetName().GetCString();
    }
  }
  return selection.category >= 0;
}
QM_TRAIL("GetSelectedField", kClass)

void TStatisticPage::ShowPValues() {
  // "%g" without its first character: 0.05 shows as .05.
  const auto shown = [](double level) { return LevelText(level).substr(1); };
  std::string text = shown(levels_[0]);
  // Four levels of .05 show as ".05". With .05, .05, .05 and .01 the text is ".05, .05, .05, .01":
  // equal levels are repeated so that the place tells which level is meant.
  if (std::any_of(levels_.begin() + 1, levels_.end(), [this](double level) { return level != levels_[0]; })) {
    for (size_t i = 1; i < levels_.size(); ++i) {
      text += ", " + shown(levels_[i]);
    }
  }
  SetDlgItemText(kPValuesId, text);
}

void TStatisticPage::CmEditPValues() {
  TPLevelDialog dialog(this, &levels_[0], &levels_[1], &levels_[2], &levels_[3]);
  if (dialog.Execute() == IDOK) {
    SetModified();
    ShowPValues();
  }
}
