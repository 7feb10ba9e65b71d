// What the program settles in the session it runs beyond the session as it was stored, where nothing needs asking:
// the person shading of a case listing, and the preparation of a rate session's non-population variable for MP-SIR
// referent rates. The session dialogs' pre-run checks settle them so; run-session does the same, so that a session
// file runs alike in both.
#pragma once

#include <cstdint>

class TSession;
class TSessionVar;

// Whether a case listing's records can be shaded by person: with person selection (kSelectionType
// selection_type::kPerson), when
// it has no sort keys (row variables), or when special string 25 is not empty and its "~"-separated entries are the
// base names of the first sort keys, in their order.
bool CanShadePersons(const TSession& session);

// The rate session's non-population variable of that name prepared for MP-SIR referent rates: special string 37
// names it, a copy of it under its name cut to 40 characters and "_" (special string 47, type NotSpecified, Not
// Applicable) keeps its groupings, and three empty calculated copies named "Stat/Rate", "Stat/Count" and
// "Stat/Population" name the statistics of the table, all four after the session's variables. A variable that is not
// merged then gains a grouping for every value of its groupings that has none of its own, labelled as its base variable
// labels it (else by the value, as the base's conversion shows it or padded as wide as the base's first label when that
// begins with "* "), when it is a user's regrouping or its base variable's first label begins with "* ". base: the base
// variable when the session does not hold it (a user's regrouping's base field with the database's groupings and
// conversion), or null. Answers the variable's number of groupings afterwards.
int32_t PrepareMPSIRVariable(TSession& session, const char* name, const TSessionVar* base);

// For running a stored session as the program runs it: a case listing's person shading
// (case_listing_parameters::kPersonShading) set as the case-listing dialog's pre-run check sets it; a rate session of
// MP-SIR referent rates (rate_parameters::kMpSirReferentRates) that is not prepared yet (special string 37 empty)
// prepared with its non-population variable, the first variable on a table dimension that is merged or whose special
// type is Not Special.
void PrepareSessionForRun(TSession& session);
