// One run of run-session: read the session, set it up from a database when asked, run its calculation here or as a
// job on a server (or read a saved result), print the first page of the result on the standard output, write the
// files asked for and export the result.
#pragma once

#include <cstdint>

#include "apps/run_session/run_session_arguments.h"

class TSession;

namespace run_session {

// The exit status: 0, or the calculation's result code (its text on the standard error). Errors raise a
// QmException.
int32_t RunSession(const RunSessionCommand& command);

// The result the session's calculation wrote into outputFile (which the result then owns): its first page on the
// standard output, the files the command asks for and its export, which replace their targets together once all
// are written and the page is printed. The exit status: 0, 55 when the export was cancelled, or 1 when invalid rates
// stopped the referent-rate table. A stop signal before the files replace their targets raises RunStopped (or the
// library's cancel) with every target as it was; a standard output that fails raises.
int32_t ShowSessionResult(const RunSessionCommand& command, const char* outputFile, const TSession& session);

}  // namespace run_session
