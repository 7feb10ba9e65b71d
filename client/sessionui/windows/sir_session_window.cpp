/*
 * Hands a new TSIRDialog to TKindSessionWindow and later gets it back through Dialog(), so the
 * window itself holds no session data.
 */
#include "client/sessionui/windows/sir_session_window.h"

#include "client/sessionui/mpsir/sir_dialog.h"
#include "client/sessionui/mpsir/sir_rates_page.h"
#include "engine/session/session.h"

TMDISIRSession::TMDISIRSession(TMDIClient& client, const TSession* session, const std::string& fileName,
                               TObData& catalogue)
    : TKindSessionWindow(client, std::make_unique<TSIRDialog>(nullptr, session, catalogue), fileName, "SIRSessionMenu",
                         kIcon) {}

TSIRDialog& TMDISIRSession::SIR() const {
  // The cast is unchecked; it holds because the one constructor passes a TSIRDialog.
  return static_cast<TSIRDialog&>(Dialog());
}

std::unique_ptr<TSession> TMDISIRSession::TakeOriginalRateSession() {
  // Without a Rates page the caller gets null; otherwise ownership passes to the caller.
  TSIRRatesPage* rates = SIR().GetRatesPage();
  return rates != nullptr ? rates->TakeOriginalRateSession() : nullptr;
}

int16_t& TMDISIRSession::UntitledCounter() const {
  // One counter serves all windows of this class, and the reference lets callers advance it.
  static int16_t counter = 1;
  return counter;
}

void RegisterSIRSessionMenu() {
  RegisterKindSessionMenu("SIRSessionMenu", {});
}
