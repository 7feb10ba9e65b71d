// run-session as a child process of a test: started on pipes or descriptors of the test's choosing, and watched
// through /proc for the points where it waits (a write to a full pipe, a poll, its signals held back or taken), so
// that a test sends its stop signal at a known point rather than after a guessed time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace run_session_test {

// The size of a pipe's buffer the tests shrink a pipe to: one page.
inline constexpr int kPipeSize = 4096;

// A pipe whose ends close with it.
class Pipe {
 public:
  Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe();
  int ReadEnd() const { return read_; }
  int WriteEnd() const { return write_; }
  void CloseWrite();
  // Shrinks the pipe to one page and fills it, so that the next write of the child waits until it is read.
  void Fill();
  // Everything until every writer has closed its end.
  std::string Drain() const;
  // What the pipe holds now, without waiting.
  std::string TakeWaiting() const;

 private:
  int read_ = -1;
  int write_ = -1;
};

// run-session started with the arguments, $TMPDIR set, its standard output and error on the descriptors given.
pid_t Start(const std::vector<std::string>& arguments, const std::string& temporary, int output, int errors);
// The same on the write ends of the pipes, which are then closed: a drain of a pipe ends once the run has ended.
pid_t Start(const std::vector<std::string>& arguments, const std::string& temporary, Pipe& output, Pipe& errors);

// The text of a file under /proc; empty once the process or thread it describes has gone (its reads then fail).
std::string ProcText(const std::string& path);

// The exit status of a child that ended normally; -1 when a signal ended it.
int ExitStatus(pid_t pid);
// The exit status of a child that ends within the limit; -2, the child killed, when it does not.
int ExitStatusWithin(pid_t pid, std::chrono::seconds limit);

// Whether the system call a thread sits in (a line of /proc/.../syscall) is a poll: a wait of the program for a
// descriptor.
bool IsPoll(const std::string& call);

// Waits until the child's main thread sits in a write to the descriptor (it waits for a full pipe), or in a poll
// (the program waits for room before it writes); false when the system does not tell (the run then goes on as it
// may).
bool WaitForWriteTo(pid_t pid, int descriptor);
// Waits until a thread of the child sits in a poll: a wait of the program for a descriptor (a pipe, a FIFO's
// reader, the server).
void WaitForPoll(pid_t pid);
// Waits until the child holds the stop signals back (the first thing it does).
void WaitUntilStopSignalsHeld(pid_t pid);
// Waits until the child's signals' thread has taken the stop signal and marked the run: nothing is pending for the
// process any more and a thread sits in its next sigwait. Until then a run that goes on could pass its last check
// for a stop before the mark is set.
void WaitUntilStopTaken(pid_t pid);

struct Finished {
  int status = -1;
  std::string output;
  std::string errors;
};

// A whole run with its output and errors caught.
Finished RunToEnd(const std::vector<std::string>& arguments, const std::string& temporary);

}  // namespace run_session_test
