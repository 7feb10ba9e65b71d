// TSIRParametersPage: the "Parameters" tab of the MP-SIR session dialog (study dates, latency and the cut points of
// attained age and calendar year). Until the page edits them it carries its items of the session through a store
// unchanged.
#pragma once

#include "client/sessionui/carried_session_items.h"
#include "client/sessionui/vell_page.h"

class TSIRParametersPage : public TVELLPage {
 public:
  TSIRParametersPage();

  bool LoadFromSession() override;
  bool SaveToSession() override;
  void ShowHelp() override;
  // The latency, cut-point and date checks before a run; false stops it.
  bool VerifyParameters();

 private:
  TCarriedSessionItems carried_;
};
