#include "client/sessionui/survival/survival_data_page.h"

#include <exception>

#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"

namespace {

constexpr int32_t kUnknownCauseSubset = 10;

}  // namespace

bool TSrvDataPage::SaveToSession() {
  try {
    const bool stored = TDataPage::SaveToSession();
    const QmString unknown = GetDatabase()->GetSectionValue("UnknownCODSelect");
    if (!unknown.IsEmpty()) {
      GetSession()->AddSubset(unknown.GetCString(), unknown.GetCString(), kUnknownCauseSubset);
    }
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
