// Reading a session file as the program's File Open does: the binary session record first, and when the file holds
// none, the session's text form (an imported session).
#pragma once

class TSession;

namespace run_session {

// Fills session from the file. Raises a QmException whose message names the file and says "File not found.", "File
// is of unknown type." or "Unable to read session." (with the program's explanation of session versions); a file
// that does not open raises why; a damaged record raises the session reader's own exception, and a text session
// (an ini document with a Session section) that does not read the text form's, after the file's name; so does a
// session without a choice its run needs (TSession::CheckChosenValues).
void ReadSessionFile(const char* path, TSession& session);

}  // namespace run_session
