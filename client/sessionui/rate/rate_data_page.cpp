/*
 * Adds the rate rules to the common data page. A load resets the geographic indicator and then
 * goes through the same database check as a change of database, and a store also brings the
 * population files up to date. When the database has no year variable, the dialog and its open
 * Output and Statistic pages leave the MP-SIR rates mode.
 */
#include "client/sessionui/rate/rate_data_page.h"

#include "client/sessionui/rate/rate_dialog.h"
#include "client/sessionui/rate/rate_output_page.h"
#include "client/sessionui/rate/rate_sibling_pages.h"
#include "client/sessionui/rate/rate_statistic_page.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/special_variable_kinds.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"

namespace {

// The population files of the session (TVELLPage::UpdateSessionFiles).
constexpr int32_t kPopulationFiles = 2;

}  // namespace

bool TRateDataPage::LoadFromSession() {
  const bool loaded = TDataPage::LoadFromSession();
  // Read before the steps below and restored after them, so that adjustments made by the load
  // itself do not count as an edit by the user.
  const bool changed = IsModified();
  if (loaded) {
    GetSession()->SetGeographicIndicator(0);
    DatabaseChanged();
    if (!changed) {
      ClearModified();
    }
  }
  return loaded;
}

bool TRateDataPage::SaveToSession() {
  try {
    const bool stored = TDataPage::SaveToSession();
    UpdateSessionFiles(kPopulationFiles);
    return stored;
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
}

void TRateDataPage::DatabaseChanged() {
  GetDatabase()->CheckSummaryFiles(GetSession(), nullptr);
  TRateDialog* dialog = GetRateDialog(*this);
  if (dialog == nullptr || !dialog->IsRateForSIR() || DatabaseHasVariable(special_variable::kYear)) {
    return;
  }
  // The dialog's flag is cleared whether or not the pages have windows; only open pages need to be
  // told.
  dialog->SetRateForSIR(false);
  if (TRateOutputPage* output = dialog->GetOutputPage(); output != nullptr && output->IsWindow()) {
    output->SetMPSIRMode(false);
  }
  if (TRateStatisticPage* statistic = dialog->GetStatisticPage(); statistic != nullptr && statistic->IsWindow()) {
    statistic->SetMPSIRRates(false);
  }
}

void TRateDataPage::ShowHelp() {
  ShowHelpTopic(this, "Data_Tab");
}
