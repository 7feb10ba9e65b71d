#include "tests/client/sessionui/sir_fixture.h"

#include <filesystem>
#include <memory>
#include <string>

#include "client/dictionary/dictionary_templates.h"
#include "client/printing/printing_templates.h"
#include "client/sessionui/sir_events_page.h"
#include "client/sessionui/sir_parameters_page.h"
#include "client/sessionui/sir_selection_page.h"
#include "engine/calc/case_list_header.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/session_database_setup.h"
#include "engine/session/session.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"

namespace session_test {

namespace {

const std::string kSamples = ORBALUX_SAMPLES;

}  // namespace

bool TContainerRateReader::OpenRateTable(const char* fileName, TSession& session, CBFFile& file) {
  return ReadCaseListMatrixHeader(fileName, session, file) == kCaseListOpened;
}

TSIRTestDialog::TSIRTestDialog(const TSession* session, TObData& catalogue, TLog& log)
    : TVELLDialog(nullptr, "SessionBox", session, catalogue) {
  // The Data page's store: the database and its files.
  auto data = std::make_unique<TKindPage>("Data", log);
  data->whileStoring = [this] {
    Session.SetParameter(12, 1);
    Session.SetParameter(1, Database->GetID());
    Database->SetSessionVariables(Session);
    Database->SetDataFiles(Session, 1);
  };
  AddPage("Data", std::move(data));
  AddPage("Rates", std::make_unique<TKindPage>("Rates", log));
  AddPage("Selection", std::make_unique<TSIRSelectionPage>());
  AddPage("Parameters", std::make_unique<TSIRParametersPage>());
  AddPage("Events", std::make_unique<TSIREventsPage>());
  for (const char* title : {"Statistic", "Table", "Output"}) {
    AddPage(title, std::make_unique<TKindPage>(title, log));
  }
  if (Session.GetParameter(12) == 0) {
    Session.SetStatistic(11);
    Session.SetParameter(16, 3156);
    Session.SetParameter(22, 1);
    Session.SetParameter(23, 12);
    Session.SetParameter(25, 2);
    Session.SetParameter(33, 1);
    Session.SetParameter(36, 1);
    Session.SetParameter(30, 1);
  }
}

SIRFixture::SIRFixture() {
  RegisterDictionaryTemplates();
  RegisterPrintingTemplates();
  SetRateTableReader(&reader_);
  namespace fs = std::filesystem;
  const fs::path copy = Folder("sample");
  fs::create_directories(copy / "DB1000");
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kSamples + "/database")) {
    const fs::path relative = fs::relative(entry.path(), kSamples + "/database");
    if (entry.is_directory()) {
      fs::create_directories(copy / relative);
    } else if (entry.path().extension() != ".csv") {
      fs::copy_file(entry.path(), copy / relative, fs::copy_options::overwrite_existing);
    }
  }
  catalogue_.Clear();
  catalogue_.AddLocation(copy.c_str());
  EXPECT_TRUE(catalogue_.VerifyDataLocations(nullptr, false));
}

SIRFixture::~SIRFixture() {
  CloseSessionWindows();
  SetRateTableReader(nullptr);
}

void SIRFixture::ExtendSample(const std::function<void(QmIniFile&)>& edit) {
  const std::string path = Folder("sample") + "/" + kDatabaseIniName;
  {
    QmIniFile ini(path.c_str(), true, false, kCatalogIniOpenMode);
    edit(ini);
    ini.Write(true, kCatalogIniOpenMode);
  }
  catalogue_.Clear();
  catalogue_.AddLocation(Folder("sample").c_str());
  EXPECT_TRUE(catalogue_.VerifyDataLocations(nullptr, false));
}

TSIRTestWindow& SIRFixture::SIRWindow(const TSession* session, int32_t databaseId) {
  auto dialog = std::make_unique<TSIRTestDialog>(session, catalogue_, log);
  if (dialog->Session.GetParameter(1) == 0) {
    dialog->Session.SetParameter(1, databaseId);
  }
  if (dialog->Session.GetParameter(20) == 0) {
    dialog->Session.SetParameter(20, kReferentTable);
  }
  EXPECT_TRUE(dialog->Database->Open(*catalogue_.GetSectionByID(databaseId, kDatabaseList), 0));
  dialog->Database->AddRatebaseFields();
  QmIniSection* rates = catalogue_.GetSectionByID(dialog->Session.IntParameter(20), kReferentRateList);
  if (rates != nullptr) {
    const std::string table = Folder("sample") + "/" + rates->GetString("Sum1_1", "");
    EXPECT_TRUE(dialog->Database->OpenRatebase(nullptr, table.c_str(), UserFormatFileOf(*rates).GetCString(),
                                               dialog->Session.IntParameter(20)));
  }
  SetSessionFromDatabase(*dialog->Database, dialog->Session);
  dialog->DatabaseAvailable = true;
  auto& window = Client().Adopt(std::make_unique<TSIRTestWindow>(Client(), std::move(dialog), ""));
  window.Create();
  return window;
}

TSession SIRFixture::Stored() {
  TSession session(11);
  session.SetParameter(12, 1);
  session.SetParameter(1, kSampleDatabase);
  session.SetParameter(20, kReferentTable);
  return session;
}

void SIRFixture::ChangeDatabase(TVELLDialog& dialog, int32_t id) {
  dialog.Database->Close();
  ASSERT_TRUE(dialog.Database->Open(*catalogue_.GetSectionByID(id, kDatabaseList), 0));
  dialog.Database->AddRatebaseFields();
  dialog.Session.SetParameter(1, id);
  dialog.ForEachCreatedPage([](TVELLPage& page) { page.DatabaseChanged(); });
}

}  // namespace session_test
