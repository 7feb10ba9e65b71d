// Runs a long piece of work on a worker thread while the calling thread waits for Ctrl-C: an interrupt (SIGINT)
// asks the work to stop, as the Cancel button of a job window does, and the work ends at its next test.
#pragma once

#include <cstdint>
#include <functional>

namespace run_session {

// Returns what work returns; an exception of the work passes on after the worker has ended.
int32_t RunCancellable(const std::function<int32_t()>& work, const std::function<void()>& cancel);

}  // namespace run_session
