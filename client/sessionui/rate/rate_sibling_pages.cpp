/*
 * Gives a session page typed access to the rate dialog around it and to two of its tabs, by
 * casting through the shared page helpers, and answers whether that dialog is in MP-SIR mode.
 */
#include "client/sessionui/rate/rate_sibling_pages.h"

#include "client/sessionui/common/page_access.h"
#include "client/sessionui/rate/rate_dialog.h"
#include "client/sessionui/rate/rate_output_page.h"
#include "client/sessionui/rate/rate_statistic_page.h"

TRateDialog* GetRateDialog(const TPropertyPageImp& page) {
  return DialogAs<TRateDialog>(page);
}

TRateStatisticPage* GetRateStatisticPage(const TPropertyPageImp& page) {
  return SiblingPageAs<TRateStatisticPage>(page, TRateDialog::kStatisticTab);
}

TRateOutputPage* GetRateOutputPage(const TPropertyPageImp& page) {
  return SiblingPageAs<TRateOutputPage>(page, TRateDialog::kOutputTab);
}

bool IsRateForSIR(const TPropertyPageImp& page) {
  const TRateDialog* dialog = GetRateDialog(page);
  // The null test comes first, so pages in other dialogs get false.
  return dialog != nullptr && dialog->IsRateForSIR();
}
