// The MP-SIR rate export dialog: the locations it offers, the refusals of OK, the database.ini of a new folder and
// a location given by the caller.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/shell/help_topics.h"
#include "client/shell/mpsir_rate_export_dialog.h"
#include "platform/ui/help_window.h"
#include "tests/client/shell/shell_fixture.h"

namespace shell_test {
namespace {

using D = TExportMPSIRRateDialog;

// Runs the export dialog modally under scripts that fill its fields, press its buttons and read
// back the outcome. Location prepares folders with a given database.ini, and the dialog decides
// from that file whether OK is accepted. After IDOK the caller gets a trimmed title and a location
// ending in a separator. Scripts and box expectations must be registered before Execute, because
// the dialog's script runs only inside it.
class MpsirRateExportTest : public ShellFixture {
 protected:
  void SetUp() override { Start(); }

  // A folder whose database.ini holds text.
  std::string Location(const std::string& name, const std::string& ini) {
    // The final separator is part of the answer, since the tests compare it with the locations the
    // dialog offers and returns.
    const std::string folder = Folder(name) + "/";
    WriteFile(folder + "database.ini", ini);
    return folder;
  }
};

TEST_F(MpsirRateExportTest, TheLocalLocationsOfThePreferencesAreOfferedOnce) {
  const std::string first = Location("first", "");
  const std::string second = Location("second", "");
  const std::string primary = Folder("primary") + "/";
  const TPreferences preferences;
  preferences.SetDataLocation(first.c_str(), 1, true);
  // A server address is no place for a rate table, so it must be absent from the offered list.
  preferences.SetDataLocation("obp://h:2038", 2, true);
  preferences.SetDataLocation(first.c_str(), 1, false);
  preferences.SetDataLocation(second.c_str(), 2, false);
  preferences.SetString("DataPrimary", primary.c_str());
  // The second folder is named a second time here and the first one was already set twice above;
  // both must still appear once.
  preferences.SetString("DataSecondaryRecent1", second.c_str());
  const std::string chosen = Folder("chosen");
  ui.ExpectDialog("ExportMPSIRRateBox", [&](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), "Export MP-SIR Rates");
    EXPECT_EQ(d.GetText(D::kTitleId), "Rates 2000");
    // The order is that of the numbered locations, followed by the primary one. The first item is
    // also the one selected at the start.
    EXPECT_EQ(d.GetItems(D::kLocationId), (std::vector<std::string>{first, second, primary}));
    EXPECT_EQ(d.GetText(D::kLocationId), first);
    // Opens the folder dialog scripted below, whose choice replaces the text as it is, without a
    // separator added.
    d.Click(D::kBrowseId);
    EXPECT_EQ(d.GetText(D::kLocationId), chosen);
    d.Click(D::kHelpId);
    d.Click(IDCANCEL);
  });
  ui.ExpectFolder().Choose({chosen});
  D dialog(nullptr, "Rates 2000", nullptr);
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  // Help opens a window that outlives the dialog, so it can be examined after Execute. The
  // assertion keeps the next line from using a null pointer.
  ASSERT_NE(GetHelpWindow(), nullptr);
  EXPECT_EQ(GetHelpWindow()->GetPage(), std::string(ORBALUX_SOURCE_DIR) + "/help/ExportMPSIRRates_Window.htm");
}

TEST_F(MpsirRateExportTest, OkRefusesWhatCannotTakeTheTable) {
  // A database with ID 1 marks the folder as supplied and refuses it, while ID 50001 in the next
  // folder is accepted.
  const std::string supplied = Location("supplied", "[Database1]\nID=1\n");
  const std::string named = Location("named", "[Database1]\nID=50001\n[ReferentRateTable1]\nName= Rates \n");
  // A folder takes the place of the file, so opening it for writing fails even for a user with
  // full rights.
  std::filesystem::create_directories(Folder("locked") + "/database.ini");
  // The value is far above 4,294,967,295, the largest that 32 bits can hold.
  const std::string unreadable = Location("unreadable", "[Database1]\nID=99999999999\n");
  // One row for each refusal. The rows are used twice, to fill the fields and to expect the boxes,
  // so both follow the same order.
  const struct {
    std::string title;
    std::string location;
    std::string text;
    std::string caption;
  } refusals[] = {
      {"   ", named, "Please enter a Title for the Referent Rate Table.", "Title Missing"},
      {"T", "", "The Data Location (the path for the Referent Rate Table) must be defined.", "Data Path Missing"},
      {"T", "OBP://h:2038", "Server addresses are not supported for data location.", "Invalid Data Location"},
      {"T", supplied,
       "ALERT:\n\nYour selected Data Location contains the main\nOrbalux-supplied databases, and should not be "
       "modified.\n\nTo add a new data location, first close all open\nsessions and matricies, then modify the "
       "preferences.",
       "Export MP-SIR Rates"},
      // Stands for a file without write access (the tests may run with every access).
      {"T", Path("locked"),
       "ALERT:\n\nYou do not have write access to the Data Location.  Write access is required for exporting "
       "referent rates.",
       "Data Directory"},
      // A file that cannot be read keeps the dialog open (its caller would add a section to it).
      {"T", unreadable,
       "ALERT:\n\nUnable to update initialization file at data location.\nThe value \"99999999999\" of key \"ID\" "
       "does not fit in 32 bits",
       "Export MP-SIR Rates"},
      {"Rates", named, "ALERT:\n\nAn MP-SIR Referent Rate table with the name\n\"Rates\" already exists.",
       "Export MP-SIR Rates"},
  };
  ui.ExpectDialog("ExportMPSIRRateBox", [&](TDialogDriver& d) {
    for (const auto& refusal : refusals) {
      d.SetText(D::kTitleId, refusal.title);
      d.SetText(D::kLocationId, refusal.location);
      d.Click(IDOK);
      // A refusal must leave the dialog open, or the remaining rows could not be tried in the same
      // run.
      EXPECT_TRUE(d.IsOpen()) << refusal.text;
    }
    // The blanks are trimmed from the title before it is compared. "Rates" was refused a moment
    // ago for this same folder, while "rates" passes.
    d.SetText(D::kTitleId, " rates ");
    // Drops the last character, the separator, to show that OK puts it back.
    d.SetText(D::kLocationId, named.substr(0, named.size() - 1));
    d.Click(IDOK);
  });
  for (const auto& refusal : refusals) {
    ui.ExpectBox(refusal.text, refusal.caption).WithType(MB_ICONEXCLAMATION | MB_OK);
  }
  D dialog(nullptr, nullptr, nullptr);
  ASSERT_EQ(dialog.Execute(), IDOK);
  EXPECT_STREQ(dialog.GetTitle().GetCString(), "rates") << "titles differing in case are different";
  EXPECT_STREQ(dialog.GetDataLocation().GetCString(), named.c_str()) << "kept with its final separator";
  EXPECT_EQ(io_test::ReadAll(named + "database.ini"), "[Database1]\nID=50001\n[ReferentRateTable1]\nName= Rates \n")
      << "the file is not written";
}

TEST_F(MpsirRateExportTest, ANewFolderGetsADatabaseIniAndAGivenLocationCannotChange) {
  // The folder exists but has no database.ini; pressing OK creates one.
  const std::string fresh = Folder("fresh") + "/";
  ui.ExpectDialog("ExportMPSIRRateBox", [&](TDialogDriver& d) {
    EXPECT_EQ(d.GetItems(D::kLocationId), (std::vector<std::string>{fresh}));
    // A location given by the caller is the only item, and both ways to change it, the field and
    // Browse, are disabled.
    EXPECT_FALSE(d.IsEnabled(D::kLocationId));
    EXPECT_FALSE(d.IsEnabled(D::kBrowseId));
    d.SetText(D::kTitleId, "New");
    d.Click(IDOK);
  });
  D dialog(nullptr, nullptr, fresh.c_str());
  ASSERT_EQ(dialog.Execute(), IDOK);
  EXPECT_STREQ(dialog.GetDataLocation().GetCString(), fresh.c_str());
  // The new file has a remark only. No section for the rate table is written by the dialog.
  EXPECT_EQ(io_test::ReadAll(fresh + "database.ini"), "[Remarks]\r\nDataLocation=Created for Referent Rates\r\n\r\n");
}

}  // namespace
}  // namespace shell_test
