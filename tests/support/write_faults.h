// Write failures injected into the test process: while a WriteFaults is alive, the calls that change files (write,
// pwrite, ftruncate, fsync, fdatasync and the renames) succeed a given number of times and then fail, each with EIO,
// from that one on. The file system then holds what a process whose writing failed at that call holds, and the code
// under test meets the failure where it would meet a full disk or a failing device.
//
// The calls are taken from the C library by symbol interposition: a test program that links this library has its own
// write, pwrite, ... that pass every call on while no WriteFaults is alive. Calls of every thread count.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace write_faults {

class WriteFaults {
 public:
  // Which calls fail after the succeeding ones: only the next one (a passing fault, after which the code may still
  // clean up), or every one (a lasting fault: the file system holds what a process that died at that call leaves,
  // but for what the code's clean-up could do without a write).
  enum Failure { kThatCallOnly, kFromThenOn };

  // The first succeeding calls pass, then calls fail as failure says.
  explicit WriteFaults(int succeeding, Failure failure = kFromThenOn);
  WriteFaults(const WriteFaults&) = delete;
  WriteFaults& operator=(const WriteFaults&) = delete;
  ~WriteFaults();

  // Whether a call failed.
  bool Failed() const;
};

// A file a writer replaces: its path, and its bytes before the writer runs (exists false: there is none).
struct Target {
  std::string path;
  bool exists = true;
  std::string before;
};

// Writes its targets; false, or an exception, reports a failure.
using Writer = std::function<bool()>;

// Runs the writer with its targets set to their bytes before (a missing one removed) before every run: first with no
// failure, to learn the new bytes, then with its first call failing, its second, ... until a run meets no failure,
// each under both kinds of failure. After every run each target is whole, its bytes before (or still missing) or the
// new ones, and after a run that reported success the new ones. After a passing fault the targets also go together,
// all as before or all new, and nothing else under the folder changed (but for a new folder of a target, and what the
// writer leaves beside its targets when it succeeds, such as a lock file).
// Breaches are GoogleTest failures naming the case and the failing call.
void ExpectWholeAfterEveryFailure(const std::string& name, const std::string& folder,
                                  const std::vector<Target>& targets, const Writer& writer);

}  // namespace write_faults
