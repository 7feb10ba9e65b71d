// The page accessors of the survival dialog that every session page has: they are null on a page of another kind
// of dialog.
#include "client/sessionui/common/page_access.h"
#include "client/sessionui/common/vell_page.h"
#include "client/sessionui/survival/survival_dialog.h"
#include "client/sessionui/survival/survival_parameters_page.h"
#include "client/sessionui/survival/survival_selection_page.h"
#include "client/sessionui/survival/survival_statistic_page.h"

TSurvivalDialog* TVELLPage::GetSurvivalDialog() const {
  return DialogAs<TSurvivalDialog>(*this);
}

TSrvStatisticPage* TVELLPage::GetSrvStatisticPage() const {
  return SiblingPageAs<TSrvStatisticPage>(*this, TSurvivalDialog::kStatisticTab);
}

TSrvSelectionPage* TVELLPage::GetSrvSelectionPage() const {
  return SiblingPageAs<TSrvSelectionPage>(*this, TSurvivalDialog::kSelectionTab);
}

TSrvParamtersPage* TVELLPage::GetSrvParametersPage() const {
  return SiblingPageAs<TSrvParamtersPage>(*this, TSurvivalDialog::kParametersTab);
}
