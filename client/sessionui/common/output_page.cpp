/*
 * Carries the titles, the decimal places and the minimum number of cases between the session and
 * the controls. LoadFromSession fills the controls, edits reach the modified handlers through the
 * response table, and SaveToSession writes the values back. The check box and its number are
 * stored as one parameter, in which 0 means that the box is unchecked.
 */
#include "client/sessionui/common/output_page.h"

#include "engine/prefs/preferences.h"
#include "engine/prerun/minimum_cases.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/values/value_range.h"
#include "platform/ui/cursor.h"
#include "platform/ui/window_handles.h"

namespace {

constexpr int kMinCasesDigits = 5;
constexpr int kMaxDecimalPlaces = 9;
// The most characters of the minimum's text that are read.
constexpr size_t kMinCasesTextLimit = 29;

}  // namespace

TOutputPage::TOutputPage(const std::string& templateName)
    : TVELLPage(templateName),
      titleLabel_(this, kTitleLabelId),
      title_(this, kTitleId),
      minCases_(this, kMinCasesId),
      decimalPlaces_(this, kDecimalPlacesId),
      hideFewCases_(this, kHideFewCasesId) {}

bool TOutputPage::EvInitDialog(HWND focus) {
  const bool result = TVELLPage::EvInitDialog(focus);
  minCases_.LimitText(kMinCasesDigits);
  return result;
}

const TResponseTable& TOutputPage::Table() {
  static const TResponseTableFor<TOutputPage> table(
      TVELLPage::Table(), {Command(kHideFewCasesId, &TOutputPage::CmHideFewCases),
                           Command(kSetDefaultId, &TOutputPage::CmSetDefaultDecimalPlaces),
                           Notify(kTitleId, EN_CHANGE, &TOutputPage::EnTextChanged),
                           Notify(kMinCasesId, EN_CHANGE, &TOutputPage::EnTextChanged),
                           Notify(kDecimalPlacesId, CBN_SELCHANGE, &TOutputPage::SetModified)});
  return table;
}

bool TOutputPage::LoadFromSession() {
  LoadTitles(title_);
  FillDecimalPlaces();
  UpdateMinCases();
  // This comes last because filling the edits can itself raise EN_CHANGE, which would make a
  // freshly loaded page look edited.
  ClearModified();
  return true;
}

bool TOutputPage::SaveToSession() {
  const bool ok = SaveTitles(title_);
  TSession& session = *GetSession();
  int64_t minimum = 0;
  // An unchecked box stores 0 whatever number is still in the edit.
  if (hideFewCases_.GetCheck() == BF_CHECKED) {
    minimum = ReadLeadingNumber(std::string_view(minCases_.GetText()).substr(0, kMinCasesTextLimit));
  }
  session.SetParameter(rate_parameters::kMinCasesForRate, static_cast<double>(minimum));
  const int selected = decimalPlaces_.GetSelIndex();
  // The list counts from 0 and the places from 1, so index 2 ("0.001") is saved as 3. With nothing
  // selected, 1 is saved.
  session.SetParameter(rate_parameters::kDefaultDecimalPlaces, selected >= 0 ? selected + 1 : 1);
  return ok;
}

void TOutputPage::DatabaseChanged() {
  if (QuietStore) {
    UpdateMinCases();
  }
}

void TOutputPage::FillDecimalPlaces() {
  decimalPlaces_.ClearList();
  std::string item = "0.";
  for (int places = 1; places <= kMaxDecimalPlaces; ++places) {
    // The item holds the zeros so far: "0." gives "0.1", then "0.0" gives "0.01", up to nine
    // places.
    decimalPlaces_.AddString(item + "1");
    item += "0";
  }
  auto places = static_cast<int32_t>(GetSession()->GetParameter(rate_parameters::kDefaultDecimalPlaces));
  // A number outside 1 to 9 counts as not set, so a session value of 0 falls through to the
  // preference. The preference gets the same test, which keeps the index below within 0 to 8.
  if (places < 1 || places > kMaxDecimalPlaces) {
    places = TPreferences().GetIncDecimalPlaces();
  }
  if (places < 1 || places > kMaxDecimalPlaces) {
    places = 1;
  }
  decimalPlaces_.SetSelIndex(places - 1);
}

void TOutputPage::UpdateMinCases() {
  const TRateMinCases shown = ShownRateMinCases(*GetSession(), *GetDatabase());
  hideFewCases_.SetCheck(shown.hide ? BF_CHECKED : BF_UNCHECKED);
  minCases_.SetText(std::to_string(shown.minimum));
  hideFewCases_.EnableWindow(shown.switchable);
  // The edit follows hide, not switchable: when the database locks the box as checked, the number
  // can still be edited.
  minCases_.EnableWindow(shown.hide);
}

void TOutputPage::CmHideFewCases() {
  const bool checked = hideFewCases_.GetCheck() == BF_CHECKED;
  // The edit must be enabled before it is given the focus, as a disabled window can't take
  // keyboard input. The whole number is then selected, ready to be typed over.
  minCases_.EnableWindow(checked);
  if (checked) {
    minCases_.SetFocus();
    minCases_.SetSelection(0, -1);
  }
  SetModified();
}

void TOutputPage::CmSetDefaultDecimalPlaces() {
  const TWaitCursor wait;
  // This changes the user's preference, not the session. FillDecimalPlaces reads it back for
  // sessions without a valid number of their own.
  TPreferences().SetIncDecimalPlaces(decimalPlaces_.GetSelIndex() + 1);
}

void TOutputPage::EvSize(uint32_t sizeType, const TSize& size) {
  TVELLPage::EvSize(sizeType, size);
  // The first size message may come before the title edit has a window.
  if (!title_.IsWindow()) {
    return;
  }
  PlaceTitleEdit(title_, titleLabel_, size);
}

void TOutputPage::MoveRowsBelowTitle(int topId, std::initializer_list<int> ids) {
  MoveRowsBelow(title_, topId, ids);
}
