#include "engine/calculations/session_calculations.h"

#include "engine/calc/case_calc.h"
#include "engine/calc/inc_calc.h"
#include "engine/session/session.h"
#include "engine/survival/surv_calc.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"

namespace {

constexpr const char* kClassName = "CreateSessionCalc";

}  // namespace

std::unique_ptr<TCalc> CreateSessionCalc(const TSession& session, TCalcProgressSink* sink) try {
  switch (session.GetSessionType()) {
    case TSession::kRate:
    case TSession::kFrequency:
      return std::make_unique<TIncCalc>(&session, sink);
    case TSession::kCaseListing:
      return std::make_unique<TCaseCalc>(&session, sink);
    case TSession::kSurvival:
      return std::make_unique<SurvCalc>(&session, sink);
    default:
      break;
  }
  QmString kind;
  QmException::ThrowFormatted("The calculation of %s sessions is not supported yet", kClassName,
                              session.GetSessionTypeName(kind).GetCString());
}
QM_TRAIL("CreateSessionCalc()", kClassName)
