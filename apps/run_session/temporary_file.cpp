#include "apps/run_session/temporary_file.h"

#include "library/core/qm_string.h"
#include "library/io/qm_io_interface.h"

namespace run_session {

TemporaryFile::TemporaryFile() {
  QmString name;
  name_ = QmIOInterface::GetTempFileName(name, std::filesystem::temp_directory_path().c_str(), "run");
  std::filesystem::remove(name_);
}

}  // namespace run_session
