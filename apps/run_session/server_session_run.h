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

// The session, as read, run as the program's server Execute runs it: its database opened from the server's location
// (OpenServerDatabase, logged on with --user, or the user of the program's last login, and the password of
// kServerPasswordVariable), the copy that runs made from it (MakeRunCopy for a server, answered as run-session
// answers), and that copy submitted as a job with the location's client and the database's local-file flags. The
// exit status: 0 when the result was received (and shown) or the job was left on the server as asked; 1 when the
// server kept the result; 55 when cancelled (Ctrl-C); the server's result code when it is a calculation's (11, 50 to
// 57), 1 for any other. A refusal of the session and a library exception of the job pass on.
int32_t RunSessionOnServer(const RunSessionCommand& command, TSession& session);

}  // namespace run_session
