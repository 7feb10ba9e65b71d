// TSIRTablePage: the "Table" tab of the MP-SIR session dialog (the table axes and the listing columns). Until the page
// edits them it carries its items of the session through a store unchanged.
#pragma once

#include "client/sessionui/carried_session_items.h"
#include "client/sessionui/vell_page.h"

class TSIRTablePage : public TVELLPage {
 public:
  TSIRTablePage();

  bool LoadFromSession() override;
  bool SaveToSession() override;
  void ShowHelp() override;
  // The referent-rate base's variables changed or another table was opened.
  void ReloadVariables();

 private:
  TCarriedSessionItems carried_;
};
