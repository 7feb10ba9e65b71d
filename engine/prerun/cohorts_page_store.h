// What the prevalence Cohorts page stores of the expected-rate table: a table only for the profile method of survival,
// which reads expected rates (its store writes the table's ID then alone, into a session the dialog emptied first). A
// saved session of another method runs without a table, as the program stores it.
#pragma once

class TSession;

// A prevalence session's "Rate Table ID" 0 unless its "Survival Method" is the profile method; other kinds are left as
// they are.
void StoreCohortsRateTable(TSession& session);
