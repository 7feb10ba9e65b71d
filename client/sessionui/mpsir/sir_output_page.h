// TSIROutputPage: the Output page of MP-SIR sessions: the title lines of the result, the number of decimal places
// of the SIR statistics (with the user's preferred number) and the historic compatibility option.
#pragma once

#include <cstdint>

#include "client/sessionui/common/vell_page.h"
#include "client/shell/small_edits.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/static_control.h"

class TSIROutputPage : public TVELLPage {
 public:
  static constexpr int kTitleLabelId = 100;
  static constexpr int kTitleId = 101;
  static constexpr int kDecimalsLabelId = 102;
  static constexpr int kDecimalsId = 103;
  static constexpr int kSetDefaultId = 104;
  static constexpr int kHistoricId = 105;

  TSIROutputPage();

  bool SaveToSession() override;
  // Adapts the page to the output table type (mpsir_parameters::kOutputTableType).
  void SetDefaults() override;
  void ShowHelp() override;
  bool LoadFromSession() override;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  void EvSize(uint32_t sizeType, const TSize& size) override;

 private:
  // The nine entries; mpsir_parameters::kDefaultDecimalPlaces when it is 1 to 9, else the user's preference, else 2
  // places.
  void FillDecimalPlaces();
  void CmSetDefault();

  TStatic titleLabel_;
  TNoEscapeEdit title_;
  TStatic decimalsLabel_;
  TComboBox decimals_;
  TButton setDefault_;
  TCheckBox historic_;
};
