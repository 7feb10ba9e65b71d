// The MP-SIR sample session (mpsir.vm) over the sample database and its referent-rate table, made as the MP-SIR
// session dialog stores it: the Data page's database joined to its linked database, the session marked edited, the
// table of kReferentRateTableId under its catalogue name (mpsir_parameters::kRateTableId, the table as the session's
// file of type 4, its session nested), every primary site of the table as a selected event of the event variable
// "Primary Site (Event Variable)" beside its field, the index tumour the person's first primary, single outcome,
// persons of known age with their malignant tumours (of the standard selections the database offers), not by death
// certificate; person time from the date of diagnosis to the database's cut-off. Table: pages by sex and attained
// calendar year (the database's AttainedYearCats), rows by attained age (AttainedAgeCats), columns by latency
// (LatencyCats), each cut into groups as the parameters page does.
#pragma once

#include <cstdint>
#include <string>

#include "engine/session/session.h"
#include "engine/session/session_var.h"

namespace sample_sessions {

inline constexpr const char* kMPSIRSample = "mpsir.vm";

// The session over the database in databaseFolder (an absolute path), whose database.ini lists the referent-rate
// table already.
TSession MakeMPSIRSample(const std::string& databaseFolder);

// A time variable of the MP-SIR table with the groups of a cut-point list, as the parameters page turns the list
// into groupings: latency pieces are months ("m"), years ("y") or plain months; ages and years are whole years
// (yearBase added). low and high bound the values in months; the last group is open, then "Total".
TSessionVar MakeTimeVariable(const char* name, int32_t dimension, const std::string& list, int32_t low, int32_t high,
                             int32_t yearBase, bool latency);

}  // namespace sample_sessions
