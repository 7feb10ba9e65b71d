// The citations a session's output and the citation box offer: the database's and the software's. The wording of
// the built-in sentences is the program's own (engine/prefs/program_texts.h).
#pragma once

#include <cstdint>

#include "library/core/qm_string.h"

class TSession;
class TWindow;

// Database IDs from here up belong to databases a user created.
constexpr int32_t kFirstUserDatabaseID = 50000;

// The citation of a database: the citation template with its first "#name#" replaced by the name; without a
// template, for a database the user created, "User created database.  No citation specified.  Orbalux database: "
// and the name; otherwise the standard citation, which names the data programme and its address, "Orbalux Database:
// " and the name, then the organisation, its division, programme and branch, and for a name beginning "Mortality -"
// a sentence crediting the provider of the mortality data. The database's description and the session's output
// share it.
QmString& DatabaseCitation(const char* citationTemplate, int32_t databaseID, const char* name, QmString& text);
// The citation of the session's database: template special string 49, the ID session_parameters::kDatabaseId, the
// database's name.
QmString& BuildDatabaseCitation(const TSession& session, QmString& text);
// Appends the software's citation: the programme and organisation, "Orbalux software", the web site in
// parentheses, " version ", the program's product version and "." (every window of the program has that version).
QmString& BuildSoftwareCitation(TWindow* owner, QmString& text);
