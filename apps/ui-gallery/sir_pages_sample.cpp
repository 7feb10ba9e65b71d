/*
 * Opens the sample MP-SIR session over a temporary view of the sample database and saves the
 * session dialog page by page, the Table page in three forms. The database description is changed
 * for this, hence the temporary folder. The order matters: the folder, the user's data location
 * and the rate table reader are in place before the catalogue is verified, and the session is read
 * before the dialog is built on it.
 */
#include "apps/ui-gallery/sir_pages_sample.h"

#include <QTemporaryDir>

#include <filesystem>
#include <string>
#include <utility>

#include "apps/ui-gallery/picture_file.h"
#include "client/sessionui/mpsir/rate_table_reader.h"
#include "client/sessionui/mpsir/sir_dialog.h"
#include "client/sessionui/mpsir/sir_table_page.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/prefs/preferences.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "library/io/qm_io.h"

bool WriteSIRPagePictures(const QString& folder) {
  const std::filesystem::path samples = std::string(ORBALUX_SAMPLES);
  QTemporaryDir temp;
  if (!temp.isValid() || !std::filesystem::exists(samples / "mpsir.vm")) {
    return false;
  }
  // A copy of the sample database's description offered to MP-SIR sessions, its files linked.
  const std::filesystem::path data = temp.path().toStdString() + "/data";
  std::filesystem::create_directories(data);
  // The description is a real copy because it is written to below; through a link the change would
  // land in the sample itself. The other entries are linked, which spares copying the data.
  for (const auto& entry : std::filesystem::directory_iterator(samples / "database")) {
    if (entry.path().filename() == "database.ini") {
      std::filesystem::copy_file(entry.path(), data / "database.ini");
    } else {
      std::filesystem::create_symlink(entry.path(), data / entry.path().filename());
    }
  }
  {
    // The block ends the life of the ini object before the catalogue looks at the folder.
    QmIniFile ini((data / "database.ini").c_str(), true, false, kCatalogIniOpenMode);
    ini.GetSection("Database 1")->SetString("MPSIR", "true");
    ini.Write(true, kCatalogIniOpenMode);
  }
  // Points the user's data folder at the temporary one, so the pictures do not depend on what the
  // person running the gallery keeps in theirs.
  TPreferences().SetDataUser(temp.path().toStdString().c_str());
  InstallRateTableReader();
  TObData catalogue;
  catalogue.AddLocation(data.c_str());
  if (!catalogue.VerifyDataLocations(nullptr, false)) {
    return false;
  }
  TSession session(statistic_codes::kMpSir);
  {
    QmIO stream((samples / "mpsir.vm").c_str(), QM_IO_READ);
    session.Read(stream);
  }
  bool written = true;
  TSIRDialog dialog(nullptr, &session, catalogue);
  dialog.Create();
  dialog.MoveWindow(0, 0, 650, 450);
  dialog.ShowWindow(SW_SHOW);
  // Tab 6, the Table page, is left out because it is drawn separately below, once for each form.
  const std::pair<int, const char*> pages[] = {{2, "sir-selection-page.png"},
                                               {3, "sir-parameters-page.png"},
                                               {4, "sir-events-page.png"},
                                               {5, "sir-statistic-page.png"},
                                               {7, "sir-output-page.png"}};
  for (const auto& [tab, name] : pages) {
    dialog.SelectPage(tab);
    written = SaveWindow(dialog, folder, name) && written;
  }
  // The Table page in its three forms.
  const std::pair<int32_t, const char*> forms[] = {
      {0, "sir-table-page.png"}, {2, "sir-table-frequencies.png"}, {1, "sir-table-listing.png"}};
  dialog.SelectPage(6);
  for (const auto& [output, name] : forms) {
    // The page stays selected throughout. Changing the parameter in the dialog's session is
    // followed by SetDefaults so that the page takes up the new form before it is drawn.
    dialog.Session.SetParameter(mpsir_parameters::kOutputTableType, output);
    dialog.GetTablePage()->SetDefaults();
    written = SaveWindow(dialog, folder, name) && written;
  }
  // The database is reached through the dialog, so it is closed while the dialog still exists.
  dialog.Database->Close();
  dialog.Destroy();
  return written;
}
