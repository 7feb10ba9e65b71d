#include "apps/run_session/session_calculation.h"

#include "apps/run_session/standard_error_progress.h"
#include "engine/calc/calc.h"
#include "engine/calculations/session_calculations.h"

namespace run_session {

namespace {

class SessionCalculationOfKind : public SessionCalculation {
 public:
  SessionCalculationOfKind(const TSession& session, bool showProgress)
      : session_(session), calculation_(CreateSessionCalc(session, showProgress ? &progress_ : nullptr)) {}

  // The set-up's progress is shown with the calculation's, once the set-up has not refused the session.
  void Prepare() override {
    progress_.Hold();
    try {
      PrepareSessionCalc(session_, *calculation_);
    } catch (...) {
      progress_.Drop();
      throw;
    }
  }
  int32_t Calculate(const char* outputFile) override {
    progress_.Release();
    return calculation_->Calculate(outputFile);
  }
  void Cancel() noexcept override { calculation_->Cancel(); }
  // A run that failed ends by reporting the text of its result code.
  std::string ErrorText() const override { return calculation_->GetProgress().GetRecord().text; }

 private:
  const TSession& session_;
  StandardErrorProgress progress_;
  std::unique_ptr<TCalc> calculation_;
};

}  // namespace

std::unique_ptr<SessionCalculation> MakeSessionCalculation(const TSession& session, bool showProgress) {
  return std::make_unique<SessionCalculationOfKind>(session, showProgress);
}

}  // namespace run_session
