// The sample referent-rate table: the result of the referent-rates sample session, computed by the rate
// calculation, exported as an MP-SIR referent-rate table into the database folder and entered in its database.ini.
#pragma once

#include <string>

class TSession;

// Computes the session and writes its table with the ID kReferentRateTableId; a database whose database.ini
// already lists that ID keeps its table. workFolder receives the calculation's temporary output.
void WriteReferentRateSample(const std::string& databaseFolder, const TSession& session, const std::string& workFolder);
