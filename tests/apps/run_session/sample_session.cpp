#include "tests/apps/run_session/sample_session.h"

#include "library/io/qm_io.h"

namespace run_session_test {

TSession ReadSample(const std::string& name) {
  TSession session;
  QmIO stream((std::string(ORBALUX_SAMPLES) + "/" + name).c_str(), QM_IO_READ);
  session.Read(stream);
  return session;
}

}  // namespace run_session_test
