// TSIRDataPage: the Data page of MP-SIR sessions. It stores the session as an MP-SIR session (statistic 11), and a
// new session starts on the first database for which some referent-rate table of the catalogue is usable.
#pragma once

#include "client/sessionui/common/data_page.h"

class TSIRDataPage : public TDataPage {
 public:
  bool SaveToSession() override;
  void ShowHelp() override;

 protected:
  // Whether a referent-rate table of the catalogue passes the usability check for the row's database.
  bool HasReferentRateMatch(int row) override;
};
