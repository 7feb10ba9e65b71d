// TSIRStatisticPage: the "Statistic" tab of the MP-SIR session dialog (the output table type, confidence intervals, the
// events counted and percentages). Until the page edits them it carries its items of the session through a store
// unchanged.
#pragma once

#include "client/sessionui/carried_session_items.h"
#include "client/sessionui/vell_page.h"

class TSIRStatisticPage : public TVELLPage {
 public:
  TSIRStatisticPage();

  bool LoadFromSession() override;
  bool SaveToSession() override;
  void ShowHelp() override;
  // Percentages off: parameter 43 of the session becomes 0.
  void TurnPercentagesOff();
  // The events-of-interest check of a frequency run; false stops it.
  bool VerifyEventsOfInterest();

 private:
  TCarriedSessionItems carried_;
};
