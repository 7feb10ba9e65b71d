/*
 * Holds what results of different kinds share: saving to a file, the refusal of a referent-rate
 * export, ownership of a temporary file, and the choice of reader by session kind.
 */
#include "apps/run_session/session_result.h"

#include "apps/run_session/temporary_file.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_file_replacement.h"

namespace run_session {

SessionResult::SessionResult() = default;

// Defined here, where TemporaryFile is complete, so that file_ can delete it.
SessionResult::~SessionResult() = default;

void SessionResult::WriteResultFile(const char* fileName, const TSession& session) {
  QmFileReplacement replacement(fileName);
  WriteResultStream(replacement.GetStream(), session);
  // Reached only when the stream was written without an exception.
  replacement.Commit();
}

bool SessionResult::ExportReferentRates(const char*, const TSession&, QmProgressInterface&) {
  QmException::Throw("Rate Session not MP-SIR compatible.", "ExportMPSIRRates");
}

void SessionResult::Own(std::unique_ptr<TemporaryFile> file) {
  file_ = std::move(file);
}

std::unique_ptr<SessionResult> ReadSessionResult(const char* outputFile, const TSession& session) {
  return session.IsCaseListing() != 0 ? ReadCaseListingResult(outputFile) : ReadMatrixResult(outputFile);
}

}  // namespace run_session
