// One run of run-session: read the session, set it up from a database when asked, run its calculation, print the
// first page of the result on the standard output and write the files asked for.
#pragma once

#include <cstdint>

#include "apps/run_session/run_session_arguments.h"

namespace run_session {

// The exit status: 0, or the calculation's result code (its text on the standard error). Errors raise a
// QmException.
int32_t RunSession(const RunSessionCommand& command);

}  // namespace run_session
