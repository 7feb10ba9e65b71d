// The refusals of the copy that runs in the terms of database.ini: a special string the database's store sets (the
// field names of its special variables, its selections' variables and values, its expected-rate table's variables) is
// wrong where database.ini names it, so a refusal that names it as the session's ("Year Var~0" in section
// [SpecialStrings]) names the key of database.ini instead, with its section, its file and its value there.
#pragma once

#include <string>

#include "engine/prerun/pre_run_checks.h"

class TObDatabase;
class TSession;

// The message with a session readers' sentence that refuses a special string the database's store sets
// (TObDatabase::SpecialStringSource), and that the session holds as the store set it, rewritten to refuse that key of
// database.ini by the same rule ("Invalid File - "Yearvar" in section [Database 1] of /data/database.ini is not a field
// of the database: "Y""); any other message as it is.
std::string InDatabaseTerms(const std::string& message, const TSession& session, TObDatabase& database);

// The place of a box in the terms of database.ini where it is such a special string ("[Database 1] of database.ini",
// as the boxes name the keys of database.ini), else the place as it is.
TSessionPlace InDatabaseTerms(const TSessionPlace& place, const TSession& session, TObDatabase& database);
