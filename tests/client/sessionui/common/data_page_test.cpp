// The Data page: the databases it offers each session kind, the list's stored order and widths, loading a session
// (none offered, a new session, a missing database, a linked database no longer offered), changing the database
// and undoing the change, the linked database, storing, and the layout.
#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/sessionui/common/data_page.h"
#include "client/sessionui/common/missing_database_dialog.h"
#include "client/shell/exception_dialog.h"
#include "client/shell/layout_metrics.h"
#include "client/shell/qel_app.h"
#include "client/shell/repeat_warning.h"
#include "engine/prefs/preferences.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/statistic_codes.h"
#include "library/io/qm_ini_section.h"
#include "tests/client/sessionui/common/session_fixture.h"
#include "tests/support/ui/dialog_driver.h"
#include "tests/support/ui/list_texts.h"
#include "tests/support/ui/ui_test_support.h"

namespace session_test {
namespace {

// Opens up EvSize() so that the layout test can give the page a client area directly, and leaves
// the help command without effect.
class TTestDataPage : public TDataPage {
 public:
  void ShowHelp() override {}
  using TDataPage::EvSize;
};

// The constructor prepares a catalogue whose databases differ in the keys that allow a session
// kind, in their links and in their warning text. DataDialog() then opens a dialog on it, with the
// Data page in front of a page that writes the calls it gets to log; the tests compare that log to
// see what the other pages are told and in which order.
class DataPageTest : public SessionFixture {
 protected:
  DataPageTest() {
    ExtendCatalogue([](QmIniFile& ini) {
      // The incidence database offered by default only: to the kinds up to frequencies.
      ini.GetSection("Database 1")->SetString("MPSIR", "false");
      // Both keys are set before the section is copied below, so the copy with ID 14 also has
      // prevalence switched off. The test without any database relies on that.
      ini.GetSection("Database 1")->SetString("Prevalence", "false");
      // Of the warning text, the part before the ~ is what the box shows when the database is
      // selected.
      AddDatabaseSection(ini, 11, "Shared Rates",
                         {{"FreqRate", "true"}, {"DBSelectNagText", "Shared rates are provisional.~SharedHelp"}});
      // Rate is false and FreqRate true: the rates kind must leave ID 12 out, while the frequency
      // kind offers it.
      AddDatabaseSection(ini, 12, "Rates Off", {{"Rate", "false"}, {"FreqRate", "true"}, {"Survival", "false"}});
      AddDatabaseSection(ini, 13, "Survival Only", {{"Survival", "true"}});
      // A copy of the incidence database, which has what the MP-SIR kind's calculated fields need.
      QmIniSection incidence(*ini.GetSection("Database 1"));
      // The copy needs a section name that is not yet used, built from the number of sections plus
      // one, and an ID of its own; otherwise look-ups could not tell it from the first database.
      incidence.SetName(("Database " + std::to_string(ini.GetNumSections() + 1)).c_str());
      incidence.SetInt("ID", 14);
      incidence.SetString("Name", "MP-SIR Only");
      incidence.SetString("MPSIR", "true");
      ini.AddSection(incidence);
      // Two links in numbered keys, the first to ID 2 and the second to ID 21. The link fields are
      // separated by ~ and shown with commas.
      AddDatabaseSection(ini, 20, "Two Links",
                         {{"LinkDBID1", "2"},
                          {"LinkFields1", "Patient ID~Registry"},
                          {"LinkDBName1", "Patients"},
                          {"LinkDBID2", "21"},
                          {"LinkFields2", "Patient ID"},
                          {"LinkDBName2", "Other Patients"}});
      AddDatabaseSection(ini, 21, "Other Patients", {});
    });
  }

  // The dialog of the statistic with the Data page first and one page of the test kind, created.
  TKindDialog& DataDialog(int32_t statistic, int32_t databaseId = 0, int32_t linkedId = 0) {
    // A database ID of 0 stands for a new session, which takes the first row; a linked ID of 0
    // means no stored choice.
    TSession session(statistic);
    session.SetParameter(session_parameters::kDatabaseId, databaseId);
    session.SetParameter(session_parameters::kLinkedDatabaseId, linkedId);
    // The stored name matters when the ID is not in the catalogue: the box for a missing database
    // shows it together with the ID.
    session.SetDatabase("Stored Name");
    TKindDialog& dialog = MakeDialog(0, &session, false);
    // Set before Create(), and again by each call, so page belongs to the latest dialog. When
    // Create() throws, it refers to the page of the dialog that failed, and DataDialog() must be
    // called again before page is used.
    page = &static_cast<TTestDataPage&>(dialog.AddPage("Data", std::make_unique<TTestDataPage>()));
    dialog.AddPage("Page1", std::make_unique<TKindPage>("Page1", log));
    // The pages load here. Boxes that loading raises must therefore be queued on ui before
    // DataDialog() is called.
    dialog.Create();
    return dialog;
  }

  std::vector<std::string> Column(int column) const { return ColumnTexts(page->GetList(), column); }
  // The second argument false finds the row without selecting it; -1 means that the ID is not
  // offered.
  int Row(int32_t id) { return page->GetList().FindByID(id, false); }
  // Row -1 stands for the selected row, and the result is 0 when there is none.
  int32_t Selected() const { return page->GetList().GetItemID(-1, false); }
  std::string Citation() const { return page->GetDlgItemText(TDataPage::kCitationId); }

  TTestDataPage* page = nullptr;
};

TEST_F(DataPageTest, EachKindIsOfferedTheDatabasesItsKeysAllow) {
  const struct {
    int32_t statistic;
    std::vector<std::string> ids;
  } cases[] = {
      {statistic_codes::kCrudeRates, {"1", "2", "11", "13", "14", "20", "21"}},
      {statistic_codes::kFrequency, {"1", "2", "11", "12", "13", "14", "20", "21"}},
      {statistic_codes::kRelativeSurvival, {"1", "2", "11", "13", "14", "20", "21"}},
      {statistic_codes::kMpSir, {"14"}},
  };
  // The IDs are compared with their order, so a database offered too much, too little or in the
  // wrong place all fail.
  for (const auto& c : cases) {
    DataDialog(c.statistic);
    EXPECT_EQ(Column(TDatabaseList::kIdColumn), c.ids) << "statistic " << c.statistic;
  }
  // After the loop page is that of the last case, the MP-SIR kind, whose one row is ID 14. That
  // makes row 0 known here.
  EXPECT_EQ(page->GetList().GetItemText(0, TDatabaseList::kOrderColumn),
            std::to_string(catalogue_.GetEntryKey(catalogue_.FindEntry(14, kDatabaseList), kDatabaseList)));
  EXPECT_EQ(page->GetList().GetItemText(0, TDatabaseList::kNameColumn), "MP-SIR Only");
  EXPECT_EQ(ui_test::CutTexts(*page), std::vector<std::string>{}) << "\"Change Linked Database...\" whole";
  QmString location;
  EXPECT_EQ(page->GetList().GetItemText(0, TDatabaseList::kLocationColumn),
            catalogue_.GetLocation(0)->GetDisplayName(location).GetCString());
}

TEST_F(DataPageTest, RatesAndPrevalenceShowThePopulationVariablesBeforeTheLocationsColumns) {
  // Must come before DataDialog(), since the extra columns are set up with the page. The second
  // column has no key or width of its own and still counts.
  ExtendCatalogue([](QmIniFile& ini) {
    QmIniSection& columns = ini.AddSection("DataTabColumns");
    columns.SetString("Column1", "Case Files");
    columns.SetString("DBKey1", "Case1");
    columns.SetString("ColWidth1", "9");
    columns.SetString("Column2", "Citation");
  });
  DataDialog(statistic_codes::kCrudeRates, 1);
  const TDatabaseList& list = page->GetList();
  // Seven fixed columns, the population variables and the two of the catalogue make 10. The
  // survival kind below has no population variables, which gives 9 and moves Case Files from
  // column 8 to 7.
  ASSERT_EQ(list.GetColumnCount(), 10);
  const int row = Row(1);
  EXPECT_EQ(list.GetItemText(row, 7),
            CommaListed(catalogue_.GetSectionByID(1, kDatabaseList)->GetString("PopVars", "")).GetCString());
  EXPECT_EQ(list.GetItemText(row, 8), catalogue_.GetSectionByID(1, kDatabaseList)->GetString("Case1", ""));

  DataDialog(statistic_codes::kRelativeSurvival, 1);
  EXPECT_EQ(page->GetList().GetColumnCount(), 9);
  EXPECT_EQ(page->GetList().GetItemText(Row(1), 7),
            catalogue_.GetSectionByID(1, kDatabaseList)->GetString("Case1", ""));
}

TEST_F(DataPageTest, TheStoredListStateSortsAndSizesWithinBounds) {
  // The stored text holds the sort column, the direction (1 for descending) and then the widths
  // from column 4 on. Here 300 goes to column 4 and 20 to column 5.
  TPreferences().SetDataTab(0, "9~1~300~20");
  DataDialog(statistic_codes::kCrudeRates, 1);
  const TDatabaseList& list = page->GetList();
  ASSERT_EQ(list.GetColumnCount(), 8);
  EXPECT_EQ(list.GetSortColumn(), 0);
  EXPECT_TRUE(list.IsAscending()) << "column 9 is out of range, so the second sort is skipped";
  EXPECT_EQ(list.GetColumnWidth(4), 300);
  EXPECT_NE(list.GetColumnWidth(5), 20) << "20 is not above 24";
  EXPECT_EQ(Column(TDatabaseList::kIdColumn).front(), "1");

  // Sorting twice by the same column turns the direction round, so the stored text must begin with
  // 2, the ID column, and 1.
  page->GetList().SortByColumn(TDatabaseList::kIdColumn);
  page->GetList().SortByColumn(TDatabaseList::kIdColumn);
  page->SaveColumnWidths();
  QmString stored;
  // Just columns 4 to 7 have their widths stored; the hidden ones before them are left out.
  const std::string widths = "~300~" + std::to_string(list.GetColumnWidth(5)) + "~" +
                             std::to_string(list.GetColumnWidth(6)) + "~" + std::to_string(list.GetColumnWidth(7));
  EXPECT_EQ(std::string(TPreferences().GetDataTab(0, stored).GetCString()), "2~1" + widths);

  // The sort after minimising would change the first number if it were saved; the text must stay
  // as it was.
  host_->ShowWindow(SW_MINIMIZE);
  page->GetList().SortByColumn(TDatabaseList::kNameColumn);
  page->SaveColumnWidths();
  EXPECT_EQ(std::string(TPreferences().GetDataTab(0, stored).GetCString()), "2~1" + widths) << "not while minimised";
}

TEST_F(DataPageTest, TheSessionWindowStoresTheListStateWhenItMayClose) {
  const TSession session(statistic_codes::kCrudeRates);
  auto dialog = std::make_unique<TKindDialog>(nullptr, &session, catalogue_, log, 0);
  dialog->AddPage("Data", std::make_unique<TTestDataPage>());
  TTestSessionWindow& window = Client().Adopt(std::make_unique<TTestSessionWindow>(Client(), std::move(dialog), ""));
  window.Create();
  QmString stored;
  // Opening the window stores nothing yet, so the text found below comes from CanClose().
  EXPECT_TRUE(TPreferences().GetDataTab(0, stored).IsEmpty());
  EXPECT_TRUE(window.CanClose());
  // A match at position 0 means that the text begins this way: order column, ascending. The widths
  // behind it are left open.
  EXPECT_EQ(std::string(TPreferences().GetDataTab(0, stored).GetCString()).rfind("0~0~", 0), 0u);
  CloseSessionWindows();
}

TEST_F(DataPageTest, WithoutAnyDatabaseThePageRefusesAndTheWindowCloses) {
  ui.ExpectBox(
        "ERROR:\n\nUnable to open any databases with this session type.\nPossible reasons are:\n\n  You do not have "
        "sufficient access rights.\n  You specified a directory with user-defined data.\n  Data is missing or "
        "unreadable.\n\nPlease use the Preferences to verify your Data Locations.",
        "Database Access")
      .WithType(MB_OK | MB_ICONSTOP);
  // The fixture switched prevalence off for the first database, and with it for the copy, so no
  // row is left to offer.
  TKindDialog& dialog = DataDialog(statistic_codes::kCrudePrevalence);
  EXPECT_TRUE(ui.Done());
  EXPECT_FALSE(dialog.DatabaseAvailable);
  // The page does not throw here: it marks the database as not available and asks the host to
  // close, once.
  EXPECT_EQ(host_->closeRequests, 1);
}

TEST_F(DataPageTest, ANewSessionTakesTheFirstRowUnmodified) {
  TKindDialog& dialog = DataDialog(statistic_codes::kCrudeRates);
  // The session came with database ID 0. The page writes the first row's ID and name into it, and
  // this default is not an edit of the user's.
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(dialog.Session.GetParameter(session_parameters::kDatabaseId), 1);
  EXPECT_EQ(dialog.Database->GetID(), 1);
  EXPECT_EQ(std::string(dialog.Session.GetDatabase()), dialog.Database->GetDisplayName().GetCString());
  EXPECT_FALSE(page->IsModified());
  EXPECT_TRUE(dialog.DatabaseAvailable);
  QmString citation;
  EXPECT_EQ(Citation(), "Suggested citation for the selected database:\r\n" +
                            std::string(dialog.Database->GetCitation(citation).GetCString()));
  EXPECT_EQ(dialog.GetDataPage(), page);
}

TEST_F(DataPageTest, AMissingDatabaseIsReplacedOrTheOpeningEnds) {
  ui.ExpectDialog("MissingDatabaseBox", [](TDialogDriver& d) {
    EXPECT_EQ(d.GetText(TMissingDatabaseDialog::kNameId), "Stored Name (Database ID = 99)");
    d.Click(IDCANCEL);
  });
  // Cancel leaves Create() by an exception, so no usable dialog comes back from this call.
  EXPECT_THROW(DataDialog(statistic_codes::kCrudeRates, 99), TMissingDatabaseDialog::eOpenCancelled);
  EXPECT_TRUE(ui.Done());

  ui.ExpectDialog("MissingDatabaseBox", [](TDialogDriver& d) {
    // The box offers the databases of the kind, for rates 1, 2, 11, 13 and so on; row 2 is thus ID
    // 11.
    d.ClickRow(TMissingDatabaseDialog::kListId, 2);
    d.Click(IDOK);
  });
  // ID 11 has a warning text, which is shown for a replacement too. Cancel is hidden here, while a
  // change of row in an open session can be cancelled.
  ui.ExpectDialog("WarningRepeatBox", [](TDialogDriver& box) {
    EXPECT_EQ(box.Dialog().GetCaption(), "Database Selection");
    EXPECT_FALSE(box.IsVisible(IDCANCEL));
    box.Click(IDOK);
  });
  TKindDialog& dialog = DataDialog(statistic_codes::kCrudeRates, 99);
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(Selected(), 11);
  EXPECT_EQ(dialog.Session.GetParameter(session_parameters::kDatabaseId), 11);
  // The session now names another database than the stored one, so the page has something to save.
  EXPECT_TRUE(page->IsModified());
  EXPECT_EQ(log, (TLog{"Page1 load", "Page1 database changed quiet"})) << "the later page owes a change";
  EXPECT_FALSE(dialog.DatabaseChangePending);
}

TEST_F(DataPageTest, ASecondStartGoesOnWithTheChoiceWhenTheBoxEnds) {
  // With an opening count of 1 the box must not be cancelled: its Cancel button is off, and
  // closing it anyway keeps the row it stands on, the first one, instead of throwing.
  GetQelApp()->RemoteOpenCount = 1;
  ui.ExpectDialog("MissingDatabaseBox", [](TDialogDriver& d) {
    EXPECT_FALSE(d.IsEnabled(IDCANCEL));
    d.Dialog().CloseWindow(IDCANCEL);
  });
  DataDialog(statistic_codes::kCrudeRates, 99);
  // The count belongs to the application and not to the dialog, so it is put back by hand.
  GetQelApp()->RemoteOpenCount = 0;
  EXPECT_EQ(Selected(), 1);
}

TEST_F(DataPageTest, ALinkedDatabaseNoLongerOfferedFallsBackToTheRowsOwn) {
  // The row's links are 2 and 21. The stored 77 is neither, so the first link takes its place, in
  // the list and in the session.
  TKindDialog& dialog = DataDialog(statistic_codes::kCrudeRates, 20, 77);
  const int row = Row(20);
  EXPECT_EQ(page->GetList().GetItemText(row, TDatabaseList::kLinkIdColumn), "2");
  EXPECT_EQ(page->GetList().GetItemText(row, TDatabaseList::kLinkedToColumn), "* Patients");
  EXPECT_EQ(dialog.Session.GetParameter(session_parameters::kLinkedDatabaseId), 2);
  // The button is for rows with a choice of links; the star before the name marks the same rows.
  EXPECT_TRUE(TDialogDriver(*page).IsEnabled(TDataPage::kChangeLinkedId));

  // A linked ID that is still offered is kept, and the link fields shown are then those of the
  // second link.
  DataDialog(statistic_codes::kCrudeRates, 20, 21);
  EXPECT_EQ(page->GetList().GetItemText(Row(20), TDatabaseList::kLinkedToColumn), "* Other Patients");
  EXPECT_EQ(page->GetList().GetItemText(Row(20), TDatabaseList::kLinkedByColumn), "Patient ID");
}

TEST_F(DataPageTest, AnotherRowChangesTheSessionsDatabase) {
  TKindDialog& dialog = DataDialog(statistic_codes::kCrudeRates, 1);
  // Any value but 0 will do: it makes the reset by the change of database visible further down.
  dialog.Session.SetGeographicIndicator(3);
  // Drops the entries of the loading, so that the log holds what the clicks cause.
  log.clear();
  TDialogDriver d(*page);
  d.ClickRow(TDataPage::kListId, Row(1));
  EXPECT_TRUE(log.empty()) << "the session's own database: nothing happens";

  ui.ExpectDialog("WarningRepeatBox", [](TDialogDriver& box) {
    EXPECT_EQ(box.Dialog().GetCaption(), "Database Change");
    EXPECT_EQ(dynamic_cast<TWarningRepeatDlg&>(box.Dialog()).GetMessage(),
              "WARNING!\n\nShared rates are provisional.\n");
    box.Click(IDOK);
  });
  d.ClickRow(TDataPage::kListId, Row(11));
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(dialog.Session.GetParameter(session_parameters::kDatabaseId), 11);
  EXPECT_EQ(std::string(dialog.Session.GetDatabase()), "Shared Rates");
  EXPECT_EQ(dialog.Session.GetParameter(session_parameters::kUseSummaryFiles), 0)
      << "the copied section has no summary files";
  EXPECT_EQ(dialog.Session.GetGeographicIndicator(), 0);
  // The order matters: the other page first stores what it shows for the old database and is then
  // told of the new one.
  EXPECT_EQ(log, (TLog{"Page1 store quiet", "Page1 database changed quiet"}));
  EXPECT_TRUE(page->IsModified());
  EXPECT_EQ(dialog.Session.GetParameter(session_parameters::kModified), 0) << "an unedited session stays unedited";
  EXPECT_EQ(Citation().rfind("Suggested citation for the selected database:\r\nShared Rates. ", 0), 0u);

  // No warning is queued for the way back, as this database is not the one with the warning text.
  d.ClickRow(TDataPage::kListId, Row(1));
  EXPECT_EQ(dialog.Session.GetParameter(session_parameters::kUseSummaryFiles), 1) << "database 1 has summary files";
}

TEST_F(DataPageTest, ACancelledWarningLeavesTheSessionAndThePagesAsBefore) {
  TKindDialog& dialog = DataDialog(statistic_codes::kCrudeRates, 1);
  log.clear();
  ui.ExpectDialog("WarningRepeatBox", [](TDialogDriver& box) { box.Click(IDCANCEL); });
  TDialogDriver(*page).ClickRow(TDataPage::kListId, Row(11));
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(dialog.Session.GetParameter(session_parameters::kDatabaseId), 1);
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(dialog.Database->GetID(), 1);
  // Page1 had already been stored when the warning came up, so undoing the change means loading it
  // again from the restored session.
  EXPECT_EQ(log, (TLog{"Page1 store quiet", "Page1 load"}));
  EXPECT_FALSE(page->IsModified());
}

TEST_F(DataPageTest, ADatabaseThatCannotServeTheKindIsRefused) {
  TKindDialog& dialog = DataDialog(statistic_codes::kRelativeSurvival, 1);
  // The kind's keys allow ID 2, so it has a row, but a field the kind needs is missing. This shows
  // when the row is selected, and the old database and its row come back.
  ui.ExpectBox("The new database cannot be used for this type of session.\nCould not find database key \"IndivAgevar\"",
               "Save Data")
      .WithType(MB_OK | MB_ICONEXCLAMATION);
  TDialogDriver(*page).ClickRow(TDataPage::kListId, Row(2));
  EXPECT_TRUE(ui.Done());
  EXPECT_EQ(dialog.Session.GetParameter(session_parameters::kDatabaseId), 1);
  EXPECT_EQ(Selected(), 1);
}

TEST_F(DataPageTest, StoringOnADatabaseThatCannotServeTheKindFails) {
  // Opening a session that is already on such a database raises no box; the failure comes with
  // storing.
  DataDialog(statistic_codes::kRelativeSurvival, 2);
  std::string shown;
  ui.ExpectDialog("ExceptionBox", [&shown](TDialogDriver& box) {
    // The text is copied while the box is open and checked after it has closed.
    shown = box.GetText(101);
    box.Click(IDOK);
  });
  EXPECT_FALSE(page->SaveToSession());
  EXPECT_TRUE(ui.Done());
  EXPECT_NE(shown.find("Could not save session using a database which is not valid.  Could not find database key"),
            std::string::npos)
      << shown;
}

TEST_F(DataPageTest, TheLinkedDatabaseIsChosenInTheLinkedForm) {
  TKindDialog& dialog = DataDialog(statistic_codes::kCrudeRates, 20, 2);
  log.clear();
  ui.ExpectDialog("MissingDatabaseBox", [](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), "Select Linked Database");
    // The links are listed in their numbered order, 2 and then 21, so row 1 is ID 21.
    d.ClickRow(TMissingDatabaseDialog::kListId, 1);
    d.Click(IDOK);
  });
  TDialogDriver(*page).Click(TDataPage::kChangeLinkedId);
  EXPECT_TRUE(ui.Done());
  // The open database follows the choice at once; the session's linked ID is checked after
  // SaveToSession().
  EXPECT_EQ(dialog.Database->GetLinkedID(), 21);
  EXPECT_EQ(page->GetList().GetItemText(Row(20), TDatabaseList::kLinkedToColumn), "* Other Patients");
  EXPECT_EQ(log, (TLog{"Page1 store quiet", "Page1 database changed quiet"}));
  EXPECT_TRUE(page->SaveToSession());
  EXPECT_EQ(dialog.Session.GetParameter(session_parameters::kLinkedDatabaseId), 21);
}

TEST_F(DataPageTest, ColumnClicksSortButNotTheLinkFieldsOrThePopulationVariables) {
  DataDialog(statistic_codes::kCrudeRates, 1);
  TDialogDriver d(*page);
  const TDatabaseList& list = page->GetList();
  d.ClickColumn(TDataPage::kListId, TDatabaseList::kNameColumn);
  EXPECT_EQ(list.GetSortColumn(), TDatabaseList::kNameColumn);
  EXPECT_EQ(Column(TDatabaseList::kNameColumn).front(), "MP-SIR Only");
  // For rates column 7 holds the population variables. Neither click may sort, so the name column
  // stays the sort column.
  d.ClickColumn(TDataPage::kListId, TDatabaseList::kLinkedByColumn);
  d.ClickColumn(TDataPage::kListId, 7);
  EXPECT_EQ(list.GetSortColumn(), TDatabaseList::kNameColumn);
  // The second click on the name turns the order to descending, so the button below has both the
  // column and the direction to restore.
  d.ClickColumn(TDataPage::kListId, TDatabaseList::kNameColumn);
  d.Click(TDataPage::kOriginalSortId);
  EXPECT_EQ(list.GetSortColumn(), TDatabaseList::kOrderColumn);
  EXPECT_TRUE(list.IsAscending());
  EXPECT_EQ(Column(TDatabaseList::kIdColumn).front(), "1");
}

TEST_F(DataPageTest, TheLayoutFollowsTheClientArea) {
  DataDialog(statistic_codes::kCrudeRates, 1);
  // The pixel numbers below hold for a scale of 1, so at another scale the test ends here.
  ASSERT_EQ(ScreenScale, 1.0);
  page->EvSize(0, TSize{600, 400});
  const auto at = [&](int id) { return page->GetControlWidget(id)->geometry(); };
  // Margins of 12 on the sides and below: 600 - 24 = 576 wide, and 310 + 78 = 388 = 400 - 12.
  EXPECT_EQ(at(TDataPage::kCitationId), QRect(12, 310, 576, 78));
  // Two standard buttons wide each (150 pixels), or as wide as the longer text needs in the font, which at the
  // pinned font is "Change Linked Database...": the right edge and the gap stay.
  const auto ideal = [&](int id) { return dynamic_cast<TControl&>(*page->ChildWithId(id)).GetIdealSize().cx; };
  const int wide = std::max({150, ideal(TDataPage::kOriginalSortId), ideal(TDataPage::kChangeLinkedId)});
  // Makes sure that a text really needs more than the standard width; otherwise the wider case
  // would go untested.
  EXPECT_GT(wide, 150);
  // From the right: margin 12, one button, gap 5, the other button. The row ends at 289 + 21 =
  // 310, where the citation begins.
  EXPECT_EQ(at(TDataPage::kOriginalSortId), QRect(600 - 12 - 5 - 2 * wide, 289, wide, 21));
  EXPECT_EQ(at(TDataPage::kChangeLinkedId), QRect(600 - 12 - wide, 289, wide, 21));
  // The list takes what is left above the buttons: 12 + 273 = 285, a gap of 4 before 289.
  EXPECT_EQ(at(TDataPage::kListId), QRect(12, 12, 576, 273));
}

}  // namespace
}  // namespace session_test
