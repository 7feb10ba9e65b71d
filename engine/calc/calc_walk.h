// TCalcWalk: what one worker thread of a record pass sees of its run (TCalc::WalkSelectedRecords): the batches of
// the run's selected records, read by a walk of its own (ob_batch_walk.h), and the batch loop of the calculation
// over them with the worker's own sums, positions and invalid count. Nothing in it is shared with another worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/calc/calc.h"

class QmParallelRuns;

class TCalcWalk {
 public:
  // report: the calling thread's progress, null on the other workers.
  // The run's selected records follow the ordinal of the run's first among the selected records of the file.
  TCalcWalk(TCalc& calc, std::unique_ptr<TObBatchWalk> walk, TCalc::BatchLane& lane, const QmParallelRuns& runs,
            int32_t run, int32_t runCount, int64_t ordinal, std::atomic<int64_t>& records,
            const std::function<void(int64_t)>* report);
  TCalcWalk(const TCalcWalk&) = delete;
  TCalcWalk& operator=(const TCalcWalk&) = delete;
  ~TCalcWalk();

  // Reads the run's next batch; 0 at the end of the run, once the calculation is cancelled, or when a run before
  // this one has failed.
  int32_t Read();
  // The batch loop over the batch just read (TCalc::VisitBatchCells).
  template <class Visit>
  void VisitCells(int16_t n, int32_t count, Visit&& visit) {
    calc_.VisitLaneCells(lane_, *walk_, n, count, lane_.invalid, visit);
  }
  int32_t GetRecordNumber(int32_t row) const noexcept { return walk_->GetRecordNumber(row); }
  // The batch's values of the registered variable whose slot has this 32-bit target (TObBatchWalk::GetColumn).
  const int32_t* GetColumn(const void* target) { return walk_->GetColumn(target); }
  TObBatchWalk& GetRecords() noexcept { return *walk_; }
  // The run walked (from 0) and the pass's number of runs: the runs follow one another in record order.
  int32_t GetRun() const noexcept { return run_; }
  int32_t GetRunCount() const noexcept { return runCount_; }
  // How many of the file's selected records come before the run's first.
  int64_t GetRunOrdinal() const noexcept { return ordinal_; }

 private:
  TCalc& calc_;
  std::unique_ptr<TObBatchWalk> walk_;
  TCalc::BatchLane& lane_;
  const QmParallelRuns& runs_;
  int32_t run_;
  int32_t runCount_;
  int64_t ordinal_;
  std::atomic<int64_t>& records_;
  const std::function<void(int64_t)>* report_;
};
