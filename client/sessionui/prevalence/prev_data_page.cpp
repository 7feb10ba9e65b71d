/*
 * Extends the common Data page: loading also sets the session's geographic indicator to 0, and
 * saving also updates the population files, with exceptions turned into a message and a false
 * result.
 */
#include "client/sessionui/prevalence/prev_data_page.h"

#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"

namespace {

// The population files of the session (TVELLPage::UpdateSessionFiles).
constexpr int32_t kPopulationFiles = 2;

}  // namespace

bool TPrevDataPage::LoadFromSession() {
  const bool loaded = TDataPage::LoadFromSession();
  GetSession()->SetGeographicIndicator(0);
  return loaded;
}

bool TPrevDataPage::SaveToSession() {
  try {
    const bool stored = TDataPage::SaveToSession();
    UpdateSessionFiles(kPopulationFiles);
    // A false from the base page does not skip the file update; it is returned afterwards.
    return stored;
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  } catch (...) {
    MessageBox("ERROR:\n\nUnhandled and unknown exception.", "Session Save Data", MB_OK | MB_ICONSTOP);
    return false;
  }
}

void TPrevDataPage::ShowHelp() {
  ShowHelpTopic(this, "Data_Tab");
}
