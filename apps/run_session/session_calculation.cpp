#include "apps/run_session/session_calculation.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/calc/calc_progress.h"
#include "engine/calc/case_calc.h"
#include "engine/calc/inc_calc.h"
#include "engine/session/session.h"
#include "engine/survival/surv_calc.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"

namespace run_session {

namespace {

constexpr const char* kClassName = "SessionCalculation";

// The job's progress on the standard error: a line (its line breaks made blanks) for every new text and every
// further tenth of the job.
class ProgressOnStandardError : public TCalcProgressSink {
 public:
  void ShowProgress(const TJobProgress& progress) override {
    const int32_t tenth = progress.overallPercent / 10;
    if (shown_ != progress.text || tenth > tenth_) {
      shown_ = progress.text;
      std::string line = shown_;
      std::replace(line.begin(), line.end(), '\n', ' ');
      std::fprintf(stderr, "[%3d%%] %s\n", static_cast<int>(progress.overallPercent), line.c_str());
      tenth_ = tenth;
    }
  }

 private:
  std::string shown_;
  int32_t tenth_ = 0;
};

using ResultReader = std::unique_ptr<SessionResult> (*)(const char* outputFile, const TSession& session);

template <class Calculation>
class SessionCalculationOf : public SessionCalculation {
 public:
  SessionCalculationOf(const TSession& session, ResultReader reader, bool showProgress)
      : calculation_(&session, showProgress ? &progress_ : nullptr), reader_(reader) {}

  int32_t Calculate(const char* outputFile) override { return calculation_.Calculate(outputFile); }
  void Cancel() noexcept override { calculation_.Cancel(); }
  std::string ErrorText(int32_t code) const override {
    QmString text;
    return Calculation::GetErrorText(code, text);
  }
  std::unique_ptr<SessionResult> ReadResult(const char* outputFile, const TSession& session) override {
    return reader_(outputFile, session);
  }

 private:
  ProgressOnStandardError progress_;
  Calculation calculation_;
  ResultReader reader_;
};

}  // namespace

std::unique_ptr<SessionCalculation> MakeSessionCalculation(const TSession& session, bool showProgress) try {
  switch (session.GetSessionType()) {
    case TSession::kRate:
    case TSession::kFrequency:
      return std::make_unique<SessionCalculationOf<TIncCalc>>(
          session, [](const char* outputFile, const TSession&) { return ReadMatrixResult(outputFile); }, showProgress);
    case TSession::kCaseListing:
      return std::make_unique<SessionCalculationOf<TCaseCalc>>(session, ReadCaseListingResult, showProgress);
    case TSession::kSurvival:
      // Survival sessions run as case listings (parameter 44); their result matrix is not written yet.
      if (session.GetParameter(44) != 0) {
        return std::make_unique<SessionCalculationOf<SurvCalc>>(session, ReadCaseListingResult, showProgress);
      }
      break;
    default:
      break;
  }
  QmString kind;
  QmException::ThrowFormatted("The calculation of %s sessions is not supported yet", kClassName,
                              session.GetSessionTypeName(kind).GetCString());
}
QM_TRAIL("MakeSessionCalculation()", kClassName)

}  // namespace run_session
