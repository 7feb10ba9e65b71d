/*
 * Moves the survival output options between the session and the page's controls, and keeps the
 * controls in line with the statistic, the case listing and the database's own minimum of cases.
 * LoadFromSession fills the controls, lets UpdateControls settle their marks and enabled states,
 * and clears the modified mark last. Clicks that affect other controls run UpdateControls again,
 * and SaveToSession writes the result back. The session's kShowPercentages also records which list
 * decimalPlaces_ holds, so on a change of display FillDecimalPlaces has to run before that
 * parameter is updated.
 */
#include "client/sessionui/survival/survival_output_page.h"

#include <algorithm>
#include <array>
#include <string>

#include "client/sessionui/common/page_access.h"
#include "client/sessionui/survival/survival_dialog.h"
#include "client/sessionui/survival/survival_templates.h"
#include "client/shell/help_topics.h"
#include "engine/catalog/ob_database.h"
#include "engine/prefs/preferences.h"
#include "engine/prerun/minimum_cases.h"
#include "engine/prerun/survival_statistic_choices.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "platform/ui/cursor.h"

namespace {

// Session records up to this version kept no separate switches for survival_parameters::kSePercentage and
// kMinimumCases.
constexpr int16_t kLastVersionWithoutSwitches = 120;
// The two methods are stored as values of kHeterogeneity, where 0 stands for no adjustment.
constexpr int32_t kExactMethod = 1;
constexpr int32_t kSimplifiedMethod = 2;
constexpr const char* kDefaultPercentage = "10";
constexpr int kMinCasesDigits = 4;
constexpr int kPercentageDigits = 3;
// The proportions list runs two entries ahead of the percents list for the same decimals.
constexpr int kListOffset = 2;
// PercentsChosen compares the selected entry with this text, so the display list has to be filled
// from the same constant.
constexpr const char* kPercents = "Percents";
constexpr const char* kProportions = "Proportions";

// Session and preference store an entry's index + 1. "0.1%" at index 0 has the precision of
// "0.001" at index 2 of the proportions.
constexpr std::array<const char*, 7> kPercentPlaces = {"0.1%",     "0.01%",     "0.001%",    "0.0001%",
                                                       "0.00001%", "0.000001%", "0.0000001%"};
// Two entries more than the percents, so the last percent index 6 plus kListOffset gives 8, still
// inside this list.
constexpr std::array<const char*, 9> kProportionPlaces = {
    "0.1", "0.01", "0.001", "0.0001", "0.00001", "0.000001", "0.0000001", "0.00000001", "0.000000001"};

int Checked(bool on) {
  return on ? BF_CHECKED : BF_UNCHECKED;
}

bool IsOn(const TCheckBox& box) {
  return box.GetCheck() == BF_CHECKED;
}

}  // namespace

TSrvOutputPage::TSrvOutputPage()
    : TVELLPage(kSurvOutputTemplate),
      titleLabel_(this, kTitleLabelId),
      title_(this, kTitleId),
      minCases_(this, kMinCasesId),
      percentage_(this, kPercentageId),
      decimalPlaces_(this, kDecimalPlacesId),
      display_(this, kDisplayId),
      increasing_(this, kIncreasingId),
      overOne_(this, kOverOneId),
      flagErrors_(this, kFlagErrorsId),
      percentLabel_(this, kPercentLabelId),
      suppress_(this, kSuppressId),
      casesLabel_(this, kCasesLabelId),
      heterogeneity_(this, kHeterogeneityId),
      simplified_(this, kSimplifiedId),
      exact_(this, kExactId),
      decimalLabel_(this, kDecimalLabelId),
      setDefaults_(this, kSetDefaultsId),
      displayLabel_(this, kDisplayLabelId) {}

const TResponseTable& TSrvOutputPage::Table() {
  using P = TSrvOutputPage;
  // Built on the first call and shared from then on. The display list has a handler of its own
  // because changing it replaces the entries of the decimal places list.
  static const TResponseTableFor<P> table(
      TVELLPage::Table(),
      {Notify(kTitleId, EN_CHANGE, &P::EnTextChanged), Notify(kPercentageId, EN_CHANGE, &P::EnTextChanged),
       Notify(kMinCasesId, EN_CHANGE, &P::EnTextChanged), Command(kIncreasingId, &P::SetModified),
       Command(kOverOneId, &P::SetModified), Command(kFlagErrorsId, &P::CmCheckAndUpdate),
       Command(kSuppressId, &P::CmCheckAndUpdate), Command(kHeterogeneityId, &P::UpdateControls),
       Command(kSimplifiedId, &P::UpdateControls), Command(kExactId, &P::UpdateControls),
       Notify(kDisplayId, CBN_SELCHANGE, &P::CmDisplayAsChanged),
       Notify(kDecimalPlacesId, CBN_SELCHANGE, &P::SetModified), Command(kSetDefaultsId, &P::CmSetDefaults)});
  return table;
}

bool TSrvOutputPage::EvInitDialog(HWND focus) {
  const bool result = TVELLPage::EvInitDialog(focus);
  minCases_.LimitText(kMinCasesDigits);
  percentage_.LimitText(kPercentageDigits);
  return result;
}

int32_t TSrvOutputPage::DatabaseMinCases() const {
  return DatabaseSurvivalMinCases(*GetDatabase());
}

// With nothing selected the answer is false, so callers treat an empty choice as proportions.
bool TSrvOutputPage::PercentsChosen() const {
  return display_.GetSelIndex() >= 0 && display_.GetString(display_.GetSelIndex()) == kPercents;
}

void TSrvOutputPage::CmCheckAndUpdate() {
  SetModified();
  UpdateControls();
}

// Clears marks that the present statistic or case listing rules out before it reads them to enable
// dependent controls; in the other order an edit could stay enabled beside a box that has just
// been cleared.
void TSrvOutputPage::UpdateControls() {
  const bool listing = IsSurvivalCaseListing();
  const int32_t statistic = GetSession()->GetStatistic();
  const bool relative = survival_choices::ExpectedSurvivalChoices(statistic);
  const int32_t minimum = DatabaseMinCases();
  suppress_.SetCheck(Checked(SuppressUnderMinimum(IsOn(suppress_), listing, minimum)));
  // A database minimum other than 0 takes the choice from the user: the box is greyed and shows
  // what SuppressUnderMinimum returned.
  suppress_.EnableWindow(minimum == 0 && !listing);
  casesLabel_.EnableWindow(minimum == 0 && !listing);
  minCases_.EnableWindow(IsOn(suppress_));
  if (!relative || listing) {
    flagErrors_.SetCheck(BF_UNCHECKED);
    overOne_.SetCheck(BF_UNCHECKED);
    increasing_.SetCheck(BF_UNCHECKED);
  }
  flagErrors_.EnableWindow(relative && !listing);
  percentLabel_.EnableWindow(relative && !listing);
  percentage_.EnableWindow(IsOn(flagErrors_));
  for (TWindow* control :
       std::array<TWindow*, 5>{&displayLabel_, &display_, &decimalLabel_, &decimalPlaces_, &setDefaults_}) {
    // Display and decimal places are greyed in one case: a case listing of a statistic without
    // expected survival.
    control->EnableWindow(relative || !listing);
  }
  // For kCrudeProbSurvival the two adjustments are greyed, but this step leaves their marks alone;
  // SaveToSession still reads overOne_ for that statistic.
  const bool adjustable = relative && !listing && statistic != statistic_codes::kCrudeProbSurvival;
  overOne_.EnableWindow(adjustable);
  increasing_.EnableWindow(adjustable);
  if (!relative) {
    heterogeneity_.SetCheck(BF_UNCHECKED);
  }
  heterogeneity_.EnableWindow(relative);
  const bool heterogeneity = IsOn(heterogeneity_);
  exact_.EnableWindow(heterogeneity);
  simplified_.EnableWindow(heterogeneity);
  // Exact and simplified are both clear without the adjustment. With it one of them has to be
  // chosen, and exact is taken when neither is.
  if (!heterogeneity) {
    exact_.SetCheck(BF_UNCHECKED);
    simplified_.SetCheck(BF_UNCHECKED);
  } else if (!IsOn(exact_) && !IsOn(simplified_)) {
    exact_.SetCheck(BF_CHECKED);
  }
  // Marks the page changed on each run, which is why LoadFromSession calls ClearModified after
  // UpdateControls.
  MarkChanged();
}

bool TSrvOutputPage::LoadFromSession() {
  TSession& session = *GetSession();
  LoadTitles(title_);
  overOne_.SetCheck(Checked(session.GetParameter(survival_parameters::kAdjustOverOne) != 0));
  increasing_.SetCheck(Checked(session.GetParameter(survival_parameters::kAdjustIncreasing) != 0));
  const bool older = session.GetVersion() <= kLastVersionWithoutSwitches;
  const int32_t percentage = session.IntParameter(survival_parameters::kSePercentage);
  // A session up to version 120 with percentage 15 shows 15 with the box on, since the number
  // itself was the switch. A later one with 15 and the switch at 0 shows 15 with the box off.
  if (older ? percentage != 0 : percentage != 0 || session.GetParameter(survival_parameters::kSePercentageOn) != 0) {
    percentage_.SetText(std::to_string(percentage));
    flagErrors_.SetCheck(Checked(older || session.GetParameter(survival_parameters::kSePercentageOn) != 0));
  } else {
    percentage_.SetText(kDefaultPercentage);
  }
  const TSurvivalMinCases minCases = ShownSurvivalMinCases(session, *GetDatabase());
  minCases_.SetText(std::to_string(minCases.minimum));
  suppress_.SetCheck(Checked(minCases.suppress));
  const int32_t heterogeneity = session.IntParameter(survival_parameters::kHeterogeneity);
  heterogeneity_.SetCheck(Checked(heterogeneity != 0));
  exact_.SetCheck(Checked(heterogeneity == kExactMethod));
  simplified_.SetCheck(Checked(heterogeneity == kSimplifiedMethod));
  display_.ClearList();
  display_.AddString(kPercents);
  display_.AddString(kProportions);
  display_.SetSelIndex(session.GetParameter(survival_parameters::kShowPercentages) != 0 ? 0 : 1);
  // FillDecimalPlaces compares the display with this parameter. Setting it to the choice just made
  // keeps the call below from converting an index for a change of display that did not happen.
  session.SetParameter(survival_parameters::kShowPercentages, PercentsChosen() ? 1 : 0);
  FillDecimalPlaces();
  // A stored 4 becomes index 3, "0.0001%" among the percents. A stored 0 gives -1, and a stored 9
  // gives 8, past the seven percents; both fall back to the preference.
  int places = session.IntParameter(survival_parameters::kDecimalPlaces) - 1;
  if (places < 0 || places >= decimalPlaces_.GetCount()) {
    // The preference holds the entry's number (index + 1), 0 when never set.
    places = std::max(TPreferences().GetSrvDecimalPlaces() - 1, 0);
  }
  // The preference may have been set for the longer proportions list; an index too high for the
  // percents leaves the entry FillDecimalPlaces selected.
  if (places < decimalPlaces_.GetCount()) {
    decimalPlaces_.SetSelIndex(places);
  }
  UpdateControls();
  if (TSurvivalDialog* dialog = DialogAs<TSurvivalDialog>(*this)) {
    dialog->UpdateCaseListingAllowed();
  }
  ClearModified();
  return true;
}

// The return value tells how storing the titles went; the options are written to the session
// whatever it is.
bool TSrvOutputPage::SaveToSession() {
  const bool stored = SaveTitles(title_);
  TSession& session = *GetSession();
  session.SetParameter(survival_parameters::kAdjustOverOne, IsOn(overOne_) ? 1 : 0);
  session.SetParameter(survival_parameters::kAdjustIncreasing, IsOn(increasing_) ? 1 : 0);
  session.SetParameter(survival_parameters::kCrudeBelowZero,
                       IsOn(overOne_) && session.GetStatistic() == statistic_codes::kCrudeProbSurvival ? 1 : 0);
  session.SetParameter(survival_parameters::kSePercentageOn, IsOn(flagErrors_) ? 1 : 0);
  // The number is stored with the flagging off too, so that the next load can show it beside a
  // cleared box.
  SaveChildEditNumber(percentage_, survival_parameters::kSePercentage);
  session.SetParameter(survival_parameters::kSuppressUnderMinimum, IsOn(suppress_) ? 1 : 0);
  SaveChildEditNumber(minCases_, survival_parameters::kMinimumCases);
  session.SetParameter(survival_parameters::kHeterogeneity, IsOn(exact_)        ? kExactMethod
                                                            : IsOn(simplified_) ? kSimplifiedMethod
                                                                                : 0);
  const bool percents = PercentsChosen();
  session.SetParameter(survival_parameters::kShowPercentages, percents ? 1 : 0);
  const int places = decimalPlaces_.GetSelIndex();
  // Without a selection the stored number is 1 ("0.1%") or 3 ("0.001"), the same entries
  // FillDecimalPlaces starts from.
  session.SetParameter(survival_parameters::kDecimalPlaces, places >= 0 ? places + 1 : percents ? 1 : 3);
  return stored;
}

void TSrvOutputPage::FillDecimalPlaces() {
  // Read before ClearList, which drops the selection along with the entries.
  const int old = decimalPlaces_.GetSelIndex();
  decimalPlaces_.ClearList();
  const bool wasPercents = GetSession()->GetParameter(survival_parameters::kShowPercentages) != 0;
  int index = 0;
  if (PercentsChosen()) {
    for (const char* entry : kPercentPlaces) {
      decimalPlaces_.AddString(entry);
    }
    if (old >= 0 && !wasPercents) {
      // Index 3, "0.0001", becomes 1, "0.01%". "0.1" and "0.01" have no percent entry as coarse
      // and end at index 0.
      index = std::max(old - kListOffset, 0);
    }
  } else {
    for (const char* entry : kProportionPlaces) {
      decimalPlaces_.AddString(entry);
    }
    // Coming from percents, index 1, "0.01%", becomes 3, "0.0001". Otherwise the list starts at
    // index 2, "0.001".
    index = old >= 0 && wasPercents ? old + kListOffset : kListOffset;
  }
  decimalPlaces_.SetSelIndex(index);
}

// The parameter is set after the refill, which needs the former display to convert the index. It
// goes into the session at once, without waiting for SaveToSession.
void TSrvOutputPage::CmDisplayAsChanged() {
  FillDecimalPlaces();
  SetModified();
  GetSession()->SetParameter(survival_parameters::kShowPercentages, PercentsChosen() ? 1 : 0);
}

void TSrvOutputPage::CmSetDefaults() {
  const TWaitCursor wait;
  const TPreferences preferences;
  // With no selection the index is -1 and 0 is stored, which LoadFromSession reads as a preference
  // not set.
  preferences.SetSrvDecimalPlaces(decimalPlaces_.GetSelIndex() + 1);
  preferences.SetSrvDisplayAsPercents(PercentsChosen());
}

void TSrvOutputPage::SetDefaultMinCases() {
  minCases_.SetText(std::to_string(DefaultSurvivalMinCases(*GetDatabase())));
}

// The number of cases is replaced only while QuietStore is set, but the controls are updated
// either way, because the new database may impose a different minimum.
void TSrvOutputPage::DatabaseChanged() {
  if (QuietStore) {
    SetDefaultMinCases();
  }
  UpdateControls();
}

void TSrvOutputPage::SetDefaults() {
  overOne_.SetCheck(BF_CHECKED);
  increasing_.SetCheck(BF_CHECKED);
  // Takes both marks off again where the statistic has no expected survival or a case listing is
  // on.
  UpdateControls();
}

void TSrvOutputPage::ShowHelp() {
  ShowHelpTopic(this, "Survival_Output_Tab");
}

void TSrvOutputPage::EvSize(uint32_t sizeType, const TSize& size) {
  TVELLPage::EvSize(sizeType, size);
  // A size message can arrive before the title's window exists, and then there is nothing to
  // place.
  if (!title_.IsWindow()) {
    return;
  }
  PlaceTitleEdit(title_, titleLabel_, size);
  MoveRowsBelow(title_, kDisplayId,
                {kDisplayLabelId, kDisplayId, kDecimalLabelId, kDecimalPlacesId, kSetDefaultsId, kFlagErrorsId,
                 kPercentageId, kPercentLabelId, kSuppressId, kMinCasesId, kCasesLabelId, kOverOneId, kIncreasingId,
                 kHeterogeneityId, kExactId, kSimplifiedId});
}
