// The checks of a session's values against the lists of its database and catalogue that the kind's session dialog
// offers them from only (expected-rate and referent-rate tables, prevalence years, standard populations), for a run's
// set-up before anything is calculated.
#pragma once

#include <string>

class TObDatabase;
class TSession;

// The session's values checked against the opened database; the first refusal is raised as the library's exception
// with the dialog's message. Rate, frequency and case-listing sessions have no such values.
void CheckSessionDatabaseValues(const TSession& session, TObDatabase& database);

// The same against the database of the data folder its data files came from (SessionDataFolder), when that folder
// holds a database.ini; a session whose folder holds none is not checked.
void CheckSessionStoredDatabaseValues(const TSession& session);
