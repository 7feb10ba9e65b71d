// The texts of a run on its standard output and standard error. A stop signal ends every wait for their reader (a
// full pipe that nobody reads), so that no text keeps a stopped run from ending: what cannot go out then is dropped.
#pragma once

#include <string_view>

namespace run_session {

// A line of progress on the standard error; dropped when it would wait once a stop signal has come.
void WriteProgressLine(std::string_view line);

// A message on the standard error, waiting for room as long as it takes; once a stop signal has come, the messages
// after it wait half a second at most, all together (a reader that takes what is written gets the run's last words).
void WriteMessage(std::string_view text);
// The message formatted as printf formats it.
[[gnu::format(printf, 1, 2)]] void PrintMessage(const char* format, ...);
// The last words of a run that a stop signal or Ctrl-C cancelled, whatever its kind and wherever it ran: the words
// of the program's job window (TJob::kCancelledText).
void WriteCancelled();

// Text on the standard output, waiting for room; a stop signal that ends the wait raises RunStopped, a failure a
// QmException.
void WriteToStandardOutput(std::string_view text);
// A notice on the standard output (a server's message, from any thread), written as a message is; a failure other
// than a stop is kept for StandardOutputLost.
void WriteNotice(std::string_view text);
// Whether a notice could not be written.
bool StandardOutputLost() noexcept;

}  // namespace run_session
