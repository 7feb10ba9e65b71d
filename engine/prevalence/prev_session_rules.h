// The rules a limited-duration prevalence session keeps before it runs, shared by the prevalence checks before a run
// (engine/prerun) and the prevalence calculation's set-up: each rule answers the dialog's refusal (its message and
// the setting it is about) or nothing. The checks that need the database or the user stay with the checks before a
// run; OfferedValues bounds what the Statistic page offers only from its lists, and only the set-up asks it.
#pragma once

#include <cstdint>

#include "engine/session/session_refusal.h"

class TObDatabase;
class TSession;

namespace prev_rules {

// Some output asked for.
TSessionCheck Output(const TSession& session);
// Expected rates for the profile method.
TSessionCheck ProfileRates(const TSession& session);
// A confidence level above 0 and below 100.
TSessionCheck ConfidenceLevel(const TSession& session);
// A minimum above 0 for each minimum switched on, the first that lacks one refused.
TSessionCheck Minimums(const TSession& session);
// A prevalence date of January 1 or July 1 of a year 1801 to 2050 (the year codes 1 to 250), a duration of at least
// one year, the choices of the interval radio buttons (0 or 1).
TSessionCheck OfferedValues(const TSession& session);

// The values the Statistic page offers only from the database's lists: a prevalence year the database offers and,
// for age adjustment, a standard population the database (or, for a " - User" one, the user's own) lists.
TSessionCheck DatabaseValues(const TSession& session, TObDatabase& database);

// Every rule above but DatabaseValues in the dialog's order; the first refusal is raised as the library's exception.
void CheckForRun(const TSession& session);

}  // namespace prev_rules
