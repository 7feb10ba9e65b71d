// The MP-SIR Rates page over the sample database and folders of users' tables: which tables it lists and opens,
// the replacement of a session's table that is not usable, what it stores, deleting and renaming users' tables
// (seen by every MP-SIR window), viewing a table, its notices, details and layout.
#include <gtest/gtest.h>

#include <QRect>
#include <QWidget>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "client/sessionui/mpsir/rate_select_dialog.h"
#include "client/sessionui/mpsir/referent_rate_tables.h"
#include "client/sessionui/mpsir/sir_rates_page.h"
#include "client/sessionui/windows/kind_session_windows.h"
#include "client/shell/layout_metrics.h"
#include "client/shell/mpsir_rate_export_dialog.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/catalog/referent_rate_registration.h"
#include "engine/prefs/preferences.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/vell_file.h"
#include "library/core/qm_exception.h"
#include "library/formats/qm_format.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "tests/client/sessionui/mpsir/sir_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using P = TSIRRatesPage;
constexpr uint32_t kAlert = MB_OK | MB_ICONEXCLAMATION;

class SIRRatesTest : public SIRFixture {
 protected:
  // The Rates page, made the current tab.
  static TSIRRatesPage& Rates(TMDISIRSession& window) {
    // The tab is selected on each call, so a test that alternates between two windows also brings
    // the Rates page forward in the one it asks for.
    window.SIR().SelectPage(TSIRDialog::kRatesTab);
    return *window.SIR().GetRatesPage();
  }
  // The IDs of the rate list's rows, in order.
  static std::vector<int32_t> RowIds(TSIRRatesPage& page) {
    std::vector<int32_t> ids;
    for (int row = 0; row < page.GetRateList().GetItemCount(); ++row) {
      ids.push_back(page.GetRateList().GetItemID(row, false));
    }
    return ids;
  }
  // Gives 0 unless exactly one row is selected, so a comparison with a table's ID also proves that
  // there is a single selection. Row -1 asks the list for the selected row.
  static int32_t SelectedId(TSIRRatesPage& page) {
    return page.GetRateList().GetSelectedCount() == 1 ? page.GetRateList().GetItemID(-1, false) : 0;
  }
  // Rows move when the list is sorted or a table is deleted, so tests look the row up by ID just
  // before they click it.
  static int RowOf(TSIRRatesPage& page, int32_t id) { return page.GetRateList().FindByID(id, false); }
  // A stored session on the sample database whose table is id.
  static TSession Stored(int32_t id) {
    // This function hides the Stored() without arguments that the other MP-SIR tests call, so a
    // test of this class has to name the table. The ID is written as given and may be one that no
    // folder holds, which is how the tests get a session whose table is not usable.
    TSession session(statistic_codes::kMpSir);
    session.SetParameter(mpsir_parameters::kDatabaseId, kSampleDatabaseId);
    session.SetParameter(mpsir_parameters::kModified, 1);
    session.SetParameter(mpsir_parameters::kRateTableId, id);
    return session;
  }
  // The sections "ReferentRateTable<n>" of a folder's database.ini: their IDs in number order.
  static std::vector<int32_t> SectionIds(const std::string& folder) {
    QmIniFile ini((folder + kDatabaseIniName).c_str(), true, false, kCatalogIniOpenMode);
    std::vector<int32_t> ids;
    // Counting ends at the first number whose section is absent or empty, so a gap would cut the
    // list short. Getting 50000, 50002, 50003 after the second of four tables is deleted therefore
    // also proves that the later sections moved up to the numbers 2 and 3.
    for (int n = 1;; ++n) {
      QmIniSection* section = ini.GetSection(("ReferentRateTable" + std::to_string(n)).c_str());
      if (section == nullptr || section->GetNumLines() == 0) {
        return ids;
      }
      ids.push_back(section->GetInt("ID", 0));
    }
  }
};

TEST_F(SIRRatesTest, TheUsableTablesAreListedAndTheDatabasesDefaultIsOpenedSilently) {
  const std::string users = UserLocation("users", {{50000, "Mine - User"}, {50001, "Theirs"}});
  // The default is the last of the three tables, so a page that simply opened the first row would
  // fail the checks below.
  EditSampleIni([](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("ReferentRateTableID", "50001"); });
  UseLocations({users});
  TMDISIRSession& window = SIRWindow(nullptr);
  TSIRRatesPage& page = Rates(window);
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(RowIds(page), (std::vector<int32_t>{kSampleTableId, 50000, 50001}));
  EXPECT_EQ(SelectedId(page), 50001);
  EXPECT_EQ(window.SIR().Database->GetRatebase()->GetTableID(), 50001);
  EXPECT_EQ(window.SIR().Session.GetParameter(mpsir_parameters::kRateTableId), 50001);
  TMultiColumnList& list = page.GetRateList();
  const int mine = RowOf(page, 50000);
  // The name column shows the registered name with its " - User" ending; the ending is dropped
  // only where the name is stored in a session or offered for renaming.
  EXPECT_EQ(list.GetItemText(mine, P::kNameColumn), "Mine - User");
  EXPECT_EQ(list.GetItemText(mine, P::kEventColumn), "Primary Site");
  EXPECT_EQ(list.GetItemText(mine, P::kUserColumn), "User");
  EXPECT_EQ(list.GetItemText(RowOf(page, kSampleTableId), P::kUserColumn), "");
  TDialogDriver driver(page);
  EXPECT_TRUE(driver.IsEnabled(P::kRenameId));
  EXPECT_TRUE(driver.IsEnabled(P::kDeleteId));
  // A click on a row opens that table at once in the dialog's database. The sample's table is not
  // a user's, so it can be viewed but neither renamed nor deleted, and the buttons have to change
  // with the selection.
  driver.ClickRow(P::kRateListId, RowOf(page, kSampleTableId));
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(window.SIR().Database->GetRatebase()->GetTableID(), kSampleTableId);
  EXPECT_FALSE(driver.IsEnabled(P::kRenameId));
  EXPECT_FALSE(driver.IsEnabled(P::kDeleteId));
  EXPECT_TRUE(driver.IsEnabled(P::kViewRatesId));
  EXPECT_TRUE(page.IsModified());
}

TEST_F(SIRRatesTest, ASessionWhoseTableIsNotUsableChoosesAnotherInTheSelectionDialog) {
  const std::string users = UserLocation("users", {{50000, "Mine"}, {50001, "Gone"}});
  // The section in database.ini stays while the rate file goes, so table 50001 is still registered
  // but cannot be used. The stored session below asks for exactly this table.
  std::filesystem::remove(ReferentRateTablePath(users, 50001));
  UseLocations({users});
  struct Case {
    int32_t chosen;  // 0: the dialog ends without a choice
    int32_t opened;
  };
  // Choosing 50000 opens it. Cancelling does not leave the session without a table: the page falls
  // back to the database's default, the sample's table.
  for (const Case c : {Case{50000, 50000}, Case{0, kSampleTableId}}) {
    // The expectation is set before the window is made, because the dialog appears while the
    // window opens. The lambda holds the case by reference, which is sound since the dialog has
    // come and gone before the loop moves on.
    ui.ExpectDialog("RateSelectBox", [&c](TDialogDriver& box) {
      EXPECT_EQ(box.Dialog().GetCaption(), "Select Referent Rates");
      EXPECT_EQ(box.GetText(TRateSelectDlg::kMessageId), "The Referent Rate ID was NOT FOUND.");
      EXPECT_FALSE(box.IsVisible(TRateSelectDlg::kDeleteId));
      EXPECT_TRUE(box.IsVisible(TRateSelectDlg::kViewOriginalId));
      auto& dialog = dynamic_cast<TRateSelectDlg&>(box.Dialog());
      if (c.chosen != 0) {
        box.ClickRow(TRateSelectDlg::kRateListId, dialog.GetRateList().FindByID(c.chosen, false));
        box.Click(TRateSelectDlg::kOkId);
      } else {
        box.Dialog().CloseWindow(IDCANCEL);
      }
    });
    const TSession stored = Stored(50001);
    TMDISIRSession& window = SIRWindow(&stored);
    EXPECT_TRUE(ui.Done());
    TSIRRatesPage& page = Rates(window);
    EXPECT_EQ(SelectedId(page), c.opened);
    EXPECT_EQ(window.SIR().Session.GetParameter(mpsir_parameters::kRateTableId), c.opened);
    // In both cases the table differs from the stored 50001, so the page counts as changed
    // although the user did nothing on the page itself.
    EXPECT_TRUE(page.IsModified());
    EXPECT_FALSE(page.HasOriginalRateSession());
    CloseSessionWindows();
  }
}

TEST_F(SIRRatesTest, TheOriginalRateSessionIsKeptForTheFileOpeningWithTheRateTableAsItsTitle) {
  // No table has the ID 50009, so the selection dialog appears. The nested session is given a
  // database name of its own, by which the test recognises it again later.
  TSession stored = Stored(50009);
  TSession nested(statistic_codes::kFrequency);
  nested.SetDatabase("Elsewhere");
  stored.SetRateSession(&nested);
  stored.SetRateTable("Old Rates");
  ui.ExpectDialog("RateSelectBox", [](TDialogDriver& box) { box.Click(TRateSelectDlg::kViewOriginalId); });
  TMDISIRSession& window = SIRWindow(&stored);
  EXPECT_TRUE(ui.Done());
  TSIRRatesPage& page = Rates(window);
  // Asking for the original ends the dialog without a choice of table, so the default is opened
  // just as after a cancel. The nested session waits in the page until the window's owner takes
  // it.
  EXPECT_EQ(SelectedId(page), kSampleTableId);
  ASSERT_TRUE(page.HasOriginalRateSession());
  // Taking the session hands its ownership to the caller and empties the page, so a second call
  // would find nothing and the same session cannot be opened twice.
  const std::unique_ptr<TSession> kept = window.TakeOriginalRateSession();
  // The nested session was stored without a title; its single line comes from the name of the rate
  // table in the outer session.
  ASSERT_EQ(kept->GetNumTitleLines(), 1);
  EXPECT_STREQ(kept->GetTitleLine(0), "Old Rates");
  EXPECT_STREQ(kept->GetDatabase(), "Elsewhere");
  EXPECT_FALSE(page.HasOriginalRateSession());
}

TEST_F(SIRRatesTest, TheStoreWritesTheTableItsFileAndNameAndTheNestedSession) {
  const std::string users = UserLocation("users", {{50000, "Mine - User"}});
  UseLocations({users});
  TMDISIRSession& window = SIRWindow(nullptr);
  TSIRRatesPage& page = Rates(window);
  TDialogDriver(page).ClickRow(P::kRateListId, RowOf(page, 50000));
  TSIRDialog& dialog = window.SIR();
  ASSERT_TRUE(dialog.StorePages(true));
  EXPECT_EQ(dialog.Session.GetParameter(mpsir_parameters::kRateTableId), 50000);
  // The stored name loses the " - User" ending, whereas the file below is the full path: the
  // folder followed by the relative name from its database.ini.
  EXPECT_STREQ(dialog.Session.GetRateTable(), "Mine");
  ASSERT_EQ(dialog.Session.GetNumFiles(TVellFile::kRate), 1);
  EXPECT_EQ(dialog.Session.GetFileName(TVellFile::kRate, 0), users + "DB50000/DBID.50000.rrb");
  ASSERT_NE(dialog.Session.GetRateSession(), nullptr);
  // The nested session is taken from the ratebase that is open now, so it describes the table just
  // chosen and not the one the window opened with.
  EXPECT_STREQ(dialog.Session.GetRateSession()->GetDatabase(),
               dialog.Database->GetRatebase()->GetSession().GetDatabase());
  EXPECT_EQ(dialog.Database->GetLocationFlags() & TObDatabase::kReferentRatesElsewhere, 0u) << "a local database";
}

TEST_F(SIRRatesTest, AServerDatabaseKeepsTheNameOfATableOnItsServerAndIsSentAnyOther) {
  struct Case {
    bool databaseLocal;
    bool databaseLocation;
    std::string path;
    bool elsewhere;
  };
  // Only a server database whose own location holds the table gets the short name. If the table
  // lies elsewhere, the full path is used and the flag is raised. A local database gets the full
  // path in both cases and never the flag.
  const Case cases[] = {
      {false, true, "DB50000/DBID.50000.rrb", false},
      {false, false, "/home/ann/rates/DB50000/DBID.50000.rrb", true},
      {true, false, "/home/ann/rates/DB50000/DBID.50000.rrb", false},
      {true, true, "/home/ann/rates/DB50000/DBID.50000.rrb", false},
  };
  for (const Case& c : cases) {
    // Starting from the opposite of the expected value makes the check fail if the function leaves
    // its output argument unwritten in one of the cases.
    bool elsewhere = !c.elsewhere;
    EXPECT_EQ(TObDatabase::ReferentRateFileName(c.databaseLocal, c.databaseLocation, "/home/ann/rates/",
                                                "DB50000/DBID.50000.rrb", elsewhere),
              c.path);
    EXPECT_EQ(elsewhere, c.elsewhere);
  }
}

TEST_F(SIRRatesTest, DeletingAUserTableRemovesItsSectionAndFilesAndEveryWindowFollows) {
  // The table to be deleted has one before it and two after it, so the test sees both that earlier
  // sections stay and that later ones close the gap.
  const std::string users = UserLocation("users", {{50000, "One"}, {50001, "Two"}, {50002, "Three"}, {50003, "Four"}});
  UseLocations({users});
  TMDISIRSession& other = SIRWindow(nullptr);
  TMDISIRSession& window = SIRWindow(nullptr);
  TSIRRatesPage& page = Rates(window);
  TDialogDriver driver(page);
  driver.ClickRow(P::kRateListId, RowOf(page, 50001));
  ASSERT_EQ(SelectedId(page), 50001);
  ui.ExpectBox("This will permanently delete the selected rate file.  Continue?", "Delete Rate")
      .WithType(MB_YESNO)
      .Answer(IDNO);
  driver.Click(P::kDeleteId);
  EXPECT_TRUE(ui.Done());
  // Answering No leaves all four sections, and the same selection then serves for the second
  // attempt.
  EXPECT_EQ(SectionIds(users), (std::vector<int32_t>{50000, 50001, 50002, 50003}));

  ui.ExpectBox("This will permanently delete the selected rate file.  Continue?", "Delete Rate").Answer(IDYES);
  driver.Click(P::kDeleteId);
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(SectionIds(users), (std::vector<int32_t>{50000, 50002, 50003}));
  EXPECT_FALSE(std::filesystem::exists(ReferentRateTablePath(users, 50001)));
  // The table's own folder goes with its rate file, while the neighbouring table's file has to
  // survive.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(ReferentRateTablePath(users, 50001)).parent_path()));
  EXPECT_TRUE(std::filesystem::exists(ReferentRateTablePath(users, 50002)));
  // The other window was opened before the deletion and was not touched since, so its shorter list
  // shows that the change is passed on to every open page.
  for (TMDISIRSession* each : {&window, &other}) {
    EXPECT_EQ(RowIds(Rates(*each)), (std::vector<int32_t>{kSampleTableId, 50000, 50002, 50003}));
  }
  EXPECT_EQ(SelectedId(page), kSampleTableId) << "the deleted table gives way to the default";
  EXPECT_EQ(window.SIR().Database->GetRatebase()->GetTableID(), kSampleTableId);
}

TEST_F(SIRRatesTest, DeletingIsRefusedForTheOnlyUsableTableAndForOneOpenInAnotherSession) {
  const std::string users = UserLocation("users", {{50000, "One"}, {50001, "Two"}});
  UseLocations({users});
  TMDISIRSession& other = SIRWindow(nullptr);
  // Both windows open table 50000. The page must look beyond its own selection, since its own use
  // of the table does not prevent a deletion but that of another session does.
  TDialogDriver(Rates(other)).ClickRow(P::kRateListId, RowOf(Rates(other), 50000));
  TMDISIRSession& window = SIRWindow(nullptr);
  TSIRRatesPage& page = Rates(window);
  TDialogDriver driver(page);
  driver.ClickRow(P::kRateListId, RowOf(page, 50000));
  ui.ExpectBox(
        "ALERT:\n\nYou can not delete the selected rate file.  It is currently selected in another open session.",
        "Delete Rate")
      .WithType(kAlert)
      .Answer(IDOK);
  driver.Click(P::kDeleteId);
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(SectionIds(users), (std::vector<int32_t>{50000, 50001}));
  CloseSessionWindows();

  // Only the users' table suits the database: the standard tables are limited to another ID.
  EditSampleIni([](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("IncludeRefRateIDs", "7~8"); });
  const std::string single = UserLocation("single", {{50005, "Only"}});
  UseLocations({single});
  TSIRRatesPage& only = Rates(SIRWindow(nullptr));
  // The list of allowed IDs shuts out the sample's table but not the user's 50005, which leaves
  // one row. Deleting it would leave the database without rates, so it is refused before the user
  // is asked to confirm.
  ASSERT_EQ(RowIds(only), (std::vector<int32_t>{50005}));
  ui.ExpectBox(
        "ALERT:\n\nYou can not delete the selected rate file.  It is the only rate file usable for the current "
        "database.",
        "Delete Rate")
      .WithType(kAlert)
      .Answer(IDOK);
  TDialogDriver(only).Click(P::kDeleteId);
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(SectionIds(single), (std::vector<int32_t>{50005}));
}

TEST_F(SIRRatesTest, ADeletionThatCannotRemoveAFileKeepsTheCatalogueSoundAndSaysSo) {
  const std::string users = UserLocation("users", {{50000, "One"}, {50001, "Two"}});
  UseLocations({users});
  TSIRRatesPage& page = Rates(SIRWindow(nullptr));
  TDialogDriver driver(page);
  driver.ClickRow(P::kRateListId, RowOf(page, 50001));
  // A format file that became a folder with something in it cannot be deleted.
  QmString userFolder;
  // The format file of a user's table lies in the user's data folder, not beside the rate file, so
  // a deletion has to clean up in two places.
  TPreferences().GetDataUser(userFolder, true);
  const std::filesystem::path format = std::filesystem::path(userFolder.GetCString()) / "RefRate.50001.fmt";
  std::filesystem::remove(format);
  std::filesystem::create_directories(format / "inside");
  ui.ExpectBox("This will permanently delete the selected rate file.  Continue?", "Delete Rate").Answer(IDYES);
  // A file that resists does not undo the deletion: the section, the rate file and the row are
  // gone all the same, and the box names the path that is left over.
  ui.ExpectBox(
        "ALERT:\n\nThe rate table was removed, but these of its files could not be deleted:\n\n" + format.string(),
        "Delete Rate")
      .Answer(IDOK);
  driver.Click(P::kDeleteId);
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(SectionIds(users), (std::vector<int32_t>{50000}));
  EXPECT_FALSE(std::filesystem::exists(ReferentRateTablePath(users, 50001)));
  EXPECT_EQ(RowIds(page), (std::vector<int32_t>{kSampleTableId, 50000}));
}

TEST_F(SIRRatesTest, FileNamesLeadingOutOfTheirFoldersAreRefusedBeforeAnythingIsDeleted) {
  const std::string users = UserLocation("users", {{50000, "One"}, {50001, "Two"}});
  const std::string outside = Folder("outside") + "/victim.txt";
  // A real file is put at the target, so its survival means something and the refusal cannot come
  // from the file being absent.
  std::filesystem::copy_file(SampleRateFile(), outside);
  struct Case {
    const char* key;
    std::string value;
  };
  // The rate file's name is tried with a relative path that climbs out and with an absolute one,
  // the format's name with a climbing path and with the parent folder alone.
  for (const Case& c : {Case{"Sum1_1", "../outside/victim.txt"}, Case{"Sum1_1", outside},
                        Case{"UserFormat", "../outside/victim.txt"}, Case{"UserFormat", ".."}}) {
    QmIniFile ini((users + kDatabaseIniName).c_str(), true, false, kCatalogIniOpenMode);
    ini.GetSection("ReferentRateTable2")->SetString(c.key, c.value.c_str());
    ini.Write(true, kCatalogIniOpenMode);
    // A new catalogue is read for each case, because the names were just changed in database.ini
    // and one loaded earlier would not hold them.
    TObData catalogue;
    catalogue.AddLocation(users.c_str());
    catalogue.VerifyDataLocations(nullptr, true);
    ASSERT_NE(catalogue.GetLocationByID(50000, kReferentRateList), nullptr);
    TObDataLocation& location = *catalogue.GetLocationByID(50000, kReferentRateList);
    EXPECT_THROW(DeleteReferentRateTable(location, 50001), QmException) << c.key << " " << c.value;
    EXPECT_TRUE(std::filesystem::exists(outside));
    // The section is still there after the exception, so the names are checked before the first
    // step of the deletion and not midway.
    EXPECT_EQ(SectionIds(users), (std::vector<int32_t>{50000, 50001}));
    // The good name is put back so that the next case has a single bad one. The key is compared as
    // a std::string because comparing two char pointers would compare addresses.
    ini.GetSection("ReferentRateTable2")
        ->SetString(c.key, c.key == std::string("Sum1_1") ? "DB50001/DBID.50001.rrb" : "RefRate.50001.fmt");
    ini.Write(true, kCatalogIniOpenMode);
  }
}

TEST_F(SIRRatesTest, RenamingThroughTheExportDialogReachesEveryMPSIRWindow) {
  const std::string users = UserLocation("users", {{50000, "One - User"}});
  UseLocations({users});
  TMDISIRSession& other = SIRWindow(nullptr);
  TSIRRatesPage& page = Rates(SIRWindow(nullptr));
  TDialogDriver driver(page);
  driver.ClickRow(P::kRateListId, RowOf(page, 50000));
  ui.ExpectDialog("ExportMPSIRRateBox", [](TDialogDriver& box) {
    // The dialog offers the name without its " - User" ending, and the new name is then written to
    // the file exactly as typed.
    EXPECT_EQ(box.GetText(TExportMPSIRRateDialog::kTitleId), "One");
    box.SetText(TExportMPSIRRateDialog::kTitleId, "Renamed");
    box.Click(IDOK);
  });
  driver.Click(P::kRenameId);
  EXPECT_TRUE(ui.Done());
  QmIniFile ini((users + kDatabaseIniName).c_str(), true, false, kCatalogIniOpenMode);
  EXPECT_STREQ(ini.GetSection("ReferentRateTable1")->GetString("Name", ""), "Renamed");
  for (TSIRRatesPage* each : {&page, &Rates(other)}) {
    EXPECT_EQ(each->GetRateList().GetItemText(RowOf(*each, 50000), P::kNameColumn), "Renamed");
  }
}

TEST_F(SIRRatesTest, ARateFileThatVanishedLosesItsRowWhenItIsOpened) {
  const std::string users = UserLocation("users", {{50000, "One"}});
  UseLocations({users});
  TSIRRatesPage& page = Rates(SIRWindow(nullptr));
  // The file goes after the list was filled, so its row is still there to be clicked. A file
  // removed earlier would not have been listed at all.
  std::filesystem::remove(ReferentRateTablePath(users, 50000));
  ui.ExpectBox("ERROR:\n\n Unable to update ratebase dictionary.", "Open Referent Rate Table").Answer(IDOK);
  ui.ExpectBox("ERROR:\n\n Unable to read referent rate file \"" + users + "DB50000/DBID.50000.rrb\".",
               "Open Referent Rate Table")
      .WithType(kAlert)
      .Answer(IDOK);
  TDialogDriver(page).ClickRow(P::kRateListId, RowOf(page, 50000));
  EXPECT_TRUE(ui.Done());
  // The row is dropped and nothing is selected in its place: the sample's table stays in the list,
  // but the user has to choose it.
  EXPECT_EQ(RowIds(page), (std::vector<int32_t>{kSampleTableId}));
  EXPECT_EQ(page.GetRateList().GetSelectedCount(), 0);
}

TEST_F(SIRRatesTest, WithoutAnyReferentRateTableTheSessionCannotBeLoaded) {
  // A cleared section counts as no table, and no user folder is in use, so there is nothing to
  // list for any database.
  EditSampleIni([](QmIniFile& ini) { ini.GetSection("ReferentRateTable1")->ClearSection(); });
  ui.ExpectBox("ERROR:\n\nThere are no MP-SIR Referent Rates available.  Referent Rates are required.",
               "Rates Not Available")
      .WithType(MB_OK | MB_ICONSTOP)
      .Answer(IDOK);
  // The dialog is created directly on the test's host, which counts the requests to close. As it
  // is a local object, the test itself closes its database and destroys it at the end.
  TSIRDialog dialog(host_.get(), nullptr, catalogue_);
  dialog.Create();
  EXPECT_TRUE(ui.Done());
  EXPECT_FALSE(dialog.DatabaseAvailable);
  EXPECT_EQ(host_->closeRequests, 1);
  dialog.Database->Close();
  dialog.Destroy();
}

TEST_F(SIRRatesTest, WithoutAUsableTableTheUserMayBrowseAllTables) {
  // The sample's table exists but its ID is not allowed for this database. That leads to a
  // question, unlike the case without any table, where the session cannot be loaded.
  EditSampleIni([](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("IncludeRefRateIDs", "7"); });
  const std::string question =
      "ALERT:\n\nThere are no Referent Rates available for the database.\n\nWould you like to see a list of all "
      "Referent Rate files?";
  ui.ExpectBox(question, "Rate Table Selection").WithType(MB_YESNO | MB_ICONEXCLAMATION).Answer(IDYES);
  ui.ExpectDialog("RateSelectBox", [](TDialogDriver& box) {
    auto& dialog = dynamic_cast<TRateSelectDlg&>(box.Dialog());
    EXPECT_EQ(dialog.GetRateList().GetSelectedCount(), 0);
    // The dialog lists the unsuitable table with the reason in its status column, and selects
    // nothing beforehand.
    EXPECT_EQ(dialog.GetRateList().GetItemText(0, TRateSelectDlg::kStatusColumn),
              "Excluded for current standard database");
    box.Dialog().CloseWindow(IDCANCEL);
  });
  TMDISIRSession& window = SIRWindow(nullptr);
  EXPECT_TRUE(ui.Done());
  // After the cancel the window stays open with no ratebase and an empty list, so code that uses
  // GetRatebase() has to expect null here.
  EXPECT_EQ(window.SIR().Database->GetRatebase(), nullptr);
  EXPECT_EQ(Rates(window).GetRateList().GetItemCount(), 0);
}

TEST_F(SIRRatesTest, TheAddedGroupingsNoticeListsAtMostFifteenLines) {
  QmFormat format;
  for (int n = 1; n <= 30; ++n) {
    format.AddLine(std::to_string(n).c_str(), ("Site " + std::to_string(n)).c_str());
  }
  // This line is last and belongs to the count passed below, but it is never listed by name
  // because the closing text speaks of it. A count of 1 therefore names no site and takes the
  // singular wording.
  format.AddLine("1-30", "All Events (system added)");
  const std::string tail =
      "\n\nAn additional grouping of \"All Events\" has also been added.\nThis grouping includes all of the original "
      "events plus those added above.";
  EXPECT_EQ(P::AddedGroupingsText(format, 1),
            "ALERT:\n\nThe following grouping from the cohort database has been added to the Event Variable:\n" + tail);
  // Three added lines are the last three of the format: Site 29, Site 30 and the system's own,
  // which leaves two names to list.
  EXPECT_EQ(P::AddedGroupingsText(format, 3),
            "ALERT:\n\nThe following groupings from the cohort database have been added to the Event Variable:\n"
            "\nSite 29\nSite 30" +
                tail);
  // A count of 20 means 19 sites, four more than fit. The newest fifteen, 16 to 30, are listed and
  // "(and others)" stands for the rest.
  std::string fifteen;
  for (int n = 16; n <= 30; ++n) {
    fifteen += "\nSite " + std::to_string(n);
  }
  EXPECT_EQ(P::AddedGroupingsText(format, 20),
            "ALERT:\n\nThe following groupings (and others) from the cohort database have been added to the Event "
            "Variable:\n" +
                fifteen + tail);
}

TEST_F(SIRRatesTest, TheListSortsByTheClickedColumnAndTurnsRoundOnASecondClick) {
  const std::string users = UserLocation("users", {{50000, "B table"}, {50001, "A table"}});
  UseLocations({users});
  TSIRRatesPage& page = Rates(SIRWindow(nullptr));
  TDialogDriver driver(page);
  driver.ClickColumn(P::kRateListId, P::kNameColumn);
  // The first click sorts the names upwards, which puts "A table" first although it has the higher
  // ID; the second click gives the exact reverse.
  EXPECT_EQ(RowIds(page), (std::vector<int32_t>{50001, 50000, kSampleTableId}));
  driver.ClickColumn(P::kRateListId, P::kNameColumn);
  EXPECT_EQ(RowIds(page), (std::vector<int32_t>{kSampleTableId, 50000, 50001}));
}

TEST_F(SIRRatesTest, ViewRatesAndViewSessionOpenWindowsOfTheTable) {
  // The program's catalogue holds the sample, so that the opened session finds its data location.
  GetObData().Clear();
  GetObData().AddLocation(SampleFolder().c_str());
  GetObData().VerifyDataLocations(nullptr, true);
  TSIRRatesPage& page = Rates(SIRWindow(nullptr));
  // Windows are counted by class name among the children of the client area; the comparison adds 1
  // for each match.
  const auto count = [this](const char* className) {
    int n = 0;
    Client().ForEach([&n, className](TWindow& child) { n += std::string(child.GetClassName()) == className; });
    return n;
  };
  TDialogDriver driver(page);
  driver.Click(P::kViewRatesId);
  EXPECT_EQ(count("TMDITable"), 1);
  driver.Click(P::kViewSessionId);
  EXPECT_EQ(count("TMDIRateSession"), 1);
  EXPECT_TRUE(ui.Done());
  // This catalogue is shared by the whole program, so the sample's location is taken out again
  // before another test can see it.
  GetObData().Clear();
}

}  // namespace
}  // namespace session_test
