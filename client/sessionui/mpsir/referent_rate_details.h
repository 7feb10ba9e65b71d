// The description of a referent-rate table that the MP-SIR Rates page and the referent-rate selection dialog show:
// the title and database of the session that made the rates, its selections and options, its event variable and
// its other table variables (with the fields a user-defined one uses). Lines end in CR LF.
#pragma once

#include <string>

class TSession;

// The text for the referent session; the selections are read from the subsets' statements, or with fromDisplay
// from their display texts.
std::string ReferentRateDetails(const TSession& referent, bool fromDisplay);
