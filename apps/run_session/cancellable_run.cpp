#include "apps/run_session/cancellable_run.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <ctime>
#include <exception>
#include <thread>

namespace run_session {

namespace {

// SIGINT and the worker's wake-up signal held back from the threads while it lives (the worker inherits the mask),
// so that only the waiting thread takes them, through sigwaitinfo, outside any signal handler.
class InterruptsHeld {
 public:
  InterruptsHeld() : wake_(SIGRTMIN) {
    sigemptyset(&waited_);
    sigaddset(&waited_, SIGINT);
    sigaddset(&waited_, wake_);
    pthread_sigmask(SIG_BLOCK, &waited_, &previous_);
  }
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
  ~InterruptsHeld() {
    // A wake-up still pending is taken back, so that none arrives once the mask is restored.
    sigset_t wake;
    sigemptyset(&wake);
    sigaddset(&wake, wake_);
    const timespec none = {0, 0};
    while (sigtimedwait(&wake, nullptr, &none) == wake_) {
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

  // Waits for an interrupt or the wake-up; true when an interrupt came.
  bool Wait() const { return sigwaitinfo(&waited_, nullptr) == SIGINT; }
  // Wakes the thread that waits.
  void Wake(pthread_t waiter) const { pthread_kill(waiter, wake_); }

 private:
  int wake_;
  sigset_t waited_;
  sigset_t previous_;
};

}  // namespace

int32_t RunCancellable(const std::function<int32_t()>& work, const std::function<void()>& cancel) {
  const InterruptsHeld interrupts;
  const pthread_t waiter = pthread_self();
  std::atomic<bool> done{false};
  int32_t result = 0;
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      result = work();
    } catch (...) {
      failure = std::current_exception();
    }
    done.store(true);
    interrupts.Wake(waiter);
  });
  while (!done.load()) {
    if (interrupts.Wait()) {
      cancel();
    }
  }
  worker.join();
  if (failure) {
    std::rethrow_exception(failure);
  }
  return result;
}

}  // namespace run_session
