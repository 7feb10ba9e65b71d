// The worker threads of the record passes. A pass cuts its records into runs; QmParallelRuns hands the runs out in
// order to a number of threads, the calling thread among them, each taking the next run no thread has taken. What a
// run computes goes into the run's or the worker's own storage and is put together by the caller in run order, so
// the outcome is the one a single thread gets whatever the number of threads.
//
// The number of threads is the machine's cores unless it is set: by QmSetWorkerThreads (tests and benchmarks) or by
// the environment variable ORBALUX_THREADS (a whole number from 1), which is read once. One thread runs every run on
// the calling thread, in order, without starting a thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>

// The number of worker threads a pass uses, at least 1.
int32_t QmGetWorkerThreads() noexcept;
// Sets the number (0: back to the machine's cores or ORBALUX_THREADS).
void QmSetWorkerThreads(int32_t count) noexcept;

class QmParallelRuns {
 public:
  // runCount runs on at most workerCount threads (never more threads than runs).
  QmParallelRuns(int32_t runCount, int32_t workerCount) noexcept;
  QmParallelRuns(const QmParallelRuns&) = delete;
  QmParallelRuns& operator=(const QmParallelRuns&) = delete;

  int32_t GetWorkerCount() const noexcept { return workerCount_; }
  // Runs work(run, worker) for every run; the calling thread is worker 0. A run that raises keeps the runs after it
  // from starting, while the runs before it go on; once every thread has ended, the exception of the first run that
  // raised passes on.
  void Run(const std::function<void(int32_t run, int32_t worker)>& work);
  // Whether a run before this one has raised: a long run may then stop early.
  bool IsStopped(int32_t run) const noexcept { return run > firstFailed_.load(std::memory_order_relaxed); }

 private:
  void Work(const std::function<void(int32_t run, int32_t worker)>& work, int32_t worker);

  int32_t runCount_;
  int32_t workerCount_;
  std::atomic<int32_t> nextRun_{0};
  std::atomic<int32_t> firstFailed_;
  std::mutex failureLock_;
  std::exception_ptr failure_;
  int32_t failedRun_;
};
