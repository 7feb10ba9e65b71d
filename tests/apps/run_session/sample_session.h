// The sample sessions the build made (ORBALUX_SAMPLES), read from their files, and a session made over its database.
#pragma once

#include <string>

#include "engine/session/session.h"

namespace run_session_test {

// The stored sample session of the name ("mpsir.vm").
TSession ReadSample(const std::string& name);

// An MP-SIR session over the sample database: its referent-rate table 1000, the study from January of the first
// diagnosis year to the study cut-off as the Parameters page offers them, and the event "Lung and Bronchus" (code 5)
// of "Primary Site". The index-tumour rule and the selections are the caller's.
TSession LungEventSession();

}  // namespace run_session_test
