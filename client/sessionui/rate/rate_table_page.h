// TRateTablePage: the Table page of rate sessions. It hides the fields that a rate table cannot use, gives the
// MP-SIR rates run's non-population variable its own groupings back, and refreshes the Statistic page's age
// variables after the axes load.
#pragma once

#include "client/sessionui/common/table_page.h"

class TRateTablePage : public TTablePage {
 public:
  // The dictionary flags of the fields a rate table does not offer.
  static constexpr uint32_t kHiddenFieldMask = 0xE00;

  TRateTablePage();

  bool LoadFromSession() override;
  void DatabaseChanged() override;
  void ShowHelp() override;
  // The variable that special string 37 names gets back the groupings of the copy that special string 47 names;
  // nothing happens when either is missing.
  void RestoreMPSIRVariable();

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  void EvSize(uint32_t sizeType, const TSize& size) override;

 private:
  void HideRateFields();
};
