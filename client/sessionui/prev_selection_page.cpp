/*
 * Edits the three selection statements, the standard selections and the multiple-primary option of
 * a prevalence session. LoadFromSession copies the session into the controls and the mask
 * standardSelections_, the command handlers change them, and SaveToSession writes them back. What
 * can be offered depends on the database, so DatabaseChanged verifies the statements and rebuilds
 * the option list, captions and boxes. The mask may hold bits for selections the current database
 * lacks: saving masks them out, and the switched boxes show them again once a database offers
 * them.
 */
#include "client/sessionui/prev_selection_page.h"

#include <algorithm>
#include <array>
#include <string>
#include <tuple>

#include "client/sessionui/page_access.h"
#include "client/sessionui/prev_dialog.h"
#include "client/sessionui/prev_statistic_page.h"
#include "client/sessionui/standard_selections.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "client/shell/layout_metrics.h"
#include "engine/catalog/hidden_fields_scope.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/var_counter.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/search/qm_search_statement.h"
#include "platform/ui/cursor.h"
#include "platform/ui/string_table.h"

namespace {

constexpr int32_t kModifiedParameter = 12;
constexpr int32_t kStandardParameter = 16;
constexpr int32_t kEnabledParameter = 17;
constexpr int32_t kMultiplePrimaryParameter = 20;
constexpr int32_t kDeathCertificateParameter = 30;
// The database's reporting-source statement (TVELLPage::DatabaseHasVariable).
constexpr int32_t kReportingSourceKind = 5;
constexpr size_t kOptionTextLimit = 100;
// With the 12 characters of "Selection - " in front, a title set by UpdateSelectionCaptions has at
// most 161 characters.
constexpr size_t kTitleTextLimit = 149;
// Fields listed under this key stay out of the population and case statements. Age fields are not
// affected, since FieldPasses settles the age statement before it looks here.
constexpr const char* kHiddenKey = "PrevHideSelAndTableVars";

// The database key that offers each multiple-primary option; null: always offered.
constexpr const char* kOptionKeys[] = {"FirstMaligVar", nullptr, "PersonIDVars", "SeqNumVar", "PersonIDVars"};

// The boxes of the standard selections that the user switches, with their entries of kStandardSelections.
constexpr std::array<std::pair<int, size_t>, 3> kSwitchedBoxes = {
    {{TPrevSelectionPage::kMalignantId, kMalignantSelection},
     {TPrevSelectionPage::kSexId, kSexSelection},
     {TPrevSelectionPage::kLimitedUseId, kLimitedUseSelection}}};

// The name by which a field is judged: its mapped name, else its own.
const char* JudgedName(const QmField& field) {
  return field.GetIsMapped() ? field.GetMappedFieldName().GetCString() : field.GetName().GetCString();
}

}  // namespace

TPrevSelectionPage::TPrevSelectionPage()
    : TVELLPage("PrevSelectionBox"),
      ageCaption_(this, kAgeCaptionId),
      populationCaption_(this, kPopulationCaptionId),
      caseCaption_(this, kCaseCaptionId),
      editAge_(this, kEditAgeId),
      clearAge_(this, kClearAgeId),
      editPopulation_(this, kEditPopulationId),
      clearPopulation_(this, kClearPopulationId),
      editCase_(this, kEditCaseId),
      clearCase_(this, kClearCaseId),
      multiplePrimaryLabel_(this, kMultiplePrimaryLabelId),
      multiplePrimary_(this, kMultiplePrimaryId),
      multiplePrimaryLink_(this, kMultiplePrimaryLinkId),
      standardGroup_(this, kStandardGroupId),
      malignant_(this, kMalignantId),
      deathCertificate_(this, kDeathCertificateId),
      sex_(this, kSexId),
      knownAge_(this, kKnownAgeId),
      limitedUse_(this, kLimitedUseId) {
  age_.Init(this, "Selection - ", kAgeId, false, true, false);
  population_.Init(this, "Selection - ", kPopulationId, true, true, true);
  case_.Init(this, "Selection - ", kCaseId, true, true, true);
  multiplePrimaryLink_.SetURL("Multiple_Primary_Selections_for_Limited-Duration_Prevalence_Sessions");
}

// The table is built on the first call and then shared by all pages of this class, so it may hold
// member pointers but nothing that belongs to a single page.
const TResponseTable& TPrevSelectionPage::Table() {
  using P = TPrevSelectionPage;
  static const TResponseTableFor<P> table(
      TVELLPage::Table(),
      {Command(kEditAgeId, &P::CmEditAge), Command(kEditPopulationId, &P::CmEditPopulation),
       Command(kEditCaseId, &P::CmEditCase), Command(kClearAgeId, &P::CmClearAge),
       Command(kClearPopulationId, &P::CmClearPopulation), Command(kClearCaseId, &P::CmClearCase),
       Command(kMalignantId, &P::CmMalignant), Command(kSexId, &P::CmSex), Command(kKnownAgeId, &P::CmKnownAge),
       Command(kLimitedUseId, &P::CmLimitedUse), Command(kDeathCertificateId, &P::CmDeathCertificate),
       Notify(kMultiplePrimaryId, CBN_SELCHANGE, &P::CmMultiplePrimaryChanged)});
  return table;
}

// Both buttons of a block lead to one statement. An id that is neither an age nor a population
// button yields the case statement, so a button for a further statement needs its own test here.
TObSubsetUI& TPrevSelectionPage::SubsetOf(int buttonId) {
  if (buttonId == kEditAgeId || buttonId == kClearAgeId) {
    return age_;
  }
  if (buttonId == kEditPopulationId || buttonId == kClearPopulationId) {
    return population_;
  }
  return case_;
}

bool TPrevSelectionPage::LoadFromSession() {
  // Cleared before anything is loaded, so that a change marked during the load, as when
  // FillMultiplePrimaryList has to fall back to another option, is not wiped out.
  ClearModified();
  TSession& session = *GetSession();
  standardSelections_ = static_cast<uint32_t>(session.IntParameter(kStandardParameter));
  if (session.GetParameter(kDeathCertificateParameter) != 0) {
    standardSelections_ |= kDeathCertificateBit;
  }
  ShowStandardSelections();
  // Known age counts as chosen whenever the database has its variable, whatever the session
  // stored.
  if (DatabaseHasVariable(kStandardSelections[kKnownAgeSelection].kind)) {
    standardSelections_ |= kKnownAgeBit;
  }
  const auto enabled = static_cast<uint32_t>(session.IntParameter(kEnabledParameter));
  for (const TStandardSelection& selection : kStandardSelections) {
    // A selection that was not on offer at the last save and is not on offer now has no stored
    // answer, so its bit is set in advance. Should the user then move to a database that offers
    // it, its box starts out checked. A selection that was on offer keeps the stored answer, even
    // a negative one.
    if ((enabled & selection.bit) == 0 && !DatabaseHasVariable(selection.kind)) {
      standardSelections_ |= selection.bit;
    }
  }
  for (const auto& [subset, type] : {std::pair{&age_, TObSubset::kAgeSelection},
                                     std::pair{&population_, TObSubset::kPopCaseSelection},
                                     std::pair{&case_, TObSubset::kCaseSelection}}) {
    const TSubset* stored = session.GetSubset(static_cast<int32_t>(type), 0);
    // A statement the session does not hold is loaded as empty text, which also removes what the
    // page showed before.
    subset->SetStatements(GetDatabase(), type, stored != nullptr ? stored->GetDisplay() : "",
                          stored != nullptr ? stored->GetStatement() : "", false);
  }
  FillMultiplePrimaryList(session.IntParameter(kMultiplePrimaryParameter));
  if (session.GetParameter(kDeathCertificateParameter) != 0) {
    standardSelections_ |= kDeathCertificateBit;
  }
  VerifySelections();
  UpdateSelectionCaptions();
  UpdateClearButtons();
  return true;
}

// The old subsets are removed first, so an emptied statement does not survive in the session. Each
// SaveSubset call comes before "&& stored", so one failure does not keep the other statements or
// the settings below from being stored. An exception ends the saving at that point, is shown to
// the user and gives false.
bool TPrevSelectionPage::SaveToSession() {
  try {
    TSession& session = *GetSession();
    session.RemoveAllSubsets();
    TVarCounter counter;
    bool stored = SaveSubset(age_, counter);
    stored = SaveSubset(population_, counter) && stored;
    stored = SaveSubset(case_, counter) && stored;
    const int selected = multiplePrimary_.GetSelIndex();
    // Stores the option's number from the item data, not its position in the list, because the
    // positions shift with the options a database offers. With nothing selected it stores -1,
    // which the next load takes as no preference.
    session.SetParameter(kMultiplePrimaryParameter,
                         selected >= 0 ? static_cast<int32_t>(multiplePrimary_.GetItemData(selected)) : -1);
    session.SetParameter(kDeathCertificateParameter, deathCertificate_.GetCheck() == BF_CHECKED ? 1 : 0);
    const uint32_t offered = OfferedStandardSelections();
    session.SetParameter(kEnabledParameter, offered);
    // Only offered bits are stored: a mask of 0xC04 with 0x404 on offer is saved as 0x404. The
    // offered mask saved beside it lets LoadFromSession tell a selection that was switched off
    // from one that could not be chosen.
    session.SetParameter(kStandardParameter, standardSelections_ & offered);
    return stored;
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
}

void TPrevSelectionPage::DatabaseChanged() {
  VerifySelections();
  const int selected = multiplePrimary_.GetSelIndex();
  // The number of the chosen option is read before the call, since the refill clears the list and
  // its item data. The option is selected again if the new database still offers it.
  FillMultiplePrimaryList(selected >= 0 ? static_cast<int32_t>(multiplePrimary_.GetItemData(selected)) : -1);
  UpdateSelectionCaptions();
  ShowStandardSelections();
  UpdateClearButtons();
}

void TPrevSelectionPage::ShowHelp() {
  ShowHelpTopic(this, "LD_Prevalence_Selection_Tab");
}

bool TPrevSelectionPage::IsAllTumorsSelected() const {
  const int selected = multiplePrimary_.GetSelIndex();
  // Compares the option's number and not its index: when the database has no FirstMaligVar, option
  // 0 is left out and the others move up.
  return selected >= 0 && static_cast<int32_t>(multiplePrimary_.GetItemData(selected)) == kAllTumors;
}

void TPrevSelectionPage::ShowStandardSelections() {
  for (const auto& [id, which] : kSwitchedBoxes) {
    const TStandardSelection& selection = kStandardSelections[which];
    // The cast is unchecked, so the ids in kSwitchedBoxes must belong to check boxes.
    auto& box = *static_cast<TCheckBox*>(ChildWithId(id));
    const bool offered = DatabaseHasVariable(selection.kind);
    // A selection that is not on offer is shown unchecked and disabled, but its bit stays in the
    // mask, so the choice returns with a database that offers it.
    box.SetCheck((standardSelections_ & selection.bit) != 0 && offered ? BF_CHECKED : BF_UNCHECKED);
    box.EnableWindow(offered);
  }
  deathCertificate_.SetCheck(DatabaseHasVariable(kReportingSourceKind) ? BF_CHECKED : BF_UNCHECKED);
  knownAge_.SetCheck(DatabaseHasVariable(kStandardSelections[kKnownAgeSelection].kind) ? BF_CHECKED : BF_UNCHECKED);
}

// Walks the option strings, keeps those whose database key has a value, and ties each item to its
// option number. If the wanted option is missing, the first item is selected; a negative option
// asks for that without an alert or a change mark.
void TPrevSelectionPage::FillMultiplePrimaryList(int32_t option) {
  multiplePrimary_.ClearList();
  TObDatabase& database = *GetDatabase();
  int remembered = -1;
  for (int32_t number = 0;; ++number) {
    const std::string text = LoadString(kFirstOptionString + static_cast<uint32_t>(number));
    // The first empty string ends the list, so the option strings must be numbered without gaps:
    // with 7000 to 7004 present and 7005 absent, the loop stops at number 5.
    if (text.empty()) {
      break;
    }
    // An option numbered beyond the key table has no key and is offered by any database, so a new
    // string that depends on the database needs an entry in kOptionKeys too.
    const char* key = number < static_cast<int32_t>(std::size(kOptionKeys)) ? kOptionKeys[number] : nullptr;
    if (key != nullptr && database.GetSectionValue(key).IsEmpty()) {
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
  if (option >= 0) {
    // The modified parameter only chooses the wording: at zero the option is called the default
    // one, otherwise the selected one.
    const bool fresh = GetSession()->GetParameter(kModifiedParameter) == 0;
    MessageBox(std::string("ALERT:\n\nThe ") + (fresh ? "default" : "selected") +
                   " multiple primary selection option is not available for the current database.\n\n" +
                   "Switching to first available selection option.",
               "Load Multiple Primary Selection", MB_OK | MB_ICONEXCLAMATION);
    MarkChanged();
  }
  multiplePrimary_.SetSelIndex(0);
}

// The database may supply its own captions for the age and population blocks; an empty value gives
// the built-in text. The statement titles are then taken from the captions on screen, so the loop
// has to come after all three are set.
void TPrevSelectionPage::UpdateSelectionCaptions() {
  TObDatabase& database = *GetDatabase();
  const QmString ageCaption = database.GetSectionValue("PrevAgeSelectCaption");
  const QmString populationCaption = database.GetSectionValue("PrevPopSelectCaption");
  ageCaption_.SetText(ageCaption.IsEmpty() ? "Age at Prevalence Date (Std Pop, Pop, Case Files - Calculated)"
                                           : ageCaption.GetCString());
  populationCaption_.SetText(populationCaption.IsEmpty() ? "Race, Sex, Registry, County (Pop, Case Files)"
                                                         : populationCaption.GetCString());
  caseCaption_.SetText("Other (Case Files)");
  for (const auto& [caption, subset] : {std::pair{&ageCaption_, &age_}, std::pair{&populationCaption_, &population_},
                                        std::pair{&caseCaption_, &case_}}) {
    subset->SetTitle(("Selection - " + caption->GetText().substr(0, kTitleTextLimit)).c_str());
  }
}

void TPrevSelectionPage::UpdateClearButtons() {
  clearAge_.EnableWindow(age_.GetStatement().GetNumLines() > 0);
  clearPopulation_.EnableWindow(population_.GetStatement().GetNumLines() > 0);
  clearCase_.EnableWindow(case_.GetStatement().GetNumLines() > 0);
}

bool TPrevSelectionPage::VerifySelections() {
  return VerifySubsets({{&age_, "Age Selection"}, {&population_, "Pop/Case Selection"}, {&case_, "Case Selection"}});
}

// Gives a field to one statement at most. Age is decided first, so an age field is refused by the
// other two; a field under the hidden key is refused by both as well; what remains goes to
// population or, if it is no population field, to case.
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

void TPrevSelectionPage::EditSelection(int buttonId) {
  const TWaitCursor wait;
  try {
    TObDatabase& database = *GetDatabase();
    // An id of 0 stands for no chosen database. Leaving here avoids touching the hidden marks or
    // opening the editor without fields.
    if (database.GetID() == 0) {
      MessageBox("ERROR:\n\nThe database must be selected before the selection.", "Edit Selection",
                 MB_OK | MB_ICONSTOP);
      return;
    }
    // The editor may raise: the hidden marks go back on every path.
    const THiddenFieldsScope keep(database, "", 0);
    // A field the database does not know passes no rule.
    HideFieldsFailing([this, buttonId](const QmField* field, const char*) {
      return field != nullptr && FieldPasses(buttonId, *field);
    }, buttonId != kEditAgeId);
    // Only an accepted edit marks the page as changed. The hidden marks are restored when the try
    // block ends, which is before the handler below shows its dialog.
    if (SubsetOf(buttonId).Edit()) {
      SetModified();
      UpdateClearButtons();
    }
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
  }
}

void TPrevSelectionPage::ClearSelection(int buttonId) {
  SubsetOf(buttonId).Clear();
  SetModified();
  UpdateClearButtons();
}

// Like its siblings below, this handler changes the mask and not the box, because the mask is what
// SaveToSession stores for these selections.
void TPrevSelectionPage::CmMalignant() {
  ToggleStandardSelection(standardSelections_, kMalignantSelection);
}

void TPrevSelectionPage::CmSex() {
  ToggleStandardSelection(standardSelections_, kSexSelection);
}

void TPrevSelectionPage::CmKnownAge() {
  ToggleStandardSelection(standardSelections_, kKnownAgeSelection);
}

void TPrevSelectionPage::CmLimitedUse() {
  ToggleStandardSelection(standardSelections_, kLimitedUseSelection);
}

void TPrevSelectionPage::CmDeathCertificate() {
  // Flips this one bit: 0x414 becomes 0x404, and the next click brings it back. SaveToSession
  // takes the separate death-certificate parameter from the check box.
  standardSelections_ ^= kDeathCertificateBit;
  SetModified();
}

void TPrevSelectionPage::CmMultiplePrimaryChanged() {
  SetModified();
  if (TPrevDialog* dialog = DialogAs<TPrevDialog>(*this)) {
    // The statistic page may exist without a window, for instance before it is first shown; its
    // controls can be updated only once the window is there.
    if (TPrevStatisticPage* statistic = dialog->GetStatisticPage(); statistic != nullptr && statistic->IsWindow()) {
      statistic->UpdateControls();
    }
  }
}

void TPrevSelectionPage::EvSize(uint32_t sizeType, const TSize& size) {
  TVELLPage::EvSize(sizeType, size);
  // A size message can arrive before the child controls have windows, and the layout below
  // measures them.
  if (!editAge_.IsWindow()) {
    return;
  }
  const int m = LayoutMetrics.margin;
  const int bw = LayoutMetrics.buttonWidth;
  const int bh = LayoutMetrics.buttonHeight;
  const int v = LayoutMetrics.smallGap;
  const uint32_t flags = SWP_NOZORDER | SWP_NOACTIVATE;
  TRect group = standardGroup_.GetWindowRect();
  TPoint below{group.left, group.bottom};
  ScreenToClient(below);
  const int listHeight = multiplePrimary_.GetWindowRect().Height();
  const int captionHeight = ageCaption_.GetWindowRect().Height();
  const int bottomRow = size.cy - m - listHeight;
  // Divides the space between the standard group and the bottom row into three equal blocks. With
  // a height of 500, margin 10, list height 20, gap 5 and the group ending at 105, bottomRow is
  // 470 and a block is (470 - 5 - 105) / 3 = 120, so the blocks start at 110, 230 and 350.
  const int block = (bottomRow - v - below.y) / 3;
  const int right = size.cx - m - bw;
  int top = below.y + v;
  const std::array<std::array<int, 4>, 3> blocks = {
      {{kAgeCaptionId, kAgeId, kEditAgeId, kClearAgeId},
       {kPopulationCaptionId, kPopulationId, kEditPopulationId, kClearPopulationId},
       {kCaseCaptionId, kCaseId, kEditCaseId, kClearCaseId}}};
  for (const auto& ids : blocks) {
    ChildWithId(ids[0])->SetWindowPos(nullptr, m, top, right - 2 * m, captionHeight, flags);
    // The box takes what the caption and a gap leave of the block, 100 for a block of 120 with a
    // caption of 15 and a gap of 5, but never less than a button's height.
    ChildWithId(ids[1])->SetWindowPos(nullptr, m, top + captionHeight, right - v - m,
                                      std::max(block - captionHeight - v, bh), flags);
    ChildWithId(ids[2])->SetWindowPos(nullptr, right, top + captionHeight, bw, bh, flags);
    ChildWithId(ids[3])->SetWindowPos(nullptr, right, top + captionHeight + bh + v, bw, bh, flags);
    top += block;
  }
  const int labelWidth = multiplePrimaryLabel_.GetWindowRect().Width();
  const int listWidth = multiplePrimary_.GetWindowRect().Width();
  const int labelHeight = multiplePrimaryLabel_.GetWindowRect().Height();
  const int labelTop = bottomRow + (listHeight - labelHeight) / 2;
  multiplePrimaryLabel_.SetWindowPos(nullptr, m, labelTop, labelWidth, labelHeight, flags);
  multiplePrimary_.SetWindowPos(nullptr, m + labelWidth + v, bottomRow, listWidth, listHeight, flags);
  // The link gets the width left beside the list, held at zero so that a narrow window does not
  // produce a negative width.
  multiplePrimaryLink_.SetWindowPos(nullptr, m + labelWidth + listWidth + 2 * v, labelTop,
                                    std::max(size.cx - (m + labelWidth + listWidth + 2 * v) - m, 0), labelHeight,
                                    flags);
}
