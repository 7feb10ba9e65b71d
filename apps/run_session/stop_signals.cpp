#include "apps/run_session/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <utility>

#include "library/io/qm_stop_wait.h"

namespace run_session {

namespace {

// The state the signals' thread shares with the run.
struct StopState {
  std::atomic<bool> requested{false};
  std::atomic<bool> ending{false};
  std::mutex mutex;  // guards action, and is held while it runs
  std::function<void()> action;
  sigset_t previousMask{};
  // Readable once a stop signal has come: every wait of the library on a descriptor wakes then.
  int descriptor = -1;
};

StopState& State() {
  static StopState state;
  return state;
}

sigset_t StopSignalSet() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

void RunAction() {
  StopState& state = State();
  const std::lock_guard lock(state.mutex);
  if (state.action) {
    state.action();
  }
}

// The signals' thread: every stop signal marks the run and runs the action, until the end is asked for.
void TakeSignals() {
  const sigset_t signals = StopSignalSet();
  StopState& state = State();
  for (;;) {
    int taken = 0;
    if (sigwait(&signals, &taken) != 0) {
      continue;
    }
    if (state.ending.load()) {
      return;
    }
    state.requested.store(true);
    // The action first: a wait that the descriptor ends finds the work's cancel made.
    RunAction();
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(state.descriptor, &one, sizeof one);
  }
}

}  // namespace

StopSignals::StopSignals() {
  const sigset_t signals = StopSignalSet();
  StopState& state = State();
  pthread_sigmask(SIG_BLOCK, &signals, &state.previousMask);
  state.ending.store(false);
  state.requested.store(false);
  state.descriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  QmSetStopDescriptor(state.descriptor);
  taker_ = std::thread(TakeSignals);
}

StopSignals::~StopSignals() {
  StopState& state = State();
  state.ending.store(true);
  // The thread waits for the signals it holds back: one sent to it alone ends its wait.
  pthread_kill(taker_.native_handle(), SIGTERM);
  taker_.join();
  // A stop signal still pending (one sent as the run ended, which the run has seen through StopRequested or came too
  // late to matter) is taken here, so that giving the mask back does not let it kill the process after its outputs
  // are whole.
  const sigset_t signals = StopSignalSet();
  const timespec none{0, 0};
  while (sigtimedwait(&signals, nullptr, &none) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &state.previousMask, nullptr);
  QmSetStopDescriptor(-1);
  close(state.descriptor);
  state.descriptor = -1;
}

void HoldStopSignals() noexcept {
  const sigset_t signals = StopSignalSet();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

// A signal already sent but not yet taken by the signals' thread (which a busy machine may not have run yet) counts
// as well: it waits, held back, among the process's pending signals.
bool StopRequested() noexcept {
  if (State().requested.load()) {
    return true;
  }
  sigset_t pending;
  return sigpending(&pending) == 0 && (sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1);
}

void StopIfRequested() {
  if (StopRequested()) {
    throw RunStopped();
  }
}

StopAction::StopAction(std::function<void()> action) {
  StopState& state = State();
  {
    const std::lock_guard lock(state.mutex);
    state.action = std::move(action);
  }
  if (state.requested.load()) {
    RunAction();
  }
}

StopAction::~StopAction() {
  StopState& state = State();
  const std::lock_guard lock(state.mutex);
  state.action = nullptr;
}

}  // namespace run_session
