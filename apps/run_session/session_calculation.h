// The calculation of a session's kind as run-session drives it: rate and frequency sessions through the rate
// calculation, case listings through the case-listing calculation, survival case listings through the survival
// calculation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "apps/run_session/session_result.h"

class TSession;

namespace run_session {

class SessionCalculation {
 public:
  virtual ~SessionCalculation() = default;
  // Runs the whole calculation (on a worker thread), writing its output into outputFile; the result code.
  virtual int32_t Calculate(const char* outputFile) = 0;
  // From another thread: the calculation ends at its next test with code 55.
  virtual void Cancel() noexcept = 0;
  // The text of a result code.
  virtual std::string ErrorText(int32_t code) const = 0;
  // The output of a successful run of the session; the result takes the file over.
  virtual std::unique_ptr<SessionResult> ReadResult(const char* outputFile, const TSession& session) = 0;
};

// The calculation of the session's kind, reporting its progress on the standard error when asked. Another kind
// raises "The calculation of <kind> sessions is not supported yet".
std::unique_ptr<SessionCalculation> MakeSessionCalculation(const TSession& session, bool showProgress);

}  // namespace run_session
