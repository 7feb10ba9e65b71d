// The worker threads of the record passes. A pass cuts its records into runs; QmParallelRuns hands the runs out in
// order to a number of threads, the calling thread among them, each taking the next run no thread has taken.
//
// The number of threads is the machine's cores unless it is set: by QmSetWorkerThreads (tests and benchmarks) or by
// the environment variable ORBALUX_THREADS (a whole number from 1), which is read once. One thread runs every run on
// the calling thread, in order, without starting a thread.
//
// Every pass gives the outcome a single thread gets, to the last bit, whatever the number of threads. The passes
// keep to these patterns:
//   - run storage, joined in run order: what a run computes goes into the run's own storage, and the caller puts the
//     runs' results together in run order once the runs have ended;
//   - handed over in run order while the runs go on (QmRunOrder, qm_run_order.h): a run's results wait until every
//     run before it has handed its own over, so that sums that depend on their order are added in run order;
//   - worker storage of whole numbers: counts a worker keeps for itself (or in tables shared under locks) are added
//     together in any order, since whole numbers sum to the same in every order;
//   - parts cut by the data, never by the threads: work on floating-point sums is cut into parts of a fixed size
//     (so many starts, so many years), each part summed alone and the parts added in part order, so that no sum
//     depends on the number of threads;
//   - the first failure in run order: a run that raises keeps the runs after it from starting while the runs before
//     it go on (IsStopped lets a long run end early), and the exception of the first run that raised passes on, as
//     a single thread meets it.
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
