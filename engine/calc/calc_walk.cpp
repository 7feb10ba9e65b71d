/*
 * Wraps a batch walk for one run among several: each Read returns 0 once the calculation or run
 * has stopped, otherwise reads a batch and adds its size to the shared record count.
 */
#include "engine/calc/calc_walk.h"

#include <utility>

#include "library/core/qm_parallel_runs.h"

TCalcWalk::TCalcWalk(TCalc& calc, std::unique_ptr<TObBatchWalk> walk, TCalc::BatchLane& lane,
                     const QmParallelRuns& runs, int32_t run, int32_t runCount, int64_t ordinal,
                     std::atomic<int64_t>& records, const std::function<void(int64_t)>* report)
    : calc_(calc),
      walk_(std::move(walk)),
      lane_(lane),
      runs_(runs),
      run_(run),
      runCount_(runCount),
      ordinal_(ordinal),
      records_(records),
      report_(report) {}

TCalcWalk::~TCalcWalk() = default;

int32_t TCalcWalk::Read() {
  if (!calc_.IsRunning() || runs_.IsStopped(run_)) {
    return 0;
  }
  const int32_t count = walk_->Read();
  // fetch_add returns the earlier total, so count is added again: 1000 plus 50 reports 1050.
  const int64_t records = records_.fetch_add(count, std::memory_order_relaxed) + count;
  if (report_ != nullptr && count > 0) {
    (*report_)(records);
  }
  return count;
}
