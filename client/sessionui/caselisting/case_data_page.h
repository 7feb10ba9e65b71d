// TCaseDataPage: the Data page of case-listing sessions. It keeps the session a case listing (statistic 8) and, for
// a database without case files of its own, offers the count field in the Table page's tree.
#pragma once

#include "client/sessionui/common/data_page.h"

class TCaseDataPage : public TDataPage {
 public:
  bool LoadFromSession() override;
  bool SaveToSession() override;
  void DatabaseChanged() override;
  void ShowHelp() override;
};
