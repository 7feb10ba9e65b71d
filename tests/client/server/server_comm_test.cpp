/*
 * Checks how the server client turns an address into host and port, which requests need encryption
 * or a login, and how it opens a request on a socket. The address and table tests need no peer;
 * the others queue a script on the test peer, open a request with the fixture's client and then
 * compare what the peer recorded. Scripts must be queued before the request that they answer. The
 * channel settings are shared by all clients, so tests change them through a copy of the current
 * ones and the fixture resets them at the end.
 */
#include "client/server/server_comm.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/server/pc_sock.h"
#include "engine/crypto/qel_client_negotiator.h"
#include "library/core/qm_orbalux_exception.h"
#include "tests/client/server/server_fixture.h"
#include "tests/support/qm_test_support.h"
#include "tests/support/test_server_peer.h"

namespace {

using qm_test::Raised;
using server_peer::PeerConnection;
using server_peer::TestServerPeer;
using Arrived = std::vector<std::string>;

TEST(ServerCommAddress, ParsesTheTwoPrefixesAndTheirPorts) {
  struct Case {
    std::string address;
    std::string host;
    uint16_t port;
    std::string kept;
  };
  // A missing or empty port becomes 2038 and is written into the kept address. An address with an
  // explicit port is kept exactly as given, including its backslashes and closing separator.
  const std::vector<Case> cases = {
      {"obp://stats.example.org", "stats.example.org", 2038, "obp://stats.example.org:2038"},
      {"obp://stats.example.org:", "stats.example.org", 2038, "obp://stats.example.org:2038"},
      {"obp:\\\\stats.example.org:2039\\", "stats.example.org", 2039, "obp:\\\\stats.example.org:2039\\"},
      {"obp://10.1.2.3:65535/", "10.1.2.3", 65535, "obp://10.1.2.3:65535/"},
  };
  for (const Case& sample : cases) {
    SCOPED_TRACE(sample.address);
    ServerComm server(sample.address.c_str());
    EXPECT_STREQ(server.GetHost(), sample.host.c_str());
    EXPECT_EQ(server.GetPort(), sample.port);
    EXPECT_STREQ(server.GetAddress(), sample.kept.c_str());
  }
}

TEST(ServerCommAddress, RefusesWhatIsNoServerAddress) {
  struct Case {
    std::string address;
    int32_t code;
    std::string message;
  };
  // Code 2 stands for a bad port and code 3 for a bad prefix or host. 65536 and 131073 would
  // shrink to 0 and 1 in 16 bits, so the second would pass as a valid port if the range were
  // checked after narrowing. The prefix is case-sensitive.
  const std::vector<Case> cases = {
      {"obp://host:20a8", 2, "Only digits 0-9 allowed in port"},
      {"obp://host:0", 2, "Unknown port"},
      {"obp://host:65536", 2, "Unknown port"},
      {"obp://host:131073", 2, "Unknown port"},
      {"obp://host:/", 2, "Unknown port"},
      {"OBP://host", 3, "Unknown Address (Prefix)"},
      {"http://host", 3, "Unknown Address (Prefix)"},
      {"obp:/host", 3, "Unknown Address (Prefix)"},
      {"obp://", 3, "Address must be supplied"},
      {"obp://:2038", 3, "Address must be supplied"},
  };
  for (const Case& sample : cases) {
    SCOPED_TRACE(sample.address);
    ServerComm server;
    const auto failure = Raised<QmOrbaluxException>([&] { server.SetAddress(sample.address.c_str()); });
    EXPECT_EQ(failure.GetCode(), sample.code);
    EXPECT_EQ(failure.GetErrorMessage(), sample.message);
    EXPECT_STREQ(failure.GetCallpath(), "");
  }
}

TEST(ServerCommAddress, CopyKeepsTheOthersHostAndCredentials) {
  ServerComm original("obp://primary.example.org:2040");
  // Makes the host differ from the one in the address, so a copy that merely parsed the address
  // again would end up with the wrong host.
  original.SetHost("alternate.example.org");
  original.SetUserName("alice");
  original.SetPassword("secret");
  original.SetFlags(5);
  ServerComm copy;
  copy.CopyFrom(original);
  EXPECT_STREQ(copy.GetAddress(), "obp://primary.example.org:2040");
  EXPECT_STREQ(copy.GetHost(), "alternate.example.org");
  EXPECT_EQ(copy.GetPort(), 2040);
  EXPECT_TRUE(copy.HasLogin());
  EXPECT_EQ(copy.GetFlags(), 5u);
  EXPECT_FALSE(ServerComm("obp://host").HasLogin());
  // A client that was never given an address cannot be copied; this raises the same code as an
  // empty address.
  EXPECT_EQ(Raised<QmOrbaluxException>([&] { copy.CopyFrom(ServerComm()); }).GetCode(), 3);
}

TEST(ServerCommRequests, TableSaysWhatEachCodeNeeds) {
  for (int32_t code = 0; code <= 30; ++code) {
    // Both flags start as true, so the call has to clear them itself, even for a code it does not
    // know.
    bool encrypted = true;
    bool login = true;
    const bool known = ServerComm::GetServerRequestInfo(code, encrypted, login);
    // Code 20 is the one request that wants a login without encryption; OpenRequest refuses it, as
    // a later test shows.
    const bool secured = (code >= 11 && code <= 17) || (code >= 22 && code <= 24);
    EXPECT_EQ(known, code >= 10 && code <= 24) << code;
    EXPECT_EQ(encrypted, secured) << code;
    EXPECT_EQ(login, secured || code == 20) << code;
  }
}

// Requests against the test peer, with a negotiator of their own and short time-outs.
class ServerCommTest : public server_test::ServerFixture {
 protected:
  void SetDomains(const char* primary, const char* alternate) {
    // Starts from the current settings, so the fixture's negotiator and short time-outs stay in
    // force and just the two domains change.
    ServerChannelSettings settings = *ServerComm::GetChannelSettings();
    settings.primaryDomain = primary;
    settings.alternateDomain = alternate;
    ServerComm::SetChannelSettings(settings);
  }
};

TEST_F(ServerCommTest, LoginTravelsInsideTheChannel) {
  peer_.Expect([](PeerConnection& connection) {
    connection.AcceptRequest();
    connection.WriteInt(42);
  });
  PCSock socket;
  server_.OpenRequest(socket, 11);
  EXPECT_EQ(socket.ReadInt(), 42);
  const auto record = Record();
  EXPECT_EQ(record.error, "");
  ASSERT_EQ(record.arrived.size(), 5u);
  EXPECT_EQ(record.arrived[0], "int 11");
  // With no ticket yet, a zero stands here; a later request has its ticket in this place.
  EXPECT_EQ(record.arrived[1], "long 0");
  EXPECT_EQ(record.arrived[3], "string alice");
  EXPECT_EQ(record.arrived[4], "string s3cret-pw");
  // The raw bytes are those on the wire, while the arrived values are what the peer read from
  // them. The login must appear in the second and not in the first.
  EXPECT_EQ(record.raw.find("s3cret-pw"), std::string::npos) << "the password never travels in clear";
  EXPECT_EQ(record.raw.find("alice"), std::string::npos);
}

TEST_F(ServerCommTest, PlainRequestNeitherNegotiatesNorLogsIn) {
  peer_.Expect([](PeerConnection& connection) {
    connection.AcceptRequest();
    connection.WriteString("5.4.7");
  });
  PCSock socket;
  server_.OpenRequest(socket, 19);
  QmString version;
  EXPECT_STREQ(socket.ReadString(version), "5.4.7");
  const auto record = Record();
  EXPECT_EQ(record.arrived, Arrived{"int 19"});
  EXPECT_EQ(record.key, "");
}

TEST_F(ServerCommTest, UnknownRequestIsWrittenThenRefused) {
  // The script reads the code and accepts nothing, because the client gives up right after writing
  // it.
  peer_.Expect([](PeerConnection& connection) { connection.ReadInt(); });
  PCSock socket;
  const auto failure = Raised<QmOrbaluxException>([&] { server_.OpenRequest(socket, 25); });
  EXPECT_EQ(failure.GetCode(), -10);
  EXPECT_STREQ(failure.GetErrorMessage(), "Unknown server request");
  EXPECT_EQ(Record().arrived, Arrived{"int 25"});
}

TEST_F(ServerCommTest, RefusedOrSilentAcceptanceIsConnectionRefused) {
  // Three ways to get no acceptance: a refusal with a status and text, a peer that keeps the
  // connection open without answering until the client's acceptance time-out ends it, and a peer
  // that closes. All three give the same error, so the server's 7 and "server busy" do not reach
  // the caller.
  peer_.Expect([](PeerConnection& connection) { connection.AcceptRequest(7, "server busy"); });
  peer_.Expect([](PeerConnection& connection) {
    connection.ReadInt();
    connection.ReadInt();
  });
  peer_.Expect([](PeerConnection& connection) {
    connection.ReadInt();
    connection.Close();
  });
  for (int attempt = 0; attempt < 3; ++attempt) {
    PCSock socket;
    const auto failure = Raised<QmOrbaluxException>([&] { server_.OpenRequest(socket, 13); });
    EXPECT_EQ(failure.GetCode(), -10);
    EXPECT_STREQ(failure.GetErrorMessage(), "Connection refused!");
  }
}

TEST_F(ServerCommTest, MissingCredentialsAreRaisedAfterTheChannelIsSetUp) {
  peer_.Expect([](PeerConnection& connection) { connection.AcceptRequest(); });
  peer_.Expect([](PeerConnection& connection) { connection.AcceptRequest(); });
  server_.SetUserName("");
  {
    // The inner scope closes the socket, which ends the peer's wait for the login and gives the
    // record its error text.
    PCSock socket;
    const auto failure = Raised<QmOrbaluxException>([&] { server_.OpenRequest(socket, 15); });
    EXPECT_EQ(failure.GetCode(), 4);
    EXPECT_STREQ(failure.GetErrorMessage(), "Unknown username");
  }
  server_.SetUserName("alice");
  server_.SetPassword("");
  {
    PCSock socket;
    const auto failure = Raised<QmOrbaluxException>([&] { server_.OpenRequest(socket, 15); });
    EXPECT_EQ(failure.GetCode(), 5);
    EXPECT_STREQ(failure.GetErrorMessage(), "Unknown password");
  }
  const auto records = peer_.WaitForRecords(2);
  ASSERT_EQ(records.size(), 2u);
  for (const auto& record : records) {
    ASSERT_FALSE(record.arrived.empty());
    EXPECT_EQ(record.arrived[0], "int 15");
    for (const std::string& value : record.arrived) {
      EXPECT_NE(value.rfind("string", 0), 0u) << "nothing of the login is written";
    }
    // A key in the record proves that the channel was agreed before the missing credential was
    // noticed.
    EXPECT_NE(record.key, "");
    EXPECT_EQ(record.error, "connection closed by the client");
  }
}

TEST_F(ServerCommTest, LoginWithoutEncryptionIsNeverSent) {
  PCSock socket;
  const auto failure = Raised<QmOrbaluxException>([&] { server_.OpenRequest(socket, 20); });
  EXPECT_EQ(failure.GetCode(), -10);
  EXPECT_STREQ(failure.GetErrorMessage(), "Request 20 would send the password unencrypted");
  // The refusal comes before any connection is made, so no script is queued and the short wait for
  // a record must end empty.
  EXPECT_FALSE(socket.IsOpen());
  EXPECT_TRUE(peer_.WaitForRecords(1, 100).empty());
}

TEST_F(ServerCommTest, FailedConnectionIsRetriedOnceUnderTheAlternateDomain) {
  // The peer listens on 127.0.0.1 only, so 127.0.0.9 refuses the connection without any name look-up.
  peer_.Expect([](PeerConnection& connection) { connection.AcceptRequest(); });
  const uint16_t port = peer_.Port();

  SetDomains("0.0.9", "0.0.1");
  server_.SetHost("127.0.0.9");
  {
    PCSock socket;
    server_.OpenRequest(socket, 19);
  }
  EXPECT_STREQ(server_.GetHost(), "127.0.0.1");
  EXPECT_EQ(Record().arrived, Arrived{"int 19"});

  server_.SetHost("127.0.0.8");
  {
    PCSock socket;
    const auto outside = Raised<QmOrbaluxException>([&] { server_.Connect(socket); });
    EXPECT_EQ(outside.GetCode(), -10);
    EXPECT_STREQ(outside.GetErrorMessage(), "Connection refused.");
    EXPECT_STREQ(server_.GetHost(), "127.0.0.8");
  }
  SetDomains("0.0.8", "0.0.7");
  {
    PCSock socket;
    const auto second = Raised<QmOrbaluxException>([&] { server_.Connect(socket); });
    EXPECT_EQ(second.GetCode(), -10);
    EXPECT_STREQ(second.GetErrorMessage(), "Connection refused.");
    EXPECT_STREQ(server_.GetHost(), "127.0.0.8");
  }
  server_.SetPort(0);
  PCSock socket;
  EXPECT_STREQ(Raised<QmOrbaluxException>([&] { server_.Connect(socket); }).GetErrorMessage(), "Undefined Port");
  // The valid port is restored so that the empty host is the one thing left to complain about.
  server_.SetPort(port);
  server_.SetHost("");
  EXPECT_STREQ(Raised<QmOrbaluxException>([&] { server_.Connect(socket); }).GetErrorMessage(), "Undefined Address");
}

TEST_F(ServerCommTest, LaterRequestsReuseTheTicket) {
  for (int i = 0; i < 2; ++i) {
    peer_.Expect([](PeerConnection& connection) {
      connection.AcceptRequest();
      connection.WriteStatus(0);
    });
  }
  for (int i = 0; i < 2; ++i) {
    // Each round uses a new socket, so whatever is reused comes from the client's side and not
    // from an open connection.
    PCSock socket;
    server_.OpenRequest(socket, 22);
    socket.ReadStatus();
  }
  const auto records = peer_.WaitForRecords(2);
  ASSERT_EQ(records.size(), 2u);
  // The ticket takes the place of the zero that a first request sends, and the channel key is the
  // same in both records.
  EXPECT_EQ(records[1].arrived[1].rfind("ticket 1 ", 0), 0u);
  EXPECT_EQ(records[1].key, records[0].key);
}

}  // namespace
