// The calculation of a session's kind as run-session drives it (the engine's calculation of each session kind).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TSession;

namespace run_session {

class SessionCalculation {
 public:
  virtual ~SessionCalculation() = default;
  // The calculation's set-up for its run, which checks the session against its data files (PrepareSessionCalc); a
  // refusal passes on. Calculate makes it first where it was not made.
  virtual void Prepare() = 0;
  // Runs the whole calculation (on a worker thread), writing its output into outputFile; the result code.
  virtual int32_t Calculate(const char* outputFile) = 0;
  // From another thread: the calculation ends at its next test with code 55.
  virtual void Cancel() noexcept = 0;
  // The text of the result code of the run that ended.
  virtual std::string ErrorText() const = 0;
};

// The calculation of the session's kind, reporting its progress on the standard error when asked. Another kind
// raises "The calculation of <kind> sessions is not supported yet". The session must outlive the calculation.
std::unique_ptr<SessionCalculation> MakeSessionCalculation(const TSession& session, bool showProgress);

}  // namespace run_session
