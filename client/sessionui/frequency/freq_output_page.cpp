/*
 * Moves the output choices of a frequency session between the page's controls and the session, on
 * top of what the base page loads and saves. SetDefaults derives the state of the trend-only
 * controls from the session's trends parameter, and loading relies on that state before it
 * restores the year-count box. Resizing shifts the template's rows as one block.
 */
#include "client/sessionui/frequency/freq_output_page.h"

#include <initializer_list>

#include "client/sessionui/frequency/freq_templates.h"
#include "client/shell/help_topics.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"

namespace {

constexpr double kCasesPer = 100000;

}  // namespace

TFreqOutputPage::TFreqOutputPage()
    : TOutputPage(kFreqOutputTemplate),
      decimalLabel_(this, kDecimalLabelId),
      setDefault_(this, kSetDefaultId),
      casesLabel_(this, kCasesLabelId),
      yearCounts_(this, kYearCountsId) {}

const TResponseTable& TFreqOutputPage::Table() {
  static const TResponseTableFor<TFreqOutputPage> table(TOutputPage::Table(),
                                                        {Command(kYearCountsId, &TFreqOutputPage::SetModified)});
  return table;
}

TComboBox& TFreqOutputPage::DecimalPlaces() const {
  return dynamic_cast<TComboBox&>(*ChildWithId(kDecimalPlacesId));
}

bool TFreqOutputPage::LoadFromSession() {
  TOutputPage::LoadFromSession();
  // Must run before the check below, which tests the enabled state that SetDefaults gives the
  // year-count box.
  SetDefaults();
  // Without trends the box stays unchecked (and disabled): a run without trends has no single years to count.
  if (GetSession()->GetParameter(rate_parameters::kIncludeCountRows) != 0 && yearCounts_.IsWindowEnabled()) {
    yearCounts_.Check();
  }
  // Filling the controls is not an edit, so the modified mark is cleared after the last of them is
  // set.
  ClearModified();
  return true;
}

bool TFreqOutputPage::SaveToSession() {
  // Only the base's result is reported; the two parameters below are written even when it is
  // false.
  const bool stored = TOutputPage::SaveToSession();
  TSession& session = *GetSession();
  session.SetParameter(rate_parameters::kRatesAsCasesPer, kCasesPer);
  session.SetParameter(rate_parameters::kIncludeCountRows, yearCounts_.GetCheck() == BF_CHECKED ? 1 : 0);
  return stored;
}

void TFreqOutputPage::SetDefaults() {
  const bool trends = GetSession()->GetParameter(rate_parameters::kTrendsOnFrequencies) != 0;
  for (TWindow* control : std::initializer_list<TWindow*>{&decimalLabel_, &DecimalPlaces(), &setDefault_}) {
    control->EnableWindow(trends);
  }
  if (trends) {
    // The list is filled only while nothing is selected, so a repeated call with trends on keeps
    // the user's choice.
    if (DecimalPlaces().GetSelIndex() < 0) {
      FillDecimalPlaces();
    }
  } else {
    // An unchecked box makes the next save store 0 for the count rows.
    yearCounts_.Uncheck();
  }
  yearCounts_.EnableWindow(trends);
}

void TFreqOutputPage::ShowHelp() {
  ShowHelpTopic(this, "Frequency_Output_Tab");
}

void TFreqOutputPage::EvSize(uint32_t sizeType, const TSize& size) {
  TOutputPage::EvSize(sizeType, size);
  // A size message can arrive before the child controls have windows; there is nothing to move
  // then.
  if (!decimalLabel_.IsWindow()) {
    return;
  }
  // The three rows keep their places from the template, moved as one below the title edit.
  MoveRowsBelowTitle(kDecimalPlacesId, {kDecimalLabelId, kDecimalPlacesId, kSetDefaultId, kHideFewCasesId, kMinCasesId,
                                        kCasesLabelId, kYearCountsId});
}
