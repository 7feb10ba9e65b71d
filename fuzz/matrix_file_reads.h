// Reading a matrix file (its session and its result matrix) in a fuzz target.
#pragma once

#include <filesystem>

#include "engine/matrix/matrix_file.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"

namespace orbalux_fuzz {

// Whether the file reads; the reader's own refusals, the session's among them, are refusals too.
inline bool ReadsMatrixFile(const std::filesystem::path& path, TSession& session, VellMatrix3& matrix) {
  try {
    return ReadMatrixFile(path.c_str(), session, matrix);
  } catch (const TMatrixFile::xInvalidFile&) {
  } catch (const TMatrixFile::xWrongVersion&) {
  } catch (const TMatrixFile::xUnableToOpen&) {
  } catch (const TSession::xInvalidFile&) {
  } catch (const QmException&) {
  }
  return false;
}

}  // namespace orbalux_fuzz
