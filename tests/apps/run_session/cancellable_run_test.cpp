// Stop signals in the run-session process: SIGINT and SIGTERM reach the work's cancel, never the process's default
// action, and a stop that came first keeps the work from starting. (The program's own handling of the signals, in
// every phase of a run, is tested end to end in run_session_e2e_test.cpp.)
#include "apps/run_session/cancellable_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "apps/run_session/stop_signals.h"
#include "library/core/qm_exception.h"

namespace {

using run_session::RunCancellable;
using run_session::RunStopped;
using run_session::StopRequested;
using run_session::StopSignals;

bool Blocked(int signal) {
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, signal) == 1;
}

TEST(CancellableRunTest, EachStopSignalAsksTheWorkToStopAndTheMaskIsRestored) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    {
      const StopSignals signals;
      EXPECT_TRUE(Blocked(SIGINT) && Blocked(SIGTERM));
      std::atomic<bool> cancelled{false};
      const int32_t result = RunCancellable(
          [&] {
            kill(getpid(), signal);
            while (!cancelled.load()) {
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return 55;
          },
          [&] { cancelled.store(true); });
      EXPECT_EQ(result, 55);
      EXPECT_TRUE(StopRequested());
      EXPECT_THROW(run_session::StopIfRequested(), RunStopped);
    }
    EXPECT_FALSE(Blocked(SIGINT) || Blocked(SIGTERM));
  }
}

bool Pending(int signal) {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, signal) == 1;
}

TEST(CancellableRunTest, AStopThatCameFirstKeepsTheWorkFromStarting) {
  const StopSignals signals;
  kill(getpid(), SIGTERM);
  // Until the signals' thread has taken the signal and marked the run (between the two it is neither pending nor
  // marked, and the work would start and then be cancelled at once).
  while (Pending(SIGTERM) || !StopRequested()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  bool started = false;
  EXPECT_THROW(RunCancellable(
                   [&] {
                     started = true;
                     return 0;
                   },
                   [] {}),
               RunStopped);
  EXPECT_FALSE(started);
}

TEST(CancellableRunTest, TheWorksResultAndExceptionsPassOn) {
  const StopSignals signals;
  EXPECT_FALSE(StopRequested());
  EXPECT_NO_THROW(run_session::StopIfRequested());
  EXPECT_EQ(RunCancellable([] { return 7; }, [] {}), 7);
  EXPECT_THROW(RunCancellable([]() -> int32_t { QmException::Throw("failed", "Work"); }, [] {}), QmException);
}

}  // namespace
