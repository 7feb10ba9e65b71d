#include "library/net/qm_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "library/net/qm_socket_io.h"

namespace {

constexpr const char* kInput = "QmInputSocket";
constexpr const char* kOutput = "QmOutputSocket";

using NameQuery = int (*)(int, sockaddr*, socklen_t*);

// One end of a socket as an IPv4 address; false when the query fails, the end is not IPv4 or not bound.
bool QueryEnd(int socket, NameQuery query, sockaddr_in& address) noexcept {
  address = {};
  socklen_t size = sizeof address;
  if (query(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0 || address.sin_family != AF_INET) {
    return false;
  }
  return address.sin_addr.s_addr != 0 || address.sin_port != 0;
}

uint32_t EndAddress(int socket, NameQuery query) noexcept {
  sockaddr_in address;
  return QueryEnd(socket, query, address) ? ntohl(address.sin_addr.s_addr) : 0;
}

uint16_t EndPort(int socket, NameQuery query) noexcept {
  sockaddr_in address;
  return QueryEnd(socket, query, address) ? ntohs(address.sin_port) : 0;
}

// The host name of the end (its dotted address when it has no name), ":" and the port; "???" when it cannot be
// asked.
void AppendEnd(QmString& name, int socket, NameQuery query) {
  sockaddr_in address;
  if (!QueryEnd(socket, query, address)) {
    name << "???";
    return;
  }
  char host[NI_MAXHOST];
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, host, sizeof host, nullptr, 0,
                  NI_NAMEREQD) != 0 &&
      inet_ntop(AF_INET, &address.sin_addr, host, sizeof host) == nullptr) {
    host[0] = '\0';
  }
  name << host << ":" << static_cast<uint32_t>(ntohs(address.sin_port));
}

void AppendConnection(QmString& name, int socket) {
  AppendEnd(name, socket, getsockname);
  name << " connected to ";
  AppendEnd(name, socket, getpeername);
}

}  // namespace

QmInputSocket::QmInputSocket(int socket, bool shutdownOnDestruction)
    : socket_(socket), shutdownOnDestruction_(shutdownOnDestruction) {}

QmInputSocket::~QmInputSocket() {
  if (shutdownOnDestruction_) {
    shutdown(socket_, SHUT_RD);
  }
}

void QmInputSocket::GetStreamName(QmString& name) try { AppendConnection(name, socket_); }
QM_TRAIL("GetStreamName()", kInput)

uint32_t QmInputSocket::Read(void* buffer, uint32_t count, bool mustReadAll) try {
  if (count == 0) {
    return 0;
  }
  if (buffer == nullptr) {
    QmException::ThrowFormatted("Attempt to read %d bytes into a NULL pointer", kInput, static_cast<int32_t>(count));
  }
  auto* bytes = static_cast<char*>(buffer);
  uint32_t done = 0;
  do {
    const uint32_t remaining = count - done;
    const ssize_t received = QmSocketReceive(socket_, bytes + done, remaining);
    if (received == -1) {
      QmException::ThrowFormattedWithSystemError("Unable to read %d bytes from socket %d -- ", false, kInput,
                                                 static_cast<int32_t>(remaining), socket_);
    }
    if (received == 0) {
      QmException::ThrowFormatted("Connection on socket %d closed with %d bytes remaining to be read", kInput, socket_,
                                  static_cast<int32_t>(remaining));
    }
    done += static_cast<uint32_t>(received);
  } while (mustReadAll && done < count);
  return done;
}
QM_TRAIL("Read()", kInput)

QmOutputSocket::QmOutputSocket(int socket, bool shutdownOnDestruction)
    : socket_(socket), shutdownOnDestruction_(shutdownOnDestruction) {}

QmOutputSocket::~QmOutputSocket() {
  if (shutdownOnDestruction_) {
    shutdown(socket_, SHUT_WR);
  }
}

void QmOutputSocket::GetStreamName(QmString& name) try { AppendConnection(name, socket_); }
QM_TRAIL("GetStreamName()", "QmOutputStreamInterface")

void QmOutputSocket::Write(const void* buffer, uint32_t count) try {
  if (count == 0) {
    return;
  }
  if (buffer == nullptr) {
    QmException::ThrowFormatted("Attempt to write %d bytes from a NULL pointer", kOutput, static_cast<int32_t>(count));
  }
  const auto* bytes = static_cast<const char*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const ssize_t sent = QmSocketSend(socket_, bytes + done, count - done);
    if (sent <= 0) {
      QmException::ThrowFormattedWithSystemError("Unable to write to socket %d -- ", false, kOutput, socket_);
    }
    done += static_cast<uint32_t>(sent);
  }
}
QM_TRAIL("Write()", kOutput)

QmSocket::QmSocket(int inputSocket, bool shutdownInput, int outputSocket, bool shutdownOutput)
    : QmInputSocket(inputSocket, shutdownInput),
      QmOutputSocket(outputSocket == -1 ? inputSocket : outputSocket, shutdownOutput) {}

uint32_t QmSocket::GetInputLocalAddress() const noexcept {
  return EndAddress(QmInputSocket::GetSocket(), getsockname);
}
uint16_t QmSocket::GetInputLocalPort() const noexcept {
  return EndPort(QmInputSocket::GetSocket(), getsockname);
}
uint16_t QmSocket::GetOutputLocalPort() const noexcept {
  return EndPort(QmOutputSocket::GetSocket(), getsockname);
}
uint32_t QmSocket::GetInputPeerAddress() const noexcept {
  return EndAddress(QmInputSocket::GetSocket(), getpeername);
}
uint16_t QmSocket::GetInputPeerPort() const noexcept {
  return EndPort(QmInputSocket::GetSocket(), getpeername);
}
uint32_t QmSocket::GetOutputPeerAddress() const noexcept {
  return EndAddress(QmOutputSocket::GetSocket(), getpeername);
}
uint16_t QmSocket::GetOutputPeerPort() const noexcept {
  return EndPort(QmOutputSocket::GetSocket(), getpeername);
}

void QmSocket::GetStreamName(QmString& name) try {
  name << "Input from ";
  QmInputSocket::GetStreamName(name);
  name << " and output on ";
  QmOutputSocket::GetStreamName(name);
}
QM_TRAIL("GetStreamName()", "QmSocket")
