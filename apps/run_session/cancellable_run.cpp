#include "apps/run_session/cancellable_run.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <ctime>
#include <exception>
#include <thread>

namespace run_session {

namespace {

// SIGINT held back from the threads while it lives (the worker inherits the mask), so that only the waiting
// thread takes it, through sigtimedwait, outside any signal handler.
class InterruptsHeld {
 public:
  InterruptsHeld() {
    sigemptyset(&interrupts_);
    sigaddset(&interrupts_, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupts_, &previous_);
  }
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
  ~InterruptsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

  // Waits up to the period for an interrupt; true when one came.
  bool Wait() const {
    constexpr timespec kPeriod = {0, 100'000'000};
    return sigtimedwait(&interrupts_, nullptr, &kPeriod) == SIGINT;
  }

 private:
  sigset_t interrupts_;
  sigset_t previous_;
};

}  // namespace

int32_t RunCancellable(const std::function<int32_t()>& work, const std::function<void()>& cancel) {
  const InterruptsHeld interrupts;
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
