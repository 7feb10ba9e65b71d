/*
 * Builds a private folder holding the sample database, which tests may edit, and opens MP-SIR
 * windows on it through one shared catalogue. An edit is written to disk first and then reloaded
 * into the catalogue by UseLocations, so a window should be made after the edits it is to see. The
 * session builders leave the fixture's state alone, while ChangeDatabase swaps the database under
 * a dialog that is already open.
 */
#include "tests/client/sessionui/sir_fixture.h"

#include <filesystem>

#include "client/dictionary/dictionary_templates.h"
#include "client/printing/printing_templates.h"
#include "client/sessionui/kind_session_windows.h"
#include "client/sessionui/rate_table_reader.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_database.h"
#include "engine/session/session.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "library/io/qm_io.h"

namespace session_test {

SIRFixture::SIRFixture() : sampleFolder_(Folder("sample") + "/") {
  RegisterDictionaryTemplates();
  RegisterPrintingTemplates();
  RegisterSessionMenus();
  InstallRateTableReader();
  const std::filesystem::path samples = std::string(ORBALUX_SAMPLES) + "/database";
  for (const auto& entry : std::filesystem::directory_iterator(samples)) {
    const std::filesystem::path target = sampleFolder_ / entry.path().filename();
    if (entry.path().filename() == "database.ini") {
      // A real copy, because EditSampleIni writes this file, and a write through a link would
      // change the shared samples.
      std::filesystem::copy_file(entry.path(), target);
    } else {
      std::filesystem::create_symlink(entry.path(), target);
    }
  }
  EditSampleIni([](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("MPSIR", "true"); });
}

void SIRFixture::EditSampleIni(const std::function<void(QmIniFile&)>& edit) {
  QmIniFile ini((sampleFolder_ + "database.ini").c_str(), true, false, kCatalogIniOpenMode);
  edit(ini);
  ini.Write(true, kCatalogIniOpenMode);
  // Reloading with an empty list also drops folders that an earlier UseLocations call added.
  UseLocations({});
}

TSession SIRFixture::SampleSession() {
  TSession session(11);
  QmIO stream((std::string(ORBALUX_SAMPLES) + "/mpsir.vm").c_str(), QM_IO_READ);
  session.Read(stream);
  return session;
}

void SIRFixture::UseLocations(const std::vector<std::string>& folders) {
  catalogue_.Clear();
  catalogue_.AddLocation(sampleFolder_.c_str());
  for (const std::string& folder : folders) {
    catalogue_.AddLocation(folder.c_str());
  }
  EXPECT_TRUE(catalogue_.VerifyDataLocations(nullptr, true));
}

void SIRFixture::EditSampleFormats(const std::function<void(QmIniFile&)>& edit) {
  const std::string path = sampleFolder_ + "registry.fmt";
  // The entry starts as a link into the shared samples, so it is removed before a real file takes
  // its place. Each call thus begins from the original formats, whereas edits to database.ini add
  // up.
  std::filesystem::remove(path);
  std::filesystem::copy_file(std::string(ORBALUX_SAMPLES) + "/database/registry.fmt", path);
  QmIniFile formats(path.c_str(), true, false, kCatalogIniOpenMode);
  edit(formats);
  formats.Write(true, kCatalogIniOpenMode);
  UseLocations({});
}

void SIRFixture::AddSampleDatabaseCopies(
    const std::vector<std::pair<int32_t, std::vector<std::pair<std::string, std::string>>>>& copies) {
  EditSampleIni([&](QmIniFile& ini) {
    for (const auto& [id, lines] : copies) {
      QmIniSection copy(*ini.GetSection("Database 1"));
      // The count grows with each added section: with 3 sections in the file, the first copy
      // becomes "Database 4" and the next "Database 5".
      copy.SetName((std::string("Database ") + std::to_string(ini.GetNumSections() + 1)).c_str());
      QmIniSection& section = ini.AddSection(copy);
      section.SetInt("ID", id);
      section.SetString("Name", ("Sample copy " + std::to_string(id)).c_str());
      // Applied last, so a caller's line can replace the ID or name set above, or the MPSIR entry
      // inherited from "Database 1".
      for (const auto& [key, value] : lines) {
        section.SetString(key.c_str(), value.c_str());
      }
    }
  });
}

// Differs from NewSession only in parameter 12.
TSession SIRFixture::Stored(int32_t databaseId) {
  TSession session(11);
  session.SetParameter(12, 1);
  session.SetParameter(1, databaseId);
  session.SetParameter(20, kSampleTableId);
  return session;
}

TSession SIRFixture::NewSession(int32_t databaseId) {
  TSession session(11);
  session.SetParameter(1, databaseId);
  session.SetParameter(20, kSampleTableId);
  return session;
}

void SIRFixture::ChangeDatabase(TSIRDialog& dialog, int32_t id) {
  dialog.Database->Close();
  // A failure here leaves only this helper; the calling test runs on with the database closed.
  ASSERT_TRUE(dialog.Database->Open(*catalogue_.GetSectionByID(id, kDatabaseList), 0));
  dialog.Database->AddRatebaseFields();
  // The session must name the new database before the pages are told, since they may look at both.
  dialog.Session.SetParameter(1, id);
  dialog.ForEachCreatedPage([](TVELLPage& page) { page.DatabaseChanged(); });
}

TMDISIRSession& SIRFixture::SIRWindow(const TSession* session) {
  auto& window = Client().Adopt(std::make_unique<TMDISIRSession>(Client(), session, "", catalogue_));
  window.Create();
  return window;
}

}  // namespace session_test
