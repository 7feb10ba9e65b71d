#include "library/core/qm_parallel_runs.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace {

std::atomic<int32_t> theWorkerThreads{0};

// ORBALUX_THREADS when it is a whole number from 1, else the machine's cores.
int32_t DefaultWorkerThreads() noexcept {
  static const int32_t threads = [] {
    if (const char* text = std::getenv("ORBALUX_THREADS")) {
      int32_t value = 0;
      const char* end = text + std::strlen(text);
      const auto [stop, error] = std::from_chars(text, end, value);
      if (error == std::errc() && stop == end && value >= 1) {
        return value;
      }
    }
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  }();
  return threads;
}

}  // namespace

int32_t QmGetWorkerThreads() noexcept {
  const int32_t set = theWorkerThreads.load(std::memory_order_relaxed);
  return set > 0 ? set : DefaultWorkerThreads();
}

void QmSetWorkerThreads(int32_t count) noexcept {
  theWorkerThreads.store(std::max(count, 0), std::memory_order_relaxed);
}

QmParallelRuns::QmParallelRuns(int32_t runCount, int32_t workerCount) noexcept
    : runCount_(std::max(runCount, 0)),
      workerCount_(std::max(1, std::min(workerCount, runCount_))),
      firstFailed_(runCount_),
      failedRun_(runCount_) {}

void QmParallelRuns::Work(const std::function<void(int32_t run, int32_t worker)>& work, int32_t worker) {
  for (int32_t run; (run = nextRun_.fetch_add(1, std::memory_order_relaxed)) < runCount_;) {
    if (IsStopped(run)) {
      continue;
    }
    try {
      work(run, worker);
    } catch (...) {
      const std::lock_guard<std::mutex> hold(failureLock_);
      if (run < failedRun_) {
        failedRun_ = run;
        failure_ = std::current_exception();
        firstFailed_.store(run, std::memory_order_relaxed);
      }
    }
  }
}

void QmParallelRuns::Run(const std::function<void(int32_t run, int32_t worker)>& work) {
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(workerCount_ - 1));
  try {
    for (int32_t worker = 1; worker < workerCount_; ++worker) {
      threads.emplace_back([this, &work, worker] { Work(work, worker); });
    }
  } catch (const std::system_error&) {
    // Fewer threads than asked for: the ones that started and the calling thread take every run.
  }
  Work(work, 0);
  for (std::thread& thread : threads) {
    thread.join();
  }
  if (failure_) {
    std::rethrow_exception(failure_);
  }
}
