/*
 * Each Edit... and Clear button enters one of two shared handlers with its own control id, and
 * SubsetOf turns that id into the statement to work on. Edits stay in the page's three statement
 * controls: LoadStatements fills them from the session and StoreStatements writes them back. An
 * edit or a clear marks the page modified and refreshes the Clear buttons, whereas a load does
 * neither. Which fields the editor offers, and whether it may open, is asked of the derived page,
 * which also places the row at the foot after the statements are laid out.
 */
#include "client/sessionui/common/population_selection_page.h"

#include <algorithm>
#include <utility>

#include "client/shell/exception_dialog.h"
#include "client/shell/layout_metrics.h"
#include "engine/catalog/hidden_fields_scope.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/var_counter.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/search/qm_search_statement.h"
#include "platform/ui/cursor.h"

TPopulationSelectionPage::TPopulationSelectionPage(const std::string& templateName, int standardGroupId,
                                                   const std::array<int, 4>& boxIds, bool plainAge)
    : TStandardSelectionPage(templateName, boxIds),
      ageCaption_(this, kAgeCaptionId),
      populationCaption_(this, kPopulationCaptionId),
      caseCaption_(this, kCaseCaptionId),
      editAge_(this, kEditAgeId),
      clearAge_(this, kClearAgeId),
      editPopulation_(this, kEditPopulationId),
      clearPopulation_(this, kClearPopulationId),
      editCase_(this, kEditCaseId),
      clearCase_(this, kClearCaseId),
      standardGroup_(this, standardGroupId) {
  // A plain age statement has two of its flags turned off together; the other two statements do
  // not depend on plainAge.
  age_.Init(this, "Selection - ", kAgeId, !plainAge, true, !plainAge);
  population_.Init(this, "Selection - ", kPopulationId, true, true, true);
  case_.Init(this, "Selection - ", kCaseId, true, true, true);
}

const TResponseTable& TPopulationSelectionPage::Table() {
  using P = TPopulationSelectionPage;
  static const TResponseTableFor<P> table(
      TStandardSelectionPage::Table(),
      {Command(kEditAgeId, &P::CmEditAge), Command(kEditPopulationId, &P::CmEditPopulation),
       Command(kEditCaseId, &P::CmEditCase), Command(kClearAgeId, &P::CmClearAge),
       Command(kClearPopulationId, &P::CmClearPopulation), Command(kClearCaseId, &P::CmClearCase)});
  return table;
}

const char* TPopulationSelectionPage::JudgedName(const QmField& field) {
  return field.GetIsMapped() ? field.GetMappedFieldName().GetCString() : field.GetName().GetCString();
}

TObSubsetUI& TPopulationSelectionPage::SubsetOf(int buttonId) {
  if (buttonId == kEditAgeId || buttonId == kClearAgeId) {
    return age_;
  }
  if (buttonId == kEditPopulationId || buttonId == kClearPopulationId) {
    return population_;
  }
  // Any id not tested above ends here, so a button for a further statement needs its own test
  // before this line.
  return case_;
}

void TPopulationSelectionPage::LoadStatements() {
  TSession& session = *GetSession();
  for (const auto& [subset, type] :
       {std::pair{&age_, TObSubset::kAgeSelection}, std::pair{&population_, TObSubset::kPopCaseSelection},
        std::pair{&case_, TObSubset::kCaseSelection}}) {
    // Without a stored subset of this type the pointer is null, and the statement is set to empty
    // texts instead of keeping what it held.
    const TSubset* stored = session.GetSubset(static_cast<int32_t>(type), 0);
    subset->SetStatements(GetDatabase(), type, stored != nullptr ? stored->GetDisplay() : "",
                          stored != nullptr ? stored->GetStatement() : "", false);
  }
}

bool TPopulationSelectionPage::StoreStatements() {
  GetSession()->RemoveAllSubsets();
  TVarCounter counter;
  bool stored = SaveSubset(age_, counter);
  // SaveSubset stands left of && so that it runs even after a failure: if the age statement fails,
  // the other two are still stored and the result is false.
  stored = SaveSubset(population_, counter) && stored;
  return SaveSubset(case_, counter) && stored;
}

void TPopulationSelectionPage::UpdateClearButtons() {
  clearAge_.EnableWindow(age_.GetStatement().GetNumLines() > 0);
  clearPopulation_.EnableWindow(population_.GetStatement().GetNumLines() > 0);
  clearCase_.EnableWindow(case_.GetStatement().GetNumLines() > 0);
}

bool TPopulationSelectionPage::VerifySelections() {
  return VerifySubsets({{&age_, "Age Selection"}, {&population_, "Pop/Case Selection"}, {&case_, "Case Selection"}});
}

void TPopulationSelectionPage::EditSelection(int buttonId) {
  const TWaitCursor wait;
  try {
    // This has to come first, because the scope below dereferences the database pointer.
    if (RefuseWithoutDatabase()) {
      return;
    }
    // The editor may raise: the hidden marks go back on every path, so that later conversions do not refuse
    // statements on the fields hidden for the editor.
    const THiddenFieldsScope keep(*GetDatabase(), "", 0);
    HideFieldsFailing(
        [this, buttonId](const QmField* field, const char* name) { return EditorOffers(buttonId, field, name); },
        JudgesMergedByUsedFields(buttonId));
    // The refusal is asked before the editor opens, and an editor that answers false leaves the
    // page unmodified.
    if (!RefusesEdit(buttonId) && SubsetOf(buttonId).Edit()) {
      SetModified();
      UpdateClearButtons();
    }
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
  }
}

void TPopulationSelectionPage::ClearSelection(int buttonId) {
  SubsetOf(buttonId).Clear();
  SetModified();
  UpdateClearButtons();
}

// The statements share the height between the standard selections and the page's foot in three blocks: the caption,
// below it the statement, and its buttons at its right.
void TPopulationSelectionPage::EvSize(uint32_t sizeType, const TSize& size) {
  TStandardSelectionPage::EvSize(sizeType, size);
  // A size message can arrive before the controls have windows; there is nothing to place then.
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
  // The group's rectangle is in screen coordinates, while the controls are placed in client
  // coordinates.
  ScreenToClient(below);
  const int captionHeight = ageCaption_.GetWindowRect().Height();
  // With a client height of 500, the group ending at 200 and a foot of 60, each block gets (500 -
  // 200 - 60) / 3 = 80 pixels.
  const int block = (size.cy - below.y - FootHeight()) / 3;
  const int right = size.cx - m - bw;
  int top = below.y + v;
  const std::array<std::array<int, 4>, 3> blocks = {
      {{kAgeCaptionId, kAgeId, kEditAgeId, kClearAgeId},
       {kPopulationCaptionId, kPopulationId, kEditPopulationId, kClearPopulationId},
       {kCaseCaptionId, kCaseId, kEditCaseId, kClearCaseId}}};
  for (const auto& ids : blocks) {
    ChildWithId(ids[0])->SetWindowPos(nullptr, m, top, right - 2 * m, captionHeight, flags);
    // A block of 80 with a caption of 15 and a gap of 5 leaves 60 for the statement. On a short
    // page the height stops shrinking at one button's height, so it cannot become negative.
    ChildWithId(ids[1])->SetWindowPos(nullptr, m, top + captionHeight, right - v - m,
                                      std::max(block - captionHeight - v, bh), flags);
    ChildWithId(ids[2])->SetWindowPos(nullptr, right, top + captionHeight, bw, bh, flags);
    ChildWithId(ids[3])->SetWindowPos(nullptr, right, top + captionHeight + bh + v, bw, bh, flags);
    top += block;
  }
  PlaceFoot(size);
}
