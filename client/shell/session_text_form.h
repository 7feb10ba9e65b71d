// The session's ini text form, which File > Import From Text and the opening of a text session read. The session
// model reads it; until it does, the shell asks the reader installed here, which by default reads nothing (every
// file is then no text session).
#pragma once

#include <functional>

class TSession;

// Fills session from the text file; false when the file is no session in its text form.
using TSessionTextReader = std::function<bool(const char* path, TSession& session)>;

// Installs reader (empty: the default) and answers the one replaced.
TSessionTextReader SetSessionTextReader(TSessionTextReader reader);
bool ReadSessionTextFile(const char* path, TSession& session);
