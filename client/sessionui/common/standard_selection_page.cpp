#include "client/sessionui/common/standard_selection_page.h"

#include "engine/catalog/ob_database.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "library/core/qm_string_tokenizer.h"

namespace {}  // namespace

TStandardSelectionPage::TStandardSelectionPage(const std::string& templateName, const std::array<int, 4>& boxIds,
                                               TKnownAge knownAge)
    : TVELLPage(templateName),
      malignant_(this, boxIds[kMalignantSelection]),
      sex_(this, boxIds[kSexSelection]),
      knownAge_(this, boxIds[kKnownAgeSelection]),
      limitedUse_(this, boxIds[kLimitedUseSelection]),
      knownAgeRule_(knownAge) {}

void TStandardSelectionPage::LoadStandardSelections(uint32_t ownBits) {
  TSession& session = *GetSession();
  standardSelections_ =
      static_cast<uint32_t>(session.IntParameter(session_parameters::kGeneralStandardSelections)) | ownBits;
  ShowStandardSelections();
  if (knownAgeRule_ == TKnownAge::kFollowsDatabase &&
      DatabaseHasVariable(kStandardSelections[kKnownAgeSelection].kind)) {
    standardSelections_ |= kKnownAgeBit;
  }
  const auto enabled = static_cast<uint32_t>(session.IntParameter(session_parameters::kStandardSelectionsEnabled));
  for (const TStandardSelection& selection : kStandardSelections) {
    if ((enabled & selection.bit) == 0 && !DatabaseHasVariable(selection.kind)) {
      standardSelections_ |= selection.bit;
    }
  }
}

uint32_t TStandardSelectionPage::StoreStandardSelections() {
  TSession& session = *GetSession();
  const uint32_t offered = OfferedStandardSelections();
  session.SetParameter(session_parameters::kStandardSelectionsEnabled, offered);
  session.SetParameter(session_parameters::kGeneralStandardSelections, standardSelections_ & offered);
  return offered;
}

void TStandardSelectionPage::ShowStandardSelections() {
  const std::array<TCheckBox*, 4> boxes = Boxes();
  for (size_t n = 0; n < boxes.size(); ++n) {
    const TStandardSelection& selection = kStandardSelections[n];
    TCheckBox& box = *boxes[n];
    const bool offered = DatabaseHasVariable(selection.kind);
    if (n == kKnownAgeSelection && knownAgeRule_ == TKnownAge::kFollowsDatabase) {
      box.SetCheck(offered ? BF_CHECKED : BF_UNCHECKED);
      box.EnableWindow(false);
    } else {
      box.SetCheck((standardSelections_ & selection.bit) != 0 && offered ? BF_CHECKED : BF_UNCHECKED);
      box.EnableWindow(offered);
    }
  }
}

uint32_t TStandardSelectionPage::OfferedStandardSelections() const {
  uint32_t offered = 0;
  for (const TStandardSelection& selection : kStandardSelections) {
    if (DatabaseHasVariable(selection.kind)) {
      offered |= selection.bit;
    }
  }
  return offered;
}

void TStandardSelectionPage::CheckStandardSelectionSummaryFiles() {
  TObDatabase& database = *GetDatabase();
  const std::array<TCheckBox*, 4> boxes = Boxes();
  for (size_t n = 0; n < boxes.size(); ++n) {
    if (boxes[n]->GetCheck() == BF_CHECKED) {
      const QmString value = database.GetDatabaseKey(kStandardSelections[n].variableKey, false);
      const QmString name = QmStringTokenizer::GetToken(value.GetCString(), 0, "~");
      database.CheckSummaryFiles(GetSession(), name.GetCString());
    }
  }
}

void TStandardSelectionPage::ToggleStandardSelection(size_t which) {
  const TStandardSelection& selection = kStandardSelections[which];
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
