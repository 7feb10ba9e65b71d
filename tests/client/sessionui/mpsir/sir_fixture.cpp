/*
 * Gives each test its own folder standing for the sample database and opens MP-SIR windows on it.
 * The constructor fills the folder and loads the catalogue; after that, each edit helper reads one
 * settings file, lets a callback change it, writes it back and reloads the catalogue through
 * UseLocations. That reload keeps the sample folder alone, so a test with user tables makes its
 * edits first and passes the folders from UserLocation to UseLocations last. Windows and dialogs
 * work on the same catalogue_, which must therefore be in its final state before SIRWindow is
 * called.
 */
#include "tests/client/sessionui/mpsir/sir_fixture.h"

#include <filesystem>

#include "client/dictionary/dictionary_templates.h"
#include "client/printing/printing_templates.h"
#include "client/results/case_list_save.h"
#include "client/sessionui/mpsir/rate_table_reader.h"
#include "client/sessionui/mpsir/sir_table_page.h"
#include "client/sessionui/windows/kind_session_windows.h"
#include "client/shell/table_file.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/referent_rate_registration.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "library/drivers/cbf_file.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "library/io/qm_io.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {

SIRFixture::SIRFixture() : sampleFolder_(Folder("sample") + "/") {
  RegisterDictionaryTemplates();
  RegisterPrintingTemplates();
  RegisterSessionMenus();
  RegisterSIRSessionMenu();
  InstallRateTableReader();
  const std::filesystem::path samples = std::string(ORBALUX_SAMPLES) + "/database";
  for (const auto& entry : std::filesystem::directory_iterator(samples)) {
    const std::filesystem::path target = sampleFolder_ / entry.path().filename();
    // EditSampleIni and EditSampleFormats rewrite these two files, so the test needs real copies;
    // writing through a link could reach the sample that all tests read.
    if (entry.path().filename() == "database.ini" || entry.path().filename() == "registry.fmt") {
      std::filesystem::copy_file(entry.path(), target);
    } else {
      // The iteration does not descend, so a subfolder becomes a single link with everything below
      // it.
      std::filesystem::create_symlink(entry.path(), target);
    }
  }
  // Besides offering the database to MP-SIR sessions, this edit performs the first UseLocations,
  // so the catalogue is loaded when the constructor ends.
  EditSampleIni([](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("MPSIR", "true"); });
}

void SIRFixture::EditCohortFormat(const std::string& name,
                                  const std::vector<std::pair<std::string, std::string>>& lines) {
  EditSampleFormats([&](QmIniFile& formats) {
    QmIniSection* section = formats.GetSection(("Format=" + name).c_str());
    // A failed assertion leaves only the lambda: EditSampleFormats still writes the file and
    // reloads the catalogue, and the test goes on.
    ASSERT_NE(section, nullptr) << name;
    section->ClearSection();
    for (const auto& [value, label] : lines) {
      section->AddLine(value.c_str(), label.c_str());
    }
  });
}

void SIRFixture::SetGroupings(TSession& session, const char* name,
                              const std::vector<std::pair<std::string, std::string>>& groupings) {
  TSessionVar* variable = session.GetVariable(name);
  ASSERT_NE(variable, nullptr) << name;
  variable->ClearFormats();
  for (const auto& [value, label] : groupings) {
    // The pairs hold the value first but AddFormat takes the label first: {"1", "Male"} becomes
    // AddFormat("Male", "1"). The last argument is the expression of a merged variable's grouping,
    // which plain groupings lack. An empty list leaves the variable without groupings, ready for
    // merged ones.
    variable->AddFormat(label.c_str(), value.c_str(), nullptr);
  }
}

void SIRFixture::EditSampleIni(const std::function<void(QmIniFile&)>& edit) {
  QmIniFile ini((sampleFolder_ + "database.ini").c_str(), true, false, kCatalogIniOpenMode);
  edit(ini);
  ini.Write(true, kCatalogIniOpenMode);
  UseLocations({});
}

TSession SIRFixture::SampleSession() {
  TSession session(statistic_codes::kMpSir);
  QmIO stream((std::string(ORBALUX_SAMPLES) + "/mpsir.vm").c_str(), QM_IO_READ);
  session.Read(stream);
  return session;
}

TSIRDialog& SIRFixture::SampleOfOutputType(int statisticButton) {
  const TSession sample = SampleSession();
  TSIRDialog& dialog = SIRWindow(&sample).SIR();
  dialog.SelectPage(TSIRDialog::kStatisticTab);
  // The output type is chosen before the Table page is opened and filled, so the variables go into
  // the page as it stands for that type.
  TDialogDriver(*dialog.GetPage(TSIRDialog::kStatisticTab)).Click(statisticButton);
  dialog.SelectPage(TSIRDialog::kTableTab);
  TSIRTablePage& table = *dialog.GetTablePage();
  for (const char* name : {"Index Record.Sex", "Reason for Exit"}) {
    table.GetFrequencyAxes().AddVariable("Row", name);
  }
  for (const char* name : {"Index Record.Patient ID", "First Event.Race"}) {
    table.GetSortList().InsertString(name, -1);
  }
  for (const char* name : {"Sex", "Race", "Year of Diagnosis"}) {
    table.GetColumnList().InsertString(name, -1);
  }
  return dialog;
}

void SIRFixture::UseLocations(const std::vector<std::string>& folders) {
  catalogue_.Clear();
  catalogue_.AddLocation(sampleFolder_.c_str());
  for (const std::string& folder : folders) {
    catalogue_.AddLocation(folder.c_str());
  }
  // A failed check is recorded but does not stop the test.
  EXPECT_TRUE(catalogue_.VerifyDataLocations(nullptr, true));
}

void SIRFixture::EditSampleFormats(const std::function<void(QmIniFile&)>& edit) {
  QmIniFile formats((sampleFolder_ + "registry.fmt").c_str(), true, false, kCatalogIniOpenMode);
  edit(formats);
  formats.Write(true, kCatalogIniOpenMode);
  UseLocations({});
}

void SIRFixture::AddSampleDatabaseCopies(
    const std::vector<std::pair<int32_t, std::vector<std::pair<std::string, std::string>>>>& copies) {
  EditSampleIni([&](QmIniFile& ini) {
    for (const auto& [id, lines] : copies) {
      QmIniSection copy(*ini.GetSection("Database 1"));
      // Numbering follows the count of sections: in a file with one section the first copy is
      // "Database 2" and, since AddSection raises the count, the next is "Database 3".
      copy.SetName((std::string("Database ") + std::to_string(ini.GetNumSections() + 1)).c_str());
      QmIniSection& section = ini.AddSection(copy);
      section.SetInt("ID", id);
      section.SetString("Name", ("Sample copy " + std::to_string(id)).c_str());
      // The caller's keys are set last, so they win over the copied ones and even over the ID and
      // name just given.
      for (const auto& [key, value] : lines) {
        section.SetString(key.c_str(), value.c_str());
      }
    }
  });
}

TSession SIRFixture::Stored(int32_t databaseId) {
  TSession session(statistic_codes::kMpSir);
  session.SetParameter(mpsir_parameters::kModified, 1);
  session.SetParameter(mpsir_parameters::kDatabaseId, databaseId);
  session.SetParameter(mpsir_parameters::kRateTableId, kSampleTableId);
  return session;
}

TSession SIRFixture::NewSession(int32_t databaseId) {
  TSession session(statistic_codes::kMpSir);
  session.SetParameter(mpsir_parameters::kDatabaseId, databaseId);
  session.SetParameter(mpsir_parameters::kRateTableId, kSampleTableId);
  return session;
}

void SIRFixture::ChangeDatabase(TSIRDialog& dialog, int32_t id) {
  dialog.Database->Close();
  // The ID must be in the catalogue, because the section found is dereferenced at once. If opening
  // fails, the function returns with the database closed and the pages not told.
  ASSERT_TRUE(dialog.Database->Open(*catalogue_.GetSectionByID(id, kDatabaseList), 0));
  dialog.Database->AddRatebaseFields();
  dialog.Session.SetParameter(mpsir_parameters::kDatabaseId, id);
  // The pages are told last, when the new database is open, has its rate fields and is named in
  // the session.
  dialog.ForEachCreatedPage([](TVELLPage& page) { page.DatabaseChanged(); });
}

std::string SIRFixture::SampleRateFile() {
  return ReferentRateTablePath(std::string(ORBALUX_SAMPLES) + "/database", kSampleTableId);
}

// Only writes the folder and registers the tables; the catalogue learns of them when the caller
// passes the returned folder to UseLocations.
std::string SIRFixture::UserLocation(const std::string& name,
                                     const std::vector<std::pair<int32_t, std::string>>& tables,
                                     const std::function<void(TSession&)>& edit) {
  const std::string folder = Folder(name) + "/";
  for (const auto& [id, title] : tables) {
    const std::string target = ReferentRateTablePath(folder, id);
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    TSession session;
    CBFFile file;
    // Opened anew for each table, so an edit starts from the sample's session and not from the
    // previous table's edited one.
    OpenCaseListMatrix(SampleRateFile().c_str(), session, file);
    if (edit) {
      edit(session);
      EXPECT_TRUE(SaveCaseListMatrix(nullptr, target.c_str(), &file, &session, false)) << target;
    } else {
      // copy_file throws when the target already exists.
      std::filesystem::copy_file(SampleRateFile(), target);
    }
    // The session is registered after the edit, so the entry in database.ini describes the table
    // as saved.
    RegisterReferentRateTable(folder, title.c_str(), id, session);
  }
  return folder;
}

TMDISIRSession& SIRFixture::SIRWindow(const TSession* session) {
  // The client takes over the window, so the reference returned is good only until the session
  // windows are closed.
  auto& window = Client().Adopt(std::make_unique<TMDISIRSession>(Client(), session, "", catalogue_));
  window.Create();
  return window;
}

}  // namespace session_test
