/*
 * Builds the case-listing session dialog: the base class gets the caller's session, the
 * constructor adds the pages and then fills in defaults where needed. The page getters find their
 * page by tab index, so they depend on the order in which CreatePages adds them.
 */
#include "client/sessionui/caselisting/case_list_dialog.h"

#include <memory>

#include "client/sessionui/caselisting/case_data_page.h"
#include "client/sessionui/caselisting/case_output_page.h"
#include "client/sessionui/caselisting/case_selection_page.h"
#include "client/sessionui/caselisting/case_table_page.h"
#include "client/sessionui/common/page_access.h"
#include "engine/prerun/standard_selections.h"
#include "engine/session/case_listing_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/statistic_codes.h"

TCaseListDialog::TCaseListDialog(TWindow* parent, const TSession* session, TObData& catalogue)
    : TVELLDialog(parent, "SessionBox", session, catalogue) {
  if (session == nullptr) {
    Session = TSession(statistic_codes::kCaseListing);
  }
  CreatePages();
  // This also covers a session passed in by the caller: while its kModified parameter is 0, its
  // statistic, malignant-only setting and standard selections are overwritten.
  if (Session.GetParameter(session_parameters::kModified) == 0) {
    Session.SetStatistic(statistic_codes::kCaseListing);
    Session.SetParameter(case_listing_parameters::kMalignantOnly, 1);
    Session.SetParameter(session_parameters::kGeneralStandardSelections, kAllStandardSelections);
  }
}

void TCaseListDialog::CreatePages() {
  // The order must match kDataTab to kOutputTab (0 to 3), which the getters and kRefusalTabs use.
  AddPage("Data", std::make_unique<TCaseDataPage>());
  AddPage("Selection", std::make_unique<TCaseSelectionPage>());
  AddPage("Table", std::make_unique<TCaseTablePage>());
  AddPage("Output", std::make_unique<TCaseOutputPage>());
}

TCaseSelectionPage* TCaseListDialog::GetSelectionPage() const {
  return PageAs<TCaseSelectionPage>(this, kSelectionTab);
}

TCaseTablePage* TCaseListDialog::GetTablePage() const {
  return PageAs<TCaseTablePage>(this, kTableTab);
}
