// run-session SESSION [--data FOLDER] [--out FILE] [--cells FILE.tsv]: runs a saved session from the command line
// (run_session_arguments.h). Exit status 0, the calculation's result code, 55 when Ctrl-C or SIGTERM stopped the run
// (stop_signals.h), 1 for an error (its message and call path on the standard error; a standard output that lost
// what was printed is one), 2 for a bad command line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <span>

#include "apps/run_session/run_session_arguments.h"
#include "apps/run_session/session_run.h"
#include "apps/run_session/stop_signals.h"
#include "engine/fileutil/temporary_files.h"
#include "library/core/qm_exception.h"
#include "library/startup/qm_library.h"

namespace {

// The status once everything printed has reached the standard output: a write that failed (a full disk, a closed
// pipe) makes a run that succeeded fail; a run that failed has said so already.
int WithStandardOutputWritten(int status) {
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  if (status != 0 || (flushed && std::ferror(stdout) == 0)) {
    return status;
  }
  std::fprintf(stderr, "run-session: the standard output could not be written%s%s\n", flushed ? "" : ": ",
               flushed ? "" : std::strerror(error));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace run_session;
  // Held for the whole process, until its temporary files are removed at its end.
  static const StopSignals stopSignals;
  RunSessionCommand command;
  try {
    command = ParseRunSessionArguments(std::span<const char* const>(argv + 1, argc - 1));
  } catch (const QmException& error) {
    std::fprintf(stderr, "run-session: %s\n\n%s", error.GetErrorMessage(), kRunSessionUsage);
    return 2;
  }
  if (command.help) {
    std::fputs(kRunSessionUsage, stdout);
    return WithStandardOutputWritten(0);
  }
  int status = 1;
  try {
    QmInitializeLibrary();
    // Every temporary file of the run, the library's own included, goes into the run's private folder, which goes
    // with everything in it when the process ends.
    setenv("TMPDIR", GetPrivateTempFolder(), 1);
    status = RunSession(command);
  } catch (const RunStopped&) {
    std::fputs("run-session: Job cancelled\n", stderr);
    status = 55;
  } catch (const QmException& error) {
    // A wait that a stop signal ended fails what waited.
    if (StopRequested()) {
      std::fputs("run-session: Job cancelled\n", stderr);
      status = 55;
    } else {
      std::fprintf(stderr, "run-session: %s\n%s\n", error.GetErrorMessage(), error.GetCallpath());
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "run-session: %s\n", error.what());
  }
  QmShutdownLibrary();
  return WithStandardOutputWritten(status);
}
