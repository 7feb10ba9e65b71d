// The preferences dialog: the location list it shows (with the older settings' migration) and its buttons, the
// checks of OK (folders, the checked locations, their servers' versions, logins and databases), what OK saves, the
// locked state, the warnings and the font; and the update that a server's version leads to, which is never run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "client/shell/control_helpers.h"
#include "client/shell/help_topics.h"
#include "client/shell/preferences_dialog.h"
#include "client/shell/server_address_dialog.h"
#include "client/shell/shell_dialogs.h"
#include "platform/ui/dc.h"
#include "platform/ui/help_window.h"
#include "tests/client/shell/shell_fixture.h"
#include "tests/engine/catalog/catalog_test_support.h"

namespace shell_test {
namespace {

using D = TPreferencesDialog;
using catalog_test::FakeServerComm;
using catalog_test::ServerScript;

// The catalogue is given this as the program's own version, and Server() uses it by default. A
// scripted server therefore agrees with the program unless a test names another version, such as
// "9.9".
constexpr const char* kVersion = "5.4.7.0-beta";
constexpr const char* kTooMany =
    "There are too many data locations selected (checked).\nThe maximun number of selected data locations "
    "allowed\nis 6.";
constexpr const char* kTenEntries = "Cannot add another data location.  There are already 10 locations in the list.";

// The session login box as a plain dialog of its template: OK logs the location on as ann.
class LoginDialogs : public TShellDialogs {
 public:
  bool RunSessionLogin(TWindow* owner, TObDataLocation* location) override {
    // Counted before the box opens, so a cancelled login counts too; the login test expects 1
    // right after a refusal.
    ++logins;
    if (TDialog(owner, "SessionLoginBox").Execute() != IDOK) {
      return false;
    }
    // The location is touched only after OK. The fixed name lets a test tell a login that was
    // asked for ("ann") from one copied out of the catalogue ("bob").
    location->GetServerComm()->SetUserName("ann");
    location->GetServerComm()->SetPassword("secret");
    location->SetLogon(true);
    return true;
  }
  int logins = 0;
};

// Answers the boxes of the update and of the server communication, whose texts hold names made at random.
class RecordingHost : public TScriptedModalHost {
 public:
  // Boxes with these two captions are recorded and answered with OK without having been scripted,
  // so a test checks them afterwards through boxes. Any other caption still goes to the scripted
  // host and needs its ExpectBox.
  int MessageBox(TWindow* owner, const std::string& text, const std::string& caption, uint32_t type) override {
    if (caption == "Orbalux Update" || caption == "Server Communication") {
      boxes.push_back(caption + ": " + text);
      return IDOK;
    }
    return TScriptedModalHost::MessageBox(owner, text, caption, type);
  }
  std::vector<std::string> boxes;
};

// Each test fills the settings, the catalogue or servers_ first, then scripts what happens inside
// the box with ExpectDialog, and only then runs the dialog. The script runs while Execute is
// waiting, so its checks see the state before the dialog has returned, and the checks after Run
// see what was saved.
class PreferencesTest : public ShellFixture {
 protected:
  PreferencesTest() : previousDialogs_(SetShellDialogs(&dialogs_)), cwd_(std::filesystem::current_path()) {}
  // The current folder is put back because a successful OK changes it to the user folder. The
  // catalogue is cleared while servers_ still exists, since its locations hold clients that work
  // on those scripts. The factory is removed because its lambda captures this fixture and must not
  // outlive it.
  ~PreferencesTest() override {
    std::filesystem::current_path(cwd_);
    GetObData().Clear();
    GetObData().SetServerCommFactory(nullptr);
    SetShellDialogs(previousDialogs_);
  }

  void SetUp() override {
    Start();
    TObData& catalogue = GetObData();
    catalogue.Clear();
    catalogue.SetProgramVersion(kVersion);
    // Clients of the same address share one script, so their requests add up in one place. An
    // address that no test prepared gets a default script through operator[], not an error.
    catalogue.SetServerCommFactory([this](TObDataLocation* location) -> std::unique_ptr<ServerCommInterface> {
      // The server address box asks through a client of no location.
      ServerScript& script = servers_[location != nullptr ? location->GetPath().GetCString() : ""];
      // Set each time a client is made, so a script that a test has just filled in still gets a
      // folder of this test for its downloads.
      script.receiveFolder = Folder("received");
      return std::make_unique<FakeServerComm>(script);
    });
    // Tests that press OK without typing a temporary folder start from this one.
    TPreferences().SetDataTemp(Folder("temp").c_str());
  }

  // A server whose databases verify: its bundle is one database.ini.
  ServerScript& Server(const std::string& address, const std::string& version = kVersion) {
    ServerScript& script = servers_[address];
    script.version = version;
    // The bundle and the checksum are made from this same text. Changing it for only one of them
    // would give a server whose databases no longer verify.
    const std::string ini = "[Database 1]\r\nID=12\r\n";
    script.databases.bundle = catalog_test::Bundle({{"database.ini", ini}});
    script.databases.checksum = catalog_test::CrcText({ini});
    return script;
  }
  // A folder location with one database.
  std::string Local(const std::string& name) {
    // The slash at the end is the form in which the dialog shows and stores a folder, so the
    // returned string can be compared directly with stored settings and catalogue names.
    const std::string folder = Folder(name) + "/";
    WriteFile(folder + "database.ini", "[Database 1]\nID=7\nCase1=cases.qds\n");
    WriteFile(folder + "cases.qds", "[FileInfo]\n");
    return folder;
  }
  // Adds up the requests of all scripts, so the result means something only as a difference: take
  // it before the action and compare it afterwards.
  size_t Requests() const {
    size_t count = 0;
    for (const auto& [address, script] : servers_) {
      count += script.requests.size();
    }
    return count;
  }
  std::vector<std::string> CatalogueLocations() const {
    std::vector<std::string> names;
    for (int16_t i = 0; i < GetObData().GetNumLocations(false); ++i) {
      QmString name;
      names.emplace_back(GetObData().GetLocation(i)->GetDisplayName(name).GetCString());
    }
    return names;
  }
  // A setting that was deleted or emptied reads as "", which is what the tests of removed entries
  // compare with.
  static std::string Stored(const char* name) {
    QmString value;
    return TPreferences().GetString(name, value).GetCString();
  }
  // Every entry of the list, checked ones marked "[x] ".
  static std::vector<std::string> Entries(TDialogDriver& d) {
    std::vector<std::string> entries;
    // The cast to a reference throws if the control is of another class, where a pointer cast
    // would give null and fail less clearly.
    auto& list = dynamic_cast<TCheckList&>(*d.Dialog().ChildWithId(D::kLocationsId));
    for (int i = 0; i < list.GetCount(); ++i) {
      entries.push_back((list.GetItem(i)->IsChecked() ? "[x] " : "[ ] ") + list.GetItem(i)->GetText());
    }
    return entries;
  }
  int Run(bool locked = false) { return D(nullptr, locked).Execute(); }

  // Must stay declared before previousDialogs_: members are built in the order of declaration, and
  // the initializer of previousDialogs_ already hands out the address of this object.
  LoginDialogs dialogs_;
  TShellDialogs* previousDialogs_;
  std::filesystem::path cwd_;
  // The clients record their requests and received files here, so tests read the results from it.
  // A map leaves its entries in place when others are added, so references returned by Server()
  // stay valid.
  std::map<std::string, ServerScript> servers_;
};

TEST_F(PreferencesTest, TheListShowsTheCatalogueThenTheStoredLocationsAndMigratesOlderSettings) {
  // In "current" the selected location is listed first, its duplicate in DataLocation2 is dropped,
  // and IPAddress is ignored because newer settings exist. In "older" port 0 becomes 2038, port
  // 4000 joins the recent address b, backslashes are turned round, and "/s" gains its slash.
  // Numbered entries end at the first gap: IPAddressRecent3 is not read because number 2 is
  // missing, nor DataSecondaryRecent2 without number 1. In the last case the same server as
  // primary and secondary gives one entry.
  const struct {
    const char* name;
    std::map<std::string, std::string> texts;
    std::map<std::string, int> numbers;
    std::vector<std::string> entries;
  } cases[] = {
      {"current",
       {{"DataLocationSel1", "obp://h:2038"},
        {"DataLocation1", "/d/"},
        {"DataLocation2", "obp://h:2038"},
        {"IPAddress", "old"}},
       {},
       {"[ ] Client-Server:  obp://h:2038", "[ ] Local:  /d/"}},
      {"older",
       {{"IPAddress", "obp://a"},
        {"IPAddressRecent1", "obp:\\\\b"},
        {"IPAddressRecent3", "c"},
        {"DataPrimaryRecent1", "obp://p:99"},
        {"DataPrimaryRecent2", "/p/"},
        {"DataSecondary", "/s"},
        {"DataSecondaryRecent2", "/after-gap/"}},
       {{"IPPort", 0}, {"IPPortRecent1", 4000}},
       {"[ ] Client-Server:  obp://a:2038", "[ ] Client-Server:  obp://b:4000", "[ ] Client-Server:  obp://p:99",
        "[ ] Local:  /p/", "[ ] Local:  /s/"}},
      {"older server primary",
       {{"DataPrimary", "obp://q"}, {"DataSecondary", "obp://q"}},
       {},
       {"[ ] Client-Server:  obp://q:2038"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TPreferences preferences;
    for (const auto& [name, text] : c.texts) {
      preferences.SetString(name.c_str(), text.c_str());
    }
    for (const auto& [name, number] : c.numbers) {
      preferences.SetInt(name.c_str(), number);
    }
    ui.ExpectDialog("PreferencesBox", [&](TDialogDriver& d) {
      // No entry is checked, not even the one from DataLocationSel1: the checks come from the
      // catalogue, which is still empty here.
      EXPECT_EQ(Entries(d), c.entries);
      d.Click(IDCANCEL);
    });
    Run();
    // The texts are emptied so that the next case does not see them. The port numbers stay behind,
    // which does no harm as the last case has no IPAddress for them to join.
    for (const auto& [name, text] : c.texts) {
      preferences.SetString(name.c_str(), "");
    }
  }
  // The catalogue's own locations come first, checked.
  GetObData().AddLocation(Local("mine").c_str());
  TPreferences().SetDataLocation("/d/", 1, false);
  ui.ExpectDialog("PreferencesBox", [&](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), "Preferences");
    EXPECT_EQ(Entries(d), (std::vector<std::string>{"[x] Local:  " + Path("mine") + "/", "[ ] Local:  /d/"}));
    d.Click(D::kHelpId);
    d.Click(IDCANCEL);
  });
  Run();
  // Asserted, not just expected, because the next line uses the pointer. The help window is still
  // there after the box was cancelled.
  ASSERT_NE(GetHelpWindow(), nullptr);
  EXPECT_EQ(GetHelpWindow()->GetPage(), std::string(ORBALUX_SOURCE_DIR) + "/help/Preferences.htm");
}

TEST_F(PreferencesTest, TheButtonsEditTheListAndTenEntriesTakeNoMore) {
  const TPreferences preferences;
  // Nine entries, so that a single addition reaches the limit of ten.
  for (int n = 1; n <= 9; ++n) {
    preferences.SetDataLocation(("/l" + std::to_string(n) + "/").c_str(), n, false);
  }
  const std::string added = Folder("added");
  ui.ExpectDialog("PreferencesBox", [&](TDialogDriver& d) {
    EXPECT_FALSE(d.IsEnabled(D::kRemoveId));
    EXPECT_FALSE(d.IsEnabled(D::kUpId));
    EXPECT_FALSE(d.IsEnabled(D::kDownId));
    // The chosen folder has no slash at the end, yet it is recognised as the listed "/l3/": the
    // path is brought to its stored form before it is compared.
    ui.ExpectFolder().Choose({"/l3"});
    d.Click(D::kAddLocalId);
    EXPECT_EQ(Entries(d)[2], "[ ] Local:  /l3/") << "a listed location changes nothing, not even its check";
    EXPECT_EQ(Entries(d).size(), 9u);
    ui.ExpectFolder().Choose({added});
    d.Click(D::kAddLocalId);
    EXPECT_EQ(Entries(d).back(), "[x] Local:  " + added + "/");
    // The new entry is selected at once. As the last of ten, in row 9, it can move up but not
    // down.
    EXPECT_EQ(d.GetSelIndex(D::kLocationsId), 9);
    EXPECT_TRUE(d.IsEnabled(D::kRemoveId));
    EXPECT_TRUE(d.IsEnabled(D::kUpId));
    EXPECT_FALSE(d.IsEnabled(D::kDownId));
    // Both buttons refuse before they open anything: neither a folder choice nor an address box is
    // scripted here, only the message.
    for (const int button : {D::kAddServerId, D::kAddLocalId}) {
      ui.ExpectBox(kTenEntries, "Add Data Location").WithType(MB_ICONEXCLAMATION | MB_OK);
      d.Click(button);
    }
    // Up exchanges rows 8 and 9, and the selection follows the moved entry to row 8.
    d.Click(D::kUpId);
    EXPECT_EQ(Entries(d)[8], "[x] Local:  " + added + "/");
    EXPECT_EQ(Entries(d)[9], "[ ] Local:  /l9/");
    EXPECT_EQ(d.GetSelIndex(D::kLocationsId), 8);
    d.Select(D::kLocationsId, 0);
    EXPECT_FALSE(d.IsEnabled(D::kUpId));
    EXPECT_TRUE(d.IsEnabled(D::kDownId));
    // Down exchanges /l1/ and /l2/ and keeps /l1/ selected, now in row 1. The Remove that follows
    // therefore takes out /l1/, and /l3/ moves up into row 1.
    d.Click(D::kDownId);
    EXPECT_EQ(Entries(d)[0], "[ ] Local:  /l2/");
    EXPECT_EQ(Entries(d)[1], "[ ] Local:  /l1/");
    d.Click(D::kRemoveId);
    EXPECT_EQ(Entries(d).size(), 9u);
    EXPECT_EQ(Entries(d)[1], "[ ] Local:  /l3/");
    // Removing leaves nothing selected, neither the next entry nor the previous one, so Remove is
    // disabled until the user selects again.
    EXPECT_EQ(d.GetSelIndex(D::kLocationsId), -1);
    EXPECT_FALSE(d.IsEnabled(D::kRemoveId));
    d.Click(IDCANCEL);
  });
  Run();
  // /l1/ was removed from the list in the box, so finding it still stored shows that the edits
  // stay in the dialog until OK.
  EXPECT_EQ(Stored("DataLocation1"), "/l1/") << "Cancel stores nothing";
}

TEST_F(PreferencesTest, AddServerAddsTheAddressTheServerBoxAccepted) {
  // This is the script of the client without a location. It gets the version the build defines for
  // the product, not kVersion, which the catalogue holds.
  servers_[""].version = ORBALUX_PRODUCT_VERSION;
  ui.ExpectDialog("PreferencesBox", [&](TDialogDriver& d) {
    ui.ExpectDialog("ServerAddressBox", [](TDialogDriver& box) {
      box.SetText(TServerAddressDialog::kHostId, "h");
      box.Click(IDOK);
    });
    d.Click(D::kAddServerId);
    // The second box is cancelled and must add nothing. The single entry expected below comes from
    // the first one, whose host "h" was completed with the protocol and port 2038 and added
    // checked.
    ui.ExpectDialog("ServerAddressBox", [](TDialogDriver& box) { box.Click(IDCANCEL); });
    d.Click(D::kAddServerId);
    EXPECT_EQ(Entries(d), std::vector<std::string>{"[x] Client-Server:  obp://h:2038"});
    d.Click(IDCANCEL);
  });
  Run();
}

TEST_F(PreferencesTest, OkChecksTheCountOfCheckedLocationsAndSavesTheList) {
  std::vector<std::string> folders;
  const TPreferences preferences;
  // The folders hold real databases, so the number of checked locations is the only thing OK can
  // object to.
  for (int n = 1; n <= 7; ++n) {
    folders.push_back(Local("loc" + std::to_string(n)));
    preferences.SetDataLocation(folders.back().c_str(), n, false);
  }
  // Number 8 is left empty on purpose. The list is read up to that gap, so /kept9/ does not appear
  // in it; otherwise it would be saved as DataLocation2 below.
  preferences.SetDataLocation("/kept9/", 9, false);
  ui.ExpectDialog("PreferencesBox", [&](TDialogDriver& d) {
    // Checks all seven, one more than the six allowed. The second round of toggles unchecks them
    // all again, which leads to the opposite message.
    for (int i = 0; i < 7; ++i) {
      d.ToggleCheck(D::kLocationsId, i);
    }
    ui.ExpectBox(kTooMany, "Data Locations").WithType(MB_ICONSTOP | MB_OK);
    d.Click(IDOK);
    for (int i = 0; i < 7; ++i) {
      d.ToggleCheck(D::kLocationsId, i);
    }
    ui.ExpectBox("At least one data location must be selected/checked.", "Data Locations")
        .WithType(MB_ICONSTOP | MB_OK);
    d.Click(IDOK);
    EXPECT_TRUE(CatalogueLocations().empty()) << "a failed check leaves the catalogue as it was";
    for (int i = 0; i < 6; ++i) {
      d.ToggleCheck(D::kLocationsId, i);
    }
    d.Click(IDOK);
  });
  EXPECT_EQ(Run(), IDOK);
  // The catalogue takes the checked locations in the order of the list.
  EXPECT_EQ(CatalogueLocations(), std::vector<std::string>(folders.begin(), folders.begin() + 6));
  EXPECT_GT(GetObData().GetNumEntries(0), 0) << "the new locations' databases are listed";
  for (int n = 1; n <= 6; ++n) {
    EXPECT_EQ(Stored(("DataLocationSel" + std::to_string(n)).c_str()), folders[n - 1]);
  }
  // The seventh folder was stored as number 7 but is now the only unchecked one, so it is
  // renumbered to 1. The old numbers 2 to 7 are deleted, and the deletion stops at the empty
  // number 8, which is why number 9 survives.
  EXPECT_EQ(Stored("DataLocation1"), folders[6]);
  for (int n = 2; n <= 7; ++n) {
    EXPECT_EQ(Stored(("DataLocation" + std::to_string(n)).c_str()), "") << "deleted up to the first gap";
  }
  EXPECT_EQ(Stored("DataLocation9"), "/kept9/");
}

TEST_F(PreferencesTest, OkWithoutAListChangeAsksNoServerAndSavesTheFoldersSwitchesAndFont) {
  Server("obp://h:2038");
  TObData& catalogue = GetObData();
  TObDataLocation& server = *catalogue.GetLocation(catalogue.AddLocation("obp://h:2038"));
  server.GetServerComm()->SetUserName("ann");
  server.GetServerComm()->SetPassword("secret");
  server.SetLogon(true);
  // Taken after the location has been added and logged on, so that only requests made by the
  // dialog itself would change the count.
  const size_t requests = Requests();
  const TPreferences preferences;
  preferences.SetDataUser("/old-user/");
  preferences.SetDefaultFontName("Courier New");
  preferences.SetDefaultFontSize(10);
  const std::string user = Folder("user");
  // Only a name, while Folder above also makes its folder: OK has to create this one.
  const std::string temp = Path("new-temp");
  ui.ExpectDialog("PreferencesBox", [&](TDialogDriver& d) {
    EXPECT_EQ(Entries(d), std::vector<std::string>{"[x] Client-Server:  obp://h:2038"});
    EXPECT_EQ(d.GetText(D::kFontId), "Courier New, 10 point");
    EXPECT_EQ(d.GetItems(D::kUserFolderId), std::vector<std::string>{"/old-user/"});
    EXPECT_TRUE(d.IsChecked(D::kShadingId));
    EXPECT_TRUE(d.IsChecked(D::kSaveToDictId));
    EXPECT_FALSE(d.IsChecked(D::kAtStartId));
    EXPECT_TRUE(d.IsChecked(D::kUserVarDefsId));
    EXPECT_FALSE(d.IsChecked(D::kSeparatePagesId));
    // Each box is clicked exactly once, so every value saved below must be the opposite of the
    // state checked above. A switch that was not saved, or was saved under another name, would
    // show up.
    for (const int box : {D::kShadingId, D::kSaveToDictId, D::kAtStartId, D::kUserVarDefsId, D::kSeparatePagesId}) {
      d.Click(box);
    }
    d.SetText(D::kUserFolderId, user);
    d.SetText(D::kTempFolderId, temp);
    d.Click(IDOK);
  });
  EXPECT_EQ(Run(), IDOK);
  EXPECT_EQ(Requests(), requests) << "no server was asked";
  EXPECT_EQ(Stored("DataLocationSel1"), "obp://h:2038");
  EXPECT_EQ(Stored("DataUser"), user + "/");
  // The folder that was replaced is not lost: it moves to the first recent entry.
  EXPECT_EQ(Stored("DataUserRecent1"), "/old-user/");
  EXPECT_EQ(Stored("DataTemp"), temp + "/");
  EXPECT_TRUE(std::filesystem::is_directory(temp)) << "a missing folder is made";
  EXPECT_EQ(std::filesystem::current_path(), user) << "the user folder becomes the current folder";
  EXPECT_FALSE(preferences.GetPrintShaded());
  EXPECT_FALSE(preferences.GetSaveToDict());
  EXPECT_TRUE(preferences.GetPreferencesAtStart());
  EXPECT_FALSE(preferences.GetPrintUserVarDefs());
  EXPECT_TRUE(preferences.GetPrintSeparateMtxPgs());
  EXPECT_EQ(Stored("DefaultFontName"), "Courier New");
  EXPECT_EQ(preferences.GetDefaultFontSize(), 10);
}

TEST_F(PreferencesTest, OkChecksTheFolders) {
  const struct {
    std::string user;
    std::string temp;
    std::vector<std::pair<std::string, std::string>> boxes;
    // The first three cases are refused and end with Cancel. In the last one the same /proc that
    // is refused as the temporary folder only brings a warning as the user folder, and OK goes
    // through.
    int result;
  } cases[] = {
      {Path("a") + "/./b",
       Path("t"),
       {{"ALERT:\n\nInvalid path - the directory could not be created.", "User-Defined Variables Location"}},
       IDCANCEL},
      {Path("u"),
       Path("t") + "/..\\x",
       {{"ALERT:\n\nInvalid path - the directory could not be created.", "Temporary Files Location"}},
       IDCANCEL},
      // The process file system takes no new files, whoever the user is.
      {Path("u"),
       "/proc",
       {{"ALERT:\n\nInvalid path - directory requires write access.", "Temporary Files Location"}},
       IDCANCEL},
      {"/proc",
       Path("t"),
       {{"ALERT:\n\nYou do not have write access to the user directory.\nYou must change your user directory in the "
         "preferences\nif you wish to add new user variable definitions.",
         "User-Defined Variables Location"}},
       IDOK},
  };
  // Gives the list one checked location, so that OK cannot fail for want of one and the folders
  // alone decide.
  GetObData().AddLocation(Local("mine").c_str());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user + " " + c.temp);
    ui.ExpectDialog("PreferencesBox", [&](TDialogDriver& d) {
      d.SetText(D::kUserFolderId, c.user);
      d.SetText(D::kTempFolderId, c.temp);
      for (const auto& [text, caption] : c.boxes) {
        ui.ExpectBox(text, caption).WithType(MB_ICONEXCLAMATION | MB_OK);
      }
      d.Click(IDOK);
      // A refused OK leaves the box open, and it must be closed for Execute to return. In the
      // accepted case it has closed already.
      if (d.IsOpen()) {
        d.Click(IDCANCEL);
      }
    });
    EXPECT_EQ(Run(), c.result);
  }
  // The first case names a/./b, so creating folders step by step before judging the whole path
  // would have left "a" behind.
  EXPECT_FALSE(std::filesystem::exists(Path("a"))) << "no folder was made for a refused path";
}

TEST_F(PreferencesTest, ServersOfDifferentVersionsAreRefused) {
  Server("obp://a:2038", "9.9");
  Server("obp://b:2038");
  const TPreferences preferences;
  // Although stored with true, both locations start unchecked, because the catalogue is empty; the
  // toggles below check them.
  preferences.SetDataLocation("obp://a:2038", 1, true);
  preferences.SetDataLocation("obp://b:2038", 2, true);
  ui.ExpectDialog("PreferencesBox", [&](TDialogDriver& d) {
    d.ToggleCheck(D::kLocationsId, 0);
    d.ToggleCheck(D::kLocationsId, 1);
    // No login box is scripted: the versions are compared with each other before anybody is asked
    // to log on.
    ui.ExpectBox(
          "The servers you are attempting to reach require different versions of Orbalux.\n\nAll server "
          "locations selected must work with the same version of Orbalux.\nIf the Orbalux version you are "
          "using is not the one required, you may choose\nto download the appropriate version after "
          "selecting matching servers.",
          "Invalid Server Data Locations")
        .WithType(MB_ICONSTOP | MB_OK);
    // The refusal leaves the box open, so the Cancel after it is what ends Run.
    d.Click(IDOK);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_TRUE(CatalogueLocations().empty());
}

TEST_F(PreferencesTest, ALoginIsCopiedFromTheCatalogueOrAskedForAndARefusalChangesNothing) {
  Server("obp://known:2038");
  Server("obp://new:2038");
  TObData& catalogue = GetObData();
  TObDataLocation& known = *catalogue.GetLocation(catalogue.AddLocation("obp://known:2038"));
  known.GetServerComm()->SetUserName("bob");
  known.GetServerComm()->SetPassword("pw");
  known.SetLogon(true);
  TPreferences().SetDataLocation("obp://new:2038", 1, false);

  ui.ExpectDialog("PreferencesBox", [&](TDialogDriver& d) {
    // Row 0 is the known server, which came checked from the catalogue. Row 1 is the stored one,
    // and checking it makes the list differ from the catalogue.
    d.ToggleCheck(D::kLocationsId, 1);
    ui.ExpectDialog("SessionLoginBox", [](TDialogDriver& login) { login.Click(IDCANCEL); });
    d.Click(IDOK);
    EXPECT_EQ(dialogs_.logins, 1) << "only the server without a login asks";
    EXPECT_EQ(CatalogueLocations(), std::vector<std::string>{"obp://known:2038"});
    // Compares the address of the object, not its name, so a location that was rebuilt under the
    // same name would fail here.
    EXPECT_EQ(catalogue.GetLocation(0), &known) << "a refused login leaves the catalogue as it was";
    ui.ExpectDialog("SessionLoginBox", [](TDialogDriver& login) { login.Click(IDOK); });
    d.Click(IDOK);
  });
  EXPECT_EQ(Run(), IDOK);
  ASSERT_EQ(CatalogueLocations(), (std::vector<std::string>{"obp://known:2038", "obp://new:2038"}));
  // Looked up again and not read through known, because an accepted OK may have replaced that
  // object. The name and password must have been carried over to whatever stands in the catalogue
  // now.
  const ServerCommInterface& copied = *catalogue.GetLocation(0)->GetServerComm();
  EXPECT_STREQ(copied.GetUserName(), "bob");
  EXPECT_STREQ(copied.GetPassword(), "pw");
  EXPECT_TRUE(catalogue.GetLocation(0)->IsUsable());
  EXPECT_STREQ(catalogue.GetLocation(1)->GetServerComm()->GetUserName(), "ann");
  EXPECT_EQ(std::count(servers_["obp://new:2038"].requests.begin(), servers_["obp://new:2038"].requests.end(), "11"), 1)
      << "the new server's databases were checked";
}

TEST_F(PreferencesTest, AFailedDatabaseCheckChangesNothing) {
  // The server is valid apart from this date, so the version check and the login succeed and only
  // the database check fails.
  Server("obp://s:2038").databases.date = 0;
  TPreferences().SetDataLocation("obp://s:2038", 1, false);
  // The box is scripted on this host and not on ui, because the text of the failure message holds
  // a name made at random and cannot be given in advance.
  RecordingHost host;
  host.ExpectDialog("PreferencesBox", [&](TDialogDriver& d) {
    d.ToggleCheck(D::kLocationsId, 0);
    host.ExpectDialog("SessionLoginBox", [](TDialogDriver& login) { login.Click(IDOK); });
    d.Click(IDOK);
    EXPECT_EQ(host.boxes.size(), 1u);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(D(nullptr, false).Execute(), IDCANCEL);
  EXPECT_TRUE(CatalogueLocations().empty());
  // The location is still stored as an unselected one, although it was checked in the box when OK
  // failed.
  EXPECT_EQ(Stored("DataLocation1"), "obp://s:2038");
}

TEST_F(PreferencesTest, AChosenUpdateIsSavedNeverRunAndEndsTheProgram) {
  Server("obp://old:2038", "9.9");
  const std::string local = Local("local");
  TPreferences().SetDataLocation("obp://old:2038", 1, false);
  TPreferences().SetDataLocation(local.c_str(), 2, false);
  RecordingHost host;
  host.ExpectDialog("PreferencesBox", [&](TDialogDriver& d) {
    d.ToggleCheck(D::kLocationsId, 0);
    // The local folder is checked along with the server of version 9.9, so the second run below
    // has a location it can toggle without touching the server.
    d.ToggleCheck(D::kLocationsId, 1);
    host.ExpectDialog("SvrVersionPrefsBox", [](TDialogDriver& box) { box.Click(IDOK); });
    d.Click(IDOK);
  });
  bool updateSaved = false;
  // Run through the shell dialogs and not through Run(), because only this call reports whether an
  // update was saved, which is how the caller learns that the program must close.
  EXPECT_EQ(GetShellDialogs().RunPreferences(nullptr, false, updateSaved), IDOK);
  EXPECT_TRUE(updateSaved);
  const ServerScript& script = servers_["obp://old:2038"];
  ASSERT_EQ(script.receivedFiles.size(), 1u);
  // The name of the saved file is made at random, so it is taken from the script and put into the
  // expected message.
  const std::string update = script.receivedFiles[0];
  EXPECT_EQ(host.boxes,
            std::vector<std::string>{"Orbalux Update: ALERT:\n\nThe update program was saved as\n\n" + update +
                                     "\n\nOrbalux will now close; run the update program to install "
                                     "the new version."});
  EXPECT_EQ(io_test::ReadAll(update), "#!update") << "nothing ran it";
  EXPECT_EQ(Stored("UpdatePath"), ORBALUX_SOURCE_DIR);
  // Choosing the update still saves the list, with the server as a selected location.
  EXPECT_EQ(Stored("DataLocationSel1"), "obp://old:2038");

  // From here on the program seems to lie in a folder that does not exist, so the same server
  // version leads to another box, one that offers no update.
  SetProgramFolder("/nonexistent/orbalux");
  host.ExpectDialog("PreferencesBox", [&](TDialogDriver& d) {
    // Any change of the checked locations will do: with an unchanged list OK asks no server, and
    // the version would not be noticed. The server in row 0 is still checked from the first run.
    d.ToggleCheck(D::kLocationsId, 1);
    host.ExpectDialog("SvrVersionNetworkCancelBox", [](TDialogDriver& box) { box.Click(IDOK); });
    d.Click(IDOK);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(GetShellDialogs().RunPreferences(nullptr, false, updateSaved), IDCANCEL);
  // The variable was true after the first run, so this also shows that the call resets it.
  EXPECT_FALSE(updateSaved) << "a program not on a disk of its own is not updated";
  // Still the one file of the first run: nothing more was downloaded.
  EXPECT_EQ(script.receivedFiles.size(), 1u);
}

TEST_F(PreferencesTest, LockedOnlyTheLocationsAndFoldersAreDisabledAndWarningsCanBeRestored) {
  // Switched off first, so that restoring the warnings has a visible effect.
  TPreferences().SetWarning("SomeWarning", false);
  ui.ExpectDialog("PreferencesBox", [&](TDialogDriver& d) {
    for (const int id : {D::kLocationsId, D::kAddServerId, D::kAddLocalId, D::kUserFolderId, D::kTempFolderId,
                         D::kUserBrowseId, D::kTempBrowseId}) {
      EXPECT_FALSE(d.IsEnabled(id)) << id;
    }
    for (const int id : {D::kShadingId, D::kSaveToDictId, D::kAtStartId, D::kUserVarDefsId, D::kSeparatePagesId,
                         D::kWarningsId, IDOK}) {
      EXPECT_TRUE(d.IsEnabled(id)) << id;
    }
    ui.ExpectBox("All Orbalux warning messages have been activated.", "Restore Warnings")
        .WithType(MB_ICONEXCLAMATION | MB_OK);
    d.Click(D::kWarningsId);
    d.Click(IDCANCEL);
  });
  Run(true);
  // The box was cancelled, yet the warning is on again: the button acts at once and does not wait
  // for OK. It also works while the locations are locked.
  EXPECT_TRUE(TPreferences().GetWarning("SomeWarning"));
}

TEST_F(PreferencesTest, TheFontDialogStartsFromTheFontAndItsChoiceIsShownAndSaved) {
  GetObData().AddLocation(Local("mine").c_str());
  ui.ExpectDialog("PreferencesBox", [&](TDialogDriver& d) {
    EXPECT_EQ(d.GetText(D::kFontId), "Arial, 8 point");
    ASSERT_TRUE(d.IsEnabled(D::kChangeFontId));
    ui.ExpectFont().EditFont([](TChooseFontData& font) {
      EXPECT_EQ(font.Flags, 0x12443u);
      EXPECT_EQ(LogFontFace(font.LogFont), "Arial");
      // A negative height means the height of the characters in pixels. At 96 pixels per inch 8
      // points give 8 * 96 / 72 = 10.67, rounded to 11, so lfHeight is -11.
      EXPECT_EQ(font.LogFont.lfHeight, -MulDiv(8, TScreenDC().GetDeviceCaps(LOGPIXELSY), 72));
      EXPECT_EQ(font.SizeMin, 4);
      EXPECT_EQ(font.SizeMax, 16);
      SetLogFontFace(font.LogFont, "Times New Roman");
      // The dialog must turn the height back into points: at 96 pixels per inch 12 points are -16,
      // and 16 * 72 / 96 gives the 12 shown below.
      font.LogFont.lfHeight = -MulDiv(12, TScreenDC().GetDeviceCaps(LOGPIXELSY), 72);
    });
    d.Click(D::kChangeFontId);
    EXPECT_EQ(d.GetText(D::kFontId), "Times New Roman, 12 point");
    d.SetText(D::kUserFolderId, Folder("user"));
    d.SetText(D::kTempFolderId, Folder("temp"));
    d.Click(IDOK);
  });
  EXPECT_EQ(Run(), IDOK);
  EXPECT_EQ(Stored("DefaultFontName"), "Times New Roman");
  EXPECT_EQ(TPreferences().GetDefaultFontSize(), 12);
}

TEST_F(PreferencesTest, TheBoxKeepsItsArrangementWhenResized) {
  ui.ExpectDialog("PreferencesBox", [&](TDialogDriver& d) {
    TDialog& dialog = d.Dialog();
    const TRect frame = dialog.GetWindowRect();
    // Works out the right edge anew on each call, so the same expression serves before and after
    // the resize.
    const auto right = [&](int id) { return GetControlLeft(dialog, id) + GetControlWidth(dialog, id); };
    // The gaps are measured in the client area, so the borders and the caption of the frame do not
    // enter into them.
    const int listGap = dialog.GetClientRect().Width() - right(D::kLocationsId);
    const int okGap = dialog.GetClientRect().Height() - GetControlTop(dialog, IDOK);
    const int defaultsWidth = GetControlWidth(dialog, D::kDefaultsGroupId);
    // The size grows by different amounts in width and height, so a control tied to the wrong edge
    // would show a changed gap. The group of defaults is expected to keep its width.
    dialog.MoveWindow(frame.left, frame.top, frame.Width() + 100, frame.Height() + 60);
    EXPECT_EQ(dialog.GetClientRect().Width() - right(D::kLocationsId), listGap);
    EXPECT_EQ(dialog.GetClientRect().Height() - GetControlTop(dialog, IDOK), okGap);
    EXPECT_EQ(GetControlWidth(dialog, D::kDefaultsGroupId), defaultsWidth);
    EXPECT_EQ(GetControlLeft(dialog, D::kWarningsId), GetControlLeft(dialog, D::kDefaultsGroupId));
    d.Click(IDCANCEL);
  });
  Run();
}

}  // namespace
}  // namespace shell_test
