// TPrevOutputPage: the Output page of prevalence sessions: the result's title lines, the survival tables shown
// beside the prevalence table, the decimal places of the prevalence percents, and the minimum numbers of prevalent
// cases, of population and of cases alive in the survival cohorts below which statistics are hidden or flagged.
#pragma once

#include <cstdint>

#include "client/sessionui/common/vell_page.h"
#include "client/shell/small_edits.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/static_control.h"

class TPrevOutputPage : public TVELLPage {
 public:
  static constexpr int kTitleLabelId = 500;
  static constexpr int kTitleId = 501;
  static constexpr int kTablesGroupId = 502;
  static constexpr int kSummaryId = 504;
  static constexpr int kDetailedId = 505;
  static constexpr int kDecimalLabelId = 507;
  static constexpr int kDecimalPlacesId = 510;
  static constexpr int kSetDefaultId = 511;
  static constexpr int kHideFewCasesId = 512;
  static constexpr int kMinCasesId = 513;
  static constexpr int kCasesLabelId = 514;
  static constexpr int kHidePopulationId = 515;
  static constexpr int kMinPopulationId = 516;
  static constexpr int kFlagFirstId = 518;
  static constexpr int kMinFirstId = 519;
  static constexpr int kFirstLabelId = 520;
  static constexpr int kFlagLastId = 521;
  static constexpr int kMinLastId = 522;
  static constexpr int kLastLabelId = 523;
  // The minimum population shown when the session has none.
  static constexpr int32_t kDefaultMinPopulation = 50000;

  TPrevOutputPage();

  bool LoadFromSession() override;
  // False when the title lines could not be stored (nothing else is then stored).
  bool SaveToSession() override;
  void ShowHelp() override;

  // The nine choices "0.1" to "0.000000001"; the session's number selected, else the user's default, else 5.
  void FillDecimalPlaces();
  void UpdateMinimumEdits();

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  void EvSize(uint32_t sizeType, const TSize& size) override;

 private:
  void CmMinimumChecked();
  // A text edited by the user (not one the page sets while it loads).
  void CmTextChanged();
  void CmSetDefault();

  TStatic titleLabel_;
  TNoEscapeEdit title_;
  TCheckBox summary_;
  TCheckBox detailed_;
  TComboBox decimalPlaces_;
  TCheckBox hideFewCases_;
  TNumberEdit minCases_;
  TCheckBox hidePopulation_;
  TNumberEdit minPopulation_;
  TCheckBox flagFirst_;
  TNumberEdit minFirst_;
  TCheckBox flagLast_;
  TNumberEdit minLast_;
  // While the page loads, the texts it sets are no change of the user's: the session is not marked edited.
  bool loading_ = false;
};
