/*
 * Saves the Data page as an MP-SIR session and tells whether a database row has a usable
 * referent-rate table. For the latter it opens the row's database and puts the catalogue's tables
 * through the Rates page's own CheckRateTable until one passes, which keeps the rule in one place.
 */
#include "client/sessionui/mpsir/sir_data_page.h"

#include "client/sessionui/common/vell_dialog.h"
#include "client/sessionui/mpsir/sir_rates_page.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/help_topics.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_ini_section.h"

bool TSIRDataPage::SaveToSession() {
  try {
    // The statistic is set before the base page saves; if either step raises, the user sees the
    // message and the save counts as failed.
    GetSession()->SetStatistic(statistic_codes::kMpSir);
    return TDataPage::SaveToSession();
  } catch (const QmException& exception) {
    ShowExceptionDialog(this, exception);
    return false;
  }
}

void TSIRDataPage::ShowHelp() {
  ShowHelpTopic(this, "Data_Tab");
}

bool TSIRDataPage::HasReferentRateMatch(int row) {
  TObData& catalogue = GetSessionDialog()->Catalogue;
  QmIniSection* section = catalogue.GetSectionByID(GetList().GetItemID(row, false), kDatabaseList);
  if (section == nullptr) {
    return false;
  }
  try {
    TObDatabase database(catalogue);
    if (!database.Open(*section, 0)) {
      return false;
    }
    for (int16_t n = 0; n < catalogue.GetNumEntries(kReferentRateList); ++n) {
      QmIniSection* table = catalogue.GetSection(n, kReferentRateList);
      // CheckRateTable wants somewhere to put its reason, but only its yes or no matters here.
      QmString reason;
      if (table != nullptr && table->GetNumLines() > 0 && TSIRRatesPage::CheckRateTable(database, *table, reason)) {
        return true;
      }
    }
  } catch (const QmException&) {
    // A database that cannot be opened offers no referent rates.
  }
  return false;
}
