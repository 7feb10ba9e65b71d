// TFreqTablePage: the Table page of frequency sessions. It hides the fields that a frequency table does not offer
// (cause-of-death definitions and the calculated ages) and places the three axis buttons at the right edge.
#pragma once

#include "client/sessionui/common/table_page.h"

class TFreqTablePage : public TTablePage {
 public:
  // The dictionary flags of the fields a frequency table does not offer.
  static constexpr uint32_t kHiddenFieldMask = 0xE00;

  TFreqTablePage();

  bool LoadFromSession() override;
  void DatabaseChanged() override;
  void ShowHelp() override;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  void EvSize(uint32_t sizeType, const TSize& size) override;
};
