// TRateSelectionPage: the Selection page of rate sessions. Cases and populations must match, so a rate session
// holds three selection statements, each on the fields the files it applies to can answer: one on age fields
// (standard populations, populations and cases), one on the other population fields (populations and cases) and one
// on the fields only the cases have. Beside them: the database's standard selections and the first matching record
// per person.
#pragma once

#include <cstdint>

#include "client/dictionary/ob_subset_ui.h"
#include "client/sessionui/vell_page.h"
#include "platform/ui/button.h"
#include "platform/ui/static_control.h"

class TRateSelectionPage : public TVELLPage {
 public:
  static constexpr int kAgeCaptionId = 100;
  static constexpr int kAgeId = 101;
  static constexpr int kEditAgeId = 102;
  static constexpr int kClearAgeId = 103;
  static constexpr int kPopulationCaptionId = 104;
  static constexpr int kPopulationId = 105;
  static constexpr int kEditPopulationId = 106;
  static constexpr int kClearPopulationId = 107;
  static constexpr int kCaseCaptionId = 108;
  static constexpr int kCaseId = 109;
  static constexpr int kEditCaseId = 110;
  static constexpr int kClearCaseId = 111;
  static constexpr int kFirstMatchId = 112;
  static constexpr int kStandardGroupId = 113;
  static constexpr int kMalignantId = 114;
  static constexpr int kSexId = 115;
  static constexpr int kKnownAgeId = 116;
  static constexpr int kLimitedUseId = 117;

  static constexpr uint32_t kMalignantBit = 0x4;
  static constexpr uint32_t kKnownAgeBit = 0x40;
  static constexpr uint32_t kSexBit = 0x400;
  static constexpr uint32_t kLimitedUseBit = 0x800;

  // The subset types of the three statements.
  static constexpr uint32_t kAgeSelection = 3;
  static constexpr uint32_t kPopulationSelection = 1;
  static constexpr uint32_t kCaseSelection = 2;

  TRateSelectionPage();

  bool LoadFromSession() override;
  // False when a statement could not be stored; every other setting is stored regardless.
  bool SaveToSession() override;
  void DatabaseChanged() override;
  void ShowHelp() override;

  uint32_t GetStandardSelections() const noexcept { return standardSelections_; }
  TObSubset& GetAgeSelection() noexcept { return age_; }
  TObSubset& GetPopulationSelection() noexcept { return population_; }
  TObSubset& GetCaseSelection() noexcept { return case_; }

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  void EvSize(uint32_t sizeType, const TSize& size) override;

 private:
  // The statement of an Edit... or Clear button.
  TObSubsetUI& SubsetOf(int buttonId);
  void ShowStandardSelections();
  void UpdateClearButtons();
  void UpdateSelectionButtons();
  void SetSearchCaptions();
  bool VerifySelections();
  void EditSelection(int buttonId);
  void ClearSelection(int buttonId);
  // Whether a field name may be used in the statement of the button.
  bool FieldPasses(int buttonId, const char* name);

  void CmEditAge() { EditSelection(kEditAgeId); }
  void CmEditPopulation() { EditSelection(kEditPopulationId); }
  void CmEditCase() { EditSelection(kEditCaseId); }
  void CmClearAge() { ClearSelection(kClearAgeId); }
  void CmClearPopulation() { ClearSelection(kClearPopulationId); }
  void CmClearCase() { ClearSelection(kClearCaseId); }
  void CmMalignantBehavior();
  void CmMaleFemale();
  void CmKnownAge();
  void CmLimitedUse();

  TObSubsetUI age_;
  TObSubsetUI population_;
  TObSubsetUI case_;
  TStatic ageCaption_;
  TStatic populationCaption_;
  TStatic caseCaption_;
  TButton editAge_;
  TButton clearAge_;
  TButton editPopulation_;
  TButton clearPopulation_;
  TButton editCase_;
  TButton clearCase_;
  TCheckBox firstMatch_;
  TGroupBox standardGroup_;
  TCheckBox malignant_;
  TCheckBox sex_;
  TCheckBox knownAge_;
  TCheckBox limitedUse_;
  uint32_t standardSelections_ = 0;
};
