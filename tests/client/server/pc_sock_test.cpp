/*
 * Checks the client socket against a scripted peer on the local machine: how integers, strings and
 * statuses look on the wire, and which exception, code and wording each failure gives. A test
 * queues the peer's script, connects, uses the socket and then compares the peer's record with the
 * bytes expected. Failures of single values arrive as QmOrbaluxException, failures of the socket's
 * own calls as PCSockException, and failures of the encrypted channel as QmException. The last
 * test watches who owns the handle after a failed connection.
 */
#include "client/server/pc_sock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/crypto/qel_client_negotiator.h"
#include "library/core/qm_orbalux_exception.h"
#include "tests/support/peer_bytes.h"
#include "tests/support/qm_test_support.h"
#include "tests/support/test_server_peer.h"

namespace {

using qm_test::Raised;
using server_peer::LittleEndian;
using server_peer::PeerConnection;
using server_peer::TestServerPeer;

// A host name whose 64-character label no resolver accepts, so its look-up fails without asking DNS.
const std::string kUnresolvable = std::string(64, 'a') + ".test";

// Gives the bytes already written time to leave, so that the next ones are likely to arrive as a
// separate segment.
void Pause() {
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

class PCSockTest : public ::testing::Test {
 protected:
  // The timeout turns a missing answer into an exception, so a failing test ends instead of
  // hanging. The script has to be queued before this call.
  void Connect(PCSock& socket) {
    socket.Connect("127.0.0.1", peer_.Port());
    socket.SetTimeout(3000);
  }
  std::vector<server_peer::PeerRecord> Records(size_t count) {
    auto records = peer_.WaitForRecords(count);
    EXPECT_EQ(records.size(), count);
    return records;
  }

  TestServerPeer peer_;
};

TEST_F(PCSockTest, ValuesTravelAsTheServerSpeaksThem) {
  // The peer writes all its values before it reads any, so the client must read everything in this
  // order first and write afterwards.
  peer_.Expect([](PeerConnection& connection) {
    connection.WriteInt(-5);
    connection.WriteString("hello");
    connection.WriteString("");
    connection.WriteInt(-1);
    connection.WriteStatus(0);
    connection.WriteStatus(3, "no such job");
    connection.WriteStatus(3);
    connection.ReadInt();
    connection.ReadString();
    connection.ReadString();
  });
  PCSock socket;
  Connect(socket);
  EXPECT_EQ(socket.ReadInt(), -5);
  // The text starts with content so that a read which changes nothing can be told from one that
  // empties it.
  QmString text("old");
  EXPECT_STREQ(socket.ReadString(text), "hello");
  EXPECT_STREQ(socket.ReadString(text), "hello") << "an empty string leaves the text";
  EXPECT_STREQ(socket.ReadString(text), "hello") << "a length of -1 leaves the text";
  socket.ReadStatus();
  const auto refused = Raised<QmOrbaluxException>([&] { socket.ReadStatus(); });
  EXPECT_EQ(refused.GetCode(), 3);
  EXPECT_STREQ(refused.GetErrorMessage(), "no such job");
  // A status without a message still raises its code; the client puts its own sentence in place of
  // the missing text.
  const auto silent = Raised<QmOrbaluxException>([&] { socket.ReadStatus(); });
  EXPECT_EQ(silent.GetCode(), 3);
  EXPECT_STREQ(silent.GetErrorMessage(), "The server answered with the error status 3 and no message");

  socket.WriteInt(0x01020304);
  socket.WriteString("");
  socket.WriteString("abc");
  const auto records = Records(1);
  EXPECT_EQ(records[0].error, "");
  // The integer 0x01020304 travels as the bytes 04 03 02 01, the empty string as a bare length of
  // 0, and abc as its length 3 and the letters, 15 bytes in all.
  EXPECT_EQ(records[0].raw, LittleEndian(0x01020304) + LittleEndian(0) + LittleEndian(3) + "abc");
}

TEST_F(PCSockTest, ValuesSplitOverSegmentsAreReadWhole) {
  peer_.Expect([](PeerConnection& connection) {
    // The cuts fall inside the values: the integer 7 ends in the second piece, the length 5 begins
    // there and ends in the third, and the text arrives as "spl" and "it".
    connection.WriteWire(std::string("\x07\x00", 2));
    Pause();
    connection.WriteWire(std::string("\x00\x00\x05\x00", 4));
    Pause();
    connection.WriteWire(std::string("\x00\x00spl", 5));
    Pause();
    connection.WriteWire("it");
  });
  PCSock socket;
  Connect(socket);
  EXPECT_EQ(socket.ReadInt(), 7);
  QmString text;
  EXPECT_STREQ(socket.ReadString(text), "split");
}

TEST_F(PCSockTest, ShortAndHostileValuesRaiseTheirCodes) {
  struct Case {
    std::string reply;
    bool isString;
    int32_t code;
    std::string message;
  };
  // No byte at all and two bytes of four share the code -6 but not the wording. Ten bytes
  // announced and three sent give -8. A length over 1048576 is refused by its value alone, though
  // nothing follows it.
  const std::vector<Case> cases = {
      {"", false, -6, "Integer read failed"},
      {std::string("\x01\x02", 2), false, -6, "Incomplete integer read"},
      {LittleEndian(10) + "abc", true, -8, "Incomplete string read."},
      {LittleEndian(0x7FFFFFFF), true, -6,
       "Reading String: a length of 2147483647 bytes is over the limit of 1048576 bytes."},
  };
  for (const Case& sample : cases) {
    SCOPED_TRACE(sample.message);
    peer_.Expect([reply = sample.reply](PeerConnection& connection) { connection.WriteWire(reply); });
    PCSock socket;
    Connect(socket);
    // A failed read must leave the caller's text as it was, also when part of the string had
    // arrived.
    QmString text("kept");
    const auto failure = Raised<QmOrbaluxException>([&] {
      if (sample.isString) {
        socket.ReadString(text);
      } else {
        socket.ReadInt();
      }
    });
    EXPECT_EQ(failure.GetCode(), sample.code);
    EXPECT_EQ(failure.GetErrorMessage(), sample.message);
    EXPECT_STREQ(failure.GetCallpath(), "");
    EXPECT_STREQ(text.GetCString(), "kept");
  }
}

TEST_F(PCSockTest, TimeOutIsWordedAsTheProtocolWordsIt) {
  // The peer waits for an integer, which keeps the connection open and silent, so the client runs
  // into its timeout and not into a closed connection.
  peer_.Expect([](PeerConnection& connection) { connection.ReadInt(); });
  PCSock socket;
  Connect(socket);
  socket.SetTimeout(100);
  const auto failure = Raised<QmOrbaluxException>([&] { socket.ReadInt(); });
  EXPECT_EQ(failure.GetCode(), -6);
  EXPECT_STREQ(failure.GetErrorMessage(), "Reading Integer: (Read) Connection timed out.");
  // Gives the peer the integer it is still waiting for, so its script can finish.
  socket.WriteInt(1);
}

TEST(PCSock, ErrorsAreWordedByTheTable) {
  struct Case {
    int error;
    const char* operation;
    std::string text;
  };
  // An empty or null operation leaves out the bracketed prefix. EPIPE has no wording of its own
  // and falls back to its number, which is 32 on Linux.
  const std::vector<Case> cases = {
      {EMFILE, "Read", "(Read) Too many open files."},
      {EDESTADDRREQ, "Write", "(Write) Destination address required."},
      {ENETDOWN, "", "Network is down."},
      {ENETUNREACH, nullptr, "Network is unreachable."},
      {ENETRESET, nullptr, "Network dropped connection on reset."},
      {ECONNABORTED, nullptr, "Software caused connection abort."},
      {ECONNRESET, "Read", "(Read) Connection reset by peer."},
      {ETIMEDOUT, nullptr, "Connection timed out."},
      {ECONNREFUSED, nullptr, "Connection refused."},
      {EHOSTUNREACH, "Socket Create", "(Socket Create) No route to host."},
      {EPIPE, "Write", "(Write) Error # 32."},
  };
  PCSock socket;
  for (const Case& sample : cases) {
    // Set right before the call, because GetLastError reads errno and any other call in between
    // could change it.
    errno = sample.error;
    EXPECT_EQ(socket.GetLastError(sample.operation), sample.text);
  }
}

TEST_F(PCSockTest, ConnectionFailuresCarryTheirCodes) {
  PCSock socket;
  const auto lookup = Raised<PCSockException>([&] { socket.Connect(kUnresolvable.c_str(), 2038); });
  EXPECT_EQ(lookup.GetCode(), 2);
  EXPECT_STREQ(lookup.GetErrorMessage(), "Unable to look up host");
  EXPECT_STREQ(lookup.GetCallpath(), "Connect(Address, Port) of PCSock");

  // The port is noted before the peer stops; afterwards nothing listens on it and the connection
  // is refused.
  const uint16_t port = peer_.Port();
  peer_.Stop();
  const auto refused = Raised<PCSockException>([&] { socket.Connect("127.0.0.1", port); });
  EXPECT_EQ(refused.GetCode(), 3);
  EXPECT_STREQ(refused.GetErrorMessage(), "Connection refused.");
  EXPECT_TRUE(socket.IsOpen()) << "the refused socket stays until it is closed";
}

TEST_F(PCSockTest, NegativeLengthsAreRefusedBeforeAnythingMoves) {
  peer_.Expect([](PeerConnection& connection) { connection.ReadInt(); });
  PCSock socket;
  Connect(socket);
  char buffer[4] = {};
  const auto write = Raised<PCSockException>([&] { socket.Write(buffer, -1); });
  EXPECT_EQ(write.GetCode(), 6);
  EXPECT_STREQ(write.GetErrorMessage(), "Invalid buffer length");
  EXPECT_EQ(Raised<PCSockException>([&] { socket.Read(buffer, -1); }).GetCode(), 7);
  // Closing the socket ends the read the peer is waiting in, so its record completes. The empty
  // raw bytes show that the refused write sent nothing.
  socket.CloseSocket();
  const auto records = Records(1);
  EXPECT_EQ(records[0].raw, "");
}

TEST_F(PCSockTest, ChannelIsAttachedOnceAndCarriesEveryValue) {
  peer_.Expect([](PeerConnection& connection) {
    connection.Negotiate();
    connection.WriteString(connection.ReadString() + " back");
    connection.WriteStatus(9, "refused inside");
  });
  // Declared before the socket, so it is destroyed after it.
  QelClientNegotiator negotiator;
  PCSock socket;
  Connect(socket);
  socket.SetNegotiator(negotiator);
  // The second call must not start another negotiation: the peer's script has only one, and the
  // record would otherwise hold more than three values.
  socket.SetNegotiator(negotiator);
  socket.WriteString("secret");
  QmString text;
  EXPECT_STREQ(socket.ReadString(text), "secret back");
  const auto status = Raised<QmOrbaluxException>([&] { socket.ReadStatus(); });
  EXPECT_EQ(status.GetCode(), 9);
  EXPECT_STREQ(status.GetErrorMessage(), "refused inside");
  const auto records = Records(1);
  EXPECT_EQ(records[0].error, "");
  EXPECT_EQ(records[0].arrived.size(), 3u) << "one negotiation, then the string";
  EXPECT_EQ(records[0].raw.find("secret"), std::string::npos);
}

TEST_F(PCSockTest, ChannelFailuresPassThroughTheValueReaders) {
  peer_.Expect([](PeerConnection& connection) {
    connection.Negotiate();
    // A frame with command 1, length 4, the text abcd and zero bytes up to 16. The client does not
    // know the command and gives up in the channel, before there is an integer to read.
    connection.WriteFrames(std::string("\0\1\0\0\0\4abcd\0\0\0\0\0\0", 16));
  });
  QelClientNegotiator negotiator;
  PCSock socket;
  Connect(socket);
  socket.SetNegotiator(negotiator);
  // The handlers are written out because the type is what is tested: the value reader must not
  // turn the channel's failure into a QmOrbaluxException. The call path names the innermost method
  // first.
  try {
    socket.ReadInt();
    ADD_FAILURE() << "no exception";
  } catch (const QmOrbaluxException&) {
    ADD_FAILURE() << "a channel failure is not a value failure";
  } catch (const QmException& failure) {
    EXPECT_STREQ(failure.GetErrorMessage(), "Command not recognized: 1");
    EXPECT_STREQ(failure.GetClassName(), "QmEncryptedSocket");
    EXPECT_STREQ(failure.GetCallpath(), "Read() of QmEncryptedSocket\r\nRead() of PCSock");
  }
}

TEST_F(PCSockTest, AClosedHandleIsNeverClosedAgain) {
  peer_.Expect([](PeerConnection&) {});
  PCSock never;
  EXPECT_FALSE(never.IsOpen());
  never.CloseSocket();

  // Kept outside the block because the check has to come after the socket's destructor has run.
  int reused = -1;
  {
    PCSock socket;
    Connect(socket);
    // The second Connect gives up the first handle before its look-up fails, so the socket ends up
    // closed, unlike after a refused connection.
    EXPECT_THROW(socket.Connect(kUnresolvable.c_str(), 2038), PCSockException);
    EXPECT_FALSE(socket.IsOpen());
    int pipeEnds[2];
    // A new pipe gets the lowest free descriptors, usually the number the socket has just
    // released. A second close in the destructor would then hit the pipe, and fcntl would answer
    // -1.
    ASSERT_EQ(pipe(pipeEnds), 0);
    reused = pipeEnds[0];
    close(pipeEnds[1]);
  }
  EXPECT_NE(fcntl(reused, F_GETFD), -1) << "the destructor closed a handle it no longer owned";
  close(reused);
}

}  // namespace
