// What the tests of the session pages need to see that a page stores what it loaded, also after the session went
// through its binary and its text file form.
#pragma once

#include <string>
#include <vector>

#include "engine/session/session.h"

namespace session_test {

// The session as lines: every parameter, then each subset (type, statement, display) and each variable (name,
// dimension, level), in order.
std::vector<std::string> StoredState(const TSession& session);
// The session written to path in its binary record (or its text form) and read back.
TSession Reloaded(const TSession& session, const std::string& path, bool asText);

}  // namespace session_test
