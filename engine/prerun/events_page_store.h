// What the MP-SIR Events page takes from the database when it loads a session: a single outcome analysis where the
// database forces one ("MPSIRForceSingleOutcome") or its referent rates count the first matching record per person,
// and the early exit at the next malignant tumour only where the database names the behaviour variable ("Behavar").
// The page shows and stores them by these rules, and a saved session that runs is stored by them too.
#pragma once

class TObDatabase;
class TSession;

// Whether the analysis of multiple outcomes is held off: the database forces a single outcome, or the referent rates'
// session (the referent-rate table's opened with the database, else the session's own copy) selects the first
// matching record per person.
bool SingleOutcomeForced(const TSession& session, TObDatabase& database);

// An MP-SIR session's outcome analysis and early exit stored as the Events page loads and stores them: a multiple
// outcome analysis that SingleOutcomeForced holds off becomes a single one exiting at any event, and the early exit at
// the next malignant tumour goes off without the behaviour variable. Other kinds are left as they are.
void StoreEventsFromDatabase(TSession& session, TObDatabase& database);
