/*
 * Moves the rate multiplier and the minimum population between dialog controls and session
 * parameters, on top of what the base output page handles. Loading fills the multiplier list, sets
 * the population controls, clears the modified state and then applies the MP-SIR mode; saving
 * reads the same controls back. The population edit is enabled only while its check box is
 * checked, a rule that loading, a click on the box and a database change each apply for
 * themselves. Multipliers are kept as display texts with commas and turned into numbers whenever
 * they are compared or stored.
 */
#include "client/sessionui/rate/rate_output_page.h"

#include <array>
#include <string>
#include <string_view>

#include "client/sessionui/rate/rate_sibling_pages.h"
#include "client/shell/help_topics.h"
#include "engine/prefs/preferences.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/values/value_range.h"
#include "platform/ui/cursor.h"

namespace {

constexpr int kMinPopulationDigits = 7;
// The most characters of a text that are read as a number.
constexpr size_t kNumberTextLimit = 30;
constexpr std::array<const char*, 4> kMultipliers = {"1,000", "10,000", "100,000", "1,000,000"};
// An index into kMultipliers, here "100,000", so reordering that array changes what the MP-SIR
// mode selects.
constexpr int kMpSirMultiplier = 2;
constexpr int32_t kDefaultMultiplier = 100000;

// A multiplier text without its commas, read as a whole number.
int32_t MultiplierValue(const std::string& text) {
  // Dropping the commas turns "100,000" into "100000" before it is read as a number.
  std::string digits;
  for (const char c : text.substr(0, kNumberTextLimit)) {
    if (c != ',') {
      digits += c;
    }
  }
  return static_cast<int32_t>(ReadLeadingNumber(digits));
}

}  // namespace

TRateOutputPage::TRateOutputPage()
    : TOutputPage("RateOutputBox"),
      multiplier_(this, kMultiplierId),
      casesLabel_(this, kCasesLabelId),
      hidePopulation_(this, kHidePopulationId),
      minPopulation_(this, kMinPopulationId) {}

const TResponseTable& TRateOutputPage::Table() {
  using P = TRateOutputPage;
  static const TResponseTableFor<P> table(
      TOutputPage::Table(),
      {Command(kHidePopulationId, &P::CmHidePopulation), Command(kSetDefaultMultiplierId, &P::CmSetDefaultMultiplier),
       Notify(kMinPopulationId, EN_CHANGE, &P::EnTextChanged), Notify(kMultiplierId, CBN_SELCHANGE, &P::SetModified)});
  return table;
}

bool TRateOutputPage::EvInitDialog(HWND focus) {
  const bool result = TOutputPage::EvInitDialog(focus);
  minPopulation_.LimitText(kMinPopulationDigits);
  return result;
}

bool TRateOutputPage::LoadFromSession() {
  TOutputPage::LoadFromSession();
  FillMultiplierList();
  const TSession& session = *GetSession();
  hidePopulation_.SetCheck(
      static_cast<int32_t>(session.GetParameter(rate_parameters::kUseMinPopulation)) != 0 ? BF_CHECKED : BF_UNCHECKED);
  // Setting the text of an edit control raises EN_CHANGE, which is why ClearModified comes after
  // the controls are filled.
  minPopulation_.SetText(std::to_string(static_cast<int32_t>(session.GetParameter(rate_parameters::kMinPopulation))));
  const bool hiding = hidePopulation_.GetCheck() == BF_CHECKED;
  minPopulation_.EnableWindow(hiding);
  // With hiding off, a stored 0 is shown as 50000, and a later save writes that 50000 while
  // kUseMinPopulation stays 0.
  if (minPopulation_.GetText() == "0" && !hiding) {
    minPopulation_.SetText(std::to_string(kDefaultMinPopulation));
  }
  ClearModified();
  SetMPSIRMode(IsRateForSIR(*this));
  return true;
}

bool TRateOutputPage::SaveToSession() {
  // The result is the base page's alone; the parameters below are written even when it is false.
  const bool stored = TOutputPage::SaveToSession();
  TSession& session = *GetSession();
  session.SetParameter(rate_parameters::kUseMinPopulation, hidePopulation_.GetCheck() == BF_CHECKED ? 1 : 0);
  const std::string population = minPopulation_.GetText();
  session.SetParameter(
      rate_parameters::kMinPopulation,
      static_cast<double>(ReadLeadingNumber(std::string_view(population).substr(0, kNumberTextLimit))));
  // The index is negative when nothing is selected, and 100,000 is then stored.
  const int selected = multiplier_.GetSelIndex();
  session.SetParameter(rate_parameters::kRatesAsCasesPer,
                       selected >= 0 ? MultiplierValue(multiplier_.GetString(selected)) : kDefaultMultiplier);
  return stored;
}

void TRateOutputPage::DatabaseChanged() {
  TOutputPage::DatabaseChanged();
  if (IsRateForSIR(*this)) {
    HideFewCasesBox().Uncheck();
    HideFewCasesBox().EnableWindow(false);
    MinCasesEdit().EnableWindow(false);
    casesLabel_.EnableWindow(false);
    hidePopulation_.Uncheck();
    hidePopulation_.EnableWindow(false);
  } else {
    hidePopulation_.EnableWindow(true);
  }
  // Unchecking from code sends no click, so CmHidePopulation does not run and the edit's state has
  // to be set here, after the box has its final value.
  minPopulation_.EnableWindow(hidePopulation_.GetCheck() == BF_CHECKED);
}

void TRateOutputPage::SetMPSIRMode(bool on) {
  if (on) {
    SetDlgItemText(kTitleLabelId, "Title (Up to 5 lines - First line may be used as Name for MPSIR Rates)");
    multiplier_.SetSelIndex(kMpSirMultiplier);
  } else {
    SetDlgItemText(kTitleLabelId, "Title (Up to 5 lines)");
  }
  // The list is locked while the mode is on. Leaving the mode unlocks it but keeps the current
  // selection.
  multiplier_.EnableWindow(!on);
}

void TRateOutputPage::FillMultiplierList() {
  multiplier_.ClearList();
  for (const char* text : kMultipliers) {
    multiplier_.AddString(text);
  }
  auto value = static_cast<int32_t>(GetSession()->GetParameter(rate_parameters::kRatesAsCasesPer));
  // -1 marks a session without its own multiplier. A value that matches no entry, such as 5000,
  // selects nothing here.
  if (value == -1) {
    value = TPreferences().GetCasesPer();
  }
  for (size_t i = 0; i < kMultipliers.size(); ++i) {
    if (MultiplierValue(kMultipliers[i]) == value) {
      multiplier_.SetSelIndex(static_cast<int>(i));
    }
  }
}

void TRateOutputPage::CmHidePopulation() {
  const bool checked = hidePopulation_.GetCheck() == BF_CHECKED;
  minPopulation_.EnableWindow(checked);
  if (checked) {
    minPopulation_.SetFocus();
    // The range 0 to -1 selects the whole text, so typing replaces the old number.
    minPopulation_.SetSelection(0, -1);
  }
  SetModified();
}

void TRateOutputPage::CmSetDefaultMultiplier() {
  const TWaitCursor wait;
  // With no selection the preference stays as it was. The session is not touched;
  // FillMultiplierList reads the preference when a session holds -1.
  if (const int selected = multiplier_.GetSelIndex(); selected >= 0) {
    TPreferences().SetCasesPer(MultiplierValue(multiplier_.GetString(selected)));
  }
}

void TRateOutputPage::ShowHelp() {
  ShowHelpTopic(this, "Rate_Output_Tab");
}

void TRateOutputPage::EvSize(uint32_t sizeType, const TSize& size) {
  TOutputPage::EvSize(sizeType, size);
  // A size message can arrive before the title edit has a window, and the rows are placed relative
  // to that edit.
  if (!TitleEdit().IsWindow()) {
    return;
  }
  // The four rows keep their places from the template, moved as one below the title edit.
  MoveRowsBelowTitle(kMultiplierId,
                     {kMultiplierLabelId, kMultiplierId, kSetDefaultMultiplierId, kDecimalLabelId, kDecimalPlacesId,
                      kSetDefaultId, kHideFewCasesId, kMinCasesId, kCasesLabelId, kHidePopulationId, kMinPopulationId});
}
