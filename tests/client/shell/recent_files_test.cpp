// The recent files: the list kept in the settings, its items before Exit (rebuilt each time the menu opens), the
// message that reopens an entry, and the record of the application's file dialogs.
#include "client/shell/recent_files.h"

#include <gtest/gtest.h>

#include <QMenu>

#include <string>
#include <vector>

#include "client/shell/shell_ids.h"
#include "engine/prefs/registry_store.h"
#include "engine/session/statistic_codes.h"
#include "tests/client/shell/open_fixtures.h"
#include "tests/client/shell/shell_fixture.h"

namespace shell_test {
namespace {

constexpr const char* kKey = TPreferences::kKey;

std::vector<std::string> Stored(int count) {
  std::vector<std::string> entries;
  const TRegistryStore store;
  for (int i = 0; i < count; ++i) {
    // Reads the settings directly, past the list object. A missing value gives "-", so it can be
    // told from a slot that was written empty.
    entries.push_back(store.GetText(kKey, ("MRU" + std::to_string(i)).c_str()).value_or("-"));
  }
  return entries;
}

using RecentFilesTest = ShellFixture;

TEST_F(RecentFilesTest, AddingPutsAFileFirstOnceAndTheOldestMovesPastTheShownOnes) {
  // Six entries are shown, but one slot more is written: after seven additions the oldest stands
  // in MRU6, where neither FindEntry nor GetEntry reaches it.
  TRegRecentFiles recent(kKey, 6);
  EXPECT_EQ(TRegistryStore().GetInteger(kKey, "MRUCount"), 6);
  for (const char* path : {"/d/1.vi", "/d/2.vi", "/d/3.vi"}) {
    recent.AddFile(path);
  }
  // The entry takes over the spelling given last, so "/D/2.VI" replaces "/d/2.vi".
  recent.AddFile("/D/2.VI");
  EXPECT_EQ(Stored(4), (std::vector<std::string>{"/D/2.VI", "/d/3.vi", "/d/1.vi", ""}))
      << "the same file in another letter case moves to the top without a duplicate";
  for (const char* path : {"/d/4.vi", "/d/5.vi", "/d/6.vi", "/d/7.vi"}) {
    recent.AddFile(path);
  }
  EXPECT_EQ(Stored(7),
            (std::vector<std::string>{"/d/7.vi", "/d/6.vi", "/d/5.vi", "/d/4.vi", "/D/2.VI", "/d/3.vi", "/d/1.vi"}))
      << "the oldest of seven is written to MRU6, past the six shown";
  EXPECT_EQ(recent.FindEntry("/d/1.vi"), -1);
  EXPECT_EQ(recent.FindEntry("/d/3.VI"), 5);
  std::string path;
  // Menu commands are CM_RECENTFILE plus the index, so with six entries +5 is the last valid one
  // and +6 is refused.
  EXPECT_TRUE(recent.GetEntry(CM_RECENTFILE + 5, path));
  EXPECT_EQ(path, "/d/3.vi");
  EXPECT_FALSE(recent.GetEntry(CM_RECENTFILE + 6, path));
  recent.RemoveEntry(6);
  recent.RemoveEntry(-1);
  EXPECT_EQ(recent.FindEntry("/d/3.vi"), 5) << "an index outside the list removes nothing";
  recent.RemoveEntry(0);
  // The entries move up by one and the last shown slot is emptied. /d/1.vi does not come back from
  // MRU6.
  EXPECT_EQ(Stored(6), (std::vector<std::string>{"/d/6.vi", "/d/5.vi", "/d/4.vi", "/D/2.VI", "/d/3.vi", ""}));

  TRegRecentFiles many(kKey, 12);
  EXPECT_EQ(many.GetCount(), 10) << "at most ten";
  const std::string long_path(300, 'x');
  many.AddFile("/" + long_path);
  EXPECT_TRUE(many.GetEntry(CM_RECENTFILE, path));
  EXPECT_EQ(path, "/" + long_path) << "a long path is kept whole";
}

TEST(SqueezePath, KeepsTheRootAndTheFileNameAndAsManyLastFoldersAsFit) {
  struct Case {
    std::string path;
    std::string shown;
  };
  // With a limit of 50 the second path keeps four folders and has 45 characters; "/projects" would
  // make it 54. A drive such as "C:\" is kept as the root. In the last case the name alone is over
  // the limit, so it stays whole, the root is dropped and the result is longer than 50.
  const Case cases[] = {
      {"/home/ann/rates.vim", "/home/ann/rates.vim"},
      {"/home/ann/projects/registry/sessions/2024/rates/results.vim", "/.../registry/sessions/2024/rates/results.vim"},
      {"/home/ann/projects/registry/sessions/2024/a-results-file-with-a-long-name.vim",
       "/.../2024/a-results-file-with-a-long-name.vim"},
      {"C:\\Users\\ann\\Documents\\Registry\\Sessions\\2024\\rates-by-county.vim",
       "C:\\...\\Registry\\Sessions\\2024\\rates-by-county.vim"},
      {"/x/an-extraordinarily-long-name-of-a-session-file-that-stays-whole.vi",
       ".../an-extraordinarily-long-name-of-a-session-file-that-stays-whole.vi"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SqueezePath(c.path, 50), c.shown) << c.path;
  }
}

TEST_F(RecentFilesTest, TheItemsStandBeforeExitWithOneSeparatorAndReopenTheirFiles) {
  Start();
  // Long enough that the matrix's path must be shortened; the two size checks below make sure that
  // it was.
  const std::string d = Folder("a-folder-with-a-rather-long-name/and-another-one");
  const std::string matrix = WriteMatrix(d + "/rates.vim", statistic_codes::kCrudeRates);
  // This file exists and the next one does not. The file added last stands first, so gone.vim
  // becomes item 1.
  application->AddFile(matrix);
  application->AddFile(d + "/gone.vim");
  auto* file = static_cast<QMenu*>(Frame().GetMenuBar().GetSubMenu(0).GetWidget());
  auto items = [file] {
    std::vector<std::string> texts;
    for (const QAction* action : file->actions()) {
      texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    }
    // The last four actions are the two files, one separator and Exit; the commands before them
    // are left out.
    return std::vector<std::string>(texts.end() - 4, texts.end());
  };
  const std::string first = "&1 " + SqueezePath(d + "/gone.vim", 50);
  const std::string second = "&2 " + SqueezePath(matrix, 50);
  EXPECT_LE(SqueezePath(matrix, 50).size(), 50u);
  EXPECT_LT(SqueezePath(matrix, 50).size(), matrix.size());
  for (int opening = 0; opening < 2; ++opening) {
    // The signal makes the menu rebuild its items without being shown.
    emit file->aboutToShow();
    EXPECT_EQ(items(), (std::vector<std::string>{first, second, "-", "E&xit"})) << "opening " << opening;
  }

  const uint32_t message = application->GetMessage();
  ui.ExpectBox("ALERT:\n\nFile not found.", d + "/gone.vim");
  // Entry 0 is the missing file. It brings the message but stays in the list, so the matrix is
  // still entry 1 on the next line. Entry 2 does not exist, and its command opens nothing.
  Frame().HandleMessage(message, CM_RECENTFILE, 0);
  Frame().HandleMessage(message, CM_RECENTFILE + 1, 0);
  Frame().HandleMessage(message, CM_RECENTFILE + 2, 0);
  EXPECT_EQ(Windows(), std::vector<std::string>{"TMDIIncidenceMatrix Rate Matrix - " + matrix});
  emit file->aboutToShow();
  // Only the digit after the "&" changes: "&2 path" becomes "&1 path" by keeping the first
  // character and all from the third on.
  EXPECT_EQ(items(), (std::vector<std::string>{second.substr(0, 1) + "1" + second.substr(2),
                                               first.substr(0, 1) + "2" + first.substr(2), "-", "E&xit"}))
      << "reopening moved the file to the top";
}

TEST_F(RecentFilesTest, TheDialogRecordTakesFiltersAndStartsInTheUserFolderUntilADialogSucceeds) {
  // Stored before Start, so that the application already begins with this folder.
  TPreferences().SetDataUser(Folder("user").c_str());
  Start();
  EXPECT_EQ(application->GetInitialDir(), Path("user") + "/");
  application->SetFileFilter("Text Files (*.txt)|*.txt|");
  EXPECT_EQ(application->GetDialogData().GetFilterPairs(),
            (std::vector<std::pair<std::string, std::string>>{{"Text Files (*.txt)", "*.txt"}}));
  const char list[] = "Rate Files\0*.vi\0All Files\0*.*\0";
  // The length is passed because the text holds zero characters; built from the pointer alone, the
  // string would end after "Rate Files". sizeof also counts the closing zero of the literal, so
  // the list ends with two.
  application->SetFileFilter(std::string(list, sizeof list));
  EXPECT_EQ(application->GetDialogData().GetFilterPairs().size(), 2u);

  ui.ExpectFileOpen()
      .Inspect([this](const TOpenSaveData& data) { EXPECT_EQ(data.InitialDir, Path("user") + "/"); })
      .Cancel();
  EXPECT_FALSE(application->OpenFileDialog(&Frame()));
  EXPECT_EQ(application->GetInitialDir(), Path("user") + "/") << "a cancelled dialog keeps it";
  ui.ExpectFileSave().Choose({Path("user/out.vi")});
  EXPECT_TRUE(application->SaveFileDialog(&Frame()));
  // After the successful save the record no longer names a folder, although the file was saved in
  // the user folder.
  ui.ExpectFileOpen().Inspect([](const TOpenSaveData& data) { EXPECT_EQ(data.InitialDir, ""); }).Cancel();
  application->OpenFileDialog(&Frame());
}

}  // namespace
}  // namespace shell_test
