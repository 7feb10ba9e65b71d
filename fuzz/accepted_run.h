// The run of a session that the session reader and its calculation's set-up (the check of the session for its run)
// accepted, as run-session makes it. Such a run finishes: a result code other than 0 (what run-session prints as its
// "ERROR:" text) is a fault, and so is an exception, but for the one refusal that only the records can show, a
// prevalence's lost case that lies in no survival cohort ("Lost cases with no matching survival cohort."), which ends
// the run with nothing written.
#pragma once

#include <string>

#include "apps/run_session/session_calculation.h"
#include "engine/session/session.h"

namespace orbalux_fuzz {

// Calculates the session into output: true when the run finished, false when it refused the session for that cause.
bool RunFinishes(run_session::SessionCalculation& calculation, const TSession& session, const std::string& output);

}  // namespace orbalux_fuzz
