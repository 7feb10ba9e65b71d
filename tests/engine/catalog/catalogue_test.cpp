#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/catalog/ob_data.h"
#include "tests/engine/catalog/catalog_test_support.h"

namespace {

using catalog_test::WriteFile;

class CatalogueTest : public catalog_test::CatalogFixture {
 protected:
  std::string Folder(const std::string& name, int32_t id) {
    const std::string folder = dir_.Path(name) + "/";
    WriteFile(folder + "database.ini", "[Database 1]\nID=" + std::to_string(id) + "\nCase1=cases.qds\n");
    WriteFile(folder + "cases.qds", "x");
    return folder;
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (int16_t i = 0; i < catalogue_.GetNumLocations(false); ++i) {
      paths.push_back(catalogue_.GetLocation(i)->GetPath().GetCString());
    }
    return paths;
  }
  bool Logged(const std::string& line) const {
    return std::find(ui_.log.begin(), ui_.log.end(), line) != ui_.log.end();
  }
};

TEST_F(CatalogueTest, TheSelectedLocationsComeFirstAndTheOlderPreferencesAreNotRead) {
  const TPreferences preferences;
  const std::string a = Folder("a", 1);
  const std::string b = Folder("b", 2);
  preferences.SetDataLocation(dir_.Path("a").c_str(), 1, true);
  preferences.SetDataLocation(b.c_str(), 2, true);
  preferences.SetString("DataPrimary", Folder("primary", 3).c_str());
  catalogue_.LoadLocations();
  EXPECT_EQ(Paths(), (std::vector<std::string>{a, b}));
  EXPECT_TRUE(catalogue_.GetMessageText().IsEmpty());
}

TEST_F(CatalogueTest, TheOlderPreferencesNameAPrimaryAndASecondaryLocation) {
  const TPreferences preferences;
  const std::string primary = Folder("primary", 3);
  const std::string secondary = Folder("secondary", 4);
  preferences.SetString("DataPrimary", primary.c_str());
  preferences.SetString("DataSecondary", secondary.c_str());
  catalogue_.LoadLocations();
  EXPECT_EQ(Paths(), (std::vector<std::string>{primary, secondary}));

  preferences.SetString("DataPrimary", "");
  preferences.SetString("DataSecondary", "");
  preferences.SetString("IPAddress", "registry.example");
  catalogue_.LoadLocations();
  EXPECT_EQ(Paths(), (std::vector<std::string>{"obp://registry.example:0"}));

  preferences.SetString("IPAddress", "");
  catalogue_.SetDefaultServerHost("default.example");
  catalogue_.LoadLocations();
  EXPECT_EQ(Paths(), (std::vector<std::string>{"obp://default.example:2038"}));
  EXPECT_EQ(catalogue_.GetNumServerLocations(false), 1);
}

TEST_F(CatalogueTest, FailedLocationsStayAndTheirErrorsAreCollected) {
  const std::string good = Folder("good", 1);
  catalogue_.AddLocation(dir_.Path("nowhere").c_str());
  catalogue_.AddLocation(good.c_str());
  EXPECT_EQ(std::string(catalogue_.GetMessageText()),
            dir_.Path("nowhere") + "/ - Invalid Data Path:\nCould not locate the DATABASE.INI file\n\n");
  EXPECT_EQ(catalogue_.GetNumLocations(false), 2);
  EXPECT_EQ(catalogue_.GetNumLocations(true), 1);
  EXPECT_EQ(catalogue_.FindLocation(good.c_str()), 1);
  EXPECT_EQ(catalogue_.FindLocation("elsewhere"), -1);
  EXPECT_EQ(catalogue_.GetLocationIndex(nullptr), -1);
  EXPECT_EQ(catalogue_.GetLocation(2), nullptr);
}

TEST_F(CatalogueTest, VerificationScansTheLocationsInAProgressDialog) {
  const std::string folder = dir_.Path("a-rather-long-folder-name-for-display") + "/";
  WriteFile(folder + "database.ini", "[Database 1]\nID=5\nCase1=cases.qds\n");
  WriteFile(folder + "cases.qds", "x");
  catalogue_.AddLocation(folder.c_str());
  ASSERT_GT(folder.size(), 42u);
  EXPECT_TRUE(catalogue_.VerifyDataLocations(nullptr, false));
  EXPECT_TRUE(catalogue_.IsVerified());
  EXPECT_EQ(catalogue_.GetNumEntries(kDatabaseList), 1);
  const std::vector<std::string> expected = {
      "dialog Verifying Selected Data Locations",
      "main window off",
      "show",
      "overall Init 5",
      "cancel off",
      "overall Location #1 of 1  .." + folder.substr(folder.size() - 40) + " 50",
      "text Verifying Access To Databases",
      "percent 0",
      "overall  100",
      "main window on",
      "closed",
  };
  EXPECT_EQ(ui_.log, expected);
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(CatalogueTest, ADisplayNameOf42CharactersIsShownWhole) {
  const std::string folder = "/nonexistent-orbalux-" + std::string(20, 'y') + "/";
  ASSERT_EQ(folder.size(), 42u);
  catalogue_.AddLocation(folder.c_str());
  catalogue_.VerifyDataLocations(nullptr, false);
  EXPECT_TRUE(Logged("overall Location #1 of 1  " + folder + " 50"));
}

TEST_F(CatalogueTest, NoUsableDatabaseIsToldToTheUser) {
  catalogue_.AddLocation(dir_.Path("nowhere").c_str());
  EXPECT_FALSE(catalogue_.VerifyDataLocations(nullptr, false));
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].caption, "Verify Data Locations");
  EXPECT_EQ(ui_.messages[0].text,
            "There are no valid data locations or databases.\n\nYou may use the Preferences to change your data "
            "locations.");
  EXPECT_EQ(ui_.messages[0].icon, TMessageIcon::kExclamation);
  EXPECT_TRUE(ui_.mainWindowEnabled);
}

TEST_F(CatalogueTest, AFolderThatWentIsNamedAndTheNextLocationServesItsDatabases) {
  const std::string first = Folder("first", 7);
  const std::string second = Folder("second", 7);
  catalogue_.AddLocation(first.c_str());
  catalogue_.AddLocation(second.c_str());
  ASSERT_TRUE(catalogue_.VerifyDataLocations(nullptr, false));
  ASSERT_EQ(catalogue_.GetNumEntries(kDatabaseList), 1);
  EXPECT_EQ(catalogue_.GetEntry(0, kDatabaseList)->location, 0) << "the first location's copy";

  std::filesystem::remove_all(first);
  EXPECT_TRUE(catalogue_.VerifyDataLocations(nullptr, false));
  ASSERT_EQ(catalogue_.GetNumEntries(kDatabaseList), 1);
  EXPECT_EQ(catalogue_.GetEntry(0, kDatabaseList)->location, 1) << "the second location's copy";
  EXPECT_EQ(catalogue_.GetNumLocations(true), 1);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].text, "ALERT:\n\nInvalid Data Location.\n\n" + first +
                                      " - Invalid Data Path:\nCould not locate the DATABASE.INI file\n\nYou may use "
                                      "the Preferences to change your data locations.");
  EXPECT_TRUE(catalogue_.VerifyDataLocations(nullptr, false));
  EXPECT_EQ(ui_.messages.size(), 1u) << "a folder is named once, when it went";

  std::filesystem::remove_all(second);
  EXPECT_FALSE(catalogue_.VerifyDataLocations(nullptr, false));
  ASSERT_EQ(ui_.messages.size(), 2u);
  EXPECT_EQ(ui_.messages[1].text, second +
                                      " - Invalid Data Path:\nCould not locate the DATABASE.INI file\n\nThere are no "
                                      "valid data locations or databases.\n\nYou may use the Preferences to change "
                                      "your data locations.");

  Folder("first", 8);
  EXPECT_TRUE(catalogue_.VerifyDataLocations(nullptr, false)) << "a folder that came back serves again";
  ASSERT_EQ(catalogue_.GetNumEntries(kDatabaseList), 1);
  EXPECT_EQ(catalogue_.GetEntryID(0, kDatabaseList), 8);
}

TEST_F(CatalogueTest, TheServerGadgetIsMadeOnceAndRemoved) {
  catalogue_.ShowServerGadget(false);
  catalogue_.ShowServerGadget(false);
  catalogue_.ShowServerGadget(true);
  catalogue_.ShowServerGadget(true);
  EXPECT_EQ(statusBar_.log, (std::vector<std::string>{"insert 1818 1818 2 1", "layout", "select 1818 0",
                                                      "select 1818 0", "remove 1818", "layout"}));
}

}  // namespace
