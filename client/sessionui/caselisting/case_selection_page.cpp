/*
 * Hands the SelectionBox resource to the common page and opens the case-listing help topic.
 */
#include "client/sessionui/caselisting/case_selection_page.h"

#include "client/shell/help_topics.h"

TCaseSelectionPage::TCaseSelectionPage() : TSelectionPage("SelectionBox") {}

void TCaseSelectionPage::ShowHelp() {
  ShowHelpTopic(this, "Case_Listing_Selection_Tab");
}
