/*
 * Runs the output tab of frequency sessions on top of the common output page. Loading lets the
 * base page read the session, then sets the controls from the trends parameter and restores the
 * year counts box. Saving lets the base page store first and then writes the multiplier and the
 * year counts choice. Trends govern the page: without them the decimals controls and the year
 * counts box are disabled.
 */
#include "client/sessionui/freq_output_page.h"

#include <initializer_list>

#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "engine/session/session.h"

namespace {

constexpr int32_t kMultiplierParameter = 30;
constexpr int32_t kTrendsParameter = 36;
constexpr int32_t kYearCountsParameter = 37;
constexpr double kCasesPer = 100000;

int Units(double units) {
  return static_cast<int>(units * ScreenScale);
}

}  // namespace

TFreqOutputPage::TFreqOutputPage()
    : TOutputPage("FreqOutputBox"),
      decimalLabel_(this, kDecimalLabelId),
      setDefault_(this, kSetDefaultId),
      casesLabel_(this, kCasesLabelId),
      yearCounts_(this, kYearCountsId) {}

const TResponseTable& TFreqOutputPage::Table() {
  static const TResponseTableFor<TFreqOutputPage> table(
      TOutputPage::Table(), {Command(kYearCountsId, &TFreqOutputPage::SetModified)});
  return table;
}

TComboBox& TFreqOutputPage::DecimalPlaces() const {
  return dynamic_cast<TComboBox&>(*ChildWithId(kDecimalPlacesId));
}

bool TFreqOutputPage::LoadFromSession() {
  TOutputPage::LoadFromSession();
  // Must come before the box is restored, because it decides whether the box is enabled.
  SetDefaults();
  // Without trends the box stays unchecked (and disabled): a run without trends has no single years to count.
  if (GetSession()->GetParameter(kYearCountsParameter) != 0 && yearCounts_.IsWindowEnabled()) {
    yearCounts_.Check();
  }
  // Comes last so that filling the controls does not count as an edit by the user.
  ClearModified();
  return true;
}

bool TFreqOutputPage::SaveToSession() {
  const bool stored = TOutputPage::SaveToSession();
  TSession& session = *GetSession();
  session.SetParameter(kMultiplierParameter, kCasesPer);
  // SetDefaults unchecks the box when there are no trends, so 0 is stored then.
  session.SetParameter(kYearCountsParameter, yearCounts_.GetCheck() == BF_CHECKED ? 1 : 0);
  return stored;
}

void TFreqOutputPage::SetDefaults() {
  const bool trends = GetSession()->GetParameter(kTrendsParameter) != 0;
  for (TWindow* control : std::initializer_list<TWindow*>{&decimalLabel_, &DecimalPlaces(), &setDefault_}) {
    control->EnableWindow(trends);
  }
  if (trends) {
    // Filled only while nothing is selected, so a choice already made survives repeated calls.
    if (DecimalPlaces().GetSelIndex() < 0) {
      FillDecimalPlaces();
    }
  } else {
    yearCounts_.Uncheck();
  }
  yearCounts_.EnableWindow(trends);
}

void TFreqOutputPage::ShowHelp() {
  ShowHelpTopic(this, "Frequency_Output_Tab");
}

void TFreqOutputPage::EvSize(uint32_t sizeType, const TSize& size) {
  TOutputPage::EvSize(sizeType, size);
  // A size message can arrive before the child controls have windows to move.
  if (!decimalLabel_.IsWindow()) {
    return;
  }
  const int m = LayoutMetrics.margin;
  const int g = LayoutMetrics.gap;
  const int wide = Units(182);
  const uint32_t flags = SWP_NOZORDER | SWP_NOACTIVATE;
  const auto place = [flags](TWindow& control, int left, int top, int width, int height) {
    control.SetWindowPos(nullptr, left, top, width, height, flags);
  };
  place(decimalLabel_, m, Units(128), wide, Units(13));
  place(DecimalPlaces(), m + wide + g, Units(128) - Units(3), Units(85), Units(15));
  // Each left edge adds up the widths and gaps before it: the margin, the label, a gap, the
  // 85-unit combo box and another gap.
  place(setDefault_, m + wide + 2 * g + Units(85), Units(128) - Units(4), LayoutMetrics.buttonWidth,
        LayoutMetrics.buttonHeight);
  place(HideFewCasesBox(), m, Units(158), wide, Units(13));
  place(MinCasesEdit(), m + wide + g, Units(156), Units(35), Units(19));
  place(casesLabel_, m + wide + 2 * g + Units(35), Units(158), Units(32), Units(13));
  place(yearCounts_, m, Units(188), Units(162), Units(13));
}
