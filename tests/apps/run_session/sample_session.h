// The sample sessions the build made (ORBALUX_SAMPLES), read from their files.
#pragma once

#include <string>

#include "engine/session/session.h"

namespace run_session_test {

// The stored sample session of the name ("mpsir.vm").
TSession ReadSample(const std::string& name);

}  // namespace run_session_test
