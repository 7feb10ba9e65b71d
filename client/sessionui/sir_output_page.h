// TSIROutputPage: the "Output" tab of the MP-SIR session dialog (the title lines, decimal places and the historic
// compatibility option). Until the page edits them it carries its items of the session through a store unchanged.
#pragma once

#include "client/sessionui/carried_session_items.h"
#include "client/sessionui/vell_page.h"

class TSIROutputPage : public TVELLPage {
 public:
  TSIROutputPage();

  bool LoadFromSession() override;
  bool SaveToSession() override;
  void ShowHelp() override;

 private:
  TCarriedSessionItems carried_;
};
