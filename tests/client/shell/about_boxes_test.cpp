// The About, citation and server-version boxes, the server address box with the server's answers, and the
// question about long variable definitions before printing.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "client/shell/about_dialogs.h"
#include "client/shell/help_topics.h"
#include "client/shell/server_address_dialog.h"
#include "client/shell/server_version_dialog.h"
#include "client/shell/shell_dialogs.h"
#include "client/shell/variable_definitions_check.h"
#include "engine/catalog/citation_texts.h"
#include "engine/prefs/preferences.h"
#include "engine/prefs/program_texts.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "platform/ui/help_window.h"
#include "tests/client/shell/shell_fixture.h"
#include "tests/engine/catalog/catalog_test_support.h"

namespace shell_test {
namespace {

const std::string kRunning = ORBALUX_PRODUCT_VERSION;

using AboutBoxesTest = ShellFixture;

// Asks the dialog which text colour it would give the static control and compares that with pure
// blue, so no painting is needed. The cast is there because callers hold the dialog as const while
// the question goes through a non-const method.
bool IsBlue(const TDialog& dialog, int id) {
  return const_cast<TDialog&>(dialog).AskControlColor(id, CTLCOLOR_STATIC).TextColor == TColor{0, 0, 255};
}

TEST_F(AboutBoxesTest, TheAboutBoxNamesVersionsBuildsAndAddresses) {
  // Set before the box runs, because both the shown support address and its mailto link are
  // expected to come from this preference.
  TPreferences().SetString("SupportEmail", "help@registry.example.net");
  ui.ExpectDialog("AboutBox", [](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), "About Orbalux");
    EXPECT_EQ(d.GetText(TAboutDlg::kVersionId), "Orbalux " + kRunning);
    // The build time differs with each build, so only its shape is checked. The optional space or
    // digit before the last digit of the day lets both "Mar 16 2007" and a space-padded "Mar  5
    // 2007" match.
    EXPECT_TRUE(
        std::regex_match(d.GetText(TAboutDlg::kBuildId),
                         std::regex("Built [A-Z][a-z]{2} [ 123]?[0-9] [0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-5][0-9]")))
        << d.GetText(TAboutDlg::kBuildId);
    EXPECT_EQ(d.GetText(TAboutDlg::kLibraryVersionId), "Quillmark 5.4.7.0");
    EXPECT_EQ(d.GetText(TAboutDlg::kLibraryBuildId), "Built Mar 16 2007 11:25:05");
    const auto link = [&d](int id) { return dynamic_cast<const TURLStatic*>(d.Dialog().ChildWithId(id)); };
    EXPECT_EQ(d.GetText(TAboutDlg::kSupportId), "help@registry.example.net");
    EXPECT_EQ(link(TAboutDlg::kSupportId)->GetLink(), "mailto:help@registry.example.net");
    EXPECT_EQ(link(TAboutDlg::kCollaboratorId)->GetLink(), "mailto:" + CollaboratorEmailAddress());
    EXPECT_EQ(d.GetText(TAboutDlg::kWebSiteId), "orbalux.example.org");
    EXPECT_EQ(link(TAboutDlg::kWebSiteId)->GetLink(), ProgramWebSite());
    for (const int id : {TAboutDlg::kSupportId, TAboutDlg::kCollaboratorId, TAboutDlg::kWebSiteId}) {
      EXPECT_TRUE(IsBlue(d.Dialog(), id)) << id;
    }
    // The counter-check: a plain line is not blue, so the colour checks on the links above cannot
    // pass merely because every static text is blue.
    EXPECT_FALSE(IsBlue(d.Dialog(), TAboutDlg::kVersionId));
    d.Click(IDOK);
  });
  // The script queued above runs while this call has the box open. The expectation therefore has
  // to be made first, and the script has to click OK for the call to return.
  GetShellDialogs().RunAbout(nullptr);
}

TEST_F(AboutBoxesTest, TheCitationBoxShowsTheSoftwareCitationAndItsHelpLink) {
  ui.ExpectDialog("CitationBox", [](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), "Suggested Citations for Orbalux");
    QmString citation;
    // The first check ties the box to the shared citation builder, but would also pass if that
    // builder's text were wrong. The second check pins the web site and version apart from it.
    EXPECT_EQ(d.GetText(TCitationDlg::kCitationId), BuildSoftwareCitation(nullptr, citation).GetCString());
    EXPECT_NE(d.GetText(TCitationDlg::kCitationId)
                  .find("Orbalux software (" + ProgramWebSite() + ") version " + kRunning + "."),
              std::string::npos);
    const auto* link = dynamic_cast<const TURLStatic*>(d.Dialog().ChildWithId(TCitationDlg::kLinkId));
    // A failed ASSERT leaves only this lambda, not the whole test, and does so before OK is
    // clicked.
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->IsHelpTopic());
    EXPECT_EQ(link->GetLink(), "Citation_of_Software_and_Data_Source");
    EXPECT_TRUE(IsBlue(d.Dialog(), TCitationDlg::kLinkId));
    d.Click(IDOK);
  });
  GetShellDialogs().RunCitations(nullptr);
}

// The script is declared before the server because the server is constructed on it. The tests
// change the script after that and read the recorded requests back from it, so both must work on
// the same object.
class ServerVersionTest : public ShellFixture {
 protected:
  catalog_test::ServerScript script_;
  catalog_test::FakeServerComm server_{script_};
};

TEST_F(ServerVersionTest, AnUnreachableServerStillOpensTheBoxWithoutItsVersion) {
  // The failure matters only to the first pass of the loop. The second pass has no server at all
  // and must end in the same box.
  script_.versionFailure = 2;
  // The casts give both elements one type; a braced list of a FakeServerComm pointer and a bare
  // nullptr would have no common type to loop over.
  for (ServerCommInterface* server :
       {static_cast<ServerCommInterface*>(&server_), static_cast<ServerCommInterface*>(nullptr)}) {
    ui.ExpectDialog("SvrVersionBox", [](TDialogDriver& d) {
      EXPECT_EQ(d.Dialog().GetCaption(), "Server Version Mismatch");
      EXPECT_EQ(d.GetText(TSvrVersionDlg::kMessageId),
                "The server you are attempting to reach requires a more recent version of Orbalux.  You are currently "
                "running version " +
                    kRunning + ".");
      // With no version to fill in, the placeholder of the update line stays as it is. The next
      // test shows the same line with the version put in its place.
      EXPECT_NE(d.GetText(TSvrVersionDlg::kUpdateTextId).find("%version%"), std::string::npos);
      EXPECT_TRUE(d.IsChecked(TSvrVersionDlg::kUpdateId));
      EXPECT_FALSE(d.IsChecked(TSvrVersionDlg::kPreferencesId));
      d.Click(TSvrVersionDlg::kPreferencesId);
      d.Click(IDOK);
    });
    // Starts as the opposite of the expected result, so the check fails if the call leaves the
    // variable untouched.
    bool chosen = true;
    EXPECT_EQ(GetShellDialogs().RunServerVersion(nullptr, server, 0, chosen), IDOK);
    EXPECT_FALSE(chosen) << "the preferences were chosen";
  }
}

TEST_F(ServerVersionTest, TheServersVersionFillsTheMessageAndTheUpdateLine) {
  ui.ExpectDialog("SvrVersionBox", [](TDialogDriver& d) {
    EXPECT_EQ(d.GetText(TSvrVersionDlg::kMessageId),
              "The server you are attempting to reach requires Orbalux version "
              "5.4.7.0-beta.  You are currently running version " +
                  kRunning + ".");
    EXPECT_EQ(d.GetText(TSvrVersionDlg::kUpdateTextId),
              "download the version 5.4.7.0-beta installation program, exit Orbalux, and install the");
    d.Click(IDOK);
  });
  bool chosen = false;
  EXPECT_EQ(GetShellDialogs().RunServerVersion(nullptr, &server_, 0, chosen), IDOK);
  EXPECT_TRUE(chosen);
  // Comparing the whole list also proves that opening the box and answering it sends just one
  // request to the server.
  EXPECT_EQ(script_.requests, std::vector<std::string>{"19"});
}

// Runs the dialog class directly, as the modes other than 0 are not reached through
// RunServerVersion in these tests. The update counts as chosen only where the box is confirmed and
// offers that choice: mode 2 gives true on OK and false on Cancel, while modes 1 and 3 give false
// even on OK. Mode 0 starts with the update checked, yet Cancel still gives false.
TEST_F(ServerVersionTest, EachModeAnswersWithItsButtonsAndItsUpdateChoice) {
  struct Case {
    int mode;
    const char* box;
    int button;
    int result;
    bool chosen;
  };
  const Case cases[] = {
      {0, "SvrVersionBox", IDCANCEL, IDCANCEL, false}, {1, "SvrVersionNetworkCancelBox", IDOK, IDOK, false},
      {2, "SvrVersionPrefsBox", IDOK, IDOK, true},     {2, "SvrVersionPrefsBox", IDCANCEL, IDCANCEL, false},
      {3, "SvrVersionNetworkBox", IDOK, IDOK, false},
  };
  for (const Case& c : cases) {
    ui.ExpectDialog(c.box, [&c](TDialogDriver& d) {
      EXPECT_EQ(d.Dialog().GetCaption(), "Server Version Mismatch");
      if (c.mode == 1) {
        EXPECT_EQ(d.GetText(TSvrVersionDlg::kLinkId), ProgramWebSite());
        EXPECT_TRUE(IsBlue(d.Dialog(), TSvrVersionDlg::kLinkId));
      }
      if (c.mode == 2) {
        EXPECT_NE(d.GetText(TSvrVersionDlg::kUpdateTextId).find("download the version 5.4.7.0-beta installation"),
                  std::string::npos);
      }
      d.Click(c.button);
    });
    TSvrVersionDlg box(nullptr, &server_, c.mode);
    EXPECT_EQ(box.Execute(), c.result) << c.box;
    EXPECT_EQ(box.IsUpdateChosen(), c.chosen) << c.box;
  }
  // The help button leaves the box open, so the script still needs OK to end it. The help window
  // is looked at after the box has closed and must have outlived it.
  ui.ExpectDialog("SvrVersionNetworkBox", [](TDialogDriver& d) {
    d.Click(TSvrVersionDlg::kHelpId);
    d.Click(IDOK);
  });
  TSvrVersionDlg(nullptr, &server_, 3).Execute();
  ASSERT_NE(GetHelpWindow(), nullptr);
  EXPECT_EQ(GetHelpWindow()->GetPage(), std::string(ORBALUX_SOURCE_DIR) + "/help/Server_Version_Mismatch.htm");
}

// A server whose version check fails as the test says.
class CheckingServer : public catalog_test::FakeServerComm {
 public:
  CheckingServer(catalog_test::ServerScript& script, std::function<void(QmString&)> check)
      : FakeServerComm(script), check_(std::move(check)) {}
  // An empty function means the fake server's own check. Otherwise the test's function gets the
  // caller's version text by reference and can refuse by throwing.
  void CheckVersion(QmString& version) override {
    if (check_) {
      check_(version);
    } else {
      FakeServerComm::CheckVersion(version);
    }
  }

 private:
  std::function<void(QmString&)> check_;
};

// Sets the default host and the server factory in the shared ObData object, so that the address
// dialog talks to a CheckingServer. The factory copies check_ at the moment it makes a server, so
// a test has to set check_ before it runs the dialog; a later change would not reach a server
// already made.
class ServerAddressTest : public ShellFixture {
 protected:
  ServerAddressTest() {
    GetObData().SetDefaultServerHost("compute.example.org");
    GetObData().SetServerCommFactory([this](TObDataLocation*) {
      auto server = std::make_unique<CheckingServer>(script_, check_);
      return std::unique_ptr<ServerCommInterface>(std::move(server));
    });
    // The server reports the running version, so cases without a check function of their own are
    // accepted.
    script_.version = kRunning;
  }
  // The factory holds this fixture's address and ObData outlives the fixture, so it must be taken
  // out before the members go. The host is put back as well, so that later tests do not see this
  // one's.
  ~ServerAddressTest() override {
    GetObData().SetServerCommFactory(nullptr);
    GetObData().SetDefaultServerHost("localhost");
  }

  catalog_test::ServerScript script_;
  std::function<void(QmString&)> check_;
};

TEST_F(ServerAddressTest, TypedFieldsAreNormalisedIntoTheAddress) {
  struct Case {
    const char* host;
    const char* port;
    const char* box;  // the refusal told, or null: accepted
    const char* shownHost;
    const char* shownPort;
    const char* address;
  };
  const Case cases[] = {
      {"obp://host:3000", "2038", nullptr, "host", "3000", "obp://host:3000"},
      {"obp:\\\\host", "", nullptr, "host", "2038", "obp://host:2038"},
      {"plain.example.org", "4000", nullptr, "plain.example.org", "4000", "obp://plain.example.org:4000"},
      {"host:", "5000", nullptr, "host", "5000", "obp://host:5000"},
      {"obp://", "2038", "Server Address is required.", "", "2038", "obp://:2038"},
      {"obp://:7000", "2038", "Server Address is required.", "", "7000", "obp://:7000"},
      {"", "2038", "Server address is required.", "", "2038", "obp://:"},
  };
  for (const Case& c : cases) {
    TServerAddressDialog box(nullptr);
    ui.ExpectDialog("ServerAddressBox", [&c](TDialogDriver& d) {
      EXPECT_EQ(d.Dialog().GetCaption(), "Edit Server Address");
      EXPECT_EQ(d.GetText(TServerAddressDialog::kHostId), "compute.example.org");
      EXPECT_EQ(d.GetText(TServerAddressDialog::kPortId), "2038");
      d.SetText(TServerAddressDialog::kHostId, c.host);
      d.SetText(TServerAddressDialog::kPortId, c.port);
      // The refusal is expected from inside the running script, just before the click that causes
      // it. The cast relies on the fixture having installed the scripted host as the modal host.
      if (c.box != nullptr) {
        auto& host = static_cast<TScriptedModalHost&>(GetModalHost());
        host.ExpectBox(c.box, "Invalid Address").WithType(MB_ICONEXCLAMATION | MB_OK);
      }
      d.Click(IDOK);
      // A refusal keeps the box open, so the script must cancel it for Execute to return. An
      // accepted address has closed it already, and its controls are not read again.
      EXPECT_EQ(d.IsOpen(), c.box != nullptr) << c.host;
      if (d.IsOpen()) {
        EXPECT_EQ(d.GetText(TServerAddressDialog::kHostId), c.shownHost) << c.host;
        EXPECT_EQ(d.GetText(TServerAddressDialog::kPortId), c.shownPort) << c.host;
        d.Click(IDCANCEL);
      }
    });
    const int result = box.Execute();
    EXPECT_EQ(result, c.box == nullptr ? IDOK : IDCANCEL) << c.host;
    // Read after Execute for refused cases too: the address built from the last attempt stays in
    // the dialog object even though the box was cancelled.
    EXPECT_STREQ(box.GetAddress().GetCString(), c.address) << c.host;
  }
}

// Error code 11 of the program's own exception is the only failure the user can overrule: it
// brings a Yes/No question, and Yes accepts the address. Code -3 shows its message under "ALERT:",
// a plain library exception shows its message alone, and a thrown C string is shown after "Unable
// to verify server: ". These three offer only OK and leave the box open.
TEST_F(ServerAddressTest, TheServersAnswerDecidesAndARefusalKeepsTheBoxOpen) {
  const std::string unsupported = "Version " + kRunning + " is not supported by the server obp://host:2038.";
  struct Case {
    const char* what;
    std::function<void(QmString&)> check;
    std::string box;
    uint32_t type;
    int answer;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"not this version, added anyway",
       [](QmString& v) {
         // The message is built from the version the dialog passed in. As the expected box text
         // contains the running version, a match also proves that the dialog hands that version to
         // the check.
         throw QmOrbaluxException(
             ("Version " + std::string(v.GetCString()) + " is not supported by the server obp://host:2038.").c_str(),
             "ServerComm", 11);
       },
       "ALERT:\n\n" + unsupported + "\n\nWould you like to add this server to your list anyway?",
       MB_ICONQUESTION | MB_YESNO, IDYES, true},
      {"not this version, not added",
       [](QmString& v) {
         throw QmOrbaluxException(
             ("Version " + std::string(v.GetCString()) + " is not supported by the server obp://host:2038.").c_str(),
             "ServerComm", 11);
       },
       "ALERT:\n\n" + unsupported + "\n\nWould you like to add this server to your list anyway?",
       MB_ICONQUESTION | MB_YESNO, IDNO, false},
      {"another server code", [](QmString&) { throw QmOrbaluxException("Connection refused!", "ServerComm", -3); },
       "ALERT:\n\nConnection refused!", MB_ICONEXCLAMATION | MB_OK, IDOK, false},
      {"a library exception", [](QmString&) { throw QmException("Only digits 0-9 allowed in port", "ServerComm", 0); },
       "Only digits 0-9 allowed in port", MB_ICONEXCLAMATION | MB_OK, IDOK, false},
      {"a thrown text", [](QmString&) { throw "no route to host"; }, "Unable to verify server: no route to host",
       MB_ICONEXCLAMATION | MB_OK, IDOK, false},
      {"accepted", nullptr, "", 0, IDOK, true},
  };
  for (const Case& c : cases) {
    // Set before the dialog exists, since the factory copies the function when it makes the
    // server. The null function of the last case empties it again.
    check_ = c.check;
    TServerAddressDialog box(nullptr);
    ui.ExpectDialog("ServerAddressBox", [&c](TDialogDriver& d) {
      d.SetText(TServerAddressDialog::kHostId, "obp://host");
      d.SetText(TServerAddressDialog::kPortId, "");
      if (!c.box.empty()) {
        auto& host = static_cast<TScriptedModalHost&>(GetModalHost());
        host.ExpectBox(c.box, "Server Validation").WithType(c.type).Answer(c.answer);
      }
      d.Click(IDOK);
      EXPECT_EQ(d.IsOpen(), !c.accepted) << c.what;
      if (d.IsOpen()) {
        EXPECT_EQ(d.GetText(TServerAddressDialog::kHostId), "host") << "normalised";
        EXPECT_EQ(d.GetText(TServerAddressDialog::kPortId), "2038");
        d.Click(IDCANCEL);
      }
    });
    EXPECT_EQ(box.Execute(), c.accepted ? IDOK : IDCANCEL) << c.what;
    EXPECT_STREQ(box.GetAddress().GetCString(), "obp://host:2038");
  }
}

// A rate session with one user variable of that many groupings.
TSession SessionWithGroupings(int groupings) {
  TSession session(statistic_codes::kCrudeRates);
  TSessionVar variable("Age", TSessionVar::kRow, 0, TSessionVar::kNotSpecial);
  variable.SetName("Age Groups");
  variable.SetOrigin(TSessionVar::kUser);
  for (int i = 0; i < groupings; ++i) {
    variable.AddFormat(("G" + std::to_string(i)).c_str(), std::to_string(i).c_str(), nullptr);
  }
  session.AddVariable(variable);
  return session;
}

TEST_F(AboutBoxesTest, LongVariableDefinitionsAreOfferedBeforePrinting) {
  const std::string question =
      "ALERT:\n\nVariable definitions of your session exceed 300 lines.\r\n\r\nDo you want to include variable "
      "definitions?";
  // 300 groupings already count as more than 300 lines, while the 100 used further down stay below
  // the limit and bring no question.
  const TSession longSession = SessionWithGroupings(300);
  struct Case {
    int answer;
    bool print;
    bool include;
  };
  // Yes and No both go on to print and differ only in the definitions. Cancel stops the printing,
  // and the include flag is still set to true.
  for (const Case& c : {Case{IDYES, true, true}, Case{IDNO, true, false}, Case{IDCANCEL, false, true}}) {
    ui.ExpectBox(question, "Print").WithType(MB_ICONQUESTION | MB_YESNOCANCEL).Answer(c.answer);
    // Starts as the opposite of what is expected, so each answer has to write the flag, Cancel
    // included.
    bool include = !c.include;
    EXPECT_EQ(BuildVariableDefinitions(nullptr, longSession, include), c.print);
    EXPECT_EQ(include, c.include);
  }
  bool include = false;
  EXPECT_TRUE(BuildVariableDefinitions(nullptr, SessionWithGroupings(100), include));
  EXPECT_TRUE(include) << "short definitions are not asked about";
  TPreferences().SetPrintUserVarDefs(false);
  // Reset because the call before left it true; otherwise this check would pass without the
  // function writing anything.
  include = false;
  EXPECT_TRUE(BuildVariableDefinitions(nullptr, longSession, include));
  EXPECT_TRUE(include) << "with the preference off nothing is counted or asked";
}

// Left out for one printout, the preference is off while it prints and holds the value it had before afterwards,
// also when that value was off.
TEST_F(AboutBoxesTest, DefinitionsLeftOutForAPrintoutGiveThePreferenceItsEarlierValueBack) {
  // The object is const and can still set values, because the preference is kept outside it. That
  // is why the guard below, which is not given this object, changes what is read through it here.
  const TPreferences preferences;
  // Including the definitions does not switch the preference on: with an earlier value of false
  // and include true, it stays false during the printout.
  const struct {
    bool earlier;
    bool include;
    bool during;
  } cases[] = {{true, false, false}, {false, false, false}, {true, true, true}, {false, true, false}};
  for (const auto& c : cases) {
    preferences.SetPrintUserVarDefs(c.earlier);
    {
      // The guard needs a name and a block of its own. An unnamed one would end with its statement
      // and restore the value before the check, and the closing brace is what gives the earlier
      // value back for the check after it.
      const TUserDefinitionsLeftOut leftOut(c.include);
      EXPECT_EQ(preferences.GetPrintUserVarDefs(), c.during) << c.earlier << c.include;
    }
    EXPECT_EQ(preferences.GetPrintUserVarDefs(), c.earlier) << c.earlier << c.include;
  }
}

}  // namespace
}  // namespace shell_test
