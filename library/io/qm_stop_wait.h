// Waits on descriptors that a stop of the process ends. A process that can be asked to stop (a command-line run, on
// Ctrl-C or SIGTERM) names a stop descriptor, which becomes readable when the stop comes and stays so: every wait
// here polls it beside its own descriptor and ends when it does. Without a stop descriptor (the program's windows)
// the waits are the plain ones.
//
// A wait never spins: it sleeps in poll() until its descriptor is ready, its time-out runs out or the stop comes.
// The one exception is a FIFO without a reader, which tells nobody when one comes: its opening is tried again every
// kReaderRetryMs while the stop descriptor is polled.
#pragma once

#include <chrono>
#include <cstddef>

// The descriptor a stop makes readable; -1: none.
void QmSetStopDescriptor(int descriptor) noexcept;
// Whether the stop has come.
bool QmStopCame() noexcept;

enum class QmWaitResult { kReady, kTimedOut, kStopped };

// Waits until the descriptor has one of the poll events (an error or hang-up counts as ready: the next call
// reports it), the time-out in milliseconds has passed (negative: none) or the stop has come.
QmWaitResult QmWaitFor(int descriptor, short events, int timeoutMs) noexcept;

// Opens name for appending where it stands, with a descriptor of its own that never blocks. A FIFO is opened once it
// has a reader (waiting for one only when a stop descriptor is named; otherwise the open blocks as it always has);
// a name of an open descriptor whose pipe has no reader left fails with EPIPE. Returns the descriptor, or -1 with
// errno (ECANCELED when the stop came first).
int QmOpenForAppending(const char* name, bool namesOpenDescriptor) noexcept;

// Writes every byte, waiting while the descriptor is full. A blocking descriptor gets at most PIPE_BUF bytes after
// each wait, so that no write blocks on a pipe that was found to have room. False with errno set (ECANCELED when
// the stop came first).
bool QmWriteAll(int descriptor, const void* bytes, size_t count) noexcept;

// While it lives, a stop that came does not end the waits of its thread until the grace has passed since its
// making: a last message to a peer (the cancel of a server job) gets a moment to go out.
class QmStopGrace {
 public:
  explicit QmStopGrace(std::chrono::milliseconds grace) noexcept;
  QmStopGrace(const QmStopGrace&) = delete;
  QmStopGrace& operator=(const QmStopGrace&) = delete;
  ~QmStopGrace();

 private:
  std::chrono::steady_clock::time_point previous_;
};

inline constexpr int kReaderRetryMs = 50;
