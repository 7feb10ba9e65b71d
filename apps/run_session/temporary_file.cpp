#include "apps/run_session/temporary_file.h"

#include "engine/fileutil/temporary_files.h"
#include "library/core/qm_string.h"

namespace run_session {

// The generated name is copied into name_, so it outlives the local QmString.
TemporaryFile::TemporaryFile() {
  QmString name;
  name_ = GetSystemTempFileName(name, "run").GetCString();
}

}  // namespace run_session
