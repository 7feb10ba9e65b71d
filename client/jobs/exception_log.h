// The log of the last library exception that ended a job: Orbalux.log in the user-variables folder (the preference,
// else the user's documents folder), rewritten whole with the exception's message, two empty lines and its call
// path, each line ending in CR LF. It holds only the most recent entry.
#pragma once

class QmException;

// A failure to write the log is dropped; the log then stays as it was.
void WriteExceptionLog(const QmException& exception);
// The same entry, rewritten whole, in the named file (a command's own log).
void WriteExceptionLog(const QmException& exception, const char* fileName);
