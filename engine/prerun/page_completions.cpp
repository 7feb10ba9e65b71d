#include "engine/prerun/page_completions.h"

#include "engine/catalog/ob_database.h"
#include "engine/prerun/cause_of_death_variable.h"
#include "engine/prerun/display_time_variable.h"
#include "engine/prerun/survival_statistic_choices.h"
#include "engine/prerun/table_variable_types.h"
#include "engine/prerun/trend_variables.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"

bool CompleteAsPagesStore(TSession& session, TObDatabase& database, TPreRunAnswers& answers) try {
  switch (session.GetSessionType()) {
    case TSession::kRate:
    case TSession::kFrequency:
      ClassifyTableVariables(session, database);
      return CompleteTrendVariables(session, database, answers);
    case TSession::kSurvival:
      ClassifyTableVariables(session, database);
      CompleteSurvivalChoices(session);
      return CompleteCauseOfDeath(session, database, answers);
    case TSession::kPrevalence:
      // The pages see the database as the Data page opens it for the kind: with the age at the prevalence date, which
      // stands for the age variable.
      if (database.GetAgeOverride().IsEmpty()) {
        database.AddAgeAtPrevalenceVariable();
      }
      ClassifyTableVariables(session, database);
      return BuildDisplayTimeVariable(session, answers);
    default:
      return true;
  }
}
QM_TRAIL("CompleteAsPagesStore()", "PageCompletions")
