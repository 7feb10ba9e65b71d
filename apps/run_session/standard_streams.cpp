#include "apps/run_session/standard_streams.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <mutex>
#include <string>

#include "apps/run_session/stop_signals.h"
#include "client/jobs/job.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "library/io/qm_stop_wait.h"

namespace run_session {

namespace {

using Clock = std::chrono::steady_clock;

// How long the messages of a stopped run may wait for room, all together: the time of its last words.
constexpr std::chrono::milliseconds kLastWords{500};

// The wait a message may have once a stop signal has come: what is left of the last words, which begin with the
// first message after the stop.
std::chrono::milliseconds MessageGrace() {
  if (!StopRequested()) {
    return kLastWords;
  }
  static const Clock::time_point end = Clock::now() + kLastWords;
  return std::max(std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()), std::chrono::milliseconds(0));
}

std::atomic<bool> outputLost{false};

// Keeps the lines of the run's threads whole.
std::mutex& StandardErrorLock() {
  static std::mutex lock;
  return lock;
}

void WriteToStandardError(std::string_view text) {
  const std::lock_guard hold(StandardErrorLock());
  QmWriteAll(STDERR_FILENO, text.data(), text.size());
}

}  // namespace

void WriteProgressLine(std::string_view line) {
  WriteToStandardError(line);
}

void WriteMessage(std::string_view text) {
  const QmStopGrace grace(MessageGrace());
  WriteToStandardError(text);
}

void PrintMessage(const char* format, ...) {
  QmString text;
  va_list arguments;
  va_start(arguments, format);
  text.vprintf(format, arguments);
  va_end(arguments);
  WriteMessage(text.GetCString());
}

void WriteCancelled() {
  WriteMessage(std::string("run-session: ") + TJob::kCancelledText + "\n");
}

void WriteToStandardOutput(std::string_view text) {
  if (!QmWriteAll(STDOUT_FILENO, text.data(), text.size())) {
    if (errno == ECANCELED) {
      throw RunStopped();
    }
    QmException::ThrowWithSystemError("The result could not be written to the standard output -- ", false,
                                      "RunSession");
  }
}

void WriteNotice(std::string_view text) {
  const QmStopGrace grace(MessageGrace());
  if (!QmWriteAll(STDOUT_FILENO, text.data(), text.size()) && errno != ECANCELED) {
    outputLost.store(true);
  }
}

bool StandardOutputLost() noexcept {
  return outputLost.load();
}

}  // namespace run_session
