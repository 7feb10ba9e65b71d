/*
 * Generates a small registry in a temporary folder, opens a session dialog on it and saves
 * pictures of its two pages and of the missing-database dialog. The ini callback adds a third
 * database and the links to it before the pictures need them. Control then runs in a straight
 * line: open the catalogue, show the dialog, picture the first page, picture three short-lived
 * boxes over the same catalogue, then switch to the second page. Failures of single pictures are
 * gathered in one flag, so a failed picture does not stop the rest.
 */
#include "apps/ui-gallery/data_page_sample.h"

#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>

#include <fstream>
#include <memory>
#include <string>

#include "apps/ui-gallery/picture_file.h"
#include "apps/ui-gallery/sample_registry.h"
#include "client/sessionui/common/data_page.h"
#include "client/sessionui/common/missing_database_dialog.h"
#include "client/sessionui/common/output_page.h"
#include "client/sessionui/common/vell_dialog.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "platform/ui/application.h"

namespace {

class TSampleDataPage : public TDataPage {
 public:
  void ShowHelp() override {}
};

class TSampleOutputPage : public TOutputPage {
 public:
  TSampleOutputPage() : TOutputPage("RateOutputBox") {}
  void ShowHelp() override {}
};

class TSampleRateDialog : public TVELLDialog {
 public:
  // The order of the AddPage calls fixes the page numbers used later: 0 is Data and 1 is Output.
  TSampleRateDialog(const TSession& session, TObData& catalogue)
      : TVELLDialog(nullptr, "SessionBox", &session, catalogue) {
    AddPage("Data", std::make_unique<TSampleDataPage>());
    AddPage("Output", std::make_unique<TSampleOutputPage>());
  }
  bool VerifySession() override { return true; }
};

// A second database beside the generated ones that links to both, with a location column and a warning.
void ExtendDatabaseIni(const std::string& folder) {
  const std::string path = folder + "/" + kDatabaseIniName;
  QmIniFile ini(path.c_str(), true, false, kCatalogIniOpenMode);
  // Copied by value, so that renaming it to Database 3 leaves Database 2 as it is. Both Database 1
  // and Database 2 must already be in the ini.
  QmIniSection copy(*ini.GetSection("Database 2"));
  copy.SetName("Database 3");
  copy.SetInt("ID", 3);
  copy.SetString("Name", "Synthetic Registry Follow-Up");
  copy.SetString("UserFormat", "followup.fmt");
  ini.AddSection(copy);
  QmIniSection& linking = *ini.GetSection("Database 1");
  linking.SetString("LinkDBName1", "Synthetic Registry Patients");
  // Has to equal the ID given to the copied section above; the link reuses the field list of the
  // first link.
  linking.SetString("LinkDBID2", "3");
  linking.SetString("LinkFields2", linking.GetString("LinkFields1", ""));
  linking.SetString("LinkDBName2", "Synthetic Registry Follow-Up");
  QmIniSection& columns = ini.AddSection("DataTabColumns");
  columns.SetString("Column1", "Registries");
  columns.SetString("DBKey1", "StateRegvars");
  ini.Write(true, kCatalogIniOpenMode);
}

}  // namespace

bool WriteDataPagePictures(const QString& folder) {
  QTemporaryDir temp;
  if (!temp.isValid()) {
    return false;
  }
  // The temporary folder is declared before the catalogue and the dialog, so it is removed after
  // both are gone.
  const std::string root = temp.path().toStdString();
  TObData catalogue;
  if (!OpenSampleRegistry(root, 50, 3, catalogue, ExtendDatabaseIni)) {
    return false;
  }
  // The name matches the UserFormat entry of Database 3. The unnamed stream closes at the end of
  // the statement, so the file is complete before the dialog is created.
  std::ofstream(root + "/followup.fmt") << "[Format File]\nVariables=Follow-Up Months\n";
  bool written = true;
  const TSession session(statistic_codes::kCrudeRates);
  TSampleRateDialog dialog(session, catalogue);
  dialog.Create();
  dialog.MoveWindow(0, 0, 650, 450);
  dialog.ShowWindow(SW_SHOW);
  // The save stands left of && so that it runs even after an earlier failure.
  written = SaveWindow(dialog, folder, "data-page.png") && written;
  auto& data = static_cast<TDataPage&>(*dialog.GetPage(0));
  {
    TMissingDatabaseDialog missing(nullptr, catalogue, &data.GetList(),
                                   "Synthetic Registry Incidence, 1975-1991 (Database ID = 7)");
    missing.Create();
    missing.MoveWindow(0, 0, 560, 380);
    written = SaveWindow(missing, folder, "missing-database-box.png") && written;
    missing.Destroy();
  }
  {
    // Section 1 is the linking database and 3 is the ID of the database it links to.
    TMissingDatabaseDialog linked(nullptr, catalogue, *catalogue.GetSectionByID(1, kDatabaseList), 3);
    linked.Create();
    linked.MoveWindow(0, 0, 560, 380);
    written = SaveWindow(linked, folder, "linked-database-box.png") && written;
    linked.Destroy();
  }
  {
    TMissingDatabaseDialog import(nullptr, catalogue, nullptr, (root + "/none.fmt").c_str());
    import.Create();
    import.MoveWindow(0, 0, 560, 380);
    written = SaveWindow(import, folder, "import-database-box.png") && written;
    import.Destroy();
  }
  dialog.SelectPage(1);
  written = SaveWindow(dialog, folder, "output-page.png") && written;
  // The database closes while its dialog still exists, and the catalogue is emptied only once the
  // dialog using it is destroyed.
  dialog.Database->Close();
  dialog.Destroy();
  catalogue.Clear();
  return written;
}
