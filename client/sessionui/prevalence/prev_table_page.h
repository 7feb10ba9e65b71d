// TPrevTablePage: the Table page of prevalence sessions. It offers neither the fields a prevalence table cannot use
// nor those the database keeps for survival cohorts only ("PrevHideSelAndTableVars"), drops the display-time
// variable when it loads and has the Statistic page build it again when the dialog stores for a run or a save.
#pragma once

#include "client/sessionui/common/table_page.h"

class TPrevTablePage : public TTablePage {
 public:
  // The dictionary flags of the fields a prevalence table does not offer: cause-of-death definitions and the
  // referent-rate base's fields.
  static constexpr uint32_t kHiddenFieldMask = 0x600;
  static constexpr const char* kHiddenKey = "PrevHideSelAndTableVars";

  TPrevTablePage();

  bool LoadFromSession() override;
  bool SaveToSession() override;
  void DatabaseChanged() override;
  void ShowHelp() override;
  // The available variables again from the database (after the Survival Cohorts page followed a new database).
  void RefreshAvailableVariables();

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  void EvSize(uint32_t sizeType, const TSize& size) override;
};
