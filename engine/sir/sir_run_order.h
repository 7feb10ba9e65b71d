// The additions of the runs of an MP-SIR record pass made in record order, so that every sum of the cells is the
// one a single thread makes: the worker of the run next in order makes its run's additions after each batch; any
// other run keeps its additions until it ends, and they are made when the runs before it are. Nobody waits: the
// worker that ends the run in order makes the kept additions of the runs that follow it, as far as they have ended.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "engine/sir/sir_cell_adds.h"

class SIRRunOrder {
 public:
  explicit SIRRunOrder(const SIRCellSums& sums) : sums_(sums) {}

  // After a batch of the run: makes the additions and empties them when the run is next in order; answers the cells
  // when it is (the run's worker may then make its additions at once), else null.
  const SIRCellSums* AfterBatch(int32_t run, SIRCellAdds& adds);
  // At the end of the run: its additions (kept when the run is not next), then the kept ones of the runs after it
  // that have ended. The additions are empty afterwards.
  void EndRun(int32_t run, SIRCellAdds& adds);

 private:
  void Make(SIRCellAdds& adds) const;

  SIRCellSums sums_;
  std::mutex lock_;
  int32_t next_ = 0;
  std::map<int32_t, SIRCellAdds> kept_;
  // Emptied vectors whose room the next kept additions take.
  std::vector<SIRCellAdds> spare_;
};
