/*
 * Builds the surroundings of the session tests: a generated registry database in the test's
 * folder, a catalogue that reads it, and dialogs or session windows opened on it. The constructor
 * writes the database before the catalogue verifies it, and the dialogs then find their database
 * there by ID. Dialogs from MakeDialog belong to the fixture, while those from SessionWindow
 * belong to their windows, so each kind has its own closing path. ExtendCatalogue and UseLayout
 * change the files on disk and then load the catalogue again.
 */
#include "tests/client/sessionui/common/session_fixture.h"

#include <filesystem>

#include "apps/make_database/database_generator.h"
#include "client/jobs/job_templates.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/user_var_struct.h"
#include "engine/prefs/preferences.h"
#include "platform/ui/dialog_template.h"
#include "tests/support/cached_registry_database.h"

namespace session_test {

namespace {

// The generated database of the fixture, laid out as the layout says, in the folder.
void WriteDatabase(const std::string& folder, const synthetic_registry::DatabaseLayout& layout) {
  // Only the folder and the layout vary. The case count and the seed are fixed, so tests with the
  // same layout ask for the same data.
  synthetic_registry::RegistryDatabaseOptions options;
  options.folder = folder;
  options.cases = 20;
  options.seed = 5;
  options.layout = layout;
  test_support::WriteCachedRegistryDatabase(options);
}

}  // namespace

SessionFixture::SessionFixture() {
  Start();
  RegisterJobTemplates();
  RegisterSessionTemplates();
  // TKindPage passes the name "KindPage" to its base class, so the template has to be registered
  // under that name before a page is created.
  RegisterDialogTemplate({"KindPage", "", {200, 100}, kDialogFont, {{101, kEdit | kBorder, "", {4, 4, 100, 12}}}});
  TPreferences().SetDataUser(Folder("user").c_str());
  WriteDatabase(Folder("registry"), {});
  catalogue_.AddLocation(Folder("registry").c_str());
  // GoogleTest's fatal assertions cannot be used in a constructor, so a failure here is recorded
  // and construction goes on.
  EXPECT_TRUE(catalogue_.VerifyDataLocations(nullptr, false));
  host_ = std::make_unique<THostWindow>();
  host_->Create();
}

SessionFixture::~SessionFixture() {
  // Teardown runs from the inside out: databases closed and dialogs destroyed, then the host
  // window that is their parent, and last the catalogue they were built on.
  for (auto& dialog : dialogs_) {
    dialog->Database->Close();
    dialog->Destroy();
  }
  dialogs_.clear();
  host_->Destroy();
  catalogue_.Clear();
}

// The returned reference stays valid when later calls grow dialogs_, because the vector holds
// pointers. With create false the caller sets up the pages and calls Create itself.
TKindDialog& SessionFixture::MakeDialog(int pages, const TSession* session, bool create) {
  dialogs_.push_back(std::make_unique<TKindDialog>(host_.get(), session, catalogue_, log, pages));
  TKindDialog& dialog = *dialogs_.back();
  EXPECT_TRUE(dialog.Database->Open(*catalogue_.GetSectionByID(1, kDatabaseList), 0));
  if (create) {
    dialog.Create();
  }
  return dialog;
}

void SessionFixture::Show(TKindDialog& dialog, const std::vector<int>& order) {
  for (const int index : order) {
    dialog.SelectPage(index);
  }
}

// The dialog moves into the window and is not in dialogs_, so the destructor's loop does not reach
// its database. CloseSessionWindows closes it instead.
TTestSessionWindow& SessionFixture::SessionWindow(int32_t statistic, int32_t databaseId) {
  const TSession session(statistic);
  auto dialog = std::make_unique<TKindDialog>(nullptr, &session, catalogue_, log, 2);
  EXPECT_TRUE(dialog->Database->Open(*catalogue_.GetSectionByID(databaseId, kDatabaseList), 0));
  dialog->DatabaseAvailable = true;
  auto& window = Client().Adopt(std::make_unique<TTestSessionWindow>(Client(), std::move(dialog), ""));
  window.Create();
  return window;
}

void SessionFixture::CloseSessionWindows() {
  // The databases are reached through the windows, so they are closed while the windows still
  // exist. The cast passes over other children, such as job windows.
  Client().ForEach([](TWindow& child) {
    if (auto* window = dynamic_cast<TMDISession*>(&child)) {
      window->Dialog().Database->Close();
    }
  });
  CloseWindows();
}

void SessionFixture::ExtendCatalogue(const std::function<void(QmIniFile&)>& edit) {
  const std::string path = Folder("registry") + "/" + kDatabaseIniName;
  {
    // The inner block ends the ini object's life after the write, before the catalogue reads the
    // file again.
    QmIniFile ini(path.c_str(), true, false, kCatalogIniOpenMode);
    edit(ini);
    ini.Write(true, kCatalogIniOpenMode);
  }
  catalogue_.Clear();
  catalogue_.AddLocation(Folder("registry").c_str());
  EXPECT_TRUE(catalogue_.VerifyDataLocations(nullptr, false));
}

void SessionFixture::UseLayout(const synthetic_registry::DatabaseLayout& layout) {
  // This also deletes earlier edits to database.ini, so a test that needs both calls UseLayout
  // before ExtendCatalogue. The empty edit below serves only to reload the catalogue.
  std::filesystem::remove_all(Folder("registry"));
  WriteDatabase(Folder("registry"), layout);
  ExtendCatalogue([](QmIniFile&) {});
}

QmIniSection& SessionFixture::AddDatabaseSection(QmIniFile& ini, int32_t id, const char* name,
                                                 const std::vector<std::pair<std::string, std::string>>& lines,
                                                 const char* source) {
  QmIniSection copy(*ini.GetSection(source));
  // The number follows the sections already in the file: with two present, the new one is
  // "Database 3". The source section must exist, as it is copied without a check.
  copy.SetName((std::string("Database ") + std::to_string(ini.GetNumSections() + 1)).c_str());
  QmIniSection& section = ini.AddSection(copy);
  section.SetInt("ID", id);
  section.SetString("Name", name);
  for (const auto& [key, value] : lines) {
    section.SetString(key.c_str(), value.c_str());
  }
  return section;
}

std::vector<std::string> SessionFixture::Titles(const TSession& session) const {
  std::vector<std::string> titles;
  for (int32_t n = 0; n < session.GetNumTitleLines(); ++n) {
    titles.emplace_back(session.GetTitleLine(n));
  }
  return titles;
}

void SessionFixture::AddRegrouping(TObDatabase& database, const char* name, const char* base,
                                   const std::vector<std::pair<std::string, std::string>>& lines) {
  UserVarStruct definition;
  definition.name = name;
  definition.baseName = base;
  definition.format.SetName(name);
  for (const auto& [value, label] : lines) {
    definition.format.AddLine(value.c_str(), label.c_str());
  }
  // A failed ASSERT leaves only this helper; the calling test carries on.
  ASSERT_TRUE(database.AddUserVariable(definition));
}

TSessionVar MergedVariable(const std::string& name, int32_t dimension,
                           const std::vector<std::pair<std::string, std::string>>& groupings) {
  TSessionVar variable(name.c_str(), dimension, 0, TSessionVar::kNotSpecified);
  variable.SetName(name.c_str());
  variable.SetOrigin(TSessionVar::kMerged);
  int n = 1;
  for (const auto& [label, statement] : groupings) {
    // Groupings are numbered from 1 in the order given, so the first gets the value "1".
    variable.AddFormat(label.c_str(), std::to_string(n++).c_str(), statement.c_str());
  }
  return variable;
}

void AddMergedVariable(TObDatabase& database, const std::string& name,
                       const std::vector<std::pair<std::string, std::string>>& groupings) {
  UserVarStruct merged;
  merged.name = name.c_str();
  merged.variableKind = UserVarStruct::kMergedKind;
  merged.format.SetName(name.c_str());
  merged.mergedFormat.SetName(("MergedVar~" + name).c_str());
  int n = 1;
  for (const auto& [label, statement] : groupings) {
    const std::string value = std::to_string(n++);
    merged.format.AddLine(value.c_str(), (label + "~" + statement).c_str());
    merged.mergedFormat.AddLine(value.c_str(), statement.c_str());
  }
  ASSERT_TRUE(database.AddUserVariable(merged));
}

}  // namespace session_test
