// The rules an MP-SIR session keeps before it runs, shared by the MP-SIR session dialog's pre-run checks and the
// MP-SIR calculation's set-up: each rule answers the dialog's refusal (its message and the setting it is
// about) or nothing. The checks that need the database, the pages or the user stay with the dialog;
// OfferedValues bounds what the Parameters page offers only from its lists, and only the set-up asks it.
#pragma once

#include <cstdint>

#include "engine/session/session_refusal.h"

class TObDatabase;
class TSession;

namespace sir_rules {

// A referent-rate table chosen.
TSessionCheck ReferentRates(const TSession& session);
// One event selected at least, of the session's event variable (the first of the MP-SIR event type).
TSessionCheck SelectedEvents(const TSession& session);
// The SIR tables' confidence level, 0 to 100.
TSessionCheck ConfidenceLevel(const TSession& session);
// Study start and cut-off months 1 to 12 and years 1801 to 2050 (the year codes 1 to 250), latency months not
// below 0.
TSessionCheck OfferedValues(const TSession& session);

// The values the pages offer from the database's lists: study start and cut-off years from the first year of the
// start date's year variable to the last of the end date's, and a referent-rate table of the catalogue the Rates
// page offers from (one the catalogue left out is refused with the reason).
TSessionCheck DatabaseValues(const TSession& session, TObDatabase& database);

// Every rule above but DatabaseValues in the dialog's order; the first refusal is raised as the library's exception.
void CheckForRun(const TSession& session);

}  // namespace sir_rules
