/*
 * Moves the result's titles, the number of decimal places and the compatibility option between the
 * session and the controls of one page. Loading fills the controls first and then lets SetDefaults
 * enable or disable them for the session's output table type. Index n of the decimals list stands
 * for n + 1 places, and loading, saving and storing the preferred number all rely on that order.
 */
#include "client/sessionui/mpsir/sir_output_page.h"

#include <string>

#include "client/sessionui/mpsir/sir_templates.h"
#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "engine/prefs/preferences.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "platform/ui/cursor.h"

namespace {

constexpr int32_t kCaseListing = 1;
constexpr int32_t kFrequencies = 2;
constexpr int32_t kMostPlaces = 9;
constexpr int32_t kDefaultPlaces = 2;

}  // namespace

TSIROutputPage::TSIROutputPage()
    : TVELLPage(kSIROutputTemplate),
      titleLabel_(this, kTitleLabelId),
      title_(this, kTitleId),
      decimalsLabel_(this, kDecimalsLabelId),
      decimals_(this, kDecimalsId),
      setDefault_(this, kSetDefaultId),
      historic_(this, kHistoricId) {}

const TResponseTable& TSIROutputPage::Table() {
  using P = TSIROutputPage;
  static const TResponseTableFor<P> table(
      TVELLPage::Table(),
      {Notify(kTitleId, EN_CHANGE, &P::EnTextChanged), Notify(kDecimalsId, CBN_SELCHANGE, &P::SetModified),
       Command(kHistoricId, &P::SetModified), Command(kSetDefaultId, &P::CmSetDefault)});
  return table;
}

bool TSIROutputPage::LoadFromSession() {
  LoadTitles(title_);
  FillDecimalPlaces();
  historic_.SetCheck(GetSession()->IntParameter(mpsir_parameters::kHistoricCompatibility) != 0 ? BF_CHECKED
                                                                                               : BF_UNCHECKED);
  // Runs after the check box is loaded, because for a frequencies table it clears that box again.
  SetDefaults();
  // Comes last, so that notifications raised by filling the controls do not leave the page marked
  // as modified.
  ClearModified();
  return true;
}

bool TSIROutputPage::SaveToSession() {
  const bool stored = SaveTitles(title_);
  TSession& session = *GetSession();
  // Index 2, shown as 0.001, is stored as 3 places; with nothing selected 1 is stored.
  session.SetParameter(mpsir_parameters::kDefaultDecimalPlaces,
                       decimals_.GetSelIndex() >= 0 ? decimals_.GetSelIndex() + 1 : 1);
  if (historic_.GetCheck() == BF_CHECKED) {
    session.SetParameter(mpsir_parameters::kHistoricCompatibility, 1);
  }
  return stored;
}

void TSIROutputPage::SetDefaults() {
  const int32_t output = GetSession()->IntParameter(mpsir_parameters::kOutputTableType);
  if (output == kFrequencies) {
    historic_.Uncheck();
  }
  historic_.EnableWindow(output != kFrequencies);
  // A case listing disables only the decimals controls, whereas frequencies disable the
  // compatibility box as well.
  const bool tables = output != kCaseListing && output != kFrequencies;
  decimalsLabel_.EnableWindow(tables);
  decimals_.EnableWindow(tables);
  setDefault_.EnableWindow(tables);
}

void TSIROutputPage::ShowHelp() {
  ShowHelpTopic(this, "MP-SIR_Output_Tab");
}

void TSIROutputPage::FillDecimalPlaces() {
  decimals_.ClearList();
  for (int32_t places = 1; places <= kMostPlaces; ++places) {
    decimals_.InsertString("0." + std::string(static_cast<size_t>(places - 1), '0') + "1", -1);
  }
  int32_t places = GetSession()->IntParameter(mpsir_parameters::kDefaultDecimalPlaces);
  if (places < 1 || places > kMostPlaces) {
    places = TPreferences().GetMPSIRDecimalPlaces();
    if (places < 1 || places > kMostPlaces) {
      places = kDefaultPlaces;
    }
  }
  decimals_.SetSelIndex(places - 1);
}

void TSIROutputPage::CmSetDefault() {
  const TWaitCursor wait;
  // With nothing selected 0 is stored, which FillDecimalPlaces finds outside 1 to 9 and replaces
  // by kDefaultPlaces.
  TPreferences().SetMPSIRDecimalPlaces(decimals_.GetSelIndex() >= 0 ? decimals_.GetSelIndex() + 1 : 0);
}

void TSIROutputPage::EvSize(uint32_t sizeType, const TSize& size) {
  TVELLPage::EvSize(sizeType, size);
  // A size message can arrive before the title's window exists.
  if (!title_.IsWindow()) {
    return;
  }
  const int margin = LayoutMetrics.margin;
  TRect label = titleLabel_.GetWindowRect();
  TPoint below{label.left, label.bottom};
  // The label's rectangle is in screen coordinates, but a child window is placed in its parent's
  // client coordinates.
  ScreenToClient(below);
  title_.SetWindowPos(nullptr, margin, below.y, size.cx - 2 * margin, static_cast<int>(88 * ScreenScale),
                      SWP_NOZORDER | SWP_NOACTIVATE);
}
