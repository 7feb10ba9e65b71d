#include "apps/run_session/session_result.h"
#include "engine/matrix/matrix_file.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_io_interface.h"

namespace run_session {

std::unique_ptr<SessionResult> OpenSavedResult(const char* fileName, TSession& session) try {
  if (!QmIOInterface::Exists(fileName)) {
    return nullptr;
  }
  try {
    return OpenMatrixFile(fileName, session);
  } catch (const TMatrixFile::xInvalidFile&) {
    // No matrix file: perhaps a table file.
  } catch (const TMatrixFile::xWrongVersion&) {
    QmException::ThrowFormatted("%s: Unable to read matrix.", "SavedResult", fileName);
  } catch (const TMatrixFile::xUnableToOpen&) {
    QmException::ThrowFormatted("%s: Unable to read matrix.", "SavedResult", fileName);
  }
  return OpenTableFile(fileName, session);
}
QM_TRAIL("OpenSavedResult()", "SavedResult")

}  // namespace run_session
