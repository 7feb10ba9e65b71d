#include "apps/run_session/session_result.h"

#include "engine/session/session.h"
#include "library/core/qm_exception.h"

namespace run_session {

bool SessionResult::ExportReferentRates(const char*, const TSession&, QmProgressInterface&) {
  QmException::Throw("Rate Session not MP-SIR compatible.", "ExportMPSIRRates");
}

std::unique_ptr<SessionResult> ReadSessionResult(const char* outputFile, const TSession& session) {
  return session.IsCaseListing() != 0 ? ReadCaseListingResult(outputFile) : ReadMatrixResult(outputFile);
}

}  // namespace run_session
