#include "library/net/qm_socket_io.h"

#include <fcntl.h>
#include <poll.h>

#include <cerrno>
#include <climits>

#include "library/io/qm_stop_wait.h"

namespace {

// The socket's receive or send time-out in milliseconds; -1: none.
int TimeoutOf(int socket, int option) noexcept {
  timeval limit{};
  socklen_t length = sizeof limit;
  if (getsockopt(socket, SOL_SOCKET, option, &limit, &length) != 0 || (limit.tv_sec == 0 && limit.tv_usec == 0)) {
    return -1;
  }
  const long long milliseconds = static_cast<long long>(limit.tv_sec) * 1000 + (limit.tv_usec + 999) / 1000;
  return milliseconds > INT_MAX ? INT_MAX : static_cast<int>(milliseconds);
}

// Waits until the socket has the events; false with errno set for a time-out or a stop.
bool Await(int socket, short events, int option) noexcept {
  switch (QmWaitFor(socket, events, TimeoutOf(socket, option))) {
    case QmWaitResult::kReady:
      return true;
    case QmWaitResult::kTimedOut:
      errno = ETIMEDOUT;
      return false;
    case QmWaitResult::kStopped:
      errno = ECANCELED;
      return false;
  }
  return true;
}

}  // namespace

ssize_t QmSocketReceive(int socket, void* buffer, size_t count) noexcept {
  for (;;) {
    if (!Await(socket, POLLIN, SO_RCVTIMEO)) {
      return -1;
    }
    const ssize_t result = recv(socket, buffer, count, MSG_DONTWAIT);
    if (result != -1 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      return result;
    }
  }
}

ssize_t QmSocketSend(int socket, const void* buffer, size_t count) noexcept {
  for (;;) {
    if (!Await(socket, POLLOUT, SO_SNDTIMEO)) {
      return -1;
    }
    const ssize_t result = send(socket, buffer, count, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (result != -1 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      return result;
    }
  }
}

int QmSocketConnect(int socket, const sockaddr* address, socklen_t length) noexcept {
  const int flags = fcntl(socket, F_GETFL);
  if (flags == -1 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) == -1) {
    return -1;
  }
  int result = connect(socket, address, length);
  if (result != 0 && (errno == EINPROGRESS || errno == EINTR)) {
    // The system's own connection time-out still applies: it ends the wait with the error.
    switch (QmWaitFor(socket, POLLOUT, -1)) {
      case QmWaitResult::kStopped:
        errno = ECANCELED;
        break;
      default: {
        int error = 0;
        socklen_t size = sizeof error;
        if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0) {
          errno = error;
          result = error == 0 ? 0 : -1;
        }
        break;
      }
    }
  }
  const int error = errno;
  fcntl(socket, F_SETFL, flags);
  errno = error;
  return result;
}
