// run-session SESSION [--data FOLDER] [--out FILE] [--cells FILE.tsv]: runs a saved session from the command line
// (run_session_arguments.h). Exit status 0, the calculation's result code, 1 for an error (its message and call path
// on the standard error), 2 for a bad command line.
#include <cstdio>
#include <exception>
#include <span>

#include "apps/run_session/run_session_arguments.h"
#include "apps/run_session/session_run.h"
#include "library/core/qm_exception.h"
#include "library/startup/qm_library.h"

int main(int argc, char** argv) {
  using namespace run_session;
  RunSessionCommand command;
  try {
    command = ParseRunSessionArguments(std::span<const char* const>(argv + 1, argc - 1));
  } catch (const QmException& error) {
    std::fprintf(stderr, "run-session: %s\n\n%s", error.GetErrorMessage(), kRunSessionUsage);
    return 2;
  }
  if (command.help) {
    std::fputs(kRunSessionUsage, stdout);
    return 0;
  }
  int status = 1;
  try {
    QmInitializeLibrary();
    status = RunSession(command);
  } catch (const QmException& error) {
    std::fprintf(stderr, "run-session: %s\n%s\n", error.GetErrorMessage(), error.GetCallpath());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "run-session: %s\n", error.what());
  }
  QmShutdownLibrary();
  return status;
}
