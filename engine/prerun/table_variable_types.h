// The special type of the variables on a rate, frequency, survival or prevalence table (rows, columns, pages). The
// Table page stores every variable it shows as Not Special and classifies it by the fields it uses, so that a
// variable of the age or a population field is read by the populations' rules whatever type a session file gave it.
#pragma once

class TObDatabase;
class TSession;

// Each database variable (not a calculated one) on the table, whatever type the session gave it, gets the type the
// Table page gives it when it stores its axes (ClassifiedType of the fields it uses, from Not Special). A user's
// variable of the session that the database does not know is offered to it first, as the page does when it loads; one
// it refuses is left as it is, for the checks to refuse.
void ClassifyTableVariables(TSession& session, TObDatabase& database);
