/*
 * Finds the survival dialog or one of its pages from any session page, pairing each tab constant
 * with the class of the page on that tab; the two must be changed together when tabs move, and
 * callers must test the result for null.
 */
#include "client/sessionui/survival/survival_sibling_pages.h"

#include "client/sessionui/common/page_access.h"
#include "client/sessionui/survival/survival_dialog.h"
#include "client/sessionui/survival/survival_parameters_page.h"
#include "client/sessionui/survival/survival_selection_page.h"
#include "client/sessionui/survival/survival_statistic_page.h"

TSurvivalDialog* GetSurvivalDialog(const TPropertyPageImp& page) {
  return DialogAs<TSurvivalDialog>(page);
}

TSrvStatisticPage* GetSrvStatisticPage(const TPropertyPageImp& page) {
  return SiblingPageAs<TSrvStatisticPage>(page, TSurvivalDialog::kStatisticTab);
}

TSrvSelectionPage* GetSrvSelectionPage(const TPropertyPageImp& page) {
  return SiblingPageAs<TSrvSelectionPage>(page, TSurvivalDialog::kSelectionTab);
}

TSrvParamtersPage* GetSrvParametersPage(const TPropertyPageImp& page) {
  return SiblingPageAs<TSrvParamtersPage>(page, TSurvivalDialog::kParametersTab);
}
