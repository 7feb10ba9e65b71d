/*
 * Loads one end of a socket pair with the input before anything reads, then ends the sending, so
 * that a reader on the other end meets the bytes and then the end of the stream. Received collects
 * what that reader sent back.
 */
#include "fuzz/socket_feed.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "fuzz/fuzz_target.h"

namespace orbalux_fuzz {

SocketFeed::SocketFeed(std::string_view bytes) {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends_) != 0) {
    Fail("no socket pair");
  }
  // A reader that waits for more than was sent fails after a second instead of hanging.
  const timeval limit{1, 0};
  setsockopt(ends_[1], SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(ends_[1], SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  // Nobody reads yet while the loop below sends, so the input has to fit the socket's buffers.
  bytes = bytes.substr(0, std::min(bytes.size(), kMaxBytes));
  while (!bytes.empty()) {
    const ssize_t sent = send(ends_[0], bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) {
      Fail("the socket pair does not take the input");
    }
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  // Closes the sending direction only; ends_[0] can still receive.
  shutdown(ends_[0], SHUT_WR);
}

SocketFeed::~SocketFeed() {
  close(ends_[0]);
  close(ends_[1]);
}

std::string SocketFeed::Received() const {
  std::string bytes;
  char piece[4096];
  for (;;) {
    // Takes what has arrived without waiting, and removes it: a second call returns only later
    // bytes.
    const ssize_t received = recv(ends_[0], piece, sizeof piece, MSG_DONTWAIT);
    if (received <= 0) {
      return bytes;
    }
    bytes.append(piece, static_cast<size_t>(received));
  }
}

}  // namespace orbalux_fuzz
