// Ctrl-C (SIGINT) and SIGTERM ask a run to stop, whenever they come: while the session is read and set up, while its
// calculation runs and while its result is printed and written. Neither kills the process: a run asked to stop
// ends with code 55, its temporary files removed, each output file left as it was or written whole.
//
// StopSignals holds both signals back from every thread for its whole life (it is made at the start of main(),
// before any thread, and threads made later inherit the mask) and takes them on a thread of its own with sigwait:
// a signal marks the run as asked to stop, makes the library's stop descriptor readable (so that every wait on a
// pipe, a FIFO or the server wakes, qm_stop_wait.h) and runs the action of the StopAction that lives then.
#pragma once

#include <functional>
#include <thread>

namespace run_session {

class StopSignals {
 public:
  StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  // Ends the signals' thread, then gives the calling thread its previous mask again.
  ~StopSignals();

 private:
  std::thread taker_;
};

// Holds both signals back from the calling thread (and the threads it makes later) without taking them: the
// first act of a program, so that a signal sent while it starts waits for its StopSignals.
void HoldStopSignals() noexcept;

// Whether a stop signal has come.
bool StopRequested() noexcept;

// What ends a run that was asked to stop outside its calculation; main() turns it into code 55.
struct RunStopped {};

// Raises RunStopped when a stop signal has come.
void StopIfRequested();

// While it lives, a stop signal runs the action on the signals' thread (one that came before runs it at once); the
// destructor waits for an action that is running.
class StopAction {
 public:
  explicit StopAction(std::function<void()> action);
  StopAction(const StopAction&) = delete;
  StopAction& operator=(const StopAction&) = delete;
  ~StopAction();
};

}  // namespace run_session
