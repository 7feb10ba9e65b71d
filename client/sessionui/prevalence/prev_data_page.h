// TPrevDataPage: the Data page of prevalence sessions. Besides the common choice of database it stores the
// population files and the age variable with its range, and starts the session without a geographic indicator.
#pragma once

#include "client/sessionui/common/data_page.h"

class TPrevDataPage : public TDataPage {
 public:
  bool LoadFromSession() override;
  bool SaveToSession() override;
  void ShowHelp() override;
};
