/*
 * Carries integers, strings and status answers over a TCP connection. The value methods rest on
 * ReadFully and WriteFully, which repeat Read and Write until the count is reached; those two go
 * through the negotiated channel when there is one and straight to the socket otherwise. Socket
 * failures start as PCSockException, and the value methods turn them into a QmOrbaluxException
 * that names the value being moved. A string is its length as an integer followed by its bytes, so
 * both ends must read and write in the same order.
 */
#include "client/server/pc_sock.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "library/core/qm_orbalux_exception.h"
#include "library/net/qm_socket.h"
#include "library/net/qm_socket_io.h"
#include "library/net/qm_socket_negotiator.h"

namespace {

constexpr const char* kClass = "PCSock";

// The wording of the socket errors a user may meet; others read "Error # <errno>.".
const char* WordError(int error) noexcept {
  switch (error) {
    case EMFILE:
      return "Too many open files.";
    case EDESTADDRREQ:
      return "Destination address required.";
    case ENETDOWN:
      return "Network is down.";
    case ENETUNREACH:
      return "Network is unreachable.";
    case ENETRESET:
      return "Network dropped connection on reset.";
    case ECONNABORTED:
      return "Software caused connection abort.";
    case ECONNRESET:
      return "Connection reset by peer.";
    case ETIMEDOUT:
      return "Connection timed out.";
    case ECONNREFUSED:
      return "Connection refused.";
    case EHOSTUNREACH:
      return "No route to host.";
    default:
      // Null makes GetLastError write the number instead.
      return nullptr;
  }
}

void EncodeInt(int32_t value, unsigned char* bytes) noexcept {
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) {
    // Lowest byte first, whatever the machine's own order: 258 becomes 02 01 00 00 and -1 becomes
    // four bytes of FF.
    bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
  }
}

int32_t DecodeInt(const unsigned char* bytes) noexcept {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) {
    // Widened to unsigned before the shift, since a high byte of 0x80 or more shifted by 24 would
    // not fit a signed int.
    bits |= uint32_t{bytes[i]} << (8 * i);
  }
  return static_cast<int32_t>(bits);
}

[[noreturn]] void ThrowValueFailure(const std::string& message, int32_t code) {
  QmOrbaluxException::Throw(message.c_str(), kClass, code);
}

}  // namespace

// The codes tell the step that failed: 2 for looking up the host or creating the socket, 3 for
// connecting, 4 for closing, 6 for writing and 7 for reading.
PCSockException::PCSockException(const char* message, int32_t code) : code_(code) {
  SetErrorMessage(message);
  SetClassName(kClass);
}

PCSock::PCSock() = default;

PCSock::~PCSock() {
  try {
    // CloseSocket can throw, and an exception that leaves a destructor ends the program.
    CloseSocket();
  } catch (...) {
    // Destruction never raises; the handle is forgotten either way.
  }
}

void PCSock::Connect(const char* host, uint16_t port) try {
  if (IsOpen()) {
    CloseSocket();
  }
  addrinfo hints{};
  // Restricting the lookup to IPv4 is what allows the result to be copied into a sockaddr_in
  // below. Only the first address found is tried.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (host == nullptr || getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) {
    throw PCSockException("Unable to look up host", 2);
  }
  sockaddr_in address{};
  // Copied out before freeaddrinfo releases the list. The lookup was made without a service, so
  // the port is filled in afterwards, in network byte order.
  std::memcpy(&address, found->ai_addr, sizeof address);
  freeaddrinfo(found);
  address.sin_port = htons(port);

  socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ == -1) {
    throw PCSockException(GetLastError("Socket Create"), 2);
  }
  // Values are small and each one is awaited by the peer: without this a value sent in two pieces (a string's
  // length, then its bytes) waits for the peer's delayed acknowledgement.
  const int noDelay = 1;
  setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
  if (QmSocketConnect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw PCSockException(GetLastError(nullptr), 3);
  }
}
QM_TRAIL("Connect(Address, Port)", kClass)

void PCSock::SetTimeout(int32_t milliseconds) {
  // 1500 ms becomes 1 s and 500000 µs; 0 means waiting without limit. The options belong to the
  // present handle, so they have to be set again after each Connect.
  timeval limit{};
  limit.tv_sec = milliseconds / 1000;
  limit.tv_usec = (milliseconds % 1000) * 1000;
  setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

void PCSock::SetNegotiator(QmSocketNegotiator& negotiator) {
  // The first negotiator wins for the life of the connection. Call it after Connect, as the
  // channel is built on the open handle; CloseSocket drops it, so a new connection can negotiate
  // afresh.
  if (channel_ == nullptr) {
    channel_ = negotiator.GetNewSocket(socket_, true);
  }
}

int32_t PCSock::Read(void* buffer, int32_t count) try {
  if (count < 0) {
    throw PCSockException("Invalid buffer length", 7);
  }
  if (channel_ != nullptr) {
    return static_cast<int32_t>(channel_->Read(buffer, static_cast<uint32_t>(count), false));
  }
  if (count == 0) {
    return 0;
  }
  // May deliver fewer bytes than asked for, and 0 once the peer has closed its side. Callers that
  // need the full count use ReadFully.
  const ssize_t received = QmSocketReceive(socket_, buffer, static_cast<size_t>(count));
  if (received == -1) {
    throw PCSockException(GetLastError("Read"), 7);
  }
  return static_cast<int32_t>(received);
}
QM_TRAIL("Read()", kClass)

int32_t PCSock::Write(const void* buffer, int32_t count) try {
  if (count < 0) {
    throw PCSockException("Invalid buffer length", 6);
  }
  if (channel_ != nullptr) {
    channel_->Write(buffer, static_cast<uint32_t>(count));
    return count;
  }
  if (count == 0) {
    return 0;
  }
  const ssize_t sent = QmSocketSend(socket_, buffer, static_cast<size_t>(count));
  if (sent == -1) {
    throw PCSockException(GetLastError("Write"), 6);
  }
  return static_cast<int32_t>(sent);
}
QM_TRAIL("Write()", kClass)

int32_t PCSock::ReadFully(void* buffer, int32_t count) {
  auto* bytes = static_cast<char*>(buffer);
  int32_t done = 0;
  while (done < count) {
    const int32_t received = Read(bytes + done, count - done);
    // Ends the loop at the end of the stream, which would otherwise spin for ever; the caller sees
    // the short count.
    if (received == 0) {
      break;
    }
    done += received;
  }
  return done;
}

int32_t PCSock::WriteFully(const void* buffer, int32_t count) {
  const auto* bytes = static_cast<const char*>(buffer);
  int32_t done = 0;
  while (done < count) {
    const int32_t sent = Write(bytes + done, count - done);
    if (sent == 0) {
      break;
    }
    done += sent;
  }
  return done;
}

int32_t PCSock::ReadInt() {
  unsigned char bytes[4];
  int32_t received = 0;
  try {
    received = ReadFully(bytes, 4);
  } catch (const PCSockException& e) {
    ThrowValueFailure(std::string("Reading Integer: ") + e.GetErrorMessage(), -6);
  }
  // Nothing at all and a part are told apart: a peer that closes before the integer gives the
  // first message, one that closes after two bytes the second.
  if (received == 0) {
    ThrowValueFailure("Integer read failed", -6);
  }
  if (received != 4) {
    ThrowValueFailure("Incomplete integer read", -6);
  }
  return DecodeInt(bytes);
}

void PCSock::WriteInt(int32_t value) {
  unsigned char bytes[4];
  EncodeInt(value, bytes);
  int32_t sent = 0;
  try {
    sent = WriteFully(bytes, 4);
  } catch (const PCSockException& e) {
    ThrowValueFailure(std::string("Writing Integer: ") + e.GetErrorMessage(), -7);
  }
  if (sent == 0) {
    ThrowValueFailure("Integer write failed.", -7);
  }
  if (sent != 4) {
    ThrowValueFailure("Incomplete integer write.", -7);
  }
}

const char* PCSock::ReadString(QmString& destination) {
  const int32_t length = ReadInt();
  // An empty string leaves the destination as it was and does not clear it, so a caller that must
  // notice it passes in an empty one, as ReadStatus does.
  if (length <= 0) {
    return destination.GetCString();
  }
  // Tested before the buffer is allocated, because the length comes from the peer.
  if (length > kMaxStringLength) {
    ThrowValueFailure("Reading String: a length of " + std::to_string(length) + " bytes is over the limit of " +
                          std::to_string(kMaxStringLength) + " bytes.",
                      -6);
  }
  std::string text(static_cast<size_t>(length), '\0');
  int32_t received = 0;
  try {
    received = ReadFully(text.data(), length);
  } catch (const PCSockException& e) {
    ThrowValueFailure(std::string("Reading String: ") + e.GetErrorMessage(), -6);
  }
  if (received < length) {
    ThrowValueFailure("Incomplete string read.", -8);
  }
  // Assigned as a C string, so the text ends at the first zero byte among those received.
  destination = text.c_str();
  return destination.GetCString();
}

void PCSock::WriteString(const char* text) {
  // Null is sent like an empty string, as the length 0 alone. "abc" goes out as 03 00 00 00 and
  // then its three bytes.
  const auto length = static_cast<int32_t>(text != nullptr ? std::strlen(text) : 0);
  WriteInt(length);
  if (length == 0) {
    return;
  }
  int32_t sent = 0;
  try {
    sent = WriteFully(text, length);
  } catch (const PCSockException& e) {
    ThrowValueFailure(std::string("Writing String: ") + e.GetErrorMessage(), -7);
  }
  if (sent < length) {
    ThrowValueFailure("Incomplete string write.", -9);
  }
}

void PCSock::ReadStatus() {
  // A status of 0 is the whole answer. Any other value is followed by a message, which is read
  // before throwing, so the stream then stands at the next value.
  const int32_t status = ReadInt();
  if (status == 0) {
    return;
  }
  QmString text;
  ReadString(text);
  if (text.IsEmpty()) {
    QmOrbaluxException::ThrowFormatted("The server answered with the error status %d and no message", kClass, status,
                                       status);
  }
  QmOrbaluxException::Throw(text.GetCString(), kClass, status);
}

void PCSock::CloseSocket() try {
  // The channel works on the handle, so it goes first, while the handle is still open.
  channel_.reset();
  if (!IsOpen()) {
    return;
  }
  // With lingering off, close returns without waiting, and the system still tries to deliver data
  // already queued.
  const linger off{};
  setsockopt(socket_, SOL_SOCKET, SO_LINGER, &off, sizeof off);
  const int handle = socket_;
  // Forgotten before closing, so that a failed close is not repeated on a number the system may
  // have given to another file.
  socket_ = -1;
  if (close(handle) == -1) {
    throw PCSockException("Error Closing Socket", 4);
  }
}
QM_TRAIL("CloseSocket()", kClass)

const char* PCSock::GetLastError(const char* operation) try {
  // Read before anything else, since later calls may change errno.
  const int error = errno;
  message_ << QmStringManipulator::kClear;
  if (operation != nullptr && operation[0] != '\0') {
    message_ << "(" << operation << ") ";
  }
  const char* wording = WordError(error);
  if (wording != nullptr) {
    message_ << wording;
  } else {
    message_ << "Error # " << static_cast<int32_t>(error) << ".";
  }
  // Points into message_, which the next call overwrites; a failed read gives, for example,
  // "(Read) Connection reset by peer."
  return message_.GetCString();
}
QM_TRAIL("GetLastError()", kClass)
