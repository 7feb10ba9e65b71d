/*
 * Opens the common Selection page on its template with the frequency help topic.
 */
#include "client/sessionui/frequency/freq_selection_page.h"

#include "client/shell/help_topics.h"

TFreqSelectionPage::TFreqSelectionPage() : TSelectionPage("SelectionBox") {}

void TFreqSelectionPage::ShowHelp() {
  ShowHelpTopic(this, "Frequency_Selection_Tab");
}
