// TCaseSelectionPage: the Selection page of case-listing sessions, the common Selection page with its own help topic.
#pragma once

#include "client/sessionui/common/selection_page.h"

class TCaseSelectionPage : public TSelectionPage {
 public:
  TCaseSelectionPage();

  void ShowHelp() override;
};
