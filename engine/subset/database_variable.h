// A session variable completed from the opened database's field, as the session pages complete a name the user
// picked and as a run adds the variables it needs: its origin (Base, User, Merged, Calculated or Calculated Age)
// with the description the database gives a user's, merged or calculated-age variable, the field's value conversion
// and "add other" flag, its groupings (a merged variable's checked again with their stored statements) and its
// largest value.
#pragma once

#include <cstdint>

#include "library/core/qm_string.h"
#include "library/core/qm_vector.h"

class QmField;
class QmFormat;
class TObDatabase;
class TSession;
class TSessionVar;
class TWindow;

// The special type of a variable that uses the fields (its own field named fieldName), as the pages classify a
// variable they store on the table: User Age when one of them is the database's age variable, else Population when
// one is a population field, else the type given.
int32_t ClassifiedType(TObDatabase& database, const QmVector<QmString>& used, const char* fieldName, int32_t type);

// Completes the prepared variable (name, base name, dimension, special type and record type set) from its field and
// the format of its groupings, and adds a copy to the session. The fields it uses set the session's geographic level
// and, with checkSummary, narrow the summary files; with classify a variable built on the age or a population field
// gets the special type User Age or Population. A merged variable's groupings are checked again (the invalid or
// rebuilt ones shown on window when one is given); false when that check failed, the variable being added all the
// same. A user's or calculated-age variable's base field is not added here.
bool AddFieldVariable(TObDatabase& database, TSession& session, TSessionVar& variable, const QmFormat& format,
                      QmField& field, bool checkSummary, bool classify, TWindow* window);

// The database variable of that name added to the session on the dimension, of the special type Not Special and
// any record, as AddFieldVariable completes it; a user's or calculated-age variable's base field follows it (Not
// Applicable, the summary files narrowed by it) unless the session has a variable of its name. A name the database
// has no format of raises "The database has no format of the variable "<name>"", a merged variable whose groupings
// do not convert "The groupings of the merged variable "<name>" are not valid for the database".
void AddDatabaseVariable(TObDatabase& database, TSession& session, const char* name, int32_t dimension);

// The database variable of that name added to the session off the table (Not Applicable) as the special type, with
// the groupings of format (the database's own of the name when null), as AddFieldVariable completes it without
// classifying, the summary files narrowed by it (a window given shows a merged variable's invalid or rebuilt
// groupings); a user's or calculated-age variable's base field follows it unless
// the session has a variable of its name. False, and nothing added, when the database has no format of the name; false
// also when a merged variable's groupings failed their check (the variable being added all the same).
bool AddSpecialVariable(TObDatabase& database, TSession& session, const char* name, const QmFormat* format,
                        int32_t type, TWindow* window = nullptr);
