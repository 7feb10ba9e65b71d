// TSrvTablePage: the Table page of survival sessions. Its axes shape the cumulative summary tables; cause-of-death
// definitions are never offered as table variables. Sessions whose interval dimension was "not applicable" load
// with their last page variables turned into rows.
#pragma once

#include "client/sessionui/common/table_page.h"

class TSrvTablePage : public TTablePage {
 public:
  TSrvTablePage();

  bool LoadFromSession() override;
  void DatabaseChanged() override;
  void ShowHelp() override;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  void EvSize(uint32_t sizeType, const TSize& size) override;

 private:
  // The page variables of an old session without an interval dimension as rows; the summary table follows its
  // intervals.
  void ConvertPageVariables();
  // The base's reload with the cause-of-death definitions and calculated ages hidden.
  template <class Load>
  void WithDefinitionsHidden(Load load);
};
