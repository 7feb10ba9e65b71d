// The library's socket streams: a connected TCP socket seen as the library's byte streams, so that the typed
// readers and writers (integers, counted texts) work on a network connection. QmInputSocket reads from a socket
// handle, QmOutputSocket writes to one and QmSocket joins both. None of them opens, connects or closes a socket:
// the creator owns the handle, and a stream at most shuts down its own direction when it is destroyed.
#pragma once

#include <cstdint>

#include "library/core/qm_stream.h"

class QmInputSocket : public virtual QmInputStreamInterface {
 public:
  // With shutdownOnDestruction the receiving direction is shut down when the stream goes away.
  QmInputSocket(int socket, bool shutdownOnDestruction);
  QmInputSocket(const QmInputSocket&) = delete;
  QmInputSocket& operator=(const QmInputSocket&) = delete;
  ~QmInputSocket() override;

  int GetSocket() const noexcept { return socket_; }
  // Appends "<local end> connected to <remote end>", each end as host name (or dotted address), ":" and port;
  // an end that cannot be asked for shows as "???".
  void GetStreamName(QmString& name) override;
  // Receives into buffer. With mustReadAll it repeats until count bytes arrived; without it, it returns after one
  // receive. A closed connection or a failed receive (a time-out included) raises.
  uint32_t Read(void* buffer, uint32_t count, bool mustReadAll) override;

 private:
  int socket_;
  bool shutdownOnDestruction_;
};

class QmOutputSocket : public virtual QmOutputStreamInterface {
 public:
  // With shutdownOnDestruction the sending direction is shut down when the stream goes away.
  QmOutputSocket(int socket, bool shutdownOnDestruction);
  QmOutputSocket(const QmOutputSocket&) = delete;
  QmOutputSocket& operator=(const QmOutputSocket&) = delete;
  ~QmOutputSocket() override;

  int GetSocket() const noexcept { return socket_; }
  void GetStreamName(QmString& name) override;
  // Sends every byte or raises.
  void Write(const void* buffer, uint32_t count) override;

 private:
  int socket_;
  bool shutdownOnDestruction_;
};

class QmSocket : public QmInputSocket, public QmOutputSocket, public virtual QmStreamInterface {
 public:
  // An output handle of -1 means the input handle.
  QmSocket(int inputSocket, bool shutdownInput, int outputSocket, bool shutdownOutput);
  ~QmSocket() override = default;

  // Addresses of either part's socket: IPv4 address as a number in host order, port in host order; 0 when the
  // socket cannot be asked (not connected, not IPv4).
  uint32_t GetInputLocalAddress() const noexcept;
  uint16_t GetInputLocalPort() const noexcept;
  uint16_t GetOutputLocalPort() const noexcept;
  uint32_t GetInputPeerAddress() const noexcept;
  uint16_t GetInputPeerPort() const noexcept;
  uint32_t GetOutputPeerAddress() const noexcept;
  uint16_t GetOutputPeerPort() const noexcept;

  // "Input from " <input part's name> " and output on " <output part's name>.
  void GetStreamName(QmString& name) override;
};
