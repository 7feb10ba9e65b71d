// The page accessors of the rate dialog that every session page has: they are null or false on a page of another
// kind of dialog.
#include "client/sessionui/common/page_access.h"
#include "client/sessionui/common/vell_page.h"
#include "client/sessionui/rate/rate_dialog.h"
#include "client/sessionui/rate/rate_output_page.h"
#include "client/sessionui/rate/rate_statistic_page.h"

TRateDialog* TVELLPage::GetRateDialog() const {
  return DialogAs<TRateDialog>(*this);
}

TRateStatisticPage* TVELLPage::GetRateStatisticPage() const {
  return SiblingPageAs<TRateStatisticPage>(*this, TRateDialog::kStatisticTab);
}

TRateOutputPage* TVELLPage::GetRateOutputPage() const {
  return SiblingPageAs<TRateOutputPage>(*this, TRateDialog::kOutputTab);
}

bool TVELLPage::IsRateForSIR() const {
  const TRateDialog* dialog = GetRateDialog();
  return dialog != nullptr && dialog->IsRateForSIR();
}
