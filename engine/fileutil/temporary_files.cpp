#include "engine/fileutil/temporary_files.h"

#include "engine/prefs/preferences.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_io_interface.h"

QmString GetSystemTempFileName(QmString& name, const char* prefix) {
  QmIOInterface::GetTempFileName(name, nullptr, prefix);
  return name;
}

const char* GetTemporaryFileName(QmString& name, const char* folder, const char* prefix) try {
  QmString preferred;
  if (folder == nullptr) {
    TPreferences().GetDataTemp(preferred);
    folder = preferred.IsEmpty() ? nullptr : preferred.GetCString();
  }
  return QmIOInterface::GetTempFileName(name, folder, prefix);
}
QM_TRAIL("GetTemporaryFileName", "GetTemporaryFileName")
