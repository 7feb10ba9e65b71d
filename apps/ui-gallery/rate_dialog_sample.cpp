/*
 * Builds a rate session in memory, opens the rate dialog on it over a small generated registry
 * database, and saves a picture of the dialog on each of its five pages and once more after
 * switching to the MP-SIR rates. The database lies in a temporary folder that is removed when the
 * function returns. The session names database 1, which is also the catalogue section the dialog
 * opens, so the two must stay in step. A failed picture does not stop the ones after it.
 */
#include "apps/ui-gallery/rate_dialog_sample.h"

#include <QTemporaryDir>
#include <QWidget>

#include <string>
#include <utility>

#include "apps/ui-gallery/picture_file.h"
#include "apps/ui-gallery/sample_registry.h"
#include "client/sessionui/rate/rate_dialog.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/prefs/preferences.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/subset.h"
#include "platform/ui/application.h"

namespace {

// Age-adjusted rates of malignant lung cancers by sex and race over the years of diagnosis, with rate ratios.
TSession SampleSession() {
  TSession session(statistic_codes::kAgeAdjustedRates);
  session.SetParameter(session_parameters::kDatabaseId, 1);
  session.SetParameter(session_parameters::kModified, 1);
  session.SetParameter(session_parameters::kGeneralStandardSelections, 0xC44);
  // The same mask as the line above, so each selection bit that is set is also among the enabled
  // ones.
  session.SetParameter(session_parameters::kStandardSelectionsEnabled, 0xC44);
  session.SetParameter(rate_parameters::kStdSelectionMalignant, 1);
  session.SetParameter(rate_parameters::kStdErrorsAndIntervals, 1);
  session.SetParameter(rate_parameters::kIncludeRateRatios, 1);
  session.SetParameter(rate_parameters::kRatesAsCasesPer, 100000);
  session.SetParameter(rate_parameters::kDefaultDecimalPlaces, 1);
  session.SetParameter(rate_parameters::kMinPopulation, 50000);
  for (const int32_t level : {rate_parameters::kPLevelRate, rate_parameters::kPLevelApc,
                              rate_parameters::kPLevelApcToZero, rate_parameters::kPLevelApcToApc}) {
    session.SetParameter(level, 0.05);
  }
  session.AddTitleLine("Lung cancer incidence by sex and race");
  session.AddSubset("", "{Tumour.Primary Site} = 'Lung'", TSubset::kSecondary);
  // Variables are added in list order, so Race comes before Sex on the row axis.
  for (const auto& [name, dimension] : {std::pair{"Year of Diagnosis", TSessionVar::kPage},
                                        std::pair{"Race", TSessionVar::kRow}, std::pair{"Sex", TSessionVar::kRow}}) {
    TSessionVar variable(name, dimension, 0, 0);
    variable.SetName(name);
    session.AddVariable(variable);
  }
  return session;
}

}  // namespace

bool WriteRateDialogPictures(const QString& folder) {
  QTemporaryDir temp;
  if (!temp.isValid()) {
    return false;
  }
  TObData catalogue;
  // This return and the one above come before the warning is switched off, so neither has a
  // preference to put back.
  if (!OpenSampleRegistry(temp.path().toStdString(), 50, 3, catalogue)) {
    return false;
  }
  // The notice of the MP-SIR rates mode would wait for an answer.
  TPreferences().SetWarning("ReferentRate", false);
  bool written = true;
  {
    // The dialog takes the session by address; declared first, the session outlives it.
    const TSession session = SampleSession();
    TRateDialog dialog(nullptr, &session, catalogue);
    dialog.Database->Open(*catalogue.GetSectionByID(1, kDatabaseList), 0);
    dialog.Create();
    dialog.MoveWindow(0, 0, 650, 450);
    dialog.ShowWindow(SW_SHOW);
    const char* names[] = {"rate-data-page.png", "rate-statistic-page.png", "rate-selection-page.png",
                           "rate-table-page.png", "rate-output-page.png"};
    for (int tab = 0; tab < 5; ++tab) {
      dialog.SelectPage(tab);
      // SaveWindow stands left of && so that it still runs after an earlier picture has failed.
      written = SaveWindow(dialog, folder, names[tab]) && written;
    }
    dialog.ToggleMPSIRRates();
    written = SaveWindow(dialog, folder, "rate-statistic-mpsir.png") && written;
    // The database is closed while the dialog still exists, and the block ends before the
    // catalogue that the dialog refers to is cleared.
    dialog.Database->Close();
    dialog.Destroy();
  }
  TPreferences().RestoreWarning("ReferentRate");
  catalogue.Clear();
  return written;
}
