// TFreqSelectionPage: the Selection page of frequency sessions, the common Selection page with its own help topic.
#pragma once

#include "client/sessionui/common/selection_page.h"

class TFreqSelectionPage : public TSelectionPage {
 public:
  TFreqSelectionPage();

  void ShowHelp() override;
};
