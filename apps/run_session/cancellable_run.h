// Runs a long piece of work that a stop signal (stop_signals.h) asks to stop, as the Cancel button of a job window
// does: the work ends at its next test.
#pragma once

#include <cstdint>
#include <functional>

namespace run_session {

// Returns what work returns; an exception of the work passes on. A stop signal while the work runs calls cancel
// (from the signals' thread); one that came before raises RunStopped without starting the work.
int32_t RunCancellable(const std::function<int32_t()>& work, const std::function<void()>& cancel);

}  // namespace run_session
