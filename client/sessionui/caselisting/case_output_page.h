// TCaseOutputPage: the Output page of case-listing sessions: the listing's title lines only.
#pragma once

#include "client/sessionui/common/vell_page.h"
#include "client/shell/small_edits.h"
#include "platform/ui/static_control.h"

class TCaseOutputPage : public TVELLPage {
 public:
  static constexpr int kTitleLabelId = 120;
  static constexpr int kTitleId = 121;

  TCaseOutputPage();

  bool LoadFromSession() override;
  // Every non-empty line of the title, however many.
  bool SaveToSession() override;
  void ShowHelp() override;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  void EvSize(uint32_t sizeType, const TSize& size) override;

 private:
  TStatic titleLabel_;
  TNoEscapeEdit title_;
};
