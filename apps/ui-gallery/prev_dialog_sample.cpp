/*
 * Draws a prevalence session window on each of its six tabs, over a sample registry generated in a
 * temporary folder. The registry's catalogue is opened first, with the database's settings changed
 * to offer prevalence; then the session window is adopted by the frame's MDI client, and each tab
 * is selected and saved in turn. The window is destroyed before the session, the catalogue and the
 * folder it was opened on go away.
 */
#include "apps/ui-gallery/prev_dialog_sample.h"

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <utility>

#include "apps/ui-gallery/picture_file.h"
#include "apps/ui-gallery/sample_registry.h"
#include "client/sessionui/prevalence/prev_dialog.h"
#include "client/sessionui/windows/prev_session_window.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/application.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/mdi.h"

namespace {

// Crude 10-year prevalence by sex at January 1, 2021, displayed by five-year periods before it, lost cases
// estimated in cohorts by sex and registry.
TSession SampleSession() {
  TSession session(statistic_codes::kCrudePrevalence);
  session.SetParameter(session_parameters::kDatabaseId, 1);
  session.SetParameter(session_parameters::kModified, 1);
  session.SetParameter(session_parameters::kGeneralStandardSelections, 0xC54);
  session.SetParameter(prevalence_parameters::kPrevalenceMonth, 1);
  session.SetParameter(prevalence_parameters::kPrevalenceYear, 2021);
  session.SetParameter(prevalence_parameters::kDurationYears, 10);
  session.SetParameter(prevalence_parameters::kDisplayByTimePrior, 1);
  session.SetParameter(prevalence_parameters::kIntervalYears, 1);
  session.SetParameter(prevalence_parameters::kStandardPrevalenceTable, 1);
  session.SetParameter(prevalence_parameters::kSurvivalSummary, 1);
  session.SetParameter(prevalence_parameters::kDecimalPlaces, 2);
  session.SetInterval("5");
  session.AddTitleLine("Limited-duration prevalence by sex");
  TSessionVar sex("Sex", TSessionVar::kRow, 0, TSessionVar::kNotSpecified);
  sex.SetName("Sex");
  session.AddVariable(sex);
  // Sex is thus added twice, once as a table row and once as a cohort variable; the last
  // constructor argument tells the two uses apart.
  for (const char* name : {"Sex", "Registry"}) {
    TSessionVar cohort(name, TSessionVar::kNotApplicable, 0, TSessionVar::kCohort);
    cohort.SetName(name);
    session.AddVariable(cohort);
  }
  return session;
}

// The sample database offers the prevalence kind.
void OfferPrevalence(const std::string& folder) {
  // Passed to OpenSampleRegistry as a callback, with the folder that holds the database settings.
  // The change stays in memory until Write puts it in the file.
  const std::string path = folder + "/" + kDatabaseIniName;
  QmIniFile ini(path.c_str(), true, false, kCatalogIniOpenMode);
  ini.GetSection("Database 1")->SetString("Prevalence", "true");
  ini.Write(true, kCatalogIniOpenMode);
}

}  // namespace

bool WritePrevDialogPictures(const QString& folder, TDecoratedMDIFrame& frame) {
  QTemporaryDir temp;
  TObData catalogue;
  // The folder is tested first, so no registry is written to an invalid path. Failing here returns
  // before any window is made.
  if (!temp.isValid() || !OpenSampleRegistry(temp.path().toStdString(), 50, 3, catalogue, OfferPrevalence)) {
    return false;
  }
  RegisterPrevSessionMenu();
  TMDIClient& client = *frame.GetMDIClient();
  bool written = true;
  {
    // The inner block keeps the session alive until the window has been destroyed and the messages
    // that followed are handled.
    const TSession session = SampleSession();
    auto& window = client.Adopt(std::make_unique<TMDIPrevSession>(client, &session, "", catalogue));
    window.Create();
    window.MoveWindow(0, 0, 650, 450);
    // In tab order, since the loop index picks both the page and its file name; a tab added or
    // moved needs the same change here.
    const char* names[] = {"prev-data-page.png",  "prev-selection-page.png", "prev-statistic-page.png",
                           "prev-table-page.png", "prev-cohorts-page.png",   "prev-output-page.png"};
    for (int tab = 0; tab < 6; ++tab) {
      window.Prev().SelectPage(tab);
      // SaveWindow stands left of && so that the remaining tabs are still drawn after one has
      // failed.
      written = SaveWindow(window, folder, names[tab]) && written;
    }
    window.Destroy();
    if (TApplication* application = TApplication::Current()) {
      application->PumpWaitingMessages();
    }
  }
  // Emptied while the temporary folder still exists; the folder is removed when the function
  // returns.
  catalogue.Clear();
  return written;
}
