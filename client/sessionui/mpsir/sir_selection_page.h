// TSIRSelectionPage: the Selection page of MP-SIR sessions. It picks the index records from which persons are
// followed: the database's standard index-record selections, a cohort selection statement and the multiple-primary
// rule that chooses each person's index record.
#pragma once

#include <cstdint>

#include "client/dictionary/ob_subset_ui.h"
#include "client/sessionui/common/standard_selection_page.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/static_control.h"

class TSIRSelectionPage : public TStandardSelectionPage {
 public:
  static constexpr int kCohortCaptionId = 100;
  static constexpr int kCohortId = 101;
  static constexpr int kEditId = 102;
  static constexpr int kClearId = 103;
  static constexpr int kRuleId = 104;
  static constexpr int kStandardGroupId = 105;
  static constexpr int kMalignantId = 106;
  static constexpr int kExcludeCertificatesId = 107;
  static constexpr int kSexId = 108;
  static constexpr int kKnownAgeId = 109;
  static constexpr int kLimitedUseId = 110;
  static constexpr int kRuleCaptionId = 111;

  TSIRSelectionPage();

  bool SaveToSession() override;
  void DatabaseChanged() override;
  void ShowHelp() override;
  bool LoadFromSession() override;

  TObSubset& GetCohortSelection() noexcept { return cohort_; }
  // The code of the chosen rule, -1 with none.
  int32_t GetSelectedRule() const;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void EvSize(uint32_t sizeType, const TSize& size) override;
  // The standard boxes, and the exclusion of death-certificate and autopsy cases from its bit and the database.
  void ShowStandardSelections() override;

 private:
  // The rules the database offers, keeping the chosen one where it is offered; the boxes of the behaviour and the
  // reporting source follow the database.
  void FillRuleList();
  void UpdateControls();
  void EditCohortSelection();
  bool VerifyCohortSelection();

  void CmExcludeCertificates();
  void CmRuleChanged();
  void CmClear();

  TObSubsetUI cohort_;
  TGroupBox standardGroup_;
  TCheckBox excludeCertificates_;
  TStatic cohortCaption_;
  TButton edit_;
  TButton clear_;
  TStatic ruleCaption_;
  TComboBox rules_;
};
