// The export/import dialog over a session window's database: the export's file name rules, its list, the
// overwrite question and the formats handed over; the import's file, its list without reserved names, the results
// 1 and 120, an unreadable file, and another database's user file named with a folder part.
#include "client/dictionary/user_var_export_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "client/dictionary/dictionary_templates.h"
#include "engine/catalog/ob_database.h"
#include "engine/prefs/preferences.h"
#include "library/formats/qm_format.h"
#include "library/io/qm_file_name.h"
#include "tests/client/sessionui/common/session_fixture.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using X = TUserVarExportDialog;

// Opens TUserVarExportDialog directly in each of its two modes, without the commands that normally
// act on its outcome. A test passes in an empty QmFormatDict, queues a script for the dialog and
// calls Execute. The return value tells how the dialog ended, and the dictionary then carries the
// chosen file name and formats. This import file holds two well-formed variables, but Latency is a
// reserved name, so only Sex Pair may reach the list.
constexpr const char* kImportFile =
    "[Field Links]\r\nSex Pair=Sex\r\nLatency=Sex\r\n\r\n"
    "[Format=Sex Pair]\r\n1-2=Both\r\n\r\n"
    "[Format=Latency]\r\n1=One\r\n\r\n";

// Holds what both modes share: the registered templates, the session's database, paths in one test
// folder and the reading of a dictionary's names.
class UserVarExportDialogTest : public SessionFixture {
 protected:
  UserVarExportDialogTest() { RegisterDictionaryTemplates(); }
  ~UserVarExportDialogTest() override { CloseSessionWindows(); }

  // The reference points into the session window, so it is good only while that window is open;
  // the destructor closes it after the test body.
  TObDatabase& Database() {
    TTestSessionWindow& window = SessionWindow();
    return *window.Dialog().Database;
  }
  std::string Path(const char* name) { return Folder("fmx") + "/" + name; }
  // Keeps the dictionary's own order, so a comparison also checks the order in which the formats
  // were handed over.
  static std::vector<std::string> Names(const QmFormatDict& formats) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < formats.GetNumLoadedFormats(); ++i) {
      names.emplace_back(formats.GetFormatName(i));
    }
    return names;
  }
};

TEST_F(UserVarExportDialogTest, ExportNamesItsFileAndAsksBeforeOverwriting) {
  TObDatabase& database = Database();
  AddRegrouping(database, "Sex Pair", "Sex", {{"1-2", "Both"}});
  AddRegrouping(database, "Sex One", "Sex", {{"1", "Male"}});
  const std::string existing = Path("old.fmx");
  io_test::WriteAll(existing, "old");
  QmFormatDict formats(nullptr, false, 'I');
  X dialog(nullptr, database, formats, X::kExportMode);
  // Filled inside the script and compared after Execute, when the dialog's list is gone.
  std::vector<std::string> listed;
  ui.ExpectDialog("ExportUserVarBox", [&](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), "Export Variable Definitions");
    // The proposed name is already expanded to a full path.
    EXPECT_EQ(d.GetText(X::kFileNameId), QmFileName("export.fmx").GetFullPath().GetCString());
    EXPECT_FALSE(d.IsVisible(X::kSaveId));
    EXPECT_FALSE(d.IsVisible(X::kOtherDatabaseId));
    listed = d.GetItems(X::kVariablesId);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Sex Pair"), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Sex One"), listed.end());
    EXPECT_FALSE(d.IsEnabled(IDOK)) << "nothing selected";
    d.Click(X::kSelectAllId);
    EXPECT_TRUE(d.IsEnabled(IDOK));
    // The name has no extension; moving the focus to the list is what completes it to mine.fmx.
    d.SetText(X::kFileNameId, Path("mine"));
    d.Focus(X::kVariablesId);
    EXPECT_EQ(d.GetText(X::kFileNameId), Path("mine.fmx")) << "on losing the focus";

    d.SetText(X::kFileNameId, existing);
    // Answering No clears the name but leaves the dialog open and the file with its content "old".
    ui.ExpectBox("The file: " + existing + " already exists.\n\nDo you want to overwrite it?", "Export")
        .WithType(MB_YESNO | MB_ICONQUESTION)
        .Answer(IDNO);
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(d.GetText(X::kFileNameId), "");
    EXPECT_EQ(io_test::ReadAll(existing), "old");

    // With the name now empty, OK first offers a file dialog. Only when that is cancelled too does
    // the message appear, hence the order of these two expectations.
    ui.ExpectFileSave().Cancel();
    ui.ExpectBox("No filename specified", "Filename");
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());

    // OK is clicked without moving the focus first, so the extension has to be added by OK itself.
    d.SetText(X::kFileNameId, Path("export"));
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(std::string(formats.GetName()), Path("export.fmx")) << "and on OK";
  EXPECT_EQ(Names(formats), listed) << "every selected variable, in list order";
  EXPECT_FALSE(std::filesystem::exists(Path("export.fmx"))) << "the caller writes the file";
}

TEST_F(UserVarExportDialogTest, ImportListsAFilesValidVariablesAndEndsWithItsResult) {
  TObDatabase& database = Database();
  const std::string file = Path("import.fmx");
  io_test::WriteAll(file, kImportFile);
  // The range "1-" has no end, which makes the file unreadable as a dictionary.
  io_test::WriteAll(Path("broken.fmx"), "[Format=Broken]\r\n1-=One\r\n");
  for (const bool save : {true, false}) {
    // A fresh dictionary for each pass, so that names from the first cannot satisfy the check in
    // the second.
    QmFormatDict formats(nullptr, false, 'I');
    X dialog(nullptr, database, formats, X::kImportMode);
    ui.ExpectDialog("ExportUserVarBox", [&](TDialogDriver& d) {
      EXPECT_EQ(d.Dialog().GetCaption(), "Import Variable Definitions");
      EXPECT_FALSE(d.IsEnabled(X::kFileNameId));
      EXPECT_EQ(d.IsChecked(X::kSaveId), database.IsUserFileWritable());
      EXPECT_TRUE(d.GetItems(X::kVariablesId).empty());
      // The broken file is tried first to show that a failure keeps the dialog usable: the next
      // Browse in the same dialog loads a good file.
      ui.ExpectFileSave().Choose({Path("broken.fmx")});
      ui.ExpectBox("Invalid Dictionary Import File", "Import");
      d.Click(X::kBrowseId);
      ui.ExpectFileSave()
          .Inspect([](const TOpenSaveData& data) {
            EXPECT_EQ(data.Title, "Import Variable Definitions");
            EXPECT_EQ(data.DefExt, "fmx");
            // The file is chosen through a save dialog although it is only read, so the prompt
            // about overwriting an existing file must be off.
            EXPECT_EQ(data.Flags & OFN_OVERWRITEPROMPT, 0u);
          })
          .Choose({file});
      d.Click(X::kBrowseId);
      EXPECT_EQ(d.GetText(X::kFileNameId), file);
      EXPECT_EQ(d.GetItems(X::kVariablesId), (std::vector<std::string>{"Sex Pair"})) << "Latency is reserved";
      EXPECT_TRUE(d.IsEnabled(IDOK)) << "every entry selected";
      if (d.IsChecked(X::kSaveId) != save) {
        d.Click(X::kSaveId);
      }
      d.Click(IDOK);
    });
    // With the box checked the dialog ends with the id of that box instead of IDOK; this is how
    // the caller learns that the import is to be saved.
    EXPECT_EQ(dialog.Execute(), save ? X::kSaveId : IDOK);
    EXPECT_EQ(Names(formats), (std::vector<std::string>{"Sex Pair"}));
    EXPECT_EQ(std::string(formats.GetName()), file);
  }
  EXPECT_TRUE(ui.Done());
}

TEST_F(UserVarExportDialogTest, AnotherDatabasesUserFileMustLieInTheUsersFolder) {
  // Done before Database() opens the session window, so that the catalogue the session uses
  // already contains section 7.
  ExtendCatalogue([](QmIniFile& ini) { AddDatabaseSection(ini, 7, "Elsewhere", {{"UserFormat", "../outside.fmx"}}); });
  TObDatabase& database = Database();
  QmString userFolder;
  TPreferences().GetDataUser(userFolder, true);
  // The file exists and has a valid variable. If the list stays empty below, the folder part of
  // its name is the reason, not a missing or broken file.
  io_test::WriteAll(std::string(userFolder.GetCString()) + "../outside.fmx", kImportFile);
  QmFormatDict formats(nullptr, false, 'I');
  X dialog(nullptr, database, formats, X::kImportMode);
  // A user file name that leads out of the user's folder yields an empty path.
  EXPECT_EQ(UserFormatFileOf(*database.GetCatalogue().GetSectionByID(7, kDatabaseList)), "");
  ui.ExpectDialog("ExportUserVarBox", [&](TDialogDriver& d) {
    // Queued before the click, because the database chooser opens inside it; OK accepts the
    // database it offers.
    ui.ExpectDialog("MissingDatabaseBox", [](TDialogDriver& chooser) { chooser.Click(IDOK); });
    d.Click(X::kOtherDatabaseId);
    // Nothing was loaded from the other database, so OK stays disabled and Cancel is the way out.
    EXPECT_TRUE(d.GetItems(X::kVariablesId).empty());
    EXPECT_FALSE(d.IsEnabled(IDOK));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_TRUE(ui.Done());
}

}  // namespace
}  // namespace session_test
