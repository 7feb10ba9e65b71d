// The check of the survival pre-run checks that the survival Parameters page also makes as it stores itself.
#pragma once

#include "engine/prerun/pre_run_checks.h"

// The period estimate years (special string 62) against the years of data of the begin year variable, the maximum
// years of survival and the years per cohort: refused when they name none, or a year out of that range or not read;
// otherwise rewritten in the session as ascending runs of whole years, a notice telling when entries were switched
// or ranges consolidated.
bool CheckPeriodEstimateYears(TSession& session, TObDatabase& database, TPreRunAnswers& answers);
