#include "apps/run_session/session_file.h"

#include <memory>
#include <string>

#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io.h"

namespace run_session {

namespace {

constexpr const char* kClassName = "SessionFile";
// The binary record's signature and version: anything shorter is no session record.
constexpr int64_t kShortestSession = 7;

constexpr const char* kUnknownType = "%s: File is of unknown type.";
constexpr const char* kWrongVersion =
    "%s: Unable to read session.\n\nSession may have been created with a newer version of Orbalux\nor a version "
    "prior Version 2.0.\n\nOrbalux Version 4.0 is the last version to support Version 1.x sessions.";

// The binary record, with the choices a run needs; false when the file holds none.
bool ReadBinarySession(const char* path, TSession& session) {
  if (QmIOInterface::GetFileSizeByName(path) < kShortestSession) {
    return false;
  }
  try {
    QmIO stream(path, QM_IO_READ);
    session.Read(stream);
  } catch (const TSession::xInvalidFile&) {
    return false;
  }
  session.CheckChosenValues();
  return true;
}

// The text form, with the choices a run needs, when the file is an ini document with a Session section; false when it
// is not. A text session that does not read raises why (the section and key of a malformed value), after the file's
// name.
bool ReadTextSession(const char* path, TSession& session) {
  std::unique_ptr<QmIniFile> document;
  try {
    document = std::make_unique<QmIniFile>(path, true, false, QmIniFile::kOpenMode);
  } catch (const QmException&) {
    return false;
  }
  if (document->GetSectionIndex("Session", 0, false) < 0) {
    return false;
  }
  try {
    session.ReadText(*document, false);
    session.CheckChosenValues();
  } catch (QmException& failure) {
    failure.SetErrorMessage((std::string(path) + ": " + failure.GetErrorMessage()).c_str());
    throw;
  }
  return true;
}

}  // namespace

void ReadSessionFile(const char* path, TSession& session) try {
  if (!QmIOInterface::Exists(path)) {
    QmException::ThrowFormatted("%s: File not found.", kClassName, path);
  }
  // A file that does not open (a FIFO, a folder, one the user may not read) raises why.
  QmIO(path, QM_IO_READ).Close();
  try {
    if (!ReadBinarySession(path, session) && !ReadTextSession(path, session)) {
      QmException::ThrowFormatted(kUnknownType, kClassName, path);
    }
  } catch (const TSession::xWrongVersion&) {
    QmException::ThrowFormatted(kWrongVersion, kClassName, path);
  }
}
QM_TRAIL("ReadSessionFile()", kClassName)

}  // namespace run_session
