// The requests of the server locations and the login and user dialogs against the test server peer: what each
// writes after the opening, what it reads and what it gives back, and how each refusal ends it.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "client/server/pc_sock.h"
#include "client/server/serv_comm_progress.h"
#include "client/server/server_comm.h"
#include "library/core/qm_orbalux_exception.h"
#include "tests/client/server/server_fixture.h"
#include "tests/support/io_test_support.h"
#include "tests/support/qm_test_support.h"

namespace {

using qm_test::Raised;
using server_peer::PeerConnection;
using server_peer::PeerRecord;
using Arrived = std::vector<std::string>;

// What arrived after the request's opening: after the user name and the password on a logged-in request, after
// the code otherwise.
Arrived AfterOpening(const PeerRecord& record) {
  // For example, a change of password arrives as the code, the channel values, the name, the old
  // password and the new one; just the new one is left. The record must not be empty, since the
  // code is skipped without a check.
  auto from = std::find(record.arrived.begin(), record.arrived.end(), "string alice");
  from = from == record.arrived.end() ? record.arrived.begin() + 1 : from + 2;
  return Arrived(from, record.arrived.end());
}

class ServerRequestsTest : public server_test::ServerFixture {
 protected:
  ServerRequestsTest() : progress_(job_, state_) {}

  // The order of these members matters: progress_ sends its first record to job_ while it is being
  // constructed, so job_ and state_ must exist before it.
  std::atomic<int32_t> state_{ServCommProgress::kRun};
  server_test::RecordingJob job_;
  ServCommProgress progress_;
};

TEST_F(ServerRequestsTest, EachRequestWritesAndReadsItsValues) {
  struct Case {
    const char* name;
    int32_t code;
    // The answer is the peer's part after the request was accepted. The call runs the client's
    // method and packs its results into one text, and arrived lists what the client wrote after
    // the opening.
    server_peer::Script answer;
    std::function<std::string(ServerComm&, ServCommProgressInterface&)> call;
    Arrived arrived;
    std::string result;
  };
  const auto dates = [](ServerComm& server, bool rates) {
    // The texts start as "old" so that an empty answer has to overwrite them; the case with empty
    // texts expects "1||".
    int32_t date = 0;
    QmString groups("old");
    QmString checksum("old");
    if (rates) {
      server.GetRatesDate(date, groups, checksum);
    } else {
      server.GetDatabaseDate(date, groups, checksum);
    }
    return std::to_string(date) + "|" + groups.GetCString() + "|" + checksum.GetCString();
  };
  const auto userInfo = [](ServerComm& server, ServCommProgressInterface&) {
    QmString name("old");
    QmString email("old");
    server.GetUserInfo(name, email);
    return std::string(name) + "|" + email.GetCString();
  };
  const auto file = [](const QmString& name) { return io_test::ReadAll(name.GetCString()); };
  const std::vector<Case> cases = {
      {"database date",
       11,
       [](PeerConnection& c) {
         c.WriteStatus(0);
         c.WriteInt(20240101);
         c.WriteString("G1~G2");
         c.WriteString("3735928559");
       },
       [&](ServerComm& s, ServCommProgressInterface&) { return dates(s, false); },
       {},
       "20240101|G1~G2|3735928559"},
      {"rates date with empty texts",
       24,
       [](PeerConnection& c) {
         c.WriteStatus(0);
         c.WriteInt(1);
         c.WriteString("");
         c.WriteString("");
       },
       [&](ServerComm& s, ServCommProgressInterface&) { return dates(s, true); },
       {},
       "1||"},
      {"change password",
       12,
       [](PeerConnection& c) {
         // The new password is read before the status is written, because the client sends it
         // first and then waits for the verdict.
         c.ReadString();
         c.WriteStatus(0);
       },
       [](ServerComm& s, ServCommProgressInterface&) {
         // After a success the client itself holds the new password. All cases share one client,
         // so the requests after this one log in with it.
         s.ChangePassword("n3w-pw");
         return std::string(s.GetPassword());
       },
       {"string n3w-pw"},
       "n3w-pw"},
      {"user information",
       15,
       [](PeerConnection& c) {
         c.WriteStatus(0);
         c.WriteString("Ann Smith");
         c.WriteString("ann@example.org");
       },
       userInfo,
       {},
       "Ann Smith|ann@example.org"},
      {"user information empty",
       15,
       [](PeerConnection& c) {
         c.WriteStatus(0);
         c.WriteString("");
         c.WriteString("");
       },
       userInfo,
       {},
       "|"},
      {"e-mail",
       16,
       [](PeerConnection& c) {
         c.ReadString();
         c.WriteStatus(0);
       },
       [](ServerComm& s, ServCommProgressInterface&) {
         s.SetEmail("new@example.org");
         return std::string("set");
       },
       {"string new@example.org"},
       "set"},
      {"version",
       19,
       [](PeerConnection& c) { c.WriteString("5.4.7.0"); },
       [](ServerComm& s, ServCommProgressInterface&) {
         QmString version;
         return std::string(s.GetServerVersion(version));
       },
       {},
       "5.4.7.0"},
      {"login message",
       21,
       [](PeerConnection& c) {
         // This plain request has no status either; its three texts are told apart by their order
         // alone.
         c.WriteString("20250102");
         c.WriteString("Maintenance~tonight");
         c.WriteString("https://example.org/news");
       },
       [](ServerComm& s, ServCommProgressInterface&) {
         QmString key;
         QmString text;
         QmString link;
         s.GetLoginMessage(key, text, link);
         return std::string(key) + "|" + text.GetCString() + "|" + link.GetCString();
       },
       {},
       "20250102|Maintenance~tonight|https://example.org/news"},
      {"password token",
       22,
       [](PeerConnection& c) {
         c.WriteStatus(0);
         c.WriteString("****7f3a");
       },
       [](ServerComm& s, ServCommProgressInterface&) {
         QmString token;
         s.GetPasswordToken(token);
         return std::string(token);
       },
       {},
       "****7f3a"},
      {"database bundle, as sent",
       14,
       [](PeerConnection& c) {
         c.WriteStatus(0);
         // The announced expanded size of 1000 does not fit these bytes, and nothing minds: the
         // bundle is stored as it came and is not expanded here. The "int 0" expected below is the
         // client's consent to receive the file.
         c.SendFile("\x1f\x8b bundle bytes", 1000);
       },
       [&](ServerComm& s, ServCommProgressInterface& p) {
         QmString name;
         return file(s.GetDatabaseFile(p, name));
       },
       {"int 0"},
       "\x1f\x8b bundle bytes"},
      {"rates bundle",
       23,
       [](PeerConnection& c) {
         c.WriteStatus(0);
         // More than a few bytes, to make the transfer a longer one. The result is cut at 19990,
         // so exactly ten letters remain if all 20000 arrived, and fewer or more if the length is
         // wrong.
         c.SendFile(std::string(20000, 'r'), -1);
       },
       [&](ServerComm& s, ServCommProgressInterface& p) {
         QmString name;
         return file(s.GetRatesFile(p, name)).substr(19990);
       },
       {"int 0"},
       std::string(10, 'r')},
      {"update file, no status",
       18,
       [](PeerConnection& c) { c.SendFile("#!update", -1); },
       [&](ServerComm& s, ServCommProgressInterface& p) {
         QmString name;
         return file(s.GetUpdateFile(p, name));
       },
       {"int 0"},
       "#!update"},
      {"no update file",
       18,
       [](PeerConnection& c) { c.SendFile("", -1); },
       [](ServerComm& s, ServCommProgressInterface& p) {
         QmString name("unchanged");
         return std::string(s.GetUpdateFile(p, name));
       },
       {},
       "unchanged"},
      {"database bundle of no bytes",
       14,
       [](PeerConnection& c) {
         c.WriteStatus(0);
         // A bundle of no bytes behaves like an empty update file, although here a status comes
         // first and the announced size is 0 instead of -1.
         c.SendFile("", 0);
       },
       [](ServerComm& s, ServCommProgressInterface& p) {
         QmString name("unchanged");
         return std::string(s.GetDatabaseFile(p, name));
       },
       {},
       "unchanged"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // The answer is copied into the script, which runs later on the peer's side.
    peer_.Expect([answer = c.answer](PeerConnection& connection) {
      connection.AcceptRequest();
      answer(connection);
    });
    EXPECT_EQ(c.call(server_, progress_), c.result);
    // The records add up over the loop, so case i waits for i + 1 of them and looks at the last.
    const auto records = peer_.WaitForRecords(i + 1);
    ASSERT_EQ(records.size(), i + 1);
    const PeerRecord& record = records[i];
    EXPECT_EQ(record.error, "");
    EXPECT_EQ(record.arrived[0], "int " + std::to_string(c.code));
    EXPECT_EQ(AfterOpening(record), c.arrived);
    EXPECT_EQ(record.raw.find(kPassword), std::string::npos);
    // Checked in each round, because later requests log in with the changed password.
    EXPECT_EQ(record.raw.find("n3w-pw"), std::string::npos);
  }
}

TEST_F(ServerRequestsTest, RefusalsEndTheRequest) {
  // A date below 1 is refused before either text is read.
  for (const int32_t date : {0, -3}) {
    peer_.Expect([date](PeerConnection& c) {
      c.AcceptRequest();
      c.WriteStatus(0);
      c.WriteInt(date);
      // The peer sends both texts all the same; the client must give up at the date without
      // reading them.
      c.WriteString("G");
      c.WriteString("1");
    });
    int32_t received = 5;
    QmString groups("old");
    QmString checksum("old");
    const auto failure = Raised<QmOrbaluxException>([&] { server_.GetDatabaseDate(received, groups, checksum); });
    EXPECT_EQ(failure.GetCode(), 7);
    EXPECT_STREQ(failure.GetErrorMessage(), "Invalid DBFF Date");
    // The refused date is not handed out either: all three results keep the values they had before
    // the call.
    EXPECT_EQ(received, 5);
    EXPECT_EQ(groups, "old");
    EXPECT_EQ(checksum, "old");
  }
  // A refused change of password raises the server's status and text and keeps the old password.
  peer_.Expect([](PeerConnection& c) {
    c.AcceptRequest();
    c.ReadString();
    c.WriteStatus(9, "Password too short");
  });
  const auto refused = Raised<QmOrbaluxException>([&] { server_.ChangePassword("n3w"); });
  EXPECT_EQ(refused.GetCode(), 9);
  EXPECT_STREQ(refused.GetErrorMessage(), "Password too short");
  // The client takes over the new password after the server's consent and not before, so a refusal
  // leaves it able to log in.
  EXPECT_STREQ(server_.GetPassword(), kPassword);
  // A non-zero status with no text is said in a sentence that names it.
  peer_.Expect([](PeerConnection& c) {
    c.AcceptRequest();
    // Written by hand as two integers: the status 3, then a zero where the length of the text
    // belongs.
    c.WriteInt(3);
    c.WriteInt(0);
  });
  QmString name("old");
  QmString email("old");
  const auto unknown = Raised<QmOrbaluxException>([&] { server_.GetUserInfo(name, email); });
  EXPECT_EQ(unknown.GetCode(), 3);
  EXPECT_STREQ(unknown.GetErrorMessage(), "The server answered with the error status 3 and no message");
  EXPECT_EQ(name, "old");
  // Two dates, one password and one user request: none of the refusals was tried again.
  EXPECT_EQ(peer_.WaitForRecords(4).size(), 4u);
}

TEST_F(ServerRequestsTest, CheckVersionAcceptsTheServersVersionOnly) {
  // One connection for each of the three checks, since each asks the server anew.
  for (int i = 0; i < 3; ++i) {
    peer_.Expect([](PeerConnection& c) {
      c.AcceptRequest();
      c.WriteString("5.4.7.0");
    });
  }
  // An empty version is accepted whatever the server answers.
  QmString empty;
  server_.CheckVersion(empty);
  QmString same("5.4.7.0");
  server_.CheckVersion(same);
  EXPECT_EQ(same, "5.4.7.0");
  QmString other("5.4.7.1");
  const auto failure = Raised<QmOrbaluxException>([&] { server_.CheckVersion(other); });
  const std::string text = "Version 5.4.7.1 is not supported by the server " + Address() + ".";
  EXPECT_EQ(failure.GetCode(), 11);
  EXPECT_EQ(failure.GetErrorMessage(), text);
  // On a mismatch the caller's version text is replaced by the error sentence, so the version
  // itself is gone after the call.
  EXPECT_EQ(other, text.c_str());
}

// A received file lies in the temporary-files folder, readable by its user only; a transfer that fails leaves
// nothing behind.
TEST_F(ServerRequestsTest, ReceivedFilesArePrivateAndFailuresLeaveNothing) {
  peer_.Expect([](PeerConnection& c) {
    c.AcceptRequest();
    c.SendFile(std::string(30000, 'u'), -1);
  });
  QmString name;
  server_.GetUpdateFile(progress_, name);
  // The parent path has no closing separator, while Temp() ends in one.
  EXPECT_EQ(std::filesystem::path(name.GetCString()).parent_path().string() + "/", Temp());
  // Compares the full set of permission bits, so any access for group or others fails the test,
  // and so does a right to execute.
  EXPECT_EQ(std::filesystem::status(name.GetCString()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Removed here so that the empty folder at the end speaks for the failed transfers alone.
  std::filesystem::remove(name.GetCString());

  // A file cut short, and one refused for the disk space it needs (the client answers 1).
  peer_.Expect([](PeerConnection& c) {
    c.AcceptRequest();
    // Plays the start of a file transfer by hand: the size, the expanded size, the client's
    // consent. Then 5000 of the announced 20000 bytes follow and the script ends, so the client
    // sees the connection close in the middle of the file.
    c.WriteInt(20000);
    c.WriteInt(-1);
    c.ReadInt();
    c.WriteWire(std::string(5000, 'x'));
  });
  QmString kept("kept");
  const auto cut = Raised<QmOrbaluxException>([&] { server_.GetUpdateFile(progress_, kept); });
  EXPECT_EQ(cut.GetCode(), -6);
  EXPECT_EQ(kept, "kept");
  // 2500 free bytes are fewer than the 3000 announced, so the client refuses before any content is
  // taken. The setting lasts until the fixture resets the channel settings.
  SetFreeSpace(2500);
  peer_.Expect([](PeerConnection& c) {
    c.AcceptRequest();
    c.SendFile(std::string(3000, 'x'), -1);
  });
  const auto full = Raised<QmOrbaluxException>([&] { server_.GetUpdateFile(progress_, kept); });
  EXPECT_EQ(full.GetCode(), -6);
  EXPECT_STREQ(full.GetErrorMessage(), "Insufficient disk space to receive file");
  const auto records = peer_.WaitForRecords(3);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2].arrived.back(), "int 1");
  EXPECT_TRUE(TempFiles().empty());
}

// A file that cannot be read is not announced as an empty one; an expansion stops at the size the server announced
// and at the free disk space, and then leaves neither file.
TEST_F(ServerRequestsTest, UnreadableFilesAreNotSentAndExpansionsStopAtTheirBounds) {
  // Request 19 serves just to get an open socket without a login; the file is what matters here.
  peer_.Expect([](PeerConnection& c) { c.AcceptRequest(); });
  {
    PCSock socket;
    server_.OpenRequest(socket, 19);
    const auto unreadable =
        Raised<QmOrbaluxException>([&] { server_.SendFile(socket, dir_.Path("missing").c_str(), progress_); });
    EXPECT_EQ(unreadable.GetCode(), -7);
    EXPECT_STREQ(unreadable.GetErrorMessage(), "Error writing file");
  }
  // Nothing follows the code, so the file was found unreadable before its size was written. A size
  // of 0 would have looked to the server like an empty file.
  EXPECT_EQ(Record().arrived, Arrived{"int 19"});

  const std::string expanded(50000, 'e');
  // Writes the compressed file anew for each attempt, since a failed expansion deletes it.
  const auto gzipFile = [&] {
    QmString name;
    name = (Temp() + "result.gz").c_str();
    io_test::WriteAll(name.GetCString(), server_peer::GzipOf(expanded));
    return name;
  };
  QmString whole = gzipFile();
  // The bound equals the true size, so the limit itself is still allowed. Afterwards the name
  // leads to the expanded file.
  ServerComm::UncompressFile(whole, progress_, 50000);
  EXPECT_EQ(io_test::ReadAll(whole.GetCString()), expanded);
  // Cleared away so that the last check finds nothing but what the two failures may have left.
  std::filesystem::remove(whole.GetCString());
  QmString beyond = gzipFile();
  // One byte less than the content needs is enough to stop the expansion.
  EXPECT_EQ(Raised<QmOrbaluxException>([&] { ServerComm::UncompressFile(beyond, progress_, 49999); }).GetCode(), 1);
  // The announced size fits again in this attempt, so the 40000 free bytes are what stops an
  // expansion to 50000. The error has the same code as for the size limit.
  SetFreeSpace(40000);
  QmString tooLarge = gzipFile();
  const auto full = Raised<QmOrbaluxException>([&] { ServerComm::UncompressFile(tooLarge, progress_, 50000); });
  EXPECT_EQ(full.GetCode(), 1);
  EXPECT_STREQ(full.GetErrorMessage(), "Uncompressing file");
  EXPECT_TRUE(TempFiles().empty());
}

}  // namespace
