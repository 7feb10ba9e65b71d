/*
 * Adds each run's additions to the shared cells in run order. While a run is next, just its worker
 * writes sums_, so Make works without the lock; lock_ guards next_, kept_ and spare_.
 */
#include "engine/sir/sir_run_order.h"

#include <utility>

void SIRRunOrder::Make(SIRCellAdds& adds) const {
  sums_.Add(adds);
  adds.Clear();
}

const SIRCellSums* SIRRunOrder::AfterBatch(int32_t run, SIRCellAdds& adds) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (next_ != run) {
      return nullptr;
    }
  }
  Make(adds);
  return &sums_;
}

void SIRRunOrder::EndRun(int32_t run, SIRCellAdds& adds) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    if (next_ != run) {
      SIRCellAdds room;
      if (!spare_.empty()) {
        room = std::move(spare_.back());
        spare_.pop_back();
      }
      kept_.emplace(run, std::move(adds));
      adds = std::move(room);
      return;
    }
  }
  Make(adds);
  for (int32_t done = run;;) {
    SIRCellAdds kept;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      // Advanced under the same lock as the lookup: a run that ends after a miss finds next_ at
      // its number and makes its own additions.
      next_ = ++done;
      const auto found = kept_.find(done);
      if (found == kept_.end()) {
        return;
      }
      kept = std::move(found->second);
      kept_.erase(found);
    }
    Make(kept);
    const std::lock_guard<std::mutex> hold(lock_);
    spare_.push_back(std::move(kept));
  }
}
