#include "engine/calculations/session_calculations.h"

#include "engine/calc/case_calc.h"
#include "engine/calc/inc_calc.h"
#include "engine/calculations/statement_file_checks.h"
#include "engine/prevalence/prev_calc.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/sir/sir_calc.h"
#include "engine/sir/sir_session_rules.h"
#include "engine/survival/surv_calc.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"

namespace {

constexpr const char* kClassName = "CreateSessionCalc";

}  // namespace

std::unique_ptr<TCalc> CreateSessionCalc(const TSession& session, TCalcProgressSink* sink) try {
  // An unknown statistic would otherwise count as a frequency and give a table of zeros.
  const double statistic = session.GetParameter(session_parameters::kStatistic);
  if (!(statistic >= 0 && statistic < TSession::kNumStatistics && statistic == session.GetStatistic())) {
    QmException::ThrowFormatted("The session's statistic %.17g is unknown: the statistics are 0 to %d", kClassName,
                                statistic, TSession::kNumStatistics - 1);
  }
  // What the MP-SIR dialog would refuse does not run either; its alerts come first, as the dialog gives them (without
  // referent rates only that is reported).
  if (session.GetSessionType() == TSession::kMpSir) {
    sir_rules::CheckForRun(session);
  }
  // The calculations take the session's values as the readers guarantee them.
  session.CheckForCalculation();
  switch (session.GetSessionType()) {
    case TSession::kRate:
    case TSession::kFrequency:
      return std::make_unique<TIncCalc>(&session, sink);
    case TSession::kCaseListing:
      return std::make_unique<TCaseCalc>(&session, sink);
    case TSession::kSurvival:
      return std::make_unique<SurvCalc>(&session, sink);
    case TSession::kPrevalence:
      return std::make_unique<PrevCalc>(&session, sink);
    case TSession::kMpSir:
      return std::make_unique<SIRCalc>(&session, sink);
    default:
      break;
  }
  QmString kind;
  QmException::ThrowFormatted("The calculation of %s sessions is not supported yet", kClassName,
                              session.GetSessionTypeName(kind).GetCString());
}
QM_TRAIL("CreateSessionCalc()", kClassName)

void PrepareSessionCalc(const TSession& session, TCalc& calc) try {
  calc.Prepare();
  if (calc.IsRunning()) {
    CheckStatementsAgainstFiles(session, calc);
  }
}
QM_TRAIL("PrepareSessionCalc()", kClassName)
