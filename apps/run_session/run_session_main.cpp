// run-session SESSION [--data FOLDER] [--out FILE] [--cells FILE.tsv]: runs a saved session from the command line
// (run_session_arguments.h). Exit status 0, the calculation's result code, 55 when Ctrl-C or SIGTERM stopped the run
// (stop_signals.h), 1 for an error (its message alone on the standard error, the calls under it in the run's log; a
// run that could not get its memory says so, run_failure.h; a standard output that lost what was printed is one), 2
// for a bad command line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <span>
#include <string>

#include "apps/run_session/run_failure.h"
#include "apps/run_session/run_session_arguments.h"
#include "apps/run_session/session_run.h"
#include "apps/run_session/standard_streams.h"
#include "apps/run_session/stop_signals.h"
#include "client/jobs/exception_log.h"
#include "engine/fileutil/temporary_files.h"
#include "engine/prefs/registry_store.h"
#include "library/core/qm_exception.h"
#include "library/startup/qm_library.h"

namespace {

// The log of the last error of a run, in the folder of the program's settings.
constexpr const char* kLogName = "run-session.log";

// Runs before any library's start-up code: the stop signals are held back from the process's first instructions of
// its own, and wait for the signals' thread of main() (only the loading of the libraries comes before).
void HoldStopSignalsAtStart(int, char**, char**) {
  run_session::HoldStopSignals();
}
[[gnu::section(".preinit_array"), gnu::used]] void (*const kHoldStopSignalsAtStart)(int, char**,
                                                                                    char**) = HoldStopSignalsAtStart;

// The status once everything printed has reached the standard output: a write that failed (a full disk, a closed
// pipe) makes a run that succeeded fail; a run that failed has said so already.
int WithStandardOutputWritten(int status) {
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  if (status != 0 || (flushed && std::ferror(stdout) == 0 && !run_session::StandardOutputLost())) {
    return status;
  }
  run_session::PrintMessage("run-session: the standard output could not be written%s%s\n", flushed ? "" : ": ",
                            flushed ? "" : std::strerror(error));
  return 1;
}

// The error's calls, for a report to the developers, go to the log; a log that cannot be written is left as it was.
void LogError(const QmException& error) {
  try {
    const TRegistryStore store;
    store.MakeFolder();
    WriteExceptionLog(error, (store.GetFolder() + "/" + kLogName).c_str());
  } catch (const QmException&) {
    // No folder for the settings: no log.
  }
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
    WriteMessage(std::string("run-session: ") + error.GetErrorMessage() + "\n\n" + kRunSessionUsage);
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
    WriteCancelled();
    status = 55;
  } catch (const QmException& error) {
    // A wait that a stop signal ended fails what waited.
    if (StopRequested()) {
      WriteCancelled();
      status = 55;
    } else {
      WriteMessage("run-session: " + RunFailureText(std::current_exception()) + "\n");
      LogError(error);
    }
  } catch (const std::exception&) {
    // A run that could not get its memory says so in one sentence.
    WriteMessage("run-session: " + RunFailureText(std::current_exception()) + "\n");
  }
  QmShutdownLibrary();
  return WithStandardOutputWritten(status);
}
