#include "apps/run_session/cancellable_run.h"

#include "apps/run_session/stop_signals.h"

namespace run_session {

int32_t RunCancellable(const std::function<int32_t()>& work, const std::function<void()>& cancel) {
  StopIfRequested();
  const StopAction stop(cancel);
  return work();
}

}  // namespace run_session
