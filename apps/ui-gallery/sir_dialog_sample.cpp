/*
 * Prepares a temporary registry with referent-rate tables, opens an MP-SIR session window over it
 * in the frame's MDI client, and saves pictures of its Rates page and of the rate selection dialog
 * in two modes. The tables are written by a callback handed to OpenSampleRegistry; the user's
 * folder it creates is then added to the catalogue and verified before the window opens. The
 * window works on the catalogue, so it is destroyed and the messages are pumped before the
 * catalogue is cleared.
 */
#include "apps/ui-gallery/sir_dialog_sample.h"

#include <QTemporaryDir>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <string>

#include "apps/make_samples/referent_rate_sample.h"
#include "apps/make_samples/sample_sessions.h"
#include "apps/ui-gallery/picture_file.h"
#include "apps/ui-gallery/sample_registry.h"
#include "client/sessionui/mpsir/rate_select_dialog.h"
#include "client/sessionui/mpsir/rate_table_reader.h"
#include "client/sessionui/mpsir/sir_dialog.h"
#include "client/sessionui/windows/kind_session_windows.h"
#include "client/sessionui/windows/sir_session_window.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/referent_rate_registration.h"
#include "engine/session/session.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/application.h"
#include "platform/ui/frame_window.h"
#include "platform/ui/mdi.h"

namespace {

// The sample referent-rate table in the registry's folder, the database offered to MP-SIR sessions; a user's folder
// beside it with two exported tables, one of whose rate file is no table.
void AddReferentRates(const std::string& root, const std::string& folder) {
  // The wanted session is picked by file name and the other samples are passed over. The session
  // returned from writing its table then serves to register both user tables.
  for (const sample_sessions::SampleSession& sample : sample_sessions::MakeSampleSessions(folder)) {
    if (sample.fileName == sample_sessions::kReferentRatesSample) {
      const TSession prepared = WriteReferentRateSample(folder, sample.session, root);
      const std::string users = root + "/users";
      std::filesystem::create_directories(users);
      for (const auto& [id, name] : {std::pair{50000, "My Rates - User"}, std::pair{50001, "Damaged Rates - User"}}) {
        const std::string table = ReferentRateTablePath(users, id);
        // Neither the copy nor the output stream creates folders, so the table's own folder has to
        // exist first.
        std::filesystem::create_directories(std::filesystem::path(table).parent_path());
        // Table 50000 is a copy of the real sample table. 50001 gets a line of text under an
        // equally regular registration, so the list has an entry whose file cannot be read as a
        // table.
        if (id == 50000) {
          std::filesystem::copy_file(ReferentRateTablePath(folder, sample_sessions::kReferentRateTableId), table);
        } else {
          std::ofstream(table) << "not a table";
        }
        RegisterReferentRateTable(users, name, id, prepared);
      }
    }
  }
  // The changed key stays in memory until Write puts it into the file.
  QmIniFile ini((folder + "/" + kDatabaseIniName).c_str(), true, false, kCatalogIniOpenMode);
  ini.GetSection("Database 1")->SetString("MPSIR", "true");
  ini.Write(true, kCatalogIniOpenMode);
}

// Handles the messages still waiting, and does nothing when there is no current application.
void Pump() {
  if (TApplication* application = TApplication::Current()) {
    application->PumpWaitingMessages();
  }
}

}  // namespace

bool WriteSIRDialogPictures(const QString& folder, TDecoratedMDIFrame& frame) {
  QTemporaryDir temp;
  TObData catalogue;
  const std::string root = temp.path().toStdString();
  if (!temp.isValid() || !OpenSampleRegistry(root, 200, 7, catalogue,
                                             [&root](const std::string& data) { AddReferentRates(root, data); })) {
    return false;
  }
  catalogue.AddLocation((root + "/users/").c_str());
  catalogue.VerifyDataLocations(nullptr, true);
  RegisterSessionMenus();
  RegisterSIRSessionMenu();
  InstallRateTableReader();
  TMDIClient& client = *frame.GetMDIClient();
  bool written = true;
  {
    // The client takes over the window and returns a reference, which is not used after Destroy.
    auto& window = client.Adopt(std::make_unique<TMDISIRSession>(client, nullptr, "", catalogue));
    window.Create();
    TSIRDialog& dialog = window.SIR();
    dialog.SelectPage(TSIRDialog::kRatesTab);
    window.MoveWindow(0, 0, 700, 520);
    Pump();
    written = SaveWindow(window, folder, "sir-rates-page.png") && written;
    // Mode 0 browses and mode 1 chooses a replacement. The selection dialogs are built on the
    // session dialog, so this loop has to run before the window goes.
    for (const auto& [mode, name] : {std::pair{0, "rate-select-browse.png"}, std::pair{1, "rate-select-replace.png"}}) {
      TRateSelectDlg select(dialog, mode);
      written = SaveBox(select, folder, name) && written;
    }
    window.Destroy();
    Pump();
  }
  catalogue.Clear();
  return written;
}
