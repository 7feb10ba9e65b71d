#include <cstring>
#include <memory>
#include <string>

#include "apps/run_session/file_copy.h"
#include "apps/run_session/session_result.h"
#include "apps/run_session/temporary_file.h"
#include "engine/calc/case_list_header.h"
#include "engine/matrix/matrix_file.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_io.h"

namespace run_session {

namespace {

constexpr const char* kClassName = "SavedResult";

// Whether the file begins with the signature of a matrix file or of a case-listing table file.
bool HasResultSignature(QmIO& file) {
  char signature[sizeof TMatrixFile::kSignature] = {};
  static_assert(sizeof signature == sizeof kCaseListSignature);
  return file.Read(signature, sizeof signature, false) == sizeof signature &&
         (std::memcmp(signature, TMatrixFile::kSignature, sizeof signature) == 0 ||
          std::memcmp(signature, kCaseListSignature, sizeof signature) == 0);
}

// The result of the private copy of a saved result file, as the program opens the file.
std::unique_ptr<SessionResult> OpenCopy(const char* copy, const char* fileName, TSession& session) {
  try {
    return OpenMatrixFile(copy, session);
  } catch (const TMatrixFile::xInvalidFile&) {
    // No matrix file: perhaps a table file.
  } catch (const TMatrixFile::xWrongVersion&) {
    QmException::ThrowFormatted("%s: Unable to read matrix.", kClassName, fileName);
  } catch (const TMatrixFile::xUnableToOpen&) {
    QmException::ThrowFormatted("%s: Unable to read matrix.", kClassName, fileName);
  }
  return OpenTableFile(copy, session);
}

// What a failure to open the copy says names the file the user named, and always names it.
void NameSavedFile(QmException& error, const std::string& copy, const std::string& fileName) {
  std::string message = error.GetErrorMessage();
  for (size_t at = message.find(copy); at != std::string::npos; at = message.find(copy, at + fileName.size())) {
    message.replace(at, copy.size(), fileName);
  }
  if (message.find(fileName) == std::string::npos) {
    message = fileName + ": " + message;
  }
  error.SetErrorMessage(message.c_str());
}

}  // namespace

std::unique_ptr<SessionResult> OpenSavedResult(const char* fileName, TSession& session) try {
  if (!QmIOInterface::Exists(fileName)) {
    return nullptr;
  }
  // One descriptor reads the file from its signature to its end.
  QmIO file(fileName, QM_IO_READ);
  if (!HasResultSignature(file)) {
    return nullptr;
  }
  auto copy = std::make_unique<TemporaryFile>();
  {
    QmIO target(copy->Name().c_str(), QM_IO_READ | QM_IO_WRITE);
    file.Seek(0, 0);
    CopyRest(file, target);
  }
  file.Close();
  std::unique_ptr<SessionResult> result;
  try {
    result = OpenCopy(copy->Name().c_str(), fileName, session);
  } catch (QmException& error) {
    NameSavedFile(error, copy->Name(), fileName);
    throw;
  }
  if (result != nullptr) {
    result->Own(std::move(copy));
  }
  return result;
}
QM_TRAIL("OpenSavedResult()", kClassName)

}  // namespace run_session
