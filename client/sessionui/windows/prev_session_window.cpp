/*
 * Fits the prevalence dialog into the shared session window, adding only a counter and a menu;
 * commands are left to the inherited response table.
 */
#include "client/sessionui/windows/prev_session_window.h"

#include <memory>

#include "client/sessionui/prevalence/prev_dialog.h"

TMDIPrevSession::TMDIPrevSession(TMDIClient& client, const TSession* session, const std::string& fileName,
                                 TObData& catalogue)
    : TKindSessionWindow(client, std::make_unique<TPrevDialog>(nullptr, session, catalogue), fileName,
                         "PrevSessionMenu", kIcon) {}

TPrevDialog& TMDIPrevSession::Prev() const {
  return static_cast<TPrevDialog&>(Dialog());
}

int16_t& TMDIPrevSession::UntitledCounter() const {
  static int16_t counter = 1;
  return counter;
}

void RegisterPrevSessionMenu() {
  // With no entries of its own the kind passes an empty list, without the leading blank item that
  // would otherwise end the menu.
  RegisterKindSessionMenu("PrevSessionMenu", {});
}
