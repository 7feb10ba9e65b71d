/*
 * Corrects an MP-SIR session's outcome settings against the database, switching options off and
 * never on. The store asks SingleOutcomeForced only when multiple outcomes are set, and checks the
 * behaviour variable separately.
 */
#include "engine/prerun/events_page_store.h"

#include "engine/catalog/ob_database.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/catalog/special_variable_kinds.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "library/io/qm_ini_section.h"

bool SingleOutcomeForced(const TSession& session, TObDatabase& database) {
  if (database.GetSection().GetBool("MPSIRForceSingleOutcome", false)) {
    return true;
  }
  // The database's own rates win over the session's; with neither there is no first-match
  // selection to follow, and the result is false.
  const TSession* rates =
      database.GetRatebase() != nullptr ? &database.GetRatebase()->GetSession() : session.GetRateSession();
  return rates != nullptr && rates->IntParameter(session_parameters::kSelectionType) == selection_type::kFirstMatch;
}

void StoreEventsFromDatabase(TSession& session, TObDatabase& database) {
  namespace mp = mpsir_parameters;
  if (session.GetSessionType() != TSession::kMpSir) {
    return;
  }
  if (session.GetParameter(mp::kMultipleOutcome) != 0 && SingleOutcomeForced(session, database)) {
    session.SetParameter(mp::kMultipleOutcome, 0);
    session.SetParameter(mp::kExitAtEvent, 0);
  }
  if (!database.HasSpecialVar(special_variable::kBehaviour, false)) {
    session.SetParameter(mp::kStopAtMalignantTumor, 0);
  }
}
