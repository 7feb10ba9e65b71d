#include "apps/run_session/session_calculation.h"

#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"

namespace run_session {

std::unique_ptr<SessionCalculation> MakeSessionCalculation(const TSession& session, bool) try {
  QmString kind;
  QmException::ThrowFormatted("The calculation of %s sessions is not supported yet", "SessionCalculation",
                              session.GetSessionTypeName(kind).GetCString());
}
QM_TRAIL("MakeSessionCalculation()", "SessionCalculation")

}  // namespace run_session
