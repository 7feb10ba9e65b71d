#include "library/core/qm_parallel_runs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The runs that ran (each run's count) and the text of the failure that passed on ("" when none did).
struct Outcome {
  std::vector<int32_t> ran;
  std::string failure;
};

Outcome RunAll(int32_t runCount, int32_t workerCount, const std::set<int32_t>& failing) {
  std::vector<std::atomic<int32_t>> ran(static_cast<size_t>(runCount));
  QmParallelRuns runs(runCount, workerCount);
  Outcome outcome;
  try {
    runs.Run([&](int32_t run, int32_t) {
      ran[static_cast<size_t>(run)].fetch_add(1);
      if (failing.count(run) != 0) {
        throw std::runtime_error(std::to_string(run));
      }
    });
  } catch (const std::runtime_error& failure) {
    outcome.failure = failure.what();
  }
  for (const std::atomic<int32_t>& count : ran) {
    outcome.ran.push_back(count.load());
  }
  return outcome;
}

// Failing runs on one thread and on several: the failure of the first failing run in run order passes on, every run
// before it runs, no run runs twice, and on one thread no run after it starts.
TEST(QmParallelRuns, TheFirstFailingRunInRunOrderPassesOn) {
  struct Case {
    const char* name;
    int32_t runs;
    int32_t workers;
    std::set<int32_t> failing;
  };
  std::set<int32_t> every;
  for (int32_t run = 0; run < 40; ++run) {
    every.insert(run);
  }
  const Case cases[] = {
      {"no failure, one thread", 12, 1, {}},
      {"no failure, four threads", 12, 4, {}},
      {"one failure, one thread", 12, 1, {5}},
      {"two failures, one thread", 12, 1, {5, 9}},
      {"the last run, one thread", 12, 1, {11}},
      {"one failure, four threads", 40, 4, {17}},
      {"the first and the last run, four threads", 40, 4, {0, 39}},
      {"three failures, eight threads", 40, 8, {31, 12, 20}},
      {"every run, eight threads", 40, 8, every},
      {"more threads than runs", 3, 8, {2}},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunAll(c.runs, c.workers, c.failing);
    const int32_t first = c.failing.empty() ? c.runs : *c.failing.begin();
    EXPECT_EQ(outcome.failure, c.failing.empty() ? "" : std::to_string(first)) << c.name;
    for (int32_t run = 0; run < c.runs; ++run) {
      const int32_t ran = outcome.ran[static_cast<size_t>(run)];
      if (run <= first) {
        EXPECT_EQ(ran, 1) << c.name << ", run " << run;
      } else if (c.workers == 1) {
        EXPECT_EQ(ran, 0) << c.name << ", run " << run;
      } else {
        EXPECT_LE(ran, 1) << c.name << ", run " << run;
      }
    }
  }
}

// A run that fails after a later one has failed (run 1 waits for run 6) still names the failure: the order of the
// runs decides, not the order in time. The runs after run 6 never start.
TEST(QmParallelRuns, AnEarlierRunFailingLaterInTimeStillPassesOn) {
  constexpr int32_t kRuns = 12;
  constexpr int32_t kLaterRun = 6;
  std::mutex lock;
  std::condition_variable failed;
  bool laterFailed = false;
  std::vector<std::atomic<int32_t>> ran(kRuns);
  QmParallelRuns runs(kRuns, 2);
  std::string failure;
  try {
    runs.Run([&](int32_t run, int32_t) {
      ran[static_cast<size_t>(run)].fetch_add(1);
      if (run == 1) {
        // Bounded, so that a machine that starts no second thread ends the test rather than hanging it.
        std::unique_lock<std::mutex> hold(lock);
        failed.wait_for(hold, std::chrono::seconds(30), [&laterFailed] { return laterFailed; });
        throw std::runtime_error("run 1");
      }
      if (run == kLaterRun) {
        {
          const std::lock_guard<std::mutex> hold(lock);
          laterFailed = true;
        }
        failed.notify_all();
        throw std::runtime_error("run 6");
      }
    });
  } catch (const std::runtime_error& error) {
    failure = error.what();
  }
  EXPECT_EQ(failure, "run 1");
  EXPECT_EQ(ran[0].load(), 1);
  for (int32_t run = kLaterRun + 1; run < kRuns; ++run) {
    EXPECT_EQ(ran[static_cast<size_t>(run)].load(), 0) << "run " << run;
  }
}

}  // namespace
