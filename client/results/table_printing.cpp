/*
 * Logs print requests in memory until another printing object is installed, which is held by plain
 * pointer and must outlive its use.
 */
#include "client/results/table_printing.h"

#include "engine/prefs/preferences.h"

namespace {

// Returns a reference so that the setter can assign through it; null selects the default.
TTablePrinting*& Installed() {
  static TTablePrinting* printing = nullptr;
  return printing;
}

}  // namespace

void TTablePrinting::Print(TMDITable& window, bool preview) {
  Requests.push_back({&window, preview, TPreferences().GetPrintUserVarDefs()});
}

// Leaves the stream untouched.
void TTablePrinting::WriteSessionInfo(TMDITable&, std::ostream&) {}

TTablePrinting& GetTablePrinting() {
  static TTablePrinting headless;
  return Installed() != nullptr ? *Installed() : headless;
}

TTablePrinting* SetTablePrinting(TTablePrinting* printing) {
  TTablePrinting* previous = Installed();
  Installed() = printing;
  return previous;
}
