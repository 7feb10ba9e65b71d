/*
 * Formats an exception's message and call path as text and replaces a log file with it, swallowing
 * library exceptions raised on the way.
 */
#include "client/jobs/exception_log.h"

#include <string>

#include "engine/prefs/preferences.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_file_replacement.h"

void WriteExceptionLog(const QmException& exception, const char* fileName) {
  try {
    const std::string text =
        std::string(exception.GetErrorMessage()) + "\r\n\r\n\r\n" + exception.GetCallpath() + "\r\n";
    QmFileReplacement log(fileName);
    log.GetStream().Write(text.data(), static_cast<uint32_t>(text.size()));
    // An exception before this point leaves the earlier log in place.
    log.Commit();
  } catch (const QmException&) {
    // The log is a convenience: a folder without write access leaves it as it was.
  }
}

void WriteExceptionLog(const QmException& exception) {
  QmString fileName;
  try {
    TPreferences().GetDataUser(fileName, true);
  } catch (const QmException&) {
    // Without a folder there is nowhere to write, so the entry is dropped.
    return;
  }
  fileName << "Orbalux.log";
  WriteExceptionLog(exception, fileName);
}
