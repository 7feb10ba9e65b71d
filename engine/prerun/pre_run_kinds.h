// The pre-run checks of each session kind (CheckKindBeforeRun picks the session's).
#pragma once

#include "engine/prerun/pre_run_checks.h"

// Each session kind has one entry here with the same signature: true lets the run go on, false
// stops it, and the session comes in non-const so that a check can store its mends there.
bool CheckRateBeforeRun(TSession& session, TObDatabase& database, TPreRunAnswers& answers);
bool CheckFrequencyBeforeRun(TSession& session, TObDatabase& database, TPreRunAnswers& answers);
bool CheckCaseListingBeforeRun(TSession& session, TObDatabase& database, TPreRunAnswers& answers);
bool CheckSurvivalBeforeRun(TSession& session, TObDatabase& database, TPreRunAnswers& answers);
bool CheckPrevalenceBeforeRun(TSession& session, TObDatabase& database, TPreRunAnswers& answers);
bool CheckMpSirBeforeRun(TSession& session, TObDatabase& database, TPreRunAnswers& answers);
