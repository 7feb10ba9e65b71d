/*
 * Moves the survival case selections between the page's boxes and the session, and keeps the boxes
 * in line with the chosen statistic, the database and the Statistic page's rate tables.
 * SaveToSession builds two session words from the checks: the survival word and the general
 * standard selections. UpdateControls corrects checks and enabling together, so loading and a
 * database change set the checks first and call it afterwards. The Statistic page calls
 * UpdateRateTableExclusion directly when another rate table is chosen, and a change of statistic
 * reaches this page through SetDefaults.
 */
#include "client/sessionui/survival/survival_selection_page.h"

#include <algorithm>
#include <array>
#include <utility>

#include "client/sessionui/common/page_access.h"
#include "client/sessionui/survival/survival_dialog.h"
#include "client/sessionui/survival/survival_statistic_page.h"
#include "client/sessionui/survival/survival_templates.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/special_variable_kinds.h"
#include "engine/catalog/var_counter.h"
#include "engine/prerun/selection_page_store.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/standard_selection_bits.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "library/core/qm_exception.h"
#include "library/search/qm_search_statement.h"
#include "platform/ui/cursor.h"

namespace {

constexpr uint32_t kCaseSelection = 4;

using namespace survival_selection;

// The boxes the selection word mirrors beside the standard selections, in the order of kSurvivalDatabaseSelections.
constexpr std::array<int, kSurvivalDatabaseSelections.size()> kWordBoxIds = {
    TSrvSelectionPage::kMicroscopicId, TSrvSelectionPage::kActiveFollowId, TSrvSelectionPage::kReportingId};

int Checked(bool on) {
  return on ? BF_CHECKED : BF_UNCHECKED;
}

// Anything but BF_CHECKED counts as off, an indeterminate box included.
bool IsOn(const TCheckBox& box) {
  return box.GetCheck() == BF_CHECKED;
}

}  // namespace

// The four ids given to the base belong to the inherited boxes malignant_, sex_, knownAge_ and
// limitedUse_; the members bound below belong to this class.
TSrvSelectionPage::TSrvSelectionPage()
    : TStandardSelectionPage(kSurvSelectionTemplate, {kMalignantId, kSexId, kKnownAgeId, kLimitedUseId}),
      selectionLabel_(this, kSelectionLabelId),
      edit_(this, kEditId),
      clear_(this, kClearId),
      microscopic_(this, kMicroscopicId),
      activeFollow_(this, kActiveFollowId),
      ageNotFound_(this, kAgeNotFoundId),
      invalidYear_(this, kInvalidYearId),
      otherNotFound_(this, kOtherNotFoundId),
      reporting_(this, kReportingId),
      multiplePrimaries_(this, kMultiplePrimariesId),
      laterPrimaries_(this, kLaterPrimariesId),
      allRecords_(this, kAllRecordsId) {
  selection_.Init(this, "Case Selection", kSelectionId, true, true, true);
}

const TResponseTable& TSrvSelectionPage::Table() {
  using P = TSrvSelectionPage;
  // Built once, on the first call, on top of the base page's table. The multiple primaries box
  // goes to SetDefaults, and so to UpdateControls, because its check decides whether the two radio
  // buttons below it are enabled.
  static const TResponseTableFor<P> table(
      TStandardSelectionPage::Table(),
      {Command(kEditId, &P::CmEditSelection), Command(kClearId, &P::CmClearSelection),
       Command(kMicroscopicId, &P::CmMicroscopic), Command(kActiveFollowId, &P::CmActiveFollow),
       Command(kMalignantId, &P::CmMalignant), Command(kSexId, &P::CmSex), Command(kKnownAgeId, &P::CmKnownAge),
       Command(kLimitedUseId, &P::CmLimitedUse), Command(kReportingId, &P::CmReporting),
       Command(kAgeNotFoundId, &P::SetModified), Command(kInvalidYearId, &P::SetModified),
       Command(kOtherNotFoundId, &P::SetModified), Command(kLaterPrimariesId, &P::SetModified),
       Command(kAllRecordsId, &P::SetModified), Command(kMultiplePrimariesId, &P::SetDefaults)});
  return table;
}

// Observed survival counts as relative here, so callers that mean only the statistics built on
// expected rates also test !IsObserved().
bool TSrvSelectionPage::IsRelativeKind() const {
  const int32_t statistic = GetSession()->GetStatistic();
  return statistic == statistic_codes::kRelativeSurvival || statistic == statistic_codes::kObservedSurvival ||
         statistic == statistic_codes::kCrudeProbSurvival;
}

bool TSrvSelectionPage::IsObserved() const {
  return GetSession()->GetStatistic() == statistic_codes::kObservedSurvival;
}

// A box is checked only when its bit is set and the database has its variable; the word itself is
// not changed. With kActiveFollowBit set and a database without that variable, the box is
// unchecked and disabled, and the next call with a database that has it checks the box again.
void TSrvSelectionPage::ShowStandardSelections() {
  TStandardSelectionPage::ShowStandardSelections();
  for (size_t n = 0; n < kWordBoxIds.size(); ++n) {
    const TSurvivalDatabaseSelection& entry = kSurvivalDatabaseSelections[n];
    // The cast relies on kWordBoxIds naming check boxes only, and the shared index on both arrays
    // keeping the same order.
    auto& box = *static_cast<TCheckBox*>(ChildWithId(kWordBoxIds[n]));
    const bool offered = DatabaseHasVariable(entry.kind);
    box.SetCheck(Checked((standardSelections_ & entry.bit) != 0 && offered));
    box.EnableWindow(offered);
  }
}

bool TSrvSelectionPage::LoadFromSession() {
  TSession& session = *GetSession();
  const auto survival = static_cast<uint32_t>(session.IntParameter(survival_parameters::kSurvivalSelections));
  // kAgeNotFoundBit of survival_parameters::kSurvivalSelections excludes ages the rate table lacks; known age is
  // kGeneralStandardSelections' alone.
  LoadStandardSelections(survival & ~kAgeNotFoundBit);
  ageNotFound_.SetCheck(Checked((survival & kAgeNotFoundBit) != 0));
  invalidYear_.SetCheck(Checked((survival & kInvalidYearBit) != 0));
  // Either bit checks the box, but SaveToSession writes only kOtherNotFoundBit, so a session
  // holding the old bit is saved with the current one.
  otherNotFound_.SetCheck(Checked((survival & (kOtherNotFoundBit | kOldOtherNotFoundBit)) != 0));
  laterPrimaries_.SetCheck(Checked((survival & kLaterPrimariesBit) != 0));
  allRecords_.SetCheck(Checked((survival & kMultiplePrimariesBit) != 0));
  // This box has no bit of its own: it is on when either of the two exclusions is.
  multiplePrimaries_.SetCheck(Checked(IsOn(laterPrimaries_) || IsOn(allRecords_)));
  // A session without a stored selection gives null, and the control is then filled with empty
  // text, which replaces what it held before.
  const TSubset* stored = session.GetSubset(static_cast<int32_t>(kCaseSelection), 0);
  selection_.SetStatements(GetDatabase(), kCaseSelection, stored != nullptr ? stored->GetDisplay() : "",
                           stored != nullptr ? stored->GetStatement() : "", false);
  VerifySelection();
  UpdateControls();
  // Comes last so that the page starts unmodified whatever the steps above did to the mark.
  ClearModified();
  return true;
}

// A false from SaveSubset does not stop the save: both selection words are still stored, and the
// result is only returned at the end. An exception is shown and also gives false, with the
// parameters set before it left in the session.
bool TSrvSelectionPage::SaveToSession() try {
  TSession& session = *GetSession();
  TVarCounter counter;
  const bool stored = SaveSubset(selection_, counter);
  uint32_t survival = 0;
  // Reads the boxes, not standardSelections_, so a box unchecked for want of its variable is saved
  // as off. The two radio buttons need the pair type spelled out, since every element of the list
  // must have the same type.
  for (const auto& [box, bit] :
       {std::pair{&microscopic_, kMicroscopicBit}, std::pair{&activeFollow_, kActiveFollowBit},
        std::pair{&malignant_, kMalignantBit}, std::pair{&ageNotFound_, kAgeNotFoundBit},
        std::pair{&invalidYear_, kInvalidYearBit}, std::pair{&otherNotFound_, kOtherNotFoundBit},
        std::pair{&reporting_, kReportingSourceBit},
        std::pair<TCheckBox*, uint32_t>{&laterPrimaries_, kLaterPrimariesBit},
        std::pair<TCheckBox*, uint32_t>{&allRecords_, kMultiplePrimariesBit}}) {
    if (IsOn(*box)) {
      survival |= bit;
    }
  }
  session.SetParameter(survival_parameters::kSurvivalSelections, survival);
  uint32_t general = 0;
  for (const auto& [box, bit] :
       {std::pair{&sex_, kSexBit}, std::pair{&limitedUse_, kLimitedUseBit}, std::pair{&knownAge_, kKnownAgeBit}}) {
    if (IsOn(*box)) {
      general |= bit;
    }
  }
  session.SetParameter(session_parameters::kGeneralStandardSelections, general);
  session.SetParameter(session_parameters::kStandardSelectionsEnabled, OfferedStandardSelections());
  return stored;
} catch (const QmException& exception) {
  ShowExceptionDialog(this, exception);
  return false;
}

void TSrvSelectionPage::DatabaseChanged() {
  VerifySelection();
  // Unchecked and disabled together is the state UpdateControls leaves when there are no rate
  // tables; under relative survival the box is disabled but checked. The three exclusions are
  // turned on here as the starting choice for a database that may have tables, and UpdateControls
  // below clears them again if there are still none.
  if (!IsOn(ageNotFound_) && !ageNotFound_.IsWindowEnabled()) {
    ageNotFound_.SetCheck(BF_CHECKED);
    invalidYear_.SetCheck(BF_CHECKED);
    otherNotFound_.SetCheck(BF_CHECKED);
  }
  ShowStandardSelections();
  UpdateControls();
}

void TSrvSelectionPage::ShowHelp() {
  ShowHelpTopic(this, "Survival_Selection_Tab");
}

void TSrvSelectionPage::UpdateControls() {
  const TSrvStatisticPage* statistic = SiblingPageAs<TSrvStatisticPage>(*this, TSurvivalDialog::kStatisticTab);
  // A Statistic page that cannot be reached is treated like one without tables.
  const bool hasTables = statistic != nullptr && statistic->HasTables();
  const bool relative = IsRelativeKind();
  const bool observed = IsObserved();
  if (hasTables) {
    UpdateRateTableExclusion();
    // Relative and crude survival from expected rates force both exclusions on and lock them.
    // Observed and cause-specific statistics keep the user's checks and leave the boxes enabled.
    if (relative && !observed) {
      ageNotFound_.SetCheck(BF_CHECKED);
      invalidYear_.SetCheck(BF_CHECKED);
    }
    ageNotFound_.EnableWindow(observed || !relative);
    invalidYear_.EnableWindow(observed || !relative);
  } else {
    for (TCheckBox* box : {&ageNotFound_, &invalidYear_, &otherNotFound_}) {
      box->SetCheck(BF_UNCHECKED);
      box->EnableWindow(false);
    }
  }
  if (!DatabaseHasVariable(special_variable::kSeveralSequenceNumbers)) {
    multiplePrimaries_.SetCheck(BF_UNCHECKED);
    multiplePrimaries_.EnableWindow(false);
  } else {
    multiplePrimaries_.EnableWindow(true);
  }
  if (IsOn(multiplePrimaries_)) {
    // Either exclusion as the database offers it, the later primaries when neither is chosen.
    const uint32_t offered =
        OfferedMultiplePrimaries(IsOn(allRecords_) ? kMultiplePrimariesBit : kLaterPrimariesBit, *GetDatabase());
    // The radio buttons follow the returned bits rather than the request, so the choice shown is
    // the one OfferedMultiplePrimaries gave for this database.
    allRecords_.SetCheck(Checked((offered & kMultiplePrimariesBit) != 0));
    laterPrimaries_.SetCheck(Checked((offered & kLaterPrimariesBit) != 0));
    allRecords_.EnableWindow(DatabaseHasVariable(special_variable::kThreeSequenceNumbers));
    laterPrimaries_.EnableWindow(true);
  } else {
    // Both must be unchecked, not just disabled, because SaveToSession reads these buttons and
    // never the multiple primaries box.
    for (TRadioButton* radio : {&laterPrimaries_, &allRecords_}) {
      radio->SetCheck(BF_UNCHECKED);
      radio->EnableWindow(false);
    }
  }
  // Depends on the statement's line count, so a handler that changes the statement has to call
  // UpdateControls afterwards.
  clear_.EnableWindow(selection_.GetStatement().GetNumLines() > 0);
}

// Without other variables in the rate table the box is off and disabled. With them, relative and
// expected crude survival check and lock it, while the other statistics keep the user's check and
// enable it.
void TSrvSelectionPage::UpdateRateTableExclusion() {
  const TSrvStatisticPage* statistic = SiblingPageAs<TSrvStatisticPage>(*this, TSurvivalDialog::kStatisticTab);
  const bool other = statistic != nullptr && statistic->HasOtherVariables();
  const bool forced = IsRelativeKind() && !IsObserved();
  if (!other) {
    otherNotFound_.SetCheck(BF_UNCHECKED);
  }
  if (forced) {
    otherNotFound_.SetCheck(Checked(other));
  }
  otherNotFound_.EnableWindow(other && !forced);
}

// Nothing is reported when the counter met no variables, as with an empty statement. An exception
// is shown and counts as not valid.
bool TSrvSelectionPage::VerifySelection() try {
  TVarCounter counter("Case Selection");
  const bool valid = selection_.Verify(GetDatabase(), GetSession(), &counter, true);
  if (counter.GetNumVariables() > 0) {
    counter.ReportRejected(GetParent(), counter.GetNumRejected() > 0 ? "Invalid Case Selection" : "Case Selection", 7,
                           false);
  }
  return valid;
} catch (const QmException& exception) {
  ShowExceptionDialog(this, exception);
  return false;
}

void TSrvSelectionPage::CmEditSelection() {
  const TWaitCursor wait;
  if (RefuseWithoutDatabase()) {
    return;
  }
  // When Edit returns false the page is neither marked modified nor updated.
  if (selection_.Edit()) {
    SetModified();
    UpdateControls();
  }
}

void TSrvSelectionPage::CmClearSelection() {
  selection_.Clear();
  SetModified();
  UpdateControls();
}

// Flipping works only while box and bit agree: ShowStandardSelections sets the check from the bit
// and disables boxes that are not offered, so a click changes both. Only the given bit changes,
// which keeps the bits of disabled boxes.
void TSrvSelectionPage::ToggleBit(uint32_t bit) {
  standardSelections_ ^= bit;
  SetModified();
}

void TSrvSelectionPage::CmMicroscopic() {
  ToggleBit(kMicroscopicBit);
}

void TSrvSelectionPage::CmActiveFollow() {
  ToggleBit(kActiveFollowBit);
}

void TSrvSelectionPage::CmReporting() {
  ToggleBit(kReportingSourceBit);
}

// The standard selections keep their places; the case selection fills the rest of the page below its label, with
// its buttons at the right.
void TSrvSelectionPage::EvSize(uint32_t sizeType, const TSize& size) {
  TStandardSelectionPage::EvSize(sizeType, size);
  // A size message can arrive before the controls have windows, and there is nothing to place
  // then.
  if (!edit_.IsWindow()) {
    return;
  }
  const int m = LayoutMetrics.margin;
  const int bw = LayoutMetrics.buttonWidth;
  const int bh = LayoutMetrics.buttonHeight;
  const int v = LayoutMetrics.smallGap;
  const uint32_t flags = SWP_NOZORDER | SWP_NOACTIVATE;
  // The label's rectangle is in screen coordinates, while SetWindowPos on a child takes the page's
  // client coordinates.
  const TRect label = selectionLabel_.GetWindowRect();
  TPoint corner{label.left, label.bottom};
  ScreenToClient(corner);
  // Left edge of the button column. With a width of 400, margin 10, button width 75 and gap 5 this
  // is 315, and the selection gets 315 - 5 - 10 = 300, ending one gap before the buttons. The
  // std::max calls below keep it at least one button in size on a very small page.
  const int right = size.cx - m - bw;
  ChildWithId(kSelectionId)
      ->SetWindowPos(nullptr, m, corner.y, std::max(right - v - m, bw), std::max(size.cy - corner.y - m, bh), flags);
  edit_.SetWindowPos(nullptr, right, corner.y, bw, bh, flags);
  clear_.SetWindowPos(nullptr, right, corner.y + bh + v, bw, bh, flags);
}
