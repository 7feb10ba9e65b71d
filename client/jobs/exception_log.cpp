#include "client/jobs/exception_log.h"

#include <string>

#include "engine/prefs/preferences.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_file_replacement.h"

void WriteExceptionLog(const QmException& exception) {
  try {
    QmString fileName;
    TPreferences().GetDataUser(fileName, true);
    fileName << "Orbalux.log";
    const std::string text =
        std::string(exception.GetErrorMessage()) + "\r\n\r\n\r\n" + exception.GetCallpath() + "\r\n";
    QmFileReplacement log(fileName);
    log.GetStream().Write(text.data(), static_cast<uint32_t>(text.size()));
    log.Commit();
  } catch (const QmException&) {
    // The log is a convenience: a folder without write access leaves it as it was.
  }
}
