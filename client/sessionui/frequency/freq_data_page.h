// TFreqDataPage: the Data page of frequency sessions. Besides the common choice of database it stores the
// population files, starts the session without a geographic indicator and lets the database mark the summary
// files the session's variables allow.
#pragma once

#include "client/sessionui/common/data_page.h"

class TFreqDataPage : public TDataPage {
 public:
  bool LoadFromSession() override;
  bool SaveToSession() override;
  void DatabaseChanged() override;
  void ShowHelp() override;
};
