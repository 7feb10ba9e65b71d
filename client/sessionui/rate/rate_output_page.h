// TRateOutputPage: the Output page of rate sessions. Besides the common titles, decimal places and minimum number of
// cases it holds the rate multiplier ("cases per", rate_parameters::kRatesAsCasesPer) and the minimum population count
// below which statistics are flagged (kUseMinPopulation and kMinPopulation). In the MP-SIR rates mode the multiplier is
// 100,000 and nothing is hidden.
#pragma once

#include "client/sessionui/common/output_page.h"

class TRateOutputPage : public TOutputPage {
 public:
  static constexpr int kMultiplierId = 102;
  static constexpr int kMultiplierLabelId = 103;
  static constexpr int kDecimalLabelId = 106;
  static constexpr int kCasesLabelId = 109;
  static constexpr int kHidePopulationId = 110;
  static constexpr int kMinPopulationId = 111;
  static constexpr int kSetDefaultMultiplierId = 114;
  // The minimum population shown when the session has none.
  static constexpr int32_t kDefaultMinPopulation = 50000;

  TRateOutputPage();

  bool LoadFromSession() override;
  bool SaveToSession() override;
  void DatabaseChanged() override;
  void ShowHelp() override;

  // "1,000" to "1,000,000"; the session's multiplier (the user's default for -1) selected.
  void FillMultiplierList();
  // The title caption and the multiplier of the MP-SIR rates mode, or back to the ordinary ones.
  void SetMPSIRMode(bool on);

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void EvSize(uint32_t sizeType, const TSize& size) override;

 private:
  void CmHidePopulation();
  void CmSetDefaultMultiplier();

  TComboBox multiplier_;
  TStatic casesLabel_;
  TCheckBox hidePopulation_;
  TNumberEdit minPopulation_;
};
