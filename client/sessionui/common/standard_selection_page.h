// TStandardSelectionPage: the base of the session dialogs' Selection pages. It keeps the page's selection word, whose
// bits of the database's four standard selections (engine/prerun/standard_selections.h, which loads and stores the
// word) its four boxes show and switch, and it stores them as session_parameters::kGeneralStandardSelections (the bits
// set among those the database offers) and kStandardSelectionsEnabled (the bits the database offers). A page may keep
// bits of its own in the word beside them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "client/sessionui/common/vell_page.h"
#include "engine/prerun/standard_selections.h"
#include "platform/ui/button.h"

class TStandardSelectionPage : public TVELLPage {
 public:
  uint32_t GetStandardSelections() const noexcept { return standardSelections_; }

 protected:
  // boxIds: the template's boxes of the four standard selections, in the order of kStandardSelections.
  TStandardSelectionPage(const std::string& templateName, const std::array<int, 4>& boxIds);

  // The word from the session and the page's own bits (::LoadStandardSelections), shown (ShowStandardSelections).
  void LoadStandardSelections(uint32_t ownBits);
  // kStandardSelectionsEnabled and kGeneralStandardSelections from the database's offer and the word; answers the
  // offered bits.
  uint32_t StoreStandardSelections();
  // Checks and enables the four boxes from the word and the database: each enabled when the database offers it and
  // checked when offered and set; known age that follows the database (KnownAgeFollowsDatabase) checked where offered
  // and never enabled. A page with more boxes in the word adds them.
  virtual void ShowStandardSelections();
  // The bits of the standard selections whose variables the database has.
  uint32_t OfferedStandardSelections() const;
  // The database's summary-file check for the variable of every standard selection whose box is checked.
  void CheckStandardSelectionSummaryFiles();
  // Turns standard selection which over in the word; switched off, the database's note about it shows. The page is
  // marked changed.
  void ToggleStandardSelection(size_t which);
  // True, after an error box, while the dialog's database has not been selected.
  bool RefuseWithoutDatabase();

  void CmMalignant() { ToggleStandardSelection(kMalignantSelection); }
  void CmSex() { ToggleStandardSelection(kSexSelection); }
  void CmKnownAge() { ToggleStandardSelection(kKnownAgeSelection); }
  void CmLimitedUse() { ToggleStandardSelection(kLimitedUseSelection); }

  uint32_t standardSelections_ = 0;
  TCheckBox malignant_;
  TCheckBox sex_;
  TCheckBox knownAge_;
  TCheckBox limitedUse_;

 private:
  // The four boxes in the order of kStandardSelections.
  std::array<TCheckBox*, 4> Boxes() { return {&malignant_, &sex_, &knownAge_, &limitedUse_}; }
};
