// The missing-database dialog in its three modes: the rows each mode lists, the chosen ID, Cancel while a session
// opens for a second start, and the layout.
#include <gtest/gtest.h>

#include <QWidget>
#include <fstream>
#include <string>
#include <vector>

#include "client/sessionui/common/missing_database_dialog.h"
#include "client/shell/layout_metrics.h"
#include "client/shell/qel_app.h"
#include "engine/prefs/preferences.h"
#include "tests/client/sessionui/common/session_fixture.h"
#include "tests/support/ui/list_texts.h"

namespace session_test {
namespace {

// Makes the resize and minimum-size handlers callable from a test, so the layout can be checked
// for exact sizes without a window system sending the messages.
class TOpenMissingDialog : public TMissingDatabaseDialog {
 public:
  using TMissingDatabaseDialog::EvGetMinMaxInfo;
  using TMissingDatabaseDialog::EvSize;
  using TMissingDatabaseDialog::TMissingDatabaseDialog;
};

// The temporary stream closes at the end of the statement, so the file has its full length on disk
// before the next line runs. The filler is no real definition text, so the tests here can rest
// only on a file's size and place.
void WriteFile(const std::string& path, size_t bytes) {
  std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

class MissingDatabaseTest : public SessionFixture {
 protected:
  // Database 5 jumps from LinkDBID1 to LinkDBID3, which makes the gap. Database 3 is the target of
  // links as well as the owner of current.fmt, so the linked and the import tests share it.
  MissingDatabaseTest() {
    ExtendCatalogue([](QmIniFile& ini) {
      AddDatabaseSection(ini, 5, "Gapped Links",
                         {{"LinkDBID1", "2"},
                          {"LinkFields1", "PatID~Reg"},
                          {"LinkDBName1", "Patients"},
                          {"LinkDBID3", "3"},
                          {"UserFormat", "big.fmt"}});
      // No section is added for 77 here, so the first link leads nowhere while the second leads to
      // database 3.
      AddDatabaseSection(
          ini, 6, "Unknown First Link",
          {{"LinkDBID1", "77"}, {"LinkDBID2", "3"}, {"LinkDBName2", "Third"}, {"UserFormat", "small.fmt"}});
      AddDatabaseSection(ini, 3, "Third", {{"UserFormat", "current.fmt"}});
    });
    QmString folder;
    TPreferences().GetDataUser(folder, true);
    // File names are appended to this path directly, so it has to end with a separator.
    userFolder = folder.GetCString();
    // The two sizes lie on either side of the smallest file the import mode lists: database 5 with
    // 16 bytes appears there, database 6 with 15 does not.
    WriteFile(userFolder + "big.fmt", 16);
    WriteFile(userFolder + "small.fmt", 15);
    WriteFile(userFolder + "current.fmt", 400);
  }

  // Runs the dialog, the script on its box.
  int Run(TMissingDatabaseDialog& dialog, const std::function<void(TDialogDriver&)>& script) {
    // The script must be queued first, because Execute returns only after the dialog has been
    // closed from inside it.
    ui.ExpectDialog("MissingDatabaseBox", script);
    return dialog.Execute();
  }

  // The result is dereferenced unchecked, so the ID must be one the catalogue holds.
  QmIniSection& Section(int32_t id) { return *catalogue_.GetSectionByID(id, kDatabaseList); }

  std::string userFolder;
};

TEST_F(MissingDatabaseTest, LinkedModeListsTheLinksUpToTheFirstGapAndSkipsUnknownDatabases) {
  // Link 1 gives database 2. Link 2 has no ID, which ends the search, so link 3 and its database 3
  // never become a row.
  TMissingDatabaseDialog gapped(host_.get(), catalogue_, Section(5), 0);
  Run(gapped, [&](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), "Select Linked Database");
    EXPECT_EQ(d.GetText(TMissingDatabaseDialog::kNameId), "Gapped Links");
    const TDatabaseList& list = gapped.GetList();
    EXPECT_EQ(ColumnTexts(list, TDatabaseList::kIdColumn), std::vector<std::string>{"2"});
    EXPECT_EQ(list.GetItemText(0, TDatabaseList::kLinkedByColumn), "PatID, Reg");
    EXPECT_EQ(list.GetItemText(0, TDatabaseList::kLinkedToColumn), "Patients");
    EXPECT_EQ(list.GetItemText(0, TDatabaseList::kLinkIdColumn), "2");
    EXPECT_EQ(list.GetItemText(0, TDatabaseList::kNameColumn), "Gapped Links");
    // The name column is filled but has no width, so the user doesn't see it in this mode.
    EXPECT_EQ(list.GetColumnWidth(TDatabaseList::kNameColumn), 0);
    d.Click(IDOK);
  });
  EXPECT_EQ(gapped.GetChosenID(), 2) << "the first row is selected";

  TMissingDatabaseDialog unknown(host_.get(), catalogue_, Section(6), 3);
  // An unknown ID is passed over and the search goes on, unlike a missing number: 77 gives no row
  // and link 2 still gives database 3.
  Run(unknown, [&](TDialogDriver& d) {
    EXPECT_EQ(ColumnTexts(unknown.GetList(), TDatabaseList::kIdColumn), std::vector<std::string>{"3"});
    EXPECT_EQ(unknown.GetList().GetItemText(0, TDatabaseList::kLinkedToColumn), "Third");
    d.Click(IDOK);
  });
  EXPECT_EQ(unknown.GetChosenID(), 3);
}

TEST_F(MissingDatabaseTest, MissingModeCopiesTheSourceRowsAndFollowsTheSelection) {
  // The source list needs a window of its own before it can take columns and rows, so it borrows a
  // second box made from the same template.
  TDialog box(host_.get(), "MissingDatabaseBox");
  TDatabaseList source(&box, TMissingDatabaseDialog::kListId);
  box.Create();
  // This column comes on top of the seven standard ones and must not reach the dialog's copy.
  source.SetColumns("Pop Variables~PopVars~13");
  TObDatabase database(catalogue_);
  for (const int32_t id : {1, 5, 3}) {
    source.AddDatabase(Section(id), &database);
  }
  // The first pass allows Cancel. In the second a remote open is pending, and Cancel must be
  // disabled.
  for (const int remoteOpens : {0, 1}) {
    GetQelApp()->RemoteOpenCount = remoteOpens;
    TOpenMissingDialog dialog(host_.get(), catalogue_, &source, "Gone (Database ID = 42)");
    Run(dialog, [&](TDialogDriver& d) {
      EXPECT_EQ(d.GetText(TMissingDatabaseDialog::kMessageId),
                "The following database used in this session, no longer exists or is no longer\u00A0supported by "
                "this session type.\u00A0 Please select a new database for this session.");
      EXPECT_EQ(d.GetText(TMissingDatabaseDialog::kNameId), "Gone (Database ID = 42)");
      EXPECT_EQ(d.IsEnabled(IDCANCEL), remoteOpens == 0);
      const TDatabaseList& list = dialog.GetList();
      EXPECT_EQ(ColumnTexts(list, TDatabaseList::kIdColumn), (std::vector<std::string>{"1", "5", "3"}));
      EXPECT_EQ(ColumnTexts(list, TDatabaseList::kLinkedToColumn), ColumnTexts(source, TDatabaseList::kLinkedToColumn));
      EXPECT_EQ(list.TListWindow::GetColumnCount(), 7) << "extra columns are not copied";
      EXPECT_EQ(dialog.GetChosenID(), 1);
      d.ClickRow(TMissingDatabaseDialog::kListId, 2);
      EXPECT_EQ(dialog.GetChosenID(), 3);
      // The row number in this message counts from one: 2 means the second row, database 5. Zero
      // stands for no row and leaves the choice as it was.
      dialog.HandleMessage(WM_ROWCLICKED, TMissingDatabaseDialog::kListId, 2);
      EXPECT_EQ(dialog.GetChosenID(), 5);
      dialog.HandleMessage(WM_ROWCLICKED, TMissingDatabaseDialog::kListId, 0);
      EXPECT_EQ(dialog.GetChosenID(), 5);

      // The pixel values below hold only at scale 1. A failed ASSERT leaves just this script, not
      // the whole test.
      ASSERT_EQ(ScreenScale, 1.0);
      TMinMaxInfo info{};
      dialog.EvGetMinMaxInfo(info);
      EXPECT_EQ(info.ptMinTrackSize.x, 500);
      EXPECT_EQ(info.ptMinTrackSize.y, 358);
      dialog.EvSize(0, TSize{500, 358});
      const auto at = [&](int id) { return dialog.GetControlWidget(id)->geometry(); };
      // Margins are 12 pixels, so the width is 500 - 24 = 476. The list ends at 84 + 233 = 317, 6
      // above the buttons. These are set from the right edge in steps of 79 (75 wide, 4 apart),
      // the last ending at 413 + 75 = 488.
      EXPECT_EQ(at(101), QRect(12, 12, 476, 30));
      EXPECT_EQ(at(103), QRect(12, 46, 476, 30));
      EXPECT_EQ(at(102), QRect(12, 84, 476, 233));
      EXPECT_EQ(at(IDOK), QRect(255, 323, 75, 23));
      EXPECT_EQ(at(IDCANCEL), QRect(334, 323, 75, 23));
      EXPECT_EQ(at(9), QRect(413, 323, 75, 23));
      d.Click(IDOK);
    });
  }
  // The count belongs to the application object and outlives this test, so it is put back.
  GetQelApp()->RemoteOpenCount = 0;
  box.Destroy();
}

TEST_F(MissingDatabaseTest, ImportModeListsOtherFilesWithDefinitions) {
  // A user file named with a folder part is none, even where it holds definitions.
  ExtendCatalogue([](QmIniFile& ini) { AddDatabaseSection(ini, 8, "Outside", {{"UserFormat", "../outside.fmt"}}); });
  // At 400 bytes this file is well over the size limit, so only its folder part can keep database
  // 8 out of the list.
  WriteFile(userFolder + "../outside.fmt", 400);
  // With no source list, the path selects the import mode and also names the file that must not be
  // offered.
  TMissingDatabaseDialog dialog(host_.get(), catalogue_, nullptr, (userFolder + "current.fmt").c_str());
  Run(dialog, [&](TDialogDriver& d) {
    EXPECT_EQ(d.GetText(TMissingDatabaseDialog::kMessageId),
              "The following databases may contain user variable definitions.");
    const TDatabaseList& list = dialog.GetList();
    // Of the databases added for these tests, 3 owns the current file, 6 has too small a file and
    // 8 points outside the folder, which leaves 5.
    EXPECT_EQ(ColumnTexts(list, TDatabaseList::kIdColumn), std::vector<std::string>{"5"});
    EXPECT_EQ(list.GetItemText(0, TDatabaseList::kLocationColumn), userFolder + "big.fmt");
    EXPECT_EQ(list.GetItemText(0, TDatabaseList::kOrderColumn),
              std::to_string(catalogue_.GetEntryKey(catalogue_.FindEntry(5, kDatabaseList), kDatabaseList)));
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog.GetChosenID(), 5);
}

}  // namespace
}  // namespace session_test
