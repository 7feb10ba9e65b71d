// TFreqOutputPage: the Output page of frequency sessions. Besides the common titles, decimal places and minimum
// number of cases it offers the single years' counts of a trend run; the decimal places and those counts only
// matter with trends. A frequency session always counts per 100,000.
#pragma once

#include "client/sessionui/common/output_page.h"

class TFreqOutputPage : public TOutputPage {
 public:
  static constexpr int kYearCountsId = 104;
  static constexpr int kDecimalLabelId = 106;
  static constexpr int kCasesLabelId = 109;

  TFreqOutputPage();

  bool LoadFromSession() override;
  bool SaveToSession() override;
  // The trend-only controls follow the session's trends setting.
  void SetDefaults() override;
  void ShowHelp() override;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  void EvSize(uint32_t sizeType, const TSize& size) override;

 private:
  // The decimal-places list of the base.
  TComboBox& DecimalPlaces() const;

  TStatic decimalLabel_;
  TButton setDefault_;
  TStatic casesLabel_;
  TCheckBox yearCounts_;
};
