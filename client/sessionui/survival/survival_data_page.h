// TSrvDataPage: the Data page of survival sessions. Besides the common choice of database it stores the database's
// statement of the cases whose cause of death is unknown or missing.
#pragma once

#include "client/sessionui/common/data_page.h"

class TSrvDataPage : public TDataPage {
 public:
  bool SaveToSession() override;
  void ShowHelp() override;
};
