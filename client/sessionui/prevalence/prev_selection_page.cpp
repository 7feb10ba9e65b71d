/*
 * Connects a prevalence session's case and population selection with its page, leaving the
 * statements and the common check boxes largely to TPopulationSelectionPage. What it adds is the
 * multiple-primary list, whose items carry their option number as item data, and the rule in
 * FieldPasses that sends a database field to the age, population or case statement. The list is
 * rebuilt by FillMultiplePrimaryList on a load and on a change of database, since the options
 * offered depend on the database. A new choice in the list is passed on to the statistic page,
 * which enables some of its controls by it.
 */
#include "client/sessionui/prevalence/prev_selection_page.h"

#include <algorithm>
#include <string>
#include <utility>

#include "client/sessionui/common/page_access.h"
#include "client/sessionui/prevalence/prev_dialog.h"
#include "client/sessionui/prevalence/prev_statistic_page.h"
#include "client/sessionui/prevalence/prev_templates.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/special_variable_kinds.h"
#include "engine/prerun/selection_page_store.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "platform/ui/string_table.h"

namespace {

constexpr size_t kOptionTextLimit = 100;
// Limits the caption part of a selection's title; the "Selection - " prefix comes on top of it.
constexpr size_t kTitleTextLimit = 149;
// Names the database's list of variables kept out of the population and case statements.
// FieldPasses settles age fields before it looks here, so the list does not affect the age
// statement.
constexpr const char* kHiddenKey = "PrevHideSelAndTableVars";

}  // namespace

TPrevSelectionPage::TPrevSelectionPage()
    : TPopulationSelectionPage(kPrevSelectionTemplate, kStandardGroupId,
                               {kMalignantId, kSexId, kKnownAgeId, kLimitedUseId}, true),
      multiplePrimaryLabel_(this, kMultiplePrimaryLabelId),
      multiplePrimary_(this, kMultiplePrimaryId),
      multiplePrimaryLink_(this, kMultiplePrimaryLinkId),
      deathCertificate_(this, kDeathCertificateId) {
  multiplePrimaryLink_.SetURL("Multiple_Primary_Selections_for_Limited-Duration_Prevalence_Sessions");
}

const TResponseTable& TPrevSelectionPage::Table() {
  using P = TPrevSelectionPage;
  // The first four handlers are inherited from TPopulationSelectionPage; this table ties them to
  // the ids this page's template uses.
  static const TResponseTableFor<P> table(
      TPopulationSelectionPage::Table(),
      {Command(kMalignantId, &P::CmMalignant), Command(kSexId, &P::CmSex), Command(kKnownAgeId, &P::CmKnownAge),
       Command(kLimitedUseId, &P::CmLimitedUse), Command(kDeathCertificateId, &P::CmDeathCertificate),
       Notify(kMultiplePrimaryId, CBN_SELCHANGE, &P::CmMultiplePrimaryChanged)});
  return table;
}

bool TPrevSelectionPage::LoadFromSession() {
  // Cleared at the start, not at the end: FillMultiplePrimaryList may mark the page changed when
  // the stored option is not offered, and that mark has to outlast the load.
  ClearModified();
  TSession& session = *GetSession();
  LoadStandardSelections(
      session.GetParameter(prevalence_parameters::kExcludeDeathCertificates) != 0 ? kReportingSourceBit : 0);
  LoadStatements();
  FillMultiplePrimaryList(session.IntParameter(prevalence_parameters::kMultiplePrimaryType));
  VerifySelections();
  UpdateSelectionCaptions();
  UpdateClearButtons();
  return true;
}

bool TPrevSelectionPage::SaveToSession() {
  try {
    TSession& session = *GetSession();
    const bool stored = StoreStatements();
    // The option's number is stored, not its place in the list, because the two differ once an
    // option is left out. With nothing selected -1 is stored, which a later load turns into the
    // first option without an alert.
    const int selected = multiplePrimary_.GetSelIndex();
    session.SetParameter(prevalence_parameters::kMultiplePrimaryType,
                         selected >= 0 ? static_cast<int32_t>(multiplePrimary_.GetItemData(selected)) : -1);
    session.SetParameter(prevalence_parameters::kExcludeDeathCertificates,
                         deathCertificate_.GetCheck() == BF_CHECKED ? 1 : 0);
    StoreStandardSelections();
    return stored;
  } catch (const QmException& exception) {
    // A QmException from any step above ends the save here. Parameters set before it was thrown
    // stay set, as nothing is rolled back.
    ShowExceptionDialog(this, exception);
    return false;
  }
}

void TPrevSelectionPage::DatabaseChanged() {
  VerifySelections();
  // The option number has to be read before the refill, which clears the list. It is carried over
  // by number because the new database may offer other options, so the same index could mean
  // another choice.
  const int selected = multiplePrimary_.GetSelIndex();
  FillMultiplePrimaryList(selected >= 0 ? static_cast<int32_t>(multiplePrimary_.GetItemData(selected)) : -1);
  UpdateSelectionCaptions();
  ShowStandardSelections();
  UpdateClearButtons();
}

void TPrevSelectionPage::ShowHelp() {
  ShowHelpTopic(this, "LD_Prevalence_Selection_Tab");
}

// Compares the item data, so the answer holds wherever the option stands in the list; with no
// selection it is false. TPrevStatisticPage::UpdateControls relies on it.
bool TPrevSelectionPage::IsAllTumorsSelected() const {
  const int selected = multiplePrimary_.GetSelIndex();
  return selected >= 0 && static_cast<int32_t>(multiplePrimary_.GetItemData(selected)) == kAllTumors;
}

void TPrevSelectionPage::ShowStandardSelections() {
  TPopulationSelectionPage::ShowStandardSelections();
  deathCertificate_.SetCheck(DatabaseHasVariable(special_variable::kReportingSource) ? BF_CHECKED : BF_UNCHECKED);
}

void TPrevSelectionPage::FillMultiplePrimaryList(int32_t option) {
  multiplePrimary_.ClearList();
  int remembered = -1;
  // The loop has no fixed end: it stops at the first number without a string. The resources must
  // therefore run on from 7000 without a gap; if 7003 were empty, 7004 and later would not be
  // reached.
  for (int32_t number = 0;; ++number) {
    const std::string text = LoadString(kFirstOptionString + static_cast<uint32_t>(number));
    if (text.empty()) {
      break;
    }
    // An option left out still uses up its number. If option 1 is not offered, option 2 is the
    // second item, at index 1, with item data 2.
    if (!MultiplePrimaryOptionOffered(number, *GetDatabase())) {
      continue;
    }
    const int item = multiplePrimary_.AddString(text.substr(0, kOptionTextLimit));
    multiplePrimary_.SetItemData(item, static_cast<uint32_t>(number));
    if (number == option) {
      remembered = item;
    }
  }
  if (remembered >= 0) {
    multiplePrimary_.SetSelIndex(remembered);
    return;
  }
  // An option of -1 means that nothing was chosen before, so the first item is taken silently. A
  // real number that was not found is reported, and the page is marked changed because it now
  // shows another option than the one asked for.
  if (option >= 0) {
    MessageBox(MultiplePrimaryOptionMissingText(GetSession()->GetParameter(session_parameters::kModified) == 0),
               "Load Multiple Primary Selection", MB_OK | MB_ICONEXCLAMATION);
    MarkChanged();
  }
  multiplePrimary_.SetSelIndex(0);
}

// Takes the age and population captions from the database when it has its own texts and uses the
// built-in ones otherwise; the case caption is fixed. It runs on a load and again on a change of
// database, since both texts can differ between databases.
void TPrevSelectionPage::UpdateSelectionCaptions() {
  TObDatabase& database = *GetDatabase();
  const QmString ageCaption = database.GetSectionValue("PrevAgeSelectCaption");
  const QmString populationCaption = database.GetSectionValue("PrevPopSelectCaption");
  ageCaption_.SetText(ageCaption.IsEmpty() ? "Age at Prevalence Date (Std Pop, Pop, Case Files - Calculated)"
                                           : ageCaption.GetCString());
  populationCaption_.SetText(populationCaption.IsEmpty() ? "Race, Sex, Registry, County (Pop, Case Files)"
                                                         : populationCaption.GetCString());
  caseCaption_.SetText("Other (Case Files)");
  // Each statement's title is made from the caption on the page, so the captions must be set
  // before this loop.
  for (const auto& [caption, subset] :
       {std::pair{&ageCaption_, &GetAgeSelection()}, std::pair{&populationCaption_, &GetPopulationSelection()},
        std::pair{&caseCaption_, &GetCaseSelection()}}) {
    subset->SetTitle(("Selection - " + caption->GetText().substr(0, kTitleTextLimit)).c_str());
  }
}

// The order of the tests keeps the statements apart, so that a field passes for one of them at
// most. Age fields belong to the age statement even if IsPopVar would accept them too; listed
// hidden fields then drop out, and what is left goes to the population statement or, if it is no
// population field, to the other one.
bool TPrevSelectionPage::FieldPasses(int buttonId, const QmField& field) {
  TObDatabase& database = *GetDatabase();
  const char* name = JudgedName(field);
  const char* own = field.GetName().GetCString();
  const bool age = database.IsAgeVar(name, own);
  if (buttonId == kEditAgeId) {
    return age;
  }
  if (age || database.IsListedUnderKey(name, kHiddenKey, false)) {
    return false;
  }
  const bool population = database.IsPopVar(name, own);
  return buttonId == kEditPopulationId ? population : !population;
}

bool TPrevSelectionPage::EditorOffers(int buttonId, const QmField* field, const char* /*name*/) {
  // A field the database does not know passes no rule.
  return field != nullptr && FieldPasses(buttonId, *field);
}

void TPrevSelectionPage::CmDeathCertificate() {
  standardSelections_ ^= kReportingSourceBit;
  SetModified();
}

void TPrevSelectionPage::CmMultiplePrimaryChanged() {
  SetModified();
  if (TPrevDialog* dialog = DialogAs<TPrevDialog>(*this)) {
    // The statistic page may not have a window yet, and then has no controls to update. Nothing is
    // lost, because its LoadFromSession calls UpdateControls itself.
    if (TPrevStatisticPage* statistic = dialog->GetStatisticPage(); statistic != nullptr && statistic->IsWindow()) {
      statistic->UpdateControls();
    }
  }
}

// Must agree with PlaceFoot, which puts the row one margin above the bottom edge; the small gap
// keeps the row clear of what lies above it.
int TPrevSelectionPage::FootHeight() const {
  return LayoutMetrics.margin + multiplePrimary_.GetWindowRect().Height() + LayoutMetrics.smallGap;
}

// The multiple-primary row: its label, the list and the link to the options' details.
void TPrevSelectionPage::PlaceFoot(const TSize& size) {
  const int m = LayoutMetrics.margin;
  const int v = LayoutMetrics.smallGap;
  const uint32_t flags = SWP_NOZORDER | SWP_NOACTIVATE;
  const int listHeight = multiplePrimary_.GetWindowRect().Height();
  // Counted up from the bottom edge. With a height of 400, a margin of 10 and a list 20 high the
  // row starts at 370, and a label 14 high is centred on it at 373.
  const int bottomRow = size.cy - m - listHeight;
  const int labelWidth = multiplePrimaryLabel_.GetWindowRect().Width();
  const int listWidth = multiplePrimary_.GetWindowRect().Width();
  const int labelHeight = multiplePrimaryLabel_.GetWindowRect().Height();
  const int labelTop = bottomRow + (listHeight - labelHeight) / 2;
  multiplePrimaryLabel_.SetWindowPos(nullptr, m, labelTop, labelWidth, labelHeight, flags);
  multiplePrimary_.SetWindowPos(nullptr, m + labelWidth + v, bottomRow, listWidth, listHeight, flags);
  // The link gets the width left over up to the right margin. With a margin of 10, a gap of 5, a
  // label of 100 and a list of 150 it starts at 270, so a page 300 wide leaves it 20. On a page
  // 260 wide the result would be -20, which std::max turns into 0.
  multiplePrimaryLink_.SetWindowPos(nullptr, m + labelWidth + listWidth + 2 * v, labelTop,
                                    std::max(size.cx - (m + labelWidth + listWidth + 2 * v) - m, 0), labelHeight,
                                    flags);
}
