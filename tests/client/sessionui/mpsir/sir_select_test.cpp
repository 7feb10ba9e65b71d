// The referent-rate selection dialog: its two modes, the statuses of all tables with the suitable ones first,
// choosing, viewing and deleting, and its least size and layout.
#include <gtest/gtest.h>

#include <QRect>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/sessionui/mpsir/rate_select_dialog.h"
#include "client/sessionui/mpsir/sir_rates_page.h"
#include "client/shell/layout_metrics.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/referent_rate_registration.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_ini_section.h"
#include "tests/client/sessionui/mpsir/sir_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace session_test {
namespace {

using D = TRateSelectDlg;

// Drives the referent-rate selection box in both of its modes: browsing from the Rates page, and
// choosing a replacement while an MP-SIR window opens. Each test first queues on ui the boxes it
// expects, with a callback that acts inside the dialog, then makes the click or call that raises
// them, and checks ui.Done() afterwards. The catalogue must be set up before the window is made,
// because the page and the box list what it holds. The layout test builds the box itself from this
// subclass, which makes the size handlers callable from a test.
class TOpenRateSelectDlg : public TRateSelectDlg {
 public:
  using TRateSelectDlg::EvGetMinMaxInfo;
  using TRateSelectDlg::EvSize;
  using TRateSelectDlg::TRateSelectDlg;
};

class SIRSelectTest : public SIRFixture {
 protected:
  // A catalogue with a location of users' tables: 50000 usable, 50001 whose rate file went away after the
  // catalogue listed it, 50002 with a rate file that is no table.
  void UseMixedLocation() {
    const std::string users = UserLocation("users", {{50000, "Usable"}, {50001, "Missing"}, {50002, "Damaged"}});
    // Spoiled before the catalogue is loaded, while 50001 loses its file only after that, so the
    // two tables end with different statuses.
    std::ofstream(ReferentRateTablePath(users, 50002), std::ios::trunc) << "not a table";
    UseLocations({users});
    std::filesystem::remove(ReferentRateTablePath(users, 50001));
  }
  // Reads the rows from top to bottom as the list shows them, so comparing the result checks the
  // sort order as well as the texts.
  static std::vector<std::string> Column(D& dialog, int column) {
    std::vector<std::string> texts;
    for (int row = 0; row < dialog.GetRateList().GetItemCount(); ++row) {
      texts.push_back(dialog.GetRateList().GetItemText(row, column));
    }
    return texts;
  }
};

TEST_F(SIRSelectTest, BrowsingListsEveryTableWithTheSuitableOnesFirst) {
  UseMixedLocation();
  TSIRRatesPage& page = *SIRWindow(nullptr).SIR().GetRatesPage();
  ui.ExpectDialog("RateSelectBox", [](TDialogDriver& box) {
    auto& dialog = dynamic_cast<D&>(box.Dialog());
    EXPECT_EQ(dialog.GetCaption(), "Referent Rates");
    EXPECT_EQ(box.GetText(D::kOkId), "Close");
    EXPECT_FALSE(box.IsVisible(D::kViewOriginalId));
    EXPECT_TRUE(box.IsVisible(D::kDeleteId));
    EXPECT_EQ(box.GetText(D::kMessageId), "This is a list of all currently available rates.");
    EXPECT_EQ(box.GetText(D::kInstructionsId),
              "To re-create rates re-run the original session that created them, then export the resulting matrix.");
    // Table 1000 and 50000 are the valid pair; 50001 has lost its file and 50002 holds text that
    // is no table, so both sort behind them.
    EXPECT_EQ(Column(dialog, D::kStatusColumn),
              (std::vector<std::string>{"Valid", "Valid", "Rate file missing", "Could not open Rate file"}));
    // The event variable is listed even for the two tables whose rate file can't be read.
    EXPECT_EQ(Column(dialog, 4), (std::vector<std::string>(4, "Primary Site")));
    EXPECT_EQ(dialog.GetRateList().GetItemID(-1, false), 1000) << "the first suitable table is selected";
    // Table 1000 doesn't come from the users' location, so Delete stays disabled until a users'
    // table such as 50000 is selected.
    EXPECT_FALSE(box.IsEnabled(D::kDeleteId));
    box.ClickRow(D::kRateListId, dialog.GetRateList().FindByID(50000, false));
    EXPECT_TRUE(box.IsEnabled(D::kDeleteId));
    EXPECT_NE(box.GetText(D::kDetailsId).find("Variables\r\n  Event:\t\tPrimary Site"), std::string::npos);
    box.Click(D::kOkId);
  });
  TDialogDriver(page).Click(TSIRRatesPage::kOtherRatesId);
  EXPECT_TRUE(ui.Done());
}

TEST_F(SIRSelectTest, ChoosingAReplacementNeedsAValidTableOrTheOriginalSession) {
  // Limits the database to table 7, which leaves it no rates to offer. Opening the window then
  // asks the question below, and Yes leads to the selection box.
  EditSampleIni([](QmIniFile& ini) { ini.GetSection("Database 1")->SetString("IncludeRefRateIDs", "7"); });
  ui.ExpectBox(
        "ALERT:\n\nThere are no Referent Rates available for the database.\n\nWould you like to see a list of all "
        "Referent Rate files?",
        "Rate Table Selection")
      .Answer(IDYES);
  ui.ExpectDialog("RateSelectBox", [this](TDialogDriver& box) {
    auto& dialog = dynamic_cast<D&>(box.Dialog());
    EXPECT_EQ(dialog.GetCaption(), "Select Referent Rates");
    EXPECT_EQ(dialog.GetRateList().GetSelectedCount(), 0);
    // Queued inside the callback, just before the click that raises it, since the selection box is
    // still open at that moment.
    ui.ExpectBox("ALERT:\n\nA valid rate file must be selected first.", "Select Rate")
        .WithType(MB_OK | MB_ICONEXCLAMATION)
        .Answer(IDOK);
    box.Click(D::kOkId);
    EXPECT_TRUE(box.IsOpen());
    // Row 0 exists but doesn't suit this database, so OK is refused exactly as it was with no row
    // selected.
    box.ClickRow(D::kRateListId, 0);
    ui.ExpectBox("ALERT:\n\nA valid rate file must be selected first.", "Select Rate").Answer(IDOK);
    box.Click(D::kOkId);
    EXPECT_TRUE(box.IsOpen());
    box.Click(D::kViewOriginalId);
    EXPECT_FALSE(box.IsOpen());
    EXPECT_TRUE(dialog.IsViewOriginalSession());
    // An ID of 0 means that no table was chosen; the caller has to look at IsViewOriginalSession
    // to tell this way out.
    EXPECT_EQ(dialog.GetChosenRateID(), 0);
  });
  SIRWindow(nullptr);
  EXPECT_TRUE(ui.Done());
}

TEST_F(SIRSelectTest, ViewingATableClosesTheDialogWithItsID) {
  // The program's own catalogue is filled here with the sample folder and cleared at the end of
  // the test, so its content doesn't reach later tests.
  GetObData().Clear();
  GetObData().AddLocation(SampleFolder().c_str());
  GetObData().VerifyDataLocations(nullptr, true);
  TSIRRatesPage& page = *SIRWindow(nullptr).SIR().GetRatesPage();
  for (const int button : {D::kViewRatesId, D::kViewSessionId}) {
    // Starts at -1, which differs from both 0 for no choice and a real table ID, so a callback
    // that never ran can't pass.
    int32_t chosen = -1;
    ui.ExpectDialog("RateSelectBox", [button, &chosen](TDialogDriver& box) {
      box.Click(button);
      EXPECT_FALSE(box.IsOpen());
      chosen = dynamic_cast<D&>(box.Dialog()).GetChosenRateID();
    });
    TDialogDriver(page).Click(TSIRRatesPage::kOtherRatesId);
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(chosen, kSampleTableId);
  }
  int windows = 0;
  Client().ForEach([&windows](TWindow& child) {
    const std::string name = child.GetClassName();
    // Adds one for a child of either class, so one window for each of the two buttons gives 2.
    windows += name == "TMDITable" || name == "TMDIRateSession";
  });
  EXPECT_EQ(windows, 2);
  GetObData().Clear();
}

TEST_F(SIRSelectTest, DeletingInTheDialogRenumbersTheSectionsAndRefusesTheTableInUse) {
  const std::string users = UserLocation("users", {{50000, "One"}, {50001, "Two"}, {50002, "Three"}});
  UseLocations({users});
  TMDISIRSession& window = SIRWindow(nullptr);
  TSIRRatesPage& page = *window.SIR().GetRatesPage();
  // Makes 50000 the table of the open session, which is what causes its deletion to be refused
  // below.
  TDialogDriver(page).ClickRow(TSIRRatesPage::kRateListId, page.GetRateList().FindByID(50000, false));
  ui.ExpectDialog("RateSelectBox", [this](TDialogDriver& box) {
    auto& dialog = dynamic_cast<D&>(box.Dialog());
    box.ClickRow(D::kRateListId, dialog.GetRateList().FindByID(50000, false));
    ui.ExpectBox("ALERT:\n\nYou can not delete the selected rate file.  It is currently selected in an open session.",
                 "Delete Rate")
        .WithType(MB_OK | MB_ICONEXCLAMATION)
        .Answer(IDOK);
    box.Click(D::kDeleteId);
    box.ClickRow(D::kRateListId, dialog.GetRateList().FindByID(50001, false));
    ui.ExpectBox("This will permanently delete the selected rate file.  Continue?", "Delete Rate").Answer(IDYES);
    box.Click(D::kDeleteId);
    EXPECT_EQ(dialog.GetRateList().FindByID(50001, false), -1);
    box.Click(D::kOkId);
  });
  TDialogDriver(page).Click(TSIRRatesPage::kOtherRatesId);
  EXPECT_TRUE(ui.Done());
  QmIniFile ini((users + kDatabaseIniName).c_str(), true, false, kCatalogIniOpenMode);
  EXPECT_EQ(ini.GetSection("ReferentRateTable1")->GetInt("ID", 0), 50000);
  // Before the deletion sections 1, 2 and 3 held 50000, 50001 and 50002; 50002 has moved up to
  // close the gap.
  EXPECT_EQ(ini.GetSection("ReferentRateTable2")->GetInt("ID", 0), 50002);
  const QmIniSection* third = ini.GetSection("ReferentRateTable3");
  // The last section may be gone or left without lines; both count as removed.
  EXPECT_TRUE(third == nullptr || third->GetNumLines() == 0);
  EXPECT_EQ(page.GetRateList().FindByID(50001, false), -1) << "the owner's Rates page follows";
}

TEST_F(SIRSelectTest, TheDialogKeepsItsLeastSizeAndPlacesItsControls) {
  TSIRDialog& owner = SIRWindow(nullptr).SIR();
  // The pixel values below hold only for an unscaled screen.
  ASSERT_EQ(ScreenScale, 1.0);
  for (const int mode : {0, 1}) {
    ui.ExpectDialog("RateSelectBox", [mode](TDialogDriver& box) {
      // The cast is unchecked and valid only because the test itself creates the dialog below as
      // this subclass.
      auto& dialog = static_cast<TOpenRateSelectDlg&>(box.Dialog());
      TMinMaxInfo info{};
      dialog.EvGetMinMaxInfo(info);
      EXPECT_EQ(info.ptMinTrackSize.x, 540);
      EXPECT_EQ(info.ptMinTrackSize.y, 350);
      // Calls the handler directly with a 600 by 400 area, so the expected places don't depend on
      // the size the window really got.
      dialog.EvSize(0, TSize{600, 400});
      const auto at = [&](int id) { return dialog.GetControlWidget(id)->geometry(); };
      // m 12, s 5, h 23, w 75; the list's height (400 - 48 - 46) / 2 = 153.
      EXPECT_EQ(at(D::kOkId), QRect(513, 12, 75, 23));
      EXPECT_EQ(at(D::kViewOriginalId), QRect(358, 12, 150, 23));
      // Mode 0 keeps a button column beside the list: 600 - 2 * 12 = 576, less 75 + 5 gives 496.
      // Mode 1 uses the full 576.
      EXPECT_EQ(at(D::kRateListId), QRect(12, 58, mode == 0 ? 496 : 576, 153));
      // The box ends at 235 + 153 = 388, which leaves the margin of 12 below it.
      EXPECT_EQ(at(D::kDetailsId), QRect(12, 235, 576, 153));
      EXPECT_EQ(at(D::kDetailsLabelId).topLeft(), QPoint(12, 220));
      // One button step is 23 + 5 = 28, so this is the fourth place in the column that starts
      // level with the list.
      EXPECT_EQ(at(D::kViewRatesId).topLeft(), QPoint(513, 58 + 3 * 28));
      EXPECT_EQ(at(D::kInstructionsId), QRect(12, 37, 576, 16));
      dialog.CloseWindow(IDCANCEL);
    });
    TOpenRateSelectDlg dialog(owner, mode);
    dialog.Execute();
    EXPECT_TRUE(ui.Done());
  }
}

}  // namespace
}  // namespace session_test
