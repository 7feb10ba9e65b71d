// The sample referent-rate table: the result of the referent-rates sample session, computed by the rate
// calculation, exported as an MP-SIR referent-rate table into the database folder and entered in its database.ini.
#pragma once

#include <string>

#include "engine/session/session.h"

// The referent-rates sample session as stored, made into the copy that runs from the database of databaseFolder as the
// program's Execute makes it (MakeRunCopy: prepared for MP-SIR referent rates among the rest): computes it and writes
// its table with the ID kReferentRateTableId; a database whose database.ini already lists that ID
// keeps its table. workFolder receives the calculation's temporary output. Answers the prepared session, the one a
// table made from it is registered with.
TSession WriteReferentRateSample(const std::string& databaseFolder, const TSession& sample,
                                 const std::string& workFolder);
