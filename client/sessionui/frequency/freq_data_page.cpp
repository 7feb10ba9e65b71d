/*
 * Adds the frequency steps to the common data page: a successful load resets the geographic
 * indicator and rechecks the summary files, and a save also updates the population files.
 */
#include "client/sessionui/frequency/freq_data_page.h"

#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"

namespace {

// The population files of the session (TVELLPage::UpdateSessionFiles).
constexpr int32_t kPopulationFiles = 2;

}  // namespace

bool TFreqDataPage::LoadFromSession() {
  const bool loaded = TDataPage::LoadFromSession();
  // Taken before the steps below, so that they do not mark an untouched page as edited, while a
  // change already pending keeps its mark.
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

bool TFreqDataPage::SaveToSession() {
  try {
    const bool stored = TDataPage::SaveToSession();
    UpdateSessionFiles(kPopulationFiles);
    return stored;
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
}

void TFreqDataPage::DatabaseChanged() {
  GetDatabase()->CheckSummaryFiles(GetSession(), nullptr);
}

void TFreqDataPage::ShowHelp() {
  ShowHelpTopic(this, "Data_Tab");
}
