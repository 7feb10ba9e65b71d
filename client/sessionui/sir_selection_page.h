// TSIRSelectionPage: the "Selection" tab of the MP-SIR session dialog (the cohort selection, the multiple-primary rules
// and the standard selections). Until the page edits them it carries its items of the session through a store
// unchanged.
#pragma once

#include "client/sessionui/carried_session_items.h"
#include "client/sessionui/vell_page.h"

class TSIRSelectionPage : public TVELLPage {
 public:
  TSIRSelectionPage();

  bool LoadFromSession() override;
  bool SaveToSession() override;
  void ShowHelp() override;

 private:
  TCarriedSessionItems carried_;
};
