// The check of the data locations before a session window opens, while the catalogue has not been verified: the
// question for invalid locations, the server that wants another program version with its update offer, and Login.
// Every test here ends before the catalogue is verified, so that each finds it unverified.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/shell/shell_ids.h"
#include "engine/session/statistic_codes.h"
#include "tests/client/shell/open_fixtures.h"
#include "tests/client/shell/shell_fixture.h"
#include "tests/engine/catalog/catalog_test_support.h"

namespace shell_test {
namespace {

// Drives the opening of session windows, and Login, while the catalogue is unverified, through
// scripted boxes and dialogs. A test adds its locations first, then calls Start and Idle, scripts
// on ui the answers it expects, and sends the command. In these tests the command ends in a
// refusal, a cancelled dialog or a closing program, so no window opens. The catalogue from
// GetObData outlives a single test, which is why the fixture checks its state at both ends.
constexpr const char* kQuestionEnd = "Do you wish to use the Preferences to change your data locations?";

class LocationsTest : public ShellFixture {
 protected:
  LocationsTest() { EXPECT_FALSE(GetObData().IsVerified()); }
  // The factory set by AddMismatchedServer captures this fixture, so it is taken back here; left
  // in place, it would reach into a destroyed script_ when a later test made a connection.
  ~LocationsTest() override {
    EXPECT_FALSE(GetObData().IsVerified()) << "a later test would find the catalogue verified";
    GetObData().SetServerCommFactory(nullptr);
  }

  // A server location whose server wants another program version; its update file is received in the test's
  // folder.
  void AddMismatchedServer(int n) {
    // The folder is set before any connection exists, so that an update received by the fake
    // server lands in the test's own folder.
    script_.receiveFolder = Folder("received");
    GetObData().SetServerCommFactory(
        [this](TObDataLocation*) { return std::make_unique<catalog_test::FakeServerComm>(script_); });
    TPreferences().SetDataLocation("obp://server.example:2038", n, true);
  }
  // Reads the catalogue's message at the moment of the call, so a test asks for it only after
  // Idle.
  std::string MessageText() const { return GetObData().GetMessageText().GetCString(); }

  // Shared with the fake connections: it tells them what to answer, and the tests read the
  // requests and received files back from it.
  catalog_test::ServerScript script_;
};

TEST_F(LocationsTest, OneInvalidLocationIsAskedAboutInTheSingularAndARefusedOpeningIsNoRecentFile) {
  AddInvalidLocation(1);
  AddValidLocation(2);
  Start();
  Idle();
  const std::string question = "ALERT:\n\nInvalid Data Location.\n\n" + MessageText() + kQuestionEnd;
  // The expected question is built from the catalogue's own message, so it would match even if
  // that message were empty or wrong. This line pins the wording separately.
  EXPECT_NE(MessageText().find("Could not locate the DATABASE.INI file"), std::string::npos);
  ui.ExpectBox(question, "Orbalux").WithType(MB_YESNO | MB_ICONEXCLAMATION).Answer(IDYES);
  // Yes leads to the Preferences; cancelling them leaves the locations as they were, so the next
  // opening asks the same question again.
  ui.ExpectDialog("PreferencesBox", [](TDialogDriver& dialog) { dialog.Click(IDCANCEL); });
  Command(CM_NEWRATE);
  EXPECT_TRUE(Windows().empty());

  const std::string session = WriteSession(Folder("files") + "/rates.vi", statistic_codes::kCrudeRates);
  ui.ExpectBox(question, "Orbalux").Answer(IDYES);
  ui.ExpectDialog("PreferencesBox", [](TDialogDriver& dialog) { dialog.Click(IDCANCEL); });
  // The answer true means that nothing is left to report, not that a window opened; the two checks
  // below tell the difference.
  EXPECT_TRUE(Client().OpenFile(session)) << "no alert of its own: the user declined";
  EXPECT_TRUE(Windows().empty());
  EXPECT_EQ(application->FindEntry(session), -1) << "a file that opened no window is no recent file";
}

TEST_F(LocationsTest, SeveralInvalidLocationsAreAskedAboutInThePlural) {
  AddInvalidLocation(1);
  AddInvalidLocation(2);
  AddValidLocation(3);
  Start();
  Idle();
  // Two of the three locations are invalid. One valid location beside them does not prevent the
  // question, and only the heading changes from the singular form.
  ui.ExpectBox("ALERT:\n\nInvalid Data Locations.\n\n" + MessageText() + kQuestionEnd, "Orbalux").Answer(IDYES);
  ui.ExpectDialog("PreferencesBox", [](TDialogDriver& dialog) { dialog.Click(IDCANCEL); });
  Command(CM_NEWSURV);
  EXPECT_TRUE(Windows().empty());
}

TEST_F(LocationsTest, AServerWantingAnotherVersionLeadsToItsBoxAndThePreferences) {
  AddMismatchedServer(1);
  Start();
  Idle();
  // The location added with number 1 is answered here as 0. The assertion stops the test early if
  // no server asked for an update, since the boxes below would then never come.
  ASSERT_EQ(GetObData().GetUpdateLocation(), 0);
  ui.ExpectDialog("SvrVersionBox", [](TDialogDriver& dialog) {
    EXPECT_TRUE(dialog.IsChecked(22017)) << "the update is proposed";
    // Choosing 22019 before OK turns the proposal down. A later test clicks OK alone, and there
    // the update is downloaded.
    dialog.Click(22019);
    dialog.Click(IDOK);
  });
  ui.ExpectDialog("PreferencesBox", [](TDialogDriver& dialog) { dialog.Click(IDCANCEL); });
  Command(CM_NEWRATE);
  EXPECT_TRUE(Windows().empty());
  EXPECT_EQ(std::count(script_.requests.begin(), script_.requests.end(), "18"), 0) << "nothing downloaded";
  EXPECT_FALSE(application->IsQuitting());
}

// Answers the box that tells where the update was saved, whose file name is made at random.
class UpdateAwareHost : public TScriptedModalHost {
 public:
  // The text holds a random file name, so it cannot be scripted in advance. The box is recognised
  // by its caption, its text is kept for a later comparison, and boxes with another caption go on
  // to the scripted answers.
  int MessageBox(TWindow* owner, const std::string& text, const std::string& caption, uint32_t type) override {
    if (caption == "Orbalux Update") {
      updateBoxes.push_back(text);
      return IDOK;
    }
    return TScriptedModalHost::MessageBox(owner, text, caption, type);
  }
  std::vector<std::string> updateBoxes;
};

TEST_F(LocationsTest, AChosenUpdateIsDownloadedKeptFromOthersAndNeverRun) {
  AddMismatchedServer(1);
  // The dialogs are scripted on this host instead of ui, because the update box has to arrive at
  // its MessageBox.
  UpdateAwareHost host;
  Start();
  Idle();
  host.ExpectDialog("SvrVersionBox", [](TDialogDriver& dialog) { dialog.Click(IDOK); });
  host.ExpectDialog("PreferencesBox", [](TDialogDriver& dialog) { dialog.Click(IDCANCEL); });
  Command(CM_NEWRATE);
  // Exactly one file must have come in before its path is taken from element 0 and built into the
  // expected text.
  ASSERT_EQ(script_.receivedFiles.size(), 1u);
  const std::string update = script_.receivedFiles[0];
  EXPECT_EQ(host.updateBoxes,
            std::vector<std::string>{"ALERT:\n\nThe update program was saved as\n\n" + update +
                                     "\n\nOrbalux will now close; run the update program to install the new version."});
  struct stat status {};
  ASSERT_EQ(::stat(update.c_str(), &status), 0);
  // Mode 0600 lets the owner read and write and gives others nothing; no execute bit is set
  // either.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(io_test::ReadAll(update), "#!update") << "nothing ran it";
  QmString path;
  EXPECT_STREQ(TPreferences().GetString("UpdatePath", path).GetCString(), ORBALUX_SOURCE_DIR);
  // After a download the program is on its way out, unlike after a declined update, where it stays
  // open.
  EXPECT_TRUE(application->IsQuitting());
  EXPECT_TRUE(Windows().empty());
}

TEST_F(LocationsTest, AProgramNotOnADiskOfItsOwnIsOfferedNoUpdate) {
  AddMismatchedServer(1);
  Start();
  Idle();
  // Changed only after Idle, so the start itself still uses the usual program folder. The command
  // then meets a folder that does not exist and shows the box without an offer.
  SetProgramFolder("/nonexistent/orbalux");
  ui.ExpectDialog("SvrVersionNetworkCancelBox", [](TDialogDriver& dialog) { dialog.Click(IDOK); });
  ui.ExpectDialog("PreferencesBox", [](TDialogDriver& dialog) { dialog.Click(IDCANCEL); });
  Command(CM_NEWFREQ);
  EXPECT_EQ(std::count(script_.requests.begin(), script_.requests.end(), "18"), 0) << "nothing downloaded";
}

TEST_F(LocationsTest, LoginBeforeTheFirstVerificationShowsTheVersionBoxInsteadOfTheLogin) {
  AddMismatchedServer(1);
  Start();
  Idle();
  EXPECT_TRUE(Enabled(CM_LOGIN)) << "a server location exists";
  EXPECT_FALSE(Enabled(CM_USERINFO)) << "it has no login";
  ui.ExpectDialog("SvrVersionBox", [](TDialogDriver& dialog) {
    dialog.Click(22019);
    dialog.Click(IDOK);
  });
  ui.ExpectDialog("PreferencesBox", [](TDialogDriver& dialog) { dialog.Click(IDCANCEL); });
  Command(CM_LOGIN);
  // Cancel ends the command at the version box, so no Preferences are scripted this time; OK in
  // the first round led on to them.
  ui.ExpectDialog("SvrVersionBox", [](TDialogDriver& dialog) { dialog.Click(IDCANCEL); });
  Command(CM_LOGIN);
}

}  // namespace
}  // namespace shell_test
