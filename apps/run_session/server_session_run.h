// run-session --server: the session as a job on a computation server, as the session window runs a session whose
// database lies on a server location; with --offline the job is left on the server ("Execute Offline").
#pragma once

#include <cstdint>

#include "apps/run_session/run_session_arguments.h"

class TSession;

namespace run_session {

// The environment variable that holds the server password (never a command-line argument: other users can read
// those).
inline constexpr const char* kServerPasswordVariable = "ORBALUX_SERVER_PASSWORD";

// The exit status: 0 when the result was received (and shown) or the job was left on the server as asked; 1 when
// the server kept the result; 55 when cancelled (Ctrl-C); the server's result code when it is a calculation's
// (11, 50 to 57), 1 for any other. A library exception of the job passes on.
int32_t RunSessionOnServer(const RunSessionCommand& command, const TSession& session);

}  // namespace run_session
