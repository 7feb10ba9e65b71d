/*
 * Wraps a TSurvivalDialog in a session window and adds one command to the table of TMDISession.
 * CeCaseListing derives the menu item's state from the dialog each time it is asked, so the window
 * keeps no copy of the setting.
 */
#include "client/sessionui/windows/survival_session_window.h"

#include <memory>

#include "client/sessionui/survival/survival_dialog.h"
#include "platform/ui/win_values.h"

TMDISurvSession::TMDISurvSession(TMDIClient& client, const TSession* session, const std::string& fileName,
                                 TObData& catalogue)
    : TKindSessionWindow(client, std::make_unique<TSurvivalDialog>(nullptr, session, catalogue), fileName,
                         "SurvSessionMenu", kIcon) {}

TSurvivalDialog& TMDISurvSession::Survival() const {
  return static_cast<TSurvivalDialog&>(Dialog());
}

int16_t& TMDISurvSession::UntitledCounter() const {
  // Shared by all windows of this class and changed through the returned reference, although the
  // method is const.
  static int16_t counter = 1;
  return counter;
}

const TResponseTable& TMDISurvSession::Table() {
  using W = TMDISurvSession;
  // Built once, on the first call.
  static const TResponseTableFor<W> table(TMDISession::Table(),
                                          {Command(kSurvivalCaseListingCommand, &W::CmCaseListing, &W::CeCaseListing)});
  return table;
}

void TMDISurvSession::CmCaseListing() {
  Survival().ToggleCaseListing();
}

void TMDISurvSession::CeCaseListing(TCommandEnabler& enabler) {
  const TSurvivalDialog& dialog = Survival();
  const bool allowed = dialog.IsCaseListingAllowed();
  enabler.Enable(allowed);
  // A listing that is on but not allowed shows unchecked as well as disabled.
  enabler.SetCheck(allowed && dialog.IsCaseListing() ? BF_CHECKED : BF_UNCHECKED);
}
