// TPrevSelectionPage: the Selection page of prevalence sessions. Populations are counted at the prevalence date, so
// the selection is split by what each kind of file can answer: one statement on the age at the prevalence date
// (standard populations, populations and cases), one on the other population fields (populations and cases) and one
// on the fields only the cases have. Beside them: the database's standard selections and the multiple-primary
// option, which chooses the tumours a person counts with.
#pragma once

#include <cstdint>

#include "client/dictionary/ob_subset_ui.h"
#include "client/sessionui/vell_page.h"
#include "client/shell/url_static.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/static_control.h"

class QmField;

class TPrevSelectionPage : public TVELLPage {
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
  static constexpr int kMultiplePrimaryLabelId = 112;
  static constexpr int kMultiplePrimaryId = 113;
  static constexpr int kMultiplePrimaryLinkId = 114;
  static constexpr int kStandardGroupId = 115;
  static constexpr int kMalignantId = 116;
  static constexpr int kDeathCertificateId = 117;
  static constexpr int kSexId = 118;
  static constexpr int kKnownAgeId = 119;
  static constexpr int kLimitedUseId = 120;

  static constexpr uint32_t kMalignantBit = 0x4;
  static constexpr uint32_t kDeathCertificateBit = 0x10;
  static constexpr uint32_t kKnownAgeBit = 0x40;
  static constexpr uint32_t kSexBit = 0x400;
  static constexpr uint32_t kLimitedUseBit = 0x800;
  // The string resources of the multiple-primary options: 7000 + the option's number.
  static constexpr uint32_t kFirstOptionString = 7000;
  static constexpr int32_t kAllTumors = 1;

  TPrevSelectionPage();

  bool LoadFromSession() override;
  // False when a statement could not be stored; every other setting is stored regardless.
  bool SaveToSession() override;
  void DatabaseChanged() override;
  void ShowHelp() override;

  // Whether "All Tumors Matching Selection Criteria" is chosen.
  bool IsAllTumorsSelected() const;
  uint32_t GetStandardSelections() const noexcept { return standardSelections_; }
  TObSubset& GetAgeSelection() noexcept { return age_; }
  TObSubset& GetPopulationSelection() noexcept { return population_; }
  TObSubset& GetCaseSelection() noexcept { return case_; }

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  void EvSize(uint32_t sizeType, const TSize& size) override;

 private:
  // The options the database offers, the given one selected (or, with an alert, the first).
  void FillMultiplePrimaryList(int32_t option);
  void UpdateSelectionCaptions();
  void UpdateClearButtons();
  bool VerifySelections();
  // The checks and enabled states of the standard-selection boxes from the mask and the database.
  void ShowStandardSelections();
  // The statement of an Edit... or Clear button.
  TObSubsetUI& SubsetOf(int buttonId);
  // Whether a field (judged by its mapped name, else its own) may be used in the statement of the Edit... button.
  bool FieldPasses(int buttonId, const QmField& field);
  void EditSelection(int buttonId);
  void ClearSelection(int buttonId);

  void CmEditAge() { EditSelection(kEditAgeId); }
  void CmEditPopulation() { EditSelection(kEditPopulationId); }
  void CmEditCase() { EditSelection(kEditCaseId); }
  void CmClearAge() { ClearSelection(kClearAgeId); }
  void CmClearPopulation() { ClearSelection(kClearPopulationId); }
  void CmClearCase() { ClearSelection(kClearCaseId); }
  void CmMalignant();
  void CmSex();
  void CmKnownAge();
  void CmLimitedUse();
  void CmDeathCertificate();
  void CmMultiplePrimaryChanged();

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
  TStatic multiplePrimaryLabel_;
  TComboBox multiplePrimary_;
  TURLStatic multiplePrimaryLink_;
  TGroupBox standardGroup_;
  TCheckBox malignant_;
  TCheckBox deathCertificate_;
  TCheckBox sex_;
  TCheckBox knownAge_;
  TCheckBox limitedUse_;
  uint32_t standardSelections_ = 0;
};
