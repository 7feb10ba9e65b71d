/*
 * Runs the completion steps for a session's kind, changing the session in place. The order within
 * a kind is fixed by the switch, and a step that returns a result decides the result of the whole
 * call, so false means a refusal has already gone through the answers. Exceptions pass through the
 * function's trail.
 */
#include "engine/prerun/page_completions.h"

#include "engine/prerun/case_listing_switch.h"
#include "engine/prerun/cause_of_death_variable.h"
#include "engine/prerun/display_time_variable.h"
#include "engine/prerun/mpsir_frequency_records.h"
#include "engine/prerun/survival_page_variables.h"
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
      CompleteCaseListingAllowed(session, database, answers);
      ClassifyTableVariables(session, database);
      CompleteSurvivalChoices(session);
      // The only survival step here that can stop the sequence. On false the page variables are
      // not added, but what the earlier steps changed stays in the session.
      if (!CompleteCauseOfDeath(session, database, answers)) {
        return false;
      }
      CompleteSurvivalPageVariables(session, database, answers);
      return true;
    case TSession::kPrevalence:
      ClassifyTableVariables(session, database);
      return BuildDisplayTimeVariable(session, answers);
    case TSession::kMpSir:
      CompleteCaseListingAllowed(session, database, answers);
      return CheckFrequencyRecordKinds(session, answers);
    // A type with no steps of its own counts as complete.
    default:
      return true;
  }
}
QM_TRAIL("CompleteAsPagesStore()", "PageCompletions")
