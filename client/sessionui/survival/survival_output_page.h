// TSrvOutputPage: the Output page of survival sessions. It holds the title lines and the output options: flagging of
// relative cumulative standard errors, suppression of pages with few cases alive (a database may impose its own
// minimum), the two adjustments of relative rates, the adjustment for heterogeneity in withdrawal, and percents or
// proportions with their number of decimal places, which Set Defaults makes the user's default for new sessions.
#pragma once

#include <cstdint>

#include "client/sessionui/common/vell_page.h"
#include "client/shell/small_edits.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/static_control.h"

class TSrvOutputPage : public TVELLPage {
 public:
  static constexpr int kTitleLabelId = 100;
  static constexpr int kTitleId = 101;
  static constexpr int kIncreasingId = 102;
  static constexpr int kOverOneId = 103;
  static constexpr int kPercentageId = 104;
  static constexpr int kFlagErrorsId = 105;
  static constexpr int kPercentLabelId = 106;
  static constexpr int kSuppressId = 107;
  static constexpr int kMinCasesId = 108;
  static constexpr int kCasesLabelId = 109;
  static constexpr int kHeterogeneityId = 110;
  static constexpr int kSimplifiedId = 111;
  static constexpr int kExactId = 112;
  static constexpr int kDecimalLabelId = 113;
  static constexpr int kDecimalPlacesId = 114;
  static constexpr int kSetDefaultsId = 115;
  static constexpr int kDisplayLabelId = 116;
  static constexpr int kDisplayId = 117;

  TSrvOutputPage();

  bool LoadFromSession() override;
  bool SaveToSession() override;
  void DatabaseChanged() override;
  // Both rate adjustments on again (after a statistic change and when the case listing is switched off).
  void SetDefaults() override;
  void ShowHelp() override;

  void UpdateControls();
  // The decimal places of the chosen display, keeping the number of decimals across a change of display.
  void FillDecimalPlaces();
  // The database's minimum of cases alive, or 25.
  void SetDefaultMinCases();
  // The database's "SurvivalMinCases" (0 without one).
  int32_t DatabaseMinCases() const;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void EvSize(uint32_t sizeType, const TSize& size) override;

 private:
  bool PercentsChosen() const;

  void CmDisplayAsChanged();
  void CmSetDefaults();
  void CmCheckAndUpdate();

  TStatic titleLabel_;
  TNoEscapeEdit title_;
  TNumberEdit minCases_;
  TNumberEdit percentage_;
  TComboBox decimalPlaces_;
  TComboBox display_;
  TCheckBox increasing_;
  TCheckBox overOne_;
  TCheckBox flagErrors_;
  TStatic percentLabel_;
  TCheckBox suppress_;
  TStatic casesLabel_;
  TCheckBox heterogeneity_;
  TRadioButton simplified_;
  TRadioButton exact_;
  TStatic decimalLabel_;
  TButton setDefaults_;
  TStatic displayLabel_;
};
