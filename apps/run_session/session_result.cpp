#include "apps/run_session/session_result.h"

#include "engine/session/session.h"

namespace run_session {

std::unique_ptr<SessionResult> ReadSessionResult(const char* outputFile, const TSession& session) {
  return session.IsCaseListing() != 0 ? ReadCaseListingResult(outputFile, session) : ReadMatrixResult(outputFile);
}

}  // namespace run_session
