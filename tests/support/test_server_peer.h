// An in-process stand-in for the remote computation server, for the tests of the server client: it listens on
// 127.0.0.1 at a port of the system's choice, serves each connection on a thread of its own with the next script a
// test queued, and records everything that arrived. It speaks the server's side of the protocol from its own code:
// the integers and strings of a request, the key negotiation with tickets it remembers across connections, and the
// enciphered frames. Every socket has a receive time-out, so a script never hangs; the test stops the peer, which
// joins every thread.
#pragma once

#include <netinet/in.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/peer_crypto.h"

namespace server_peer {

struct PeerOptions {
  std::string modulusHex = kModulusHex;
  // The peer's private exponent in hexadecimal; empty: a random one for every agreement.
  std::string exponentHex;
  int receiveTimeoutMs = 5000;
};

// How the peer answers one key negotiation.
struct NegotiationScript {
  // Refuse a ticket the peer knows (an unknown ticket is always refused).
  bool refuseTicket = false;
  // Sent in place of the peer's public key text.
  std::optional<std::string> serverKeyText;
  // The time the peer attaches to the new ticket.
  uint32_t dayNumber = 739000;
  uint32_t milliseconds = 45296789;
};

// Everything one connection brought.
struct PeerRecord {
  // Every byte as it arrived on the wire, enciphered ones included.
  std::string raw;
  // The values the peer read, in order: "int 25", "string alice", "ticket 3 739000 45296789", "key 1F2E...",
  // "file 1234 bytes" (the bytes of a file the client sent), "control 77 0" (a job control's job id and action).
  std::vector<std::string> arrived;
  // The 16-byte channel key in use, empty on a plain connection.
  std::string key;
  // What ended the script before its end (a closed connection, a time-out, a malformed frame); empty otherwise.
  std::string error;
};

class TestServerPeer;

// One accepted connection, from the server's side. Reads and writes go through the enciphered frames once a
// negotiation has switched the connection.
class PeerConnection {
 public:
  PeerConnection(TestServerPeer& peer, int socket, PeerRecord& record);

  int32_t ReadInt();
  std::string ReadString();
  void WriteInt(int32_t value);
  void WriteString(std::string_view text);
  // 0 alone, or the status and the text as a string.
  void WriteStatus(int32_t status, std::string_view text = {});
  // Ready-made plaintext frames (whole blocks), enciphered with the channel key: malformed frames for the tests.
  void WriteFrames(std::string_view frames);
  // Bytes on the wire as they are, whether or not the channel is enciphered.
  void WriteWire(std::string_view bytes);

  // The server's side of the key negotiation; true when the client's ticket was accepted.
  bool Negotiate(const NegotiationScript& script = {});
  // The server's side of a request's opening: reads the request code and answers the status; an accepted request
  // of the request table is then negotiated and its login read, as the table says. Returns the code.
  int32_t AcceptRequest(int32_t status = 0, std::string_view text = {}, const NegotiationScript& script = {});
  // Closes the connection at once.
  void Close();

  // The server's side of a file transfer. A file coming from the client: its byte size and its size after
  // expansion (-1: not compressed) are read, the answer written (0 ready; any other value refuses the file, and
  // nothing more is read), then the bytes, in the pieces they come in. Returns the bytes.
  std::string ReceiveFile(int32_t answer = 0);
  // A file going to the client: its byte size and its size after expansion (-1: not compressed); unless the size is
  // 0 (then the client answers nothing), the client's answer is read and, when it is 0, the bytes follow in pieces
  // of at most 8192. Returns the answer, 0 for a file of no bytes.
  int32_t SendFile(std::string_view bytes, int32_t expandedSize = -1);
  // The progress of a running job: the integer current x 1000000 + overall x 100 + 1, then the step's text.
  void WriteProgress(int32_t current, int32_t overall, std::string_view text);
  // A job control (request 17) once its request is accepted: the job id and the action are read and the status
  // answered. Returns the action.
  int32_t ServeJobControl(int32_t status = 0);

 private:
  // Payload bytes, plain or through the frames.
  std::string ReadBytes(size_t count);
  void WriteBytes(std::string_view bytes);
  std::string ReadWire(size_t count);
  std::string ReadKeyText();
  void WriteKeyText(std::string_view text);
  void ReadFrame();
  void Note(std::string text) { record_.arrived.push_back(std::move(text)); }

  TestServerPeer& peer_;
  int socket_;
  PeerRecord& record_;
  std::optional<PeerCipher> cipher_;
  std::string pending_;
};

// A script runs on the connection's own thread and may outlive the test's scope: it captures by value.
using Script = std::function<void(PeerConnection&)>;

class TestServerPeer {
 public:
  explicit TestServerPeer(PeerOptions options = {});
  TestServerPeer(const TestServerPeer&) = delete;
  TestServerPeer& operator=(const TestServerPeer&) = delete;
  ~TestServerPeer();

  uint16_t Port() const noexcept { return port_; }
  const PeerOptions& Options() const noexcept { return options_; }
  // The next connection runs script; a connection without a queued script is closed at once.
  void Expect(Script script);
  // The records of the first count connections once their scripts have ended; fewer when the time runs out.
  std::vector<PeerRecord> WaitForRecords(size_t count, int timeoutMs = 10000);
  // Stops listening, ends every connection and joins every thread.
  void Stop();

 private:
  friend class PeerConnection;
  struct Ticket {
    std::string key;
    uint32_t dayNumber;
    uint32_t milliseconds;
  };

  void Listen();
  void Serve(int socket, size_t index, Script script);
  int32_t NewTicket();
  void StoreTicket(int32_t ticket, Ticket held);
  std::optional<std::string> FindTicket(int32_t ticket, uint32_t dayNumber, uint32_t milliseconds);

  const PeerOptions options_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::mutex mutex_;
  std::condition_variable finished_;
  bool stopping_ = false;
  std::vector<Script> scripts_;
  size_t nextScript_ = 0;
  std::vector<std::unique_ptr<PeerRecord>> records_;
  std::vector<bool> done_;
  std::vector<int> open_;
  std::vector<std::thread> connections_;
  std::map<int32_t, Ticket> tickets_;
  int32_t lastTicket_ = 0;
  std::thread listenerThread_;
};

}  // namespace server_peer
