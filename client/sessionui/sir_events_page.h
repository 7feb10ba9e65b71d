// TSIREventsPage: the "Events" tab of the MP-SIR session dialog (the event variable, the events shown, the kind of
// analysis and the exit rules). Until the page edits them it carries its items of the session through a store
// unchanged.
#pragma once

#include "client/sessionui/carried_session_items.h"
#include "client/sessionui/vell_page.h"

class TSIREventsPage : public TVELLPage {
 public:
  TSIREventsPage();

  bool LoadFromSession() override;
  bool SaveToSession() override;
  void ShowHelp() override;
  // The referent-rate base's event variables changed or another table was opened.
  void UpdateEventVariables();

 private:
  TCarriedSessionItems carried_;
};
