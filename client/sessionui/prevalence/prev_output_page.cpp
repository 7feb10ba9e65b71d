/*
 * Shows a prevalence session's output settings in a page of controls and writes them back as
 * session parameters. LoadFromSession and SaveToSession mirror each other, and the pairs of check
 * box and number edit are walked through kMinimums instead of being handled one by one. Table
 * routes the notifications: what the user changes ends in SetModified, while loading_ keeps texts
 * set during a load from counting as edits. UpdateMinimumEdits has to follow a change of the
 * boxes, since the edits' enabled state is derived from their checks.
 */
#include "client/sessionui/prevalence/prev_output_page.h"

#include <string>
#include <string_view>

#include "client/sessionui/prevalence/prev_templates.h"
#include "client/shell/help_topics.h"
#include "engine/prefs/preferences.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/values/value_range.h"
#include "platform/ui/cursor.h"

namespace {

constexpr int kMaxDecimalPlaces = 9;
constexpr int kDefaultDecimalPlaces = 5;
// The most characters of an edit read as a number.
constexpr size_t kNumberTextLimit = 99;

// Each minimum: its check box and switch parameter, its edit and number parameter.
struct TMinimum {
  int box;
  int32_t on;
  int edit;
  int32_t number;
};
// Loading, saving and enabling walk this same table, so a row added here is handled by all three.
// The ids are cast to TCheckBox and TEdit without a check, so a box id and an edit id must not be
// swapped.
constexpr TMinimum kMinimums[] = {{TPrevOutputPage::kHideFewCasesId, 35, TPrevOutputPage::kMinCasesId, 36},
                                  {TPrevOutputPage::kHidePopulationId, 51, TPrevOutputPage::kMinPopulationId, 52},
                                  {TPrevOutputPage::kFlagFirstId, 37, TPrevOutputPage::kMinFirstId, 38},
                                  {TPrevOutputPage::kFlagLastId, 39, TPrevOutputPage::kMinLastId, 40}};

}  // namespace

TPrevOutputPage::TPrevOutputPage()
    : TVELLPage(kPrevOutputTemplate),
      titleLabel_(this, kTitleLabelId),
      title_(this, kTitleId),
      summary_(this, kSummaryId),
      detailed_(this, kDetailedId),
      decimalPlaces_(this, kDecimalPlacesId),
      hideFewCases_(this, kHideFewCasesId),
      minCases_(this, kMinCasesId),
      hidePopulation_(this, kHidePopulationId),
      minPopulation_(this, kMinPopulationId),
      flagFirst_(this, kFlagFirstId),
      minFirst_(this, kMinFirstId),
      flagLast_(this, kFlagLastId),
      minLast_(this, kMinLastId) {}

const TResponseTable& TPrevOutputPage::Table() {
  using P = TPrevOutputPage;
  // The edits go through CmTextChanged because EN_CHANGE can also come from text the program sets.
  // Button clicks and CBN_SELCHANGE come from the user's actions, so they can call SetModified
  // directly.
  static const TResponseTableFor<P> table(
      TVELLPage::Table(),
      {Notify(kTitleId, EN_CHANGE, &P::CmTextChanged), Notify(kMinCasesId, EN_CHANGE, &P::CmTextChanged),
       Notify(kMinPopulationId, EN_CHANGE, &P::CmTextChanged), Notify(kMinFirstId, EN_CHANGE, &P::CmTextChanged),
       Notify(kMinLastId, EN_CHANGE, &P::CmTextChanged), Command(kSummaryId, &P::SetModified),
       Command(kDetailedId, &P::SetModified), Notify(kDecimalPlacesId, CBN_SELCHANGE, &P::SetModified),
       Command(kHideFewCasesId, &P::CmMinimumChecked), Command(kHidePopulationId, &P::CmMinimumChecked),
       Command(kFlagFirstId, &P::CmMinimumChecked), Command(kFlagLastId, &P::CmMinimumChecked),
       Command(kSetDefaultId, &P::CmSetDefault)});
  return table;
}

bool TPrevOutputPage::LoadFromSession() {
  loading_ = true;
  LoadTitles(title_);
  const TSession& session = *GetSession();
  summary_.SetCheck(session.IntParameter(prevalence_parameters::kSurvivalSummary) != 0 ? BF_CHECKED : BF_UNCHECKED);
  detailed_.SetCheck(session.IntParameter(prevalence_parameters::kDetailedSurvival) != 0 ? BF_CHECKED : BF_UNCHECKED);
  FillDecimalPlaces();
  for (const TMinimum& minimum : kMinimums) {
    static_cast<TCheckBox*>(ChildWithId(minimum.box))
        ->SetCheck(session.GetParameter(minimum.on) != 0 ? BF_CHECKED : BF_UNCHECKED);
    static_cast<TEdit*>(ChildWithId(minimum.edit))->SetText(std::to_string(session.IntParameter(minimum.number)));
  }
  // A population minimum of 0 that is switched off is shown as 50000, and the next save stores
  // that number. With the box checked, 0 is the session's own setting and stays.
  if (minPopulation_.GetText() == "0" && hidePopulation_.GetCheck() != BF_CHECKED) {
    minPopulation_.SetText(std::to_string(kDefaultMinPopulation));
  }
  loading_ = false;
  UpdateMinimumEdits();
  ClearModified();
  return true;
}

bool TPrevOutputPage::SaveToSession() {
  if (!SaveTitles(title_)) {
    return false;
  }
  TSession& session = *GetSession();
  // No control of this page decides this parameter: every save that gets past the titles sets it
  // to 1.
  session.SetParameter(prevalence_parameters::kStandardPrevalenceTable, 1);
  session.SetParameter(prevalence_parameters::kSurvivalSummary, summary_.GetCheck() == BF_CHECKED ? 1 : 0);
  session.SetParameter(prevalence_parameters::kDetailedSurvival, detailed_.GetCheck() == BF_CHECKED ? 1 : 0);
  const int selected = decimalPlaces_.GetSelIndex();
  // The list index is one less than the number of places: item 4, "0.00001", stores 5. Without a
  // selection 5 is stored as well.
  session.SetParameter(prevalence_parameters::kDecimalPlaces, selected >= 0 ? selected + 1 : kDefaultDecimalPlaces);
  for (const TMinimum& minimum : kMinimums) {
    const auto& box = *static_cast<const TCheckBox*>(ChildWithId(minimum.box));
    session.SetParameter(minimum.on, box.GetCheck() == BF_CHECKED ? 1 : 0);
    const std::string text = static_cast<const TEdit*>(ChildWithId(minimum.edit))->GetText();
    // The number is stored whether or not its box is checked, so a minimum survives being switched
    // off.
    session.SetParameter(minimum.number,
                         static_cast<double>(ReadLeadingNumber(std::string_view(text).substr(0, kNumberTextLimit))));
  }
  return true;
}

void TPrevOutputPage::ShowHelp() {
  ShowHelpTopic(this, "LD_Prevalence_Output_Tab");
}

void TPrevOutputPage::FillDecimalPlaces() {
  decimalPlaces_.ClearList();
  // Holds the text before the final 1 and grows by one zero a round: "0." gives "0.1", then "0.0"
  // gives "0.01".
  std::string item = "0.";
  for (int places = 1; places <= kMaxDecimalPlaces; ++places) {
    decimalPlaces_.AddString(item + "1");
    item += "0";
  }
  int32_t places = GetSession()->IntParameter(prevalence_parameters::kDecimalPlaces);
  if (places < 1 || places > kMaxDecimalPlaces) {
    places = TPreferences().GetPrevDecimalPlaces();
  }
  // The user's default is tested like the session's number, since it can be out of range too: a
  // session with 0 and a default of 12 end at 5, which is index 4.
  if (places < 1 || places > kMaxDecimalPlaces) {
    places = kDefaultDecimalPlaces;
  }
  decimalPlaces_.SetSelIndex(places - 1);
}

void TPrevOutputPage::UpdateMinimumEdits() {
  for (const TMinimum& minimum : kMinimums) {
    ChildWithId(minimum.edit)
        ->EnableWindow(static_cast<const TCheckBox*>(ChildWithId(minimum.box))->GetCheck() == BF_CHECKED);
  }
}

// Serves all the boxes in kMinimums. It is not told which one was clicked, so it refreshes every
// pair.
void TPrevOutputPage::CmMinimumChecked() {
  SetModified();
  UpdateMinimumEdits();
}

void TPrevOutputPage::CmSetDefault() {
  const TWaitCursor wait;
  // Changes the user's default only; the session gets the selected number when the page is saved.
  TPreferences().SetPrevDecimalPlaces(decimalPlaces_.GetSelIndex() + 1);
}

void TPrevOutputPage::EvSize(uint32_t sizeType, const TSize& size) {
  TVELLPage::EvSize(sizeType, size);
  // A size message can arrive while the window is still being created, before the title edit
  // exists; there is nothing to place then.
  if (!title_.IsWindow()) {
    return;
  }
  // The title edit has to be placed first, because the rows are then moved relative to it.
  PlaceTitleEdit(title_, titleLabel_, size);
  // The rows keep their places from the template, moved as one below the title edit.
  MoveRowsBelow(title_, kTablesGroupId,
                {kTablesGroupId, kSummaryId, kDetailedId, kDecimalLabelId, kDecimalPlacesId, kSetDefaultId,
                 kHideFewCasesId, kMinCasesId, kCasesLabelId, kHidePopulationId, kMinPopulationId, kFlagFirstId,
                 kMinFirstId, kFirstLabelId, kFlagLastId, kMinLastId, kLastLabelId});
}

void TPrevOutputPage::CmTextChanged() {
  if (!loading_) {
    SetModified();
  }
}
