#include "apps/run_session/session_calculation.h"

#include "apps/run_session/standard_error_progress.h"
#include "engine/calc/calc.h"
#include "engine/calculations/session_calculations.h"

namespace run_session {

namespace {

class SessionCalculationOfKind : public SessionCalculation {
 public:
  SessionCalculationOfKind(const TSession& session, bool showProgress)
      : calculation_(CreateSessionCalc(session, showProgress ? &progress_ : nullptr)) {}

  int32_t Calculate(const char* outputFile) override { return calculation_->Calculate(outputFile); }
  void Cancel() noexcept override { calculation_->Cancel(); }
  // A run that failed ends by reporting the text of its result code.
  std::string ErrorText() const override { return calculation_->GetProgress().GetRecord().text; }

 private:
  StandardErrorProgress progress_;
  std::unique_ptr<TCalc> calculation_;
};

}  // namespace

std::unique_ptr<SessionCalculation> MakeSessionCalculation(const TSession& session, bool showProgress) {
  return std::make_unique<SessionCalculationOfKind>(session, showProgress);
}

}  // namespace run_session
