#include "apps/run_session/cancellable_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "library/core/qm_exception.h"

namespace {

using run_session::RunCancellable;

TEST(CancellableRunTest, AnInterruptAsksTheWorkToStopAndTheMaskIsRestored) {
  std::atomic<bool> cancelled{false};
  const int32_t result = RunCancellable(
      [&] {
        kill(getpid(), SIGINT);
        while (!cancelled.load()) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 55;
      },
      [&] { cancelled.store(true); });
  EXPECT_EQ(result, 55);
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  EXPECT_EQ(sigismember(&mask, SIGINT), 0);
}

TEST(CancellableRunTest, TheWorksResultAndExceptionsPassOn) {
  EXPECT_EQ(RunCancellable([] { return 7; }, [] {}), 7);
  EXPECT_THROW(RunCancellable([]() -> int32_t { QmException::Throw("failed", "Work"); }, [] {}), QmException);
}

}  // namespace
