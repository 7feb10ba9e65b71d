/*
 * Keeps a page's four standard-selection boxes, its selection word and the session in step.
 * Loading fills the word and shows it in the boxes, a click changes the word, and storing hands
 * the word back to the session. The word is what lasts between those calls, so code that changes
 * it by other means has to call ShowStandardSelections itself.
 */
#include "client/sessionui/common/standard_selection_page.h"

#include "engine/catalog/ob_database.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "library/core/qm_string_tokenizer.h"

TStandardSelectionPage::TStandardSelectionPage(const std::string& templateName, const std::array<int, 4>& boxIds)
    : TVELLPage(templateName),
      malignant_(this, boxIds[kMalignantSelection]),
      sex_(this, boxIds[kSexSelection]),
      knownAge_(this, boxIds[kKnownAgeSelection]),
      limitedUse_(this, boxIds[kLimitedUseSelection]) {}

void TStandardSelectionPage::LoadStandardSelections(uint32_t ownBits) {
  // The leading :: picks the free function; without it the name would find this class's own
  // method.
  standardSelections_ = ::LoadStandardSelections(*GetSession(), *GetDatabase(), ownBits);
  ShowStandardSelections();
}

uint32_t TStandardSelectionPage::StoreStandardSelections() {
  return ::StoreStandardSelections(*GetSession(), *GetDatabase(), standardSelections_);
}

void TStandardSelectionPage::ShowStandardSelections() {
  const std::array<TCheckBox*, 4> boxes = Boxes();
  const bool knownAgeFollows = KnownAgeFollowsDatabase(GetSession()->GetSessionType());
  for (size_t n = 0; n < boxes.size(); ++n) {
    TCheckBox& box = *boxes[n];
    box.SetCheck(StandardSelectionChecked(*GetSession(), *GetDatabase(), n, standardSelections_) ? BF_CHECKED
                                                                                                 : BF_UNCHECKED);
    box.EnableWindow(!(n == kKnownAgeSelection && knownAgeFollows) && DatabaseHasVariable(kStandardSelections[n].kind));
  }
}

uint32_t TStandardSelectionPage::OfferedStandardSelections() const {
  return ::OfferedStandardSelections(*GetDatabase(), *GetSession());
}

void TStandardSelectionPage::CheckStandardSelectionSummaryFiles() {
  TObDatabase& database = *GetDatabase();
  const std::array<TCheckBox*, 4> boxes = Boxes();
  for (size_t n = 0; n < boxes.size(); ++n) {
    // The box is asked, not the word, so known age that follows the database is included even when
    // its bit is clear.
    if (boxes[n]->GetCheck() == BF_CHECKED) {
      const QmString value = database.GetDatabaseKey(kStandardSelections[n].variableKey, false);
      // The part of the key's value before the first ~ names the variable: "A~B" gives A.
      const QmString name = QmStringTokenizer::GetToken(value.GetCString(), 0, "~");
      database.CheckSummaryFiles(GetSession(), name.GetCString());
    }
  }
}

void TStandardSelectionPage::ToggleStandardSelection(size_t which) {
  const TStandardSelection& selection = kStandardSelections[which];
  // The word's old bit decides the direction, not the box's check mark. A page's own bits in the
  // word stay as they are.
  if ((standardSelections_ & selection.bit) != 0) {
    standardSelections_ &= ~selection.bit;
    ShowStandardSelectionNag(selection.nagKey, selection.warningName, "Standard Selection");
  } else {
    standardSelections_ |= selection.bit;
  }
  SetModified();
}

bool TStandardSelectionPage::RefuseWithoutDatabase() {
  if (GetDatabase()->GetID() != 0) {
    return false;
  }
  MessageBox("ERROR:\n\nThe database must be selected before the selection.", "Edit Selection", MB_OK | MB_ICONSTOP);
  return true;
}
