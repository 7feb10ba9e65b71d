/*
 * Hands out the one printing object in use, falling back on a default that just records requests.
 */
#include "client/sessionui/common/session_printing.h"

#include "engine/prefs/preferences.h"

namespace {

// Not owned: the installer keeps it alive until it is replaced.
TSessionPrinting* installed = nullptr;

}  // namespace

void TSessionPrinting::Print(const TSessionPrintRequest& request) {
  Requests.push_back(request);
  // Overwrites the caller's value in the stored copy.
  Requests.back().userVariableDefinitions = TPreferences().GetPrintUserVarDefs();
}

TSessionPrinting& GetSessionPrinting() {
  static TSessionPrinting standard;
  return installed != nullptr ? *installed : standard;
}

void SetSessionPrinting(TSessionPrinting* printing) {
  installed = printing;
}
