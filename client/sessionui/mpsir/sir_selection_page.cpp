/*
 * Lets the user choose which cohort records and which tumours an MP-SIR session counts, through
 * standard check boxes, a cohort statement and a rule for the index tumour. Loading and a database
 * change both refill the rules for the current database, show the check boxes from the bits in
 * standardSelections_ and finish with UpdateControls, which may override a box because of the
 * rule. Saving writes the statement, the rule's code and the boxes back to the session.
 * Malignant-only and the death-certificate exclusion have session parameters of their own, which
 * loading turns into bits.
 */
#include "client/sessionui/mpsir/sir_selection_page.h"

#include <algorithm>
#include <array>
#include <string>

#include "client/sessionui/mpsir/sir_templates.h"
#include "client/shell/control_helpers.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "engine/catalog/hidden_fields_scope.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/special_variable_kinds.h"
#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_flags.h"
#include "engine/prerun/selection_page_store.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "platform/ui/cursor.h"

namespace {

// The fields the referent-rate base added are not offered to the cohort editor.
constexpr uint32_t kHiddenForCohort = kFieldRatebase;

// The code travels as the item data of the list entry, so the rule is read back by code and not by
// its position, which differs between databases.
struct TRule {
  int32_t code;
  const char* text;
};

// The order here is the order in the list. It also sets the default: the first rule offered for
// the database is selected when no earlier choice can be found again.
constexpr std::array<TRule, 5> kRules = {{
    {kFirstPrimaryBySequence, "First Primary Only (Sequence Number 0 or 1)"},
    {kFirstPrimary, "First Primary in Database"},
    {kFirstMalignantAssumed, "First Malignant Primary Only (Non-Reported Tumors Assumed Malignant)"},
    {kFirstMalignant, "First Malignant Primary in Database"},
    {kFirstMatching, "First Record Matching Selection Criteria"},
}};

}  // namespace

// The box for excluding certificates is not among the IDs handed to the base class, so showing,
// toggling and saving it are done in this class.
TSIRSelectionPage::TSIRSelectionPage()
    : TStandardSelectionPage(kSIRSelectionTemplate, {kMalignantId, kSexId, kKnownAgeId, kLimitedUseId}),
      standardGroup_(this, kStandardGroupId),
      excludeCertificates_(this, kExcludeCertificatesId),
      cohortCaption_(this, kCohortCaptionId),
      edit_(this, kEditId),
      clear_(this, kClearId),
      ruleCaption_(this, kRuleCaptionId),
      rules_(this, kRuleId) {
  cohort_.Init(this, "Cohort Selection", kCohortId, true, true, true);
}

const TResponseTable& TSIRSelectionPage::Table() {
  using P = TSIRSelectionPage;
  static const TResponseTableFor<P> table(
      TStandardSelectionPage::Table(),
      {Command(kMalignantId, &P::CmMalignant), Command(kSexId, &P::CmSex), Command(kLimitedUseId, &P::CmLimitedUse),
       Command(kExcludeCertificatesId, &P::CmExcludeCertificates), Notify(kRuleId, CBN_SELCHANGE, &P::CmRuleChanged),
       Command(kEditId, &P::EditCohortSelection), Command(kClearId, &P::CmClear)});
  return table;
}

// The rules are filled only into an empty list, so a list that was filled earlier keeps its
// selection.
bool TSIRSelectionPage::EvInitDialog(HWND focus) {
  const bool result = TStandardSelectionPage::EvInitDialog(focus);
  if (rules_.GetCount() == 0) {
    FillRuleList();
  }
  return result;
}

// Gives -1 when no rule is selected; SaveToSession then leaves the stored rule alone.
int32_t TSIRSelectionPage::GetSelectedRule() const {
  const int selected = rules_.GetSelIndex();
  return selected < 0 ? -1 : static_cast<int32_t>(rules_.GetItemData(selected));
}

// The rules have to be in the list before the stored one can be looked up. If the database does
// not offer that rule, the loop finds nothing and the selection made by FillRuleList stands.
bool TSIRSelectionPage::LoadFromSession() {
  TSession& session = *GetSession();
  FillRuleList();
  const int32_t rule = session.IntParameter(mpsir_parameters::kIndexTumorRule);
  for (int n = 0; n < rules_.GetCount(); ++n) {
    if (static_cast<int32_t>(rules_.GetItemData(n)) == rule) {
      rules_.SetSelIndex(n);
      break;
    }
  }
  // These two choices are stored as separate parameters. They are turned into bits here so that
  // the base class can load them together with the standard selections.
  uint32_t ownBits = 0;
  if (session.GetParameter(mpsir_parameters::kMalignantOnly) != 0) {
    ownBits |= kMalignantBit;
  }
  if (session.GetParameter(mpsir_parameters::kExcludeDeathCertificates) != 0) {
    ownBits |= kReportingSourceBit;
  }
  LoadStandardSelections(ownBits);
  // A session without a stored subset gives an empty statement, which later leaves the Clear
  // button disabled.
  const TSubset* stored = session.GetSubset(static_cast<int32_t>(TObSubset::kSirSelection), 0);
  cohort_.SetStatements(GetDatabase(), TObSubset::kSirSelection, stored != nullptr ? stored->GetDisplay() : "",
                        stored != nullptr ? stored->GetStatement() : "", false);
  VerifyCohortSelection();
  UpdateControls();
  // Comes last so that nothing set while loading counts as a change by the user.
  ClearModified();
  return true;
}

// A cohort statement that could not be saved does not stop the rest: the rule and the boxes are
// still stored, and the failure is returned at the end. A QmException is shown to the user and
// also gives false; parameters written before it stay written.
bool TSIRSelectionPage::SaveToSession() {
  try {
    TSession& session = *GetSession();
    TVarCounter counter;
    const bool stored = SaveSubset(cohort_, counter);
    const int32_t rule = GetSelectedRule();
    if (rule >= 0) {
      session.SetParameter(mpsir_parameters::kIndexTumorRule, rule);
    }
    // The exclusion of death-certificate and autopsy cases is never part of the mask: it is
    // mpsir_parameters::kExcludeDeathCertificates.
    StoreStandardSelections();
    if (malignant_.GetCheck() == BF_CHECKED) {
      session.SetParameter(mpsir_parameters::kMalignantOnly, 1);
    }
    if (excludeCertificates_.GetCheck() == BF_CHECKED) {
      session.SetParameter(mpsir_parameters::kExcludeDeathCertificates, 1);
    }
    return stored;
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
}

// The order matters. FillRuleList settles which rules exist, ShowStandardSelections sets the boxes
// from the bits, and UpdateControls then forces the malignant box if the rule demands it. Run
// earlier, that last step could be undone by the one before it.
void TSIRSelectionPage::DatabaseChanged() {
  VerifyCohortSelection();
  FillRuleList();
  ShowStandardSelections();
  UpdateControls();
}

void TSIRSelectionPage::ShowHelp() {
  ShowHelpTopic(this, "MP-SIR_Selection_Tab");
}

void TSIRSelectionPage::FillRuleList() {
  // The choice is remembered by its text because positions shift. If the first rule is not
  // offered, "First Primary in Database" moves from row 1 to row 0. A text that is no longer in
  // the list falls back to row 0.
  const std::string remembered = rules_.GetText();
  rules_.ClearList();
  const bool behaviour = DatabaseHasVariable(kStandardSelections[kMalignantSelection].kind);
  for (const TRule& rule : kRules) {
    if (IndexTumorRuleOffered(rule.code, *GetSession(), *GetDatabase())) {
      const int index = rules_.InsertString(rule.text, -1);
      rules_.SetItemData(index, static_cast<uintptr_t>(rule.code));
    }
  }
  rules_.SetSelIndex(std::max(FindExactItem(rules_, remembered), 0));
  // A box whose variable the database lacks is cleared as well as disabled, because SaveToSession
  // goes by the check mark and not by whether the box is enabled.
  if (!behaviour) {
    malignant_.Uncheck();
  }
  malignant_.EnableWindow(behaviour);
  const bool reportingSource = DatabaseHasVariable(special_variable::kReportingSource);
  if (!reportingSource) {
    excludeCertificates_.Uncheck();
  }
  excludeCertificates_.EnableWindow(reportingSource);
}

// Only the box is cleared when the database has no reporting source; the bit in
// standardSelections_ stays. After a change to a database that has the variable, the user's
// earlier choice shows again.
void TSIRSelectionPage::ShowStandardSelections() {
  TStandardSelectionPage::ShowStandardSelections();
  const bool reportingSource = DatabaseHasVariable(special_variable::kReportingSource);
  excludeCertificates_.SetCheck((standardSelections_ & kReportingSourceBit) != 0 && reportingSource ? BF_CHECKED
                                                                                                    : BF_UNCHECKED);
  excludeCertificates_.EnableWindow(reportingSource);
}

void TSIRSelectionPage::UpdateControls() {
  clear_.EnableWindow(cohort_.GetStatement().GetNumLines() > 0);
  // A malignant rule already implies malignant tumours, so the box is checked and locked.
  // SaveToSession reads the box, and so it stores kMalignantOnly as 1 along with such a rule.
  if (IndexTumorRuleIsMalignant(GetSelectedRule())) {
    malignant_.Check();
    malignant_.EnableWindow(false);
  }
}

void TSIRSelectionPage::EditCohortSelection() {
  const TWaitCursor wait;
  try {
    // Has to come before the scope below, which dereferences the database.
    if (RefuseWithoutDatabase()) {
      return;
    }
    // The editor may raise: the hidden marks go back on every path.
    const THiddenFieldsScope hidden(*GetDatabase(), "", kHiddenForCohort);
    if (cohort_.Edit()) {
      SetModified();
      UpdateControls();
    }
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
  }
}

bool TSIRSelectionPage::VerifyCohortSelection() {
  return VerifySubsetShown(cohort_, "Cohort Selection", "Invalid Cohort Selection", "Cohort Selection");
}

void TSIRSelectionPage::CmExcludeCertificates() {
  // Flips the bit on each click, which relies on box and bit starting out equal;
  // ShowStandardSelections sees to that for a database with the variable, and without it the box
  // is disabled.
  standardSelections_ ^= kReportingSourceBit;
  SetModified();
}

void TSIRSelectionPage::CmRuleChanged() {
  UpdateControls();
  SetModified();
}

void TSIRSelectionPage::CmClear() {
  cohort_.Clear();
  SetModified();
  // Follows the clearing because the Clear button's state depends on the number of lines in the
  // statement.
  UpdateControls();
}

// Stacks this page's controls below the group box, so the base class has to lay out its part
// first. The rule row is fixed to the bottom edge and the cohort box takes the height in between.
void TSIRSelectionPage::EvSize(uint32_t sizeType, const TSize& size) {
  TStandardSelectionPage::EvSize(sizeType, size);
  if (!edit_.IsWindow()) {
    return;
  }
  const int m = LayoutMetrics.margin;
  const int bw = LayoutMetrics.buttonWidth;
  const int bh = LayoutMetrics.buttonHeight;
  const int v = LayoutMetrics.smallGap;
  const uint32_t flags = SWP_NOZORDER | SWP_NOACTIVATE;
  TRect group = standardGroup_.GetWindowRect();
  // Window rectangles are in screen coordinates, while the positions set below are relative to the
  // page, hence the conversion.
  TPoint below{group.left, group.bottom};
  ScreenToClient(below);
  const int captionHeight = cohortCaption_.GetWindowRect().Height();
  const int ruleHeight = std::max(rules_.GetWindowRect().Height(), ruleCaption_.GetWindowRect().Height());
  const int bottomRow = size.cy - m - ruleHeight;
  const int right = size.cx - m - bw;
  const int top = below.y + v;
  cohortCaption_.SetWindowPos(nullptr, m, top, right - 2 * m, captionHeight, flags);
  const int editTop = top + captionHeight;
  // With a page 400 high, margin 10, gap 5 and a rule row of 24, bottomRow is 366. If editTop is
  // 170, the box gets 366 - 5 - 170 = 191. On a very low page that difference can fall below zero,
  // so the height never goes under that of a button.
  ChildWithId(kCohortId)->SetWindowPos(nullptr, m, editTop, right - v - m, std::max(bottomRow - v - editTop, bh),
                                       flags);
  edit_.SetWindowPos(nullptr, right, editTop, bw, bh, flags);
  clear_.SetWindowPos(nullptr, right, editTop + bh + v, bw, bh, flags);
  const TRect caption = ruleCaption_.GetWindowRect();
  const TRect list = rules_.GetWindowRect();
  // Centres the caption on the rule row: a caption of 16 in a row of 24 starts 4 pixels lower than
  // the list.
  ruleCaption_.SetWindowPos(nullptr, m, bottomRow + (ruleHeight - caption.Height()) / 2, caption.Width(),
                            caption.Height(), flags);
  rules_.SetWindowPos(nullptr, m + caption.Width() + v, bottomRow, list.Width(), list.Height(), flags);
}
