// PCSock: the TCP client of one server request. The caller constructs it, connects it, writes the request code,
// reads a status, optionally switches the connection to the encrypted channel, exchanges integers, strings, status
// words and raw chunks, and destroys it, which closes the connection. Values on the connection (inside the channel's
// frames once it is attached):
//   integer  4 bytes, signed, little-endian
//   string   an integer n (the byte count, no terminator), then exactly n bytes; the empty string is the integer 0
//   status   an integer, 0 for success; any other value is followed by a string with the server's error text
#pragma once

#include <cstdint>
#include <memory>

#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"

class QmSocket;
class QmSocketNegotiator;

// A failed socket operation. Codes: 2 host look-up or socket creation, 3 connection, 4 closing, 6 sending,
// 7 receiving (1 and 5, a failed start or stop of the socket library, do not occur: POSIX sockets need neither).
class PCSockException : public virtual QmException {
 public:
  PCSockException() = default;
  PCSockException(const char* message, int32_t code);

  int32_t GetCode() const noexcept { return code_; }

 private:
  int32_t code_ = 0;
};

class PCSock {
 public:
  // The longest string ReadString accepts from a peer.
  static constexpr int32_t kMaxStringLength = 1024 * 1024;

  PCSock();
  PCSock(const PCSock&) = delete;
  PCSock& operator=(const PCSock&) = delete;
  // Closes the connection; never raises.
  ~PCSock();

  // Looks the host up (IPv4), makes a stream socket and connects it; an open socket is closed first. A refused
  // connection leaves the new socket open until the next Connect or CloseSocket.
  void Connect(const char* host, uint16_t port);
  bool IsOpen() const noexcept { return socket_ != -1; }
  // Receive and send time-out in milliseconds (0: none).
  void SetTimeout(int32_t milliseconds);
  // Negotiates the encrypted channel on the connection; every later value travels inside it. A second call does
  // nothing.
  void SetNegotiator(QmSocketNegotiator& negotiator);

  // Without a channel one receive of at most count bytes, returning what arrived (0 when the peer closed); with a
  // channel exactly count bytes.
  int32_t Read(void* buffer, int32_t count);
  // Without a channel one send, returning what was sent; with a channel every byte.
  int32_t Write(const void* buffer, int32_t count);

  // Value failures are QmOrbaluxException: -6 reading, -7 writing, -8 a string read short, -9 a string written
  // short. A split value is read (and written) to its end.
  int32_t ReadInt();
  void WriteInt(int32_t value);
  // A string of length 0 or below leaves destination as it was; one longer than kMaxStringLength is refused.
  const char* ReadString(QmString& destination);
  void WriteString(const char* text);
  // A non-zero status raises QmOrbaluxException with the status as its code and the server's text as its message
  // (without a text, a sentence that names the status).
  void ReadStatus();

  // Drops the channel and closes the socket once; the handle is forgotten even when closing fails.
  void CloseSocket();

  // "(" operation ") " (when an operation is given) and the wording of errno; the text stays valid until the next
  // call.
  const char* GetLastError(const char* operation);

 private:
  // Reads (or writes) until count bytes are done, the peer closes or a socket failure raises; returns the bytes done.
  int32_t ReadFully(void* buffer, int32_t count);
  int32_t WriteFully(const void* buffer, int32_t count);

  int socket_ = -1;
  std::unique_ptr<QmSocket> channel_;
  QmString message_;
};
