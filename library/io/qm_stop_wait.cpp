#include "library/io/qm_stop_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> stopDescriptor{-1};
// The end of the grace of the calling thread; none while it lies in the past.
thread_local Clock::time_point graceEnd{};

// Milliseconds from now until the time, rounded up, at least 0.
int MillisecondsUntil(Clock::time_point time) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(time - Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
}

}  // namespace

void QmSetStopDescriptor(int descriptor) noexcept {
  stopDescriptor.store(descriptor);
}

bool QmStopCame() noexcept {
  pollfd stop{stopDescriptor.load(), POLLIN, 0};
  return stop.fd != -1 && ::poll(&stop, 1, 0) == 1 && (stop.revents & POLLIN) != 0;
}

QmWaitResult QmWaitFor(int descriptor, short events, int timeoutMs) noexcept {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    int wait = timeoutMs < 0 ? -1 : MillisecondsUntil(end);
    int stop = stopDescriptor.load();
    if (stop != -1 && QmStopCame()) {
      // Within a grace the stop only bounds the wait.
      if (Clock::now() >= graceEnd) {
        return QmWaitResult::kStopped;
      }
      const int grace = MillisecondsUntil(graceEnd);
      wait = wait < 0 ? grace : std::min(wait, grace);
      stop = -1;
    }
    pollfd descriptors[2] = {{descriptor, events, 0}, {stop, POLLIN, 0}};
    const int ready = ::poll(descriptors, 2, wait);
    if (ready < 0 && errno != EINTR) {
      // The call on the descriptor reports what is wrong.
      return QmWaitResult::kReady;
    }
    if (ready > 0 && descriptors[0].revents != 0) {
      return QmWaitResult::kReady;
    }
    if (ready == 0 && timeoutMs >= 0 && Clock::now() >= end) {
      return QmWaitResult::kTimedOut;
    }
  }
}

int QmOpenForAppending(const char* name, bool namesOpenDescriptor) noexcept {
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  for (;;) {
    const int descriptor = ::open(name, kFlags);
    if (descriptor != -1 || (errno != EINTR && errno != ENXIO)) {
      return descriptor;
    }
    if (errno == EINTR) {
      continue;
    }
    // ENXIO: a FIFO without a reader (or a device without its driver, which stays an error).
    struct stat status {};
    if (::stat(name, &status) != 0 || !S_ISFIFO(status.st_mode)) {
      errno = ENXIO;
      return -1;
    }
    if (namesOpenDescriptor) {
      // A pipe that lost its reader gets none again.
      errno = EPIPE;
      return -1;
    }
    if (stopDescriptor.load() == -1) {
      const int blocking = ::open(name, kFlags & ~O_NONBLOCK);
      if (blocking != -1) {
        ::fcntl(blocking, F_SETFL, ::fcntl(blocking, F_GETFL) | O_NONBLOCK);
      }
      return blocking;
    }
    if (QmWaitFor(-1, 0, kReaderRetryMs) == QmWaitResult::kStopped) {
      errno = ECANCELED;
      return -1;
    }
  }
}

bool QmWriteAll(int descriptor, const void* bytes, size_t count) noexcept {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) {
    return false;
  }
  // A file on a disk takes every byte without waiting for a reader.
  const bool waits = !S_ISREG(status.st_mode) && !S_ISBLK(status.st_mode);
  const int flags = ::fcntl(descriptor, F_GETFL);
  const bool blocking = waits && flags != -1 && (flags & O_NONBLOCK) == 0;
  const auto* next = static_cast<const char*>(bytes);
  while (count > 0) {
    if (waits && QmWaitFor(descriptor, POLLOUT, -1) == QmWaitResult::kStopped) {
      errno = ECANCELED;
      return false;
    }
    const size_t piece = blocking ? std::min<size_t>(count, PIPE_BUF) : count;
    const ssize_t written = ::write(descriptor, next, piece);
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    }
    if (written <= 0) {
      if (written == 0) {
        errno = EIO;
      }
      return false;
    }
    next += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}

QmStopGrace::QmStopGrace(std::chrono::milliseconds grace) noexcept : previous_(graceEnd) {
  graceEnd = Clock::now() + grace;
}

QmStopGrace::~QmStopGrace() {
  graceEnd = previous_;
}
