/*
 * Extends the common database choice with the unknown-cause selection, written after the base page
 * has stored its items, whatever the base returned. A QmException or standard exception is shown
 * to the user and reported as false.
 */
#include "client/sessionui/survival/survival_data_page.h"

#include <exception>

#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "engine/catalog/ob_database.h"
#include "engine/prerun/cause_of_death_variable.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"

bool TSrvDataPage::SaveToSession() {
  try {
    const bool stored = TDataPage::SaveToSession();
    SetUnknownCauseSelection(*GetSession(), *GetDatabase());
    return stored;
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  } catch (const std::exception&) {
    MessageBox("ERROR:\n\nUnhandled and unknown exception.", "Session Save Data", MB_OK | MB_ICONSTOP);
    return false;
  }
}

void TSrvDataPage::ShowHelp() {
  ShowHelpTopic(this, "Data_Tab");
}
