/*
 * Builds sessions for the tests in two ways, by reading a stored sample whole or by filling an
 * empty session step by step from the sample database and the generator's constants.
 */
#include "tests/apps/run_session/sample_session.h"

#include "apps/make_database/registry_layout.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/subset/session_database_setup.h"
#include "library/core/qm_set.h"
#include "library/io/qm_io.h"

namespace run_session_test {

TSession ReadSample(const std::string& name) {
  TSession session;
  // The joined path is a temporary that lives only until this statement ends, so its c_str()
  // pointer serves the constructor alone.
  QmIO stream((std::string(ORBALUX_SAMPLES) + "/" + name).c_str(), QM_IO_READ);
  session.Read(stream);
  return session;
}

TSession LungEventSession() {
  TSession session(statistic_codes::kMpSir);
  session.SetParameter(mpsir_parameters::kDatabaseId, 1);
  session.SetParameter(mpsir_parameters::kRateTableId, 1000);
  session.SetParameter(mpsir_parameters::kStudyStartMonth, 1);
  // Taking the years and the cut-off from the generator's constants keeps the study period in step
  // with the database it writes.
  session.SetParameter(mpsir_parameters::kStudyStartYear, synthetic_registry::kFirstDiagnosisYear);
  session.SetParameter(mpsir_parameters::kCutoffMonth, synthetic_registry::kStudyCutoffMonth);
  session.SetParameter(mpsir_parameters::kCutoffYear, synthetic_registry::kStudyCutoffYear);
  SetSessionFromDataFolder(session, (std::string(ORBALUX_SAMPLES) + "/database").c_str());
  TSessionVar event("Primary Site", TSessionVar::kNotApplicable, 65535, TSessionVar::kMpSirEvent);
  event.SetName("Primary Site");
  event.AddFormat("Lung and Bronchus", "5", nullptr);
  QmSet selected(2);
  selected.SelectRecord(1, true);
  event.SetEvents(&selected);
  session.AddVariable(event);
  // The event variable is given here by its text, which must stay the same as the name set on
  // event above.
  session.SetSpecialString(special_strings::kMpSirEventVar, "Primary Site");
  return session;
}

}  // namespace run_session_test
