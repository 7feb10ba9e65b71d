// TRateDataPage: the Data page of rate sessions. Besides the common choice of database it stores the age range of
// the database's age variable and the population files, starts the session without a geographic indicator and
// leaves the MP-SIR rates mode when the chosen database has no year variable.
#pragma once

#include "client/sessionui/common/data_page.h"

class TRateDataPage : public TDataPage {
 public:
  bool LoadFromSession() override;
  bool SaveToSession() override;
  void DatabaseChanged() override;
  void ShowHelp() override;
};
