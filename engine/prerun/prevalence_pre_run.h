// What the limited-duration prevalence checks before a run are made of beyond CheckPrevalenceBeforeRun: the survival
// cohorts' coverage of the fields a session uses, and the check of the prevalence date against the database, which
// the Statistic page also makes.
#pragma once

#include "engine/prerun/pre_run_checks.h"

class TSessionVar;
class TVarCounter;

namespace prev_pre_run {

// Whether a survival cohort variable of the session stands for the field (exact name): a merged one for the fields
// of its groupings' statements, any other for its base field.
bool IsCohortField(const TSession& session, const char* name);
// Whether every field the variable stands for is a cohort field; the first that is not goes to the list (the
// variable's name, the field, "Table tab").
bool IsVariableInCohorts(const TSession& session, const TSessionVar& variable, TVarCounter& list);

// The prevalence date against the database: not after the study's cut-off in its last year, a duration within the
// years the database offers up to that year (asked beyond the recommended one), and populations for the date unless
// only counts are asked for. Every refusal is shown (several can be), and the answer is false after any.
bool CheckPrevalenceDate(const TSession& session, TObDatabase& database, TPreRunAnswers& answers);

}  // namespace prev_pre_run
