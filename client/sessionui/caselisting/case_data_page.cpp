/*
 * Wraps the common Data page so that loading, saving and a change of database each set the
 * session's statistic to case listing. Loading also runs DatabaseChanged, which may unhide the
 * count field.
 */
#include "client/sessionui/caselisting/case_data_page.h"

#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"

bool TCaseDataPage::LoadFromSession() {
  const bool loaded = TDataPage::LoadFromSession();
  // Read before DatabaseChanged, so that a mark set by that call is cleared again while one left
  // by the base load stays.
  const bool changed = IsModified();
  if (loaded) {
    DatabaseChanged();
    if (!changed) {
      ClearModified();
    }
  }
  return loaded;
}

bool TCaseDataPage::SaveToSession() {
  try {
    GetSession()->SetStatistic(statistic_codes::kCaseListing);
    return TDataPage::SaveToSession();
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
}

void TCaseDataPage::DatabaseChanged() {
  TObDatabase& database = *GetDatabase();
  if (database.GetSectionValue("Case1").IsEmpty()) {
    const QmString countName = database.GetSectionValue("Countvar");
    // Without a Countvar entry, or when no field has that name, the pointer is null and nothing is
    // unhidden.
    if (QmField* count = countName.IsEmpty() ? nullptr : database.GetFieldByName(countName, false, false)) {
      count->SetHidden(false);
    }
  }
  GetSession()->SetStatistic(statistic_codes::kCaseListing);
}

void TCaseDataPage::ShowHelp() {
  ShowHelpTopic(this, "Data_Tab");
}
