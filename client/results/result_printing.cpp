/*
 * Logs print requests and writes the window's caption as session information unless another object
 * is installed; that object is not owned, so its installer must keep it alive.
 */
#include "client/results/result_printing.h"

#include "client/results/mdi_matrix.h"
#include "engine/prefs/preferences.h"

namespace {

TResultPrinting* installed = nullptr;

}  // namespace

void TResultPrinting::Print(TMDIMatrix& window, bool preview) {
  Requests.push_back({&window, preview, TPreferences().GetPrintUserVarDefs()});
}

void TResultPrinting::WriteSessionInfo(TMDIMatrix& window, std::ostream& out) {
  out << window.GetCaption();
}

TResultPrinting& GetResultPrinting() {
  // Made on the first call and kept afterwards, so its Requests add up.
  static TResultPrinting standard;
  return installed != nullptr ? *installed : standard;
}

TResultPrinting* SetResultPrinting(TResultPrinting* printing) {
  TResultPrinting* previous = installed;
  installed = printing;
  return previous;
}
