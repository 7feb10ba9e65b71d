// The login and user-information dialogs against the test peer, through the scripted modal host: the input rules,
// the logon with its login message and remembered token, the user's e-mail address and password rules, the token
// that stands in for the current password, and a password that never reaches the wire, a box or the log unciphered.
#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "client/server/edit_user_dialog.h"
#include "client/server/login_templates.h"
#include "client/server/server_comm.h"
#include "client/server/session_login_dialog.h"
#include "engine/catalog/cache_folder.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/prefs/preferences.h"
#include "tests/client/server/server_fixture.h"
#include "tests/support/io_test_support.h"
#include "tests/support/ui/scripted_modal_host.h"

namespace {

using server_peer::PeerConnection;
using Script = std::function<void(TDialogDriver&)>;

constexpr const char* kLoginError = "Login Error";

// Gives each test a catalogue with one location, whose server is the test peer. Setting it up
// already costs one connection, so record 0 belongs to the fixture and a test's own requests start
// at record 1.
class LoginDialogsTest : public server_test::ServerFixture {
 protected:
  // The factory and the scripted version answer must be in place before the location is added,
  // because setting it up contacts the peer. Waiting for that one record here keeps the counts in
  // the tests exact.
  LoginDialogsTest() {
    RegisterLoginTemplates();
    TObData& catalogue = GetObData();
    catalogue.SetProgramVersion("5.4.7.0");
    catalogue.SetServerCommFactory(
        [](TObDataLocation* location) { return std::make_unique<ServerComm>(nullptr, location); });
    peer_.Expect([](PeerConnection& c) {
      c.AcceptRequest();
      c.WriteString("5.4.7.0");
    });
    catalogue.AddLocation(Address().c_str());
    location_ = catalogue.GetLocation(0);
    Served(1);
  }
  // The catalogue is reached through a global accessor and outlives the test, so its locations and
  // the factory are taken out again for the next one.
  ~LoginDialogsTest() override {
    GetObData().Clear();
    GetObData().SetServerCommFactory(nullptr);
  }

  // The cast holds because the factory set in the constructor makes ServerComm objects; another
  // type would throw std::bad_cast.
  ServerComm& Server() const { return dynamic_cast<ServerComm&>(*location_->GetServerComm()); }
  // The cache folder of alice on the peer, with a version.ini that remembers token (none: no key).
  std::string MakeCache(const std::string& token = {}) const {
    // The folder is built from the same user, host and port that the dialogs work with, so they
    // find this file. With the token ****OLD it holds the section line and User=****OLD.
    const std::string folder = BuildCacheFolder("alice", "127.0.0.1", peer_.Port()).GetCString();
    PrepareCacheFolder(folder.c_str());
    io_test::WriteAll(folder + "version.ini", "[Version]\r\n" + (token.empty() ? "" : "User=" + token + "\r\n"));
    return folder + "version.ini";
  }
  // Asks the location for the token instead of parsing the file, so the check follows the path the
  // program uses. An empty result means that no token is remembered.
  std::string Remembered() const {
    QmString token;
    location_->CacheVersion(token, false);
    return token.GetCString();
  }
  // The peer's answers to a logon: the databases' date, then the login message.
  void ExpectLogon(const std::string& key = {}, const std::string& text = {}) {
    // Each Expect answers one connection, in the order queued, so a full logon adds two records.
    peer_.Expect([](PeerConnection& c) {
      c.AcceptRequest();
      c.WriteStatus(0);
      c.WriteInt(20240101);
      c.WriteString("G1");
      c.WriteString("0");
    });
    // The key and the text are captured by value because the peer runs the script after this
    // method has returned. With both left empty the tests see no message box.
    peer_.Expect([key, text](PeerConnection& c) {
      c.AcceptRequest();
      c.WriteString(key);
      c.WriteString(text);
      c.WriteString("http://example.org/news");
    });
  }
  // Answers the one extra connection that follows a logon when the password is to be remembered.
  // It must be queued after ExpectLogon, or it would answer the wrong request.
  void ExpectToken(const std::string& token) {
    peer_.Expect([token](PeerConnection& c) {
      c.AcceptRequest();
      c.WriteStatus(0);
      c.WriteString(token);
    });
  }
  // Answers the request the user dialog makes while it opens: the full name for its caption, then
  // the e-mail address for field 112.
  void ExpectUserInfo() {
    peer_.Expect([](PeerConnection& c) {
      c.AcceptRequest();
      c.WriteStatus(0);
      c.WriteString("Alice Adams");
      c.WriteString("alice@example.org");
    });
  }
  // A change the user asks for (request 12 or 16): its text is read and accepted.
  void ExpectChange() {
    // Reading the text puts it last among the arrived values, which is why the tests look at
    // arrived.back() for what was changed.
    peer_.Expect([](PeerConnection& c) {
      c.AcceptRequest();
      c.ReadString();
      c.WriteStatus(0);
    });
  }
  // Every connection so far has ended; none carried the password in the clear.
  std::vector<server_peer::PeerRecord> Served(size_t count) {
    // The count runs from the start of the test and includes the fixture's own connection: one
    // remembered logon makes 1 + 2 + 1 = 4. The wait can end with fewer records, so the size is
    // checked too.
    std::vector<server_peer::PeerRecord> records = peer_.WaitForRecords(count);
    EXPECT_EQ(records.size(), count);
    for (const auto& record : records) {
      EXPECT_EQ(record.raw.find(kPassword), std::string::npos);
    }
    return records;
  }
  // The script is queued first because Execute returns only when the dialog has closed; the script
  // does its work in between. With a null server the user may choose the address and a remembered
  // token is just shown, while a given server fixes the address and has its token tried at once.
  int Login(ServerComm* server, Script script) {
    ui.ExpectDialog("SessionLoginBox", std::move(script));
    return TSessionLoginDialog(nullptr, server).Execute();
  }
  // The dialog is given no server and works on what the catalogue holds, so the tests call LogOn
  // first.
  int EditUser(Script script) {
    ui.ExpectDialog("EditUserBox", std::move(script));
    return TEditUserDialog(nullptr).Execute();
  }
  // Alice logged on with her password, the way a login leaves the location.
  void LogOn() {
    // Only sets the state in memory. No connection is made, so the record counts stay as they
    // were.
    Server().SetUserName("alice");
    Server().SetPassword(kPassword);
    location_->SetLogon(true);
  }

  TScriptedModalHost ui;
  // Borrowed from the catalogue, so it must not be used after GetObData().Clear().
  TObDataLocation* location_ = nullptr;
};

TEST_F(LoginDialogsTest, RefusedInputIsToldCountedAndEmptiesThePassword) {
  struct Case {
    const char* user;
    const char* password;
    const char* message;
  };
  // The last case starts with four asterisks, as the remembered tokens in these tests do, so
  // typing something that looks like a token is refused as a password.
  const std::vector<Case> cases = {{"", "pw", "Username is required."},
                                   {"alice", "", "Password is required."},
                                   {"alice", "****forged", "Password is invalid."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(Login(nullptr,
                    [&](TDialogDriver& d) {
                      EXPECT_EQ(d.GetItems(100), std::vector<std::string>{Address()});
                      d.SetText(101, c.user);
                      d.SetText(102, c.password);
                      // A box has to be announced before the click that opens it, because the
                      // click does not return until the box is answered.
                      ui.ExpectBox(c.message, kLoginError).WithType(MB_ICONEXCLAMATION | MB_OK);
                      d.Click(IDOK);
                      EXPECT_EQ(d.GetText(102), "");
                      d.Click(IDCANCEL);
                    }),
              IDCANCEL);
  }
  // The third refusal brings a second box and closes the dialog with IDCANCEL, without a click on
  // Cancel. The count belongs to one dialog: the three single refusals above, each in a dialog of
  // its own, did not add up.
  EXPECT_EQ(Login(nullptr,
                  [&](TDialogDriver& d) {
                    d.SetText(101, "alice");
                    for (int i = 0; i < 3; ++i) {
                      ui.ExpectBox("Password is required.", kLoginError);
                    }
                    ui.ExpectBox("Three attempts failed.", kLoginError);
                    for (int i = 0; i < 3; ++i) {
                      d.Click(IDOK);
                    }
                    EXPECT_FALSE(d.IsOpen());
                  }),
            IDCANCEL);
  // Without a location the address list is empty, and the missing address is the one complaint
  // shown. From here on location_ must be left alone.
  GetObData().Clear();
  Login(nullptr, [&](TDialogDriver& d) {
    ui.ExpectBox("Server Address is required.", kLoginError);
    d.Click(IDOK);
    d.Click(IDCANCEL);
  });
  // Asking for two records makes the call wait its 200 ms for a connection that should not come;
  // the one it returns is the fixture's.
  EXPECT_EQ(peer_.WaitForRecords(2, 200).size(), 1u) << "nothing went to the server";
}

TEST_F(LoginDialogsTest, ALogonShowsTheLoginMessageUntilSwitchedOffAndRemembersThePassword) {
  const std::string versionIni = MakeCache();
  // The tilde in the text stands for a line break, as the box text checked below shows.
  ExpectLogon("20240101", "Maintenance tonight.~Back tomorrow.");
  ExpectToken("****T0K3N");
  // The click on 22009 switches further showings off, which the preference ServerLoginWarning
  // confirms after the logon.
  const auto warning = [](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), "Server Login Message");
    EXPECT_EQ(d.GetText(22010), "Maintenance tonight.\nBack tomorrow.");
    d.Click(22009);
    d.Click(IDOK);
  };
  EXPECT_EQ(Login(nullptr,
                  [&](TDialogDriver& d) {
                    d.SetText(101, "alice");
                    d.SetText(102, kPassword);
                    // This tick asks for the password to be remembered, so a token request follows
                    // the logon and takes the answer queued last.
                    d.Click(103);
                    ui.ExpectDialog("WarningRepeatBox", warning);
                    d.Click(IDOK);
                  }),
            IDOK);
  EXPECT_TRUE(location_->IsUsable());
  EXPECT_STREQ(Server().GetUserName(), "alice");
  EXPECT_STREQ(Server().GetPassword(), kPassword);
  EXPECT_FALSE(TPreferences().GetWarning("ServerLoginWarning"));
  // What is kept on disk is the token the server issued, not the typed password, while the server
  // object keeps the password itself.
  EXPECT_EQ(Remembered(), "****T0K3N");
  // Four connections: one from the fixture, two for the logon and one for the token. Record 1 is
  // therefore the first request of the logon.
  const auto records = Served(4);
  EXPECT_EQ(records[1].arrived.front(), "int 11");

  // The same message is not shown again. Without the tick the token is forgotten.
  ExpectLogon("20240101", "News");
  // The text differs from the first logon but the key is the same, and no box is announced: the
  // key, not the wording, tells whether a message is new.
  EXPECT_EQ(Login(nullptr,
                  [&](TDialogDriver& d) {
                    EXPECT_EQ(d.GetText(101), "alice");
                    EXPECT_EQ(d.GetText(102), "****T0K3N") << "the remembered token shows";
                    EXPECT_EQ(d.Dialog().GetWidget()->focusWidget(), d.Dialog().GetControlWidget(102))
                        << "with a user name shown the password has the focus";
                    EXPECT_TRUE(d.IsChecked(103));
                    // The box opens ticked because a token is remembered, so this click takes the
                    // tick away. No token answer is queued, since none is asked for.
                    d.Click(103);
                    d.SetText(102, kPassword);
                    d.Click(IDOK);
                  }),
            IDOK);
  EXPECT_EQ(Remembered(), "");
  // A newer message is shown again.
  ExpectLogon("20240201", "News");
  // With the token gone the password field opens empty and the tick is off. The later key 20240201
  // brings the box back although the user had switched it off.
  EXPECT_EQ(Login(nullptr,
                  [&](TDialogDriver& d) {
                    EXPECT_EQ(d.GetText(102), "");
                    EXPECT_FALSE(d.IsChecked(103));
                    d.SetText(102, kPassword);
                    ui.ExpectDialog("WarningRepeatBox", [](TDialogDriver& box) {
                      EXPECT_EQ(box.GetText(22010), "News");
                      box.Click(IDOK);
                    });
                    d.Click(IDOK);
                  }),
            IDOK);
  // The box was closed this time without a click on 22009, so the warning stays on.
  EXPECT_TRUE(TPreferences().GetWarning("ServerLoginWarning"));
  // The second and third logons added two connections each, without a token request: 4 + 2 + 2 =
  // 8.
  Served(8);
}

TEST_F(LoginDialogsTest, ARememberedTokenTheServerAcceptsLogsOnWhileTheDialogOpens) {
  LogOn();
  MakeCache("****OLD");
  // The password in memory is emptied so that the remembered token is all the dialog has to log on
  // with.
  Server().SetPassword("");
  // Two whole logons are answered here, four connections. With the fixture's one and the token
  // request that makes the six records checked below.
  for (int i = 0; i < 2; ++i) {
    ExpectLogon();
  }
  ExpectToken("****NEW");
  // The script finds the dialog already closed, because the logon succeeded while it was opening.
  EXPECT_EQ(Login(&Server(), [](TDialogDriver& d) { EXPECT_FALSE(d.IsOpen()); }), IDOK);
  // The session goes on with the token it logged on with; the newly issued one goes into the cache
  // for the next time.
  EXPECT_STREQ(Server().GetPassword(), "****OLD");
  EXPECT_EQ(Remembered(), "****NEW");
  const auto records = Served(6);
  const std::vector<std::string>& logon = records[1].arrived;
  EXPECT_EQ(logon.front(), "int 11");
  // The user name and the password are the last two values of the logon request, so the end of the
  // list is compared.
  EXPECT_EQ(std::vector<std::string>(logon.end() - 2, logon.end()),
            (std::vector<std::string>{"string alice", "string ****OLD"}))
      << "the token goes as the password";
}

TEST_F(LoginDialogsTest, ARefusedTokenIsToldAndForgottenAndARefusedPasswordCounts) {
  LogOn();
  MakeCache("****OLD");
  // The first refusal answers the token tried while the dialog opens, the second the typed word
  // "wrong". A refused logon stops at its first request, so each takes one answer and not two.
  for (int refused = 0; refused < 2; ++refused) {
    peer_.Expect([](PeerConnection& c) {
      c.AcceptRequest();
      c.WriteStatus(6, "Invalid password.");
    });
  }
  ExpectLogon();
  // The server accepts the password but issues no token. The logon still counts, the dialog ends
  // with IDOK and a warning tells the user.
  peer_.Expect([](PeerConnection& c) {
    c.AcceptRequest();
    c.WriteStatus(9, "Tokens are not issued.");
  });
  EXPECT_EQ(Login(&Server(),
                  [&](TDialogDriver& d) {
                    EXPECT_TRUE(d.IsOpen()) << "the server refused the token";
                    EXPECT_FALSE(d.IsEnabled(100));
                    ui.ExpectBox("Invalid password.", kLoginError);
                    d.SetText(102, "wrong");
                    d.Click(IDOK);
                    EXPECT_EQ(d.GetText(102), "");
                    d.SetText(102, kPassword);
                    ui.ExpectBox("Orbalux was unable to remember your password!", "Warning")
                        .WithType(MB_ICONEXCLAMATION | MB_OK);
                    d.Click(IDOK);
                  }),
            IDOK);
  // The refused token is gone and no new one took its place, so the next dialog has nothing to
  // try.
  EXPECT_EQ(Remembered(), "");
  Served(5);
}

TEST_F(LoginDialogsTest, AUserNameThatCannotNameTheCacheFolderIsALoginError) {
  // The server accepts this logon, so the failure comes afterwards, when the user name has to
  // become part of a folder name. The dialog then treats it like any other login error, empties
  // the password and stays open.
  ExpectLogon();
  EXPECT_EQ(Login(nullptr,
                  [&](TDialogDriver& d) {
                    d.SetText(101, "../alice");
                    d.SetText(102, kPassword);
                    ui.ExpectBox("The user name \"../alice\" and host \"127.0.0.1\" cannot name a cache folder.",
                                 kLoginError);
                    d.Click(IDOK);
                    EXPECT_EQ(d.GetText(102), "");
                    d.Click(IDCANCEL);
                  }),
            IDCANCEL);
  QmString lastUser;
  EXPECT_TRUE(TPreferences().GetRemoteLastUser(lastUser).IsEmpty()) << "no logon was recorded";
  // The fixture's connection and the two of the logon: the server was asked before the name was
  // refused.
  Served(3);
}

TEST_F(LoginDialogsTest, TheEmailAddressRulesAndTheNewAddress) {
  LogOn();
  ExpectUserInfo();
  ExpectChange();
  EXPECT_EQ(EditUser([&](TDialogDriver& d) {
              EXPECT_EQ(d.Dialog().GetCaption(), "Edit User: Alice Adams");
              EXPECT_EQ(d.GetText(112), "alice@example.org");
              EXPECT_EQ(d.GetText(111), "alice");
              EXPECT_FALSE(d.IsEnabled(111));
              // Each address breaks one rule. The case a.b@c has a period, but before the '@', so
              // it does not count. All seven refusals leave the dialog open, so there is no limit
              // of three attempts for the address.
              const std::vector<std::pair<std::string, std::string>> cases = {
                  {";a@b.org", "No semi-colons allowed in an e-mail address."},
                  {"a@b.org;", "No semi-colons allowed in an e-mail address."},
                  {" a@b.org", "No spaces allowed in an e-mail address."},
                  {"a@b. org", "No spaces allowed in an e-mail address."},
                  {"alice.example.org", "'@' required in an e-mail address."},
                  {"a.b@c", "At least 1 period required after '@' in an e-mail address."},
                  {"", "E-mail address required."}};
              for (const auto& [email, message] : cases) {
                d.SetText(112, email);
                ui.ExpectBox(message, "Invalid User Information");
                d.Click(IDOK);
                EXPECT_TRUE(d.IsOpen());
              }
              d.SetText(112, "alice@new.example.org");
              d.Click(IDOK);
            }),
            IDOK);
  // The fixture, the opening and one change make three records, so no refused address reached the
  // server.
  const auto records = Served(3);
  EXPECT_EQ(records[2].arrived.back(), "string alice@new.example.org");
}

TEST_F(LoginDialogsTest, TheNewPasswordRulesLookAtItsFirstSixCharacters) {
  LogOn();
  // A cache without a token leaves the field for the old password enabled, so it can be typed.
  MakeCache();
  ExpectUserInfo();
  ExpectChange();
  EXPECT_EQ(EditUser([&](TDialogDriver& d) {
              EXPECT_TRUE(d.IsEnabled(114));
              struct Case {
                const char* password;
                const char* again;
                const char* message;
              };
              // In abcdef1 the digit is the seventh character and comes too late. In a12345x the x
              // is the seventh, which leaves a single letter among the first six. The password
              // ab1234 meets both rules and fails only because the second entry differs.
              const std::vector<Case> cases = {
                  {"abcde", "abcde", "Must be at least 6 characters long."},
                  {"abcdef", "abcdef", "At least one of the first 6 characters must be non-alphabetical."},
                  {"abcdef1", "abcdef1", "At least one of the first 6 characters must be non-alphabetical."},
                  {"a12345x", "a12345x", "At least two of the first 6 characters must be letters."},
                  {"ab1234", "ab1235", "Must enter the same new password both times."}};
              for (const Case& c : cases) {
                d.SetText(114, kPassword);
                d.SetText(115, c.password);
                d.SetText(116, c.again);
                ui.ExpectBox(c.message, "Password Error");
                d.Click(IDOK);
                // Every refusal empties all three fields, so each round has to fill them again.
                // Five refusals in a row do not close the dialog, so broken rules are not counted
                // as failed attempts.
                EXPECT_EQ(d.GetText(114) + d.GetText(115) + d.GetText(116), "") << c.message;
              }
              // The last refusal left the old password empty and it is not filled in here, so a
              // valid new password gets as far as the check for the old one.
              d.SetText(115, "ab1234");
              d.SetText(116, "ab1234");
              ui.ExpectBox("Old Password is required", "Unable to reset Password");
              d.Click(IDOK);
              d.SetText(114, kPassword);
              d.SetText(115, "ab1234!?");
              d.SetText(116, "ab1234!?");
              d.Click(IDOK);
            }),
            IDOK);
  // After the change the server object holds the new password, so later requests use it.
  EXPECT_STREQ(Server().GetPassword(), "ab1234!?");
  // None of the six refusals above made a connection: the records are the fixture's, the opening
  // and the accepted change.
  const auto records = Served(3);
  EXPECT_EQ(records[2].arrived.back(), "string ab1234!?");
}

TEST_F(LoginDialogsTest, WithARememberedTokenAChangeOfPasswordFailsThreeTimesAndUntickingForgetsIt) {
  LogOn();
  MakeCache("****OLD");
  ExpectUserInfo();
  EXPECT_EQ(EditUser([&](TDialogDriver& d) {
              // The token fills the field for the old password and cannot be edited there. It is
              // not the password of the session, so each change fails, and the third failure adds
              // a second box and closes the dialog.
              for (int attempt = 1; attempt <= 3; ++attempt) {
                EXPECT_EQ(d.GetText(114), "****OLD");
                EXPECT_FALSE(d.IsEnabled(114));
                EXPECT_TRUE(d.IsChecked(117));
                d.SetText(115, "ab1234");
                d.SetText(116, "ab1234");
                ui.ExpectBox("Old password not valid.", "Password Error");
                if (attempt == 3) {
                  ui.ExpectBox("Three attempts failed.", "Password Verification Error");
                }
                d.Click(IDOK);
                // Choosing the server again brings back the state the top of the loop checks.
                // After the third failure the dialog is closed and there is nothing left to
                // choose.
                if (attempt < 3) {
                  d.Select(110, 0);
                }
              }
              EXPECT_FALSE(d.IsOpen());
            }),
            IDCANCEL);
  // Failed changes leave the remembered token as it was.
  EXPECT_EQ(Remembered(), "****OLD");

  // No test makes 100 connections, so the call waits out its 300 ms and returns all there are. The
  // second dialog is then measured against that number.
  const size_t served = peer_.WaitForRecords(100, 300).size();
  EXPECT_EQ(EditUser([](TDialogDriver& d) {
              // No new password is entered, so OK only carries out the unticking and forgets the
              // token.
              d.Click(117);
              d.Click(IDOK);
            }),
            IDOK);
  EXPECT_EQ(Remembered(), "");
  EXPECT_EQ(peer_.WaitForRecords(100, 300).size(), served + 1) << "only the opening asked the server";
}

}  // namespace
