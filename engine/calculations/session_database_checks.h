// The checks of a session's values against the lists of its database and catalogue that the kind's session dialog
// offers them from only (expected-rate and referent-rate tables, prevalence years, standard populations), and the
// check of a session for its run by its calculation's own set-up, before anything is calculated.
#pragma once

class TObDatabase;
class TSession;

// Every name of the session that names a field of its database does, so that no record pass reads a field that is not
// there: the special strings of the kind that name fields (session_text::SpecialStringRules; one the kind needs may not
// be empty, and a standard exclusion its selection reads holds the field, "~" and values), those of the population and
// expected-rate tables each a field of every file the run reads it from (SpecialStringFiles, as the calculation opens
// them; a file that does not open is left to the run), the base field of every variable of the Base or User origin (a
// merged variable's groups are statements, a calculated one's name is checked against what its calculation makes), the
// {main.} fields of every selection statement. The first that names nothing is raised as the library's exception in the
// text form's sentence ("Invalid File - "<key>" in section [<section>] is not a field of the database: "<name>""). Also
// each file of the session that its database gives it of the type the database gives it ("Type<n>" of [Files]), and the
// MaxValue of every variable of the Base or User origin no larger than the codes its field holds (a bit string's 2^bits
// - 1 or its format's largest code, whichever is larger; a Number field's format's largest code), as are the
// replacement values of an MP-SIR session's rate inclusions (variable_values::CheckReplacementValues).
void CheckSessionNames(const TSession& session, TObDatabase& database);

// The session's values checked against the lists of the opened database and its catalogue that the kind's dialog
// offers them from (the data years, the expected-rate or referent-rate table, by which the database's store names
// the rate files); the first refusal is raised as the library's exception with the dialog's message.
void CheckSessionChoices(const TSession& session, TObDatabase& database);

// CheckSessionNames, then CheckSessionChoices. For an MP-SIR session also the session its referent-rate table (its rate
// file) holds, before the calculation groups any rate by it: each of its variables of the Base or User origin a field
// of the database and its MaxValue no larger than the codes that field holds, as the session's own; the refusal names
// the table file first.
void CheckSessionAgainstDatabase(const TSession& session, TObDatabase& database);
// The check of a session for its run, which reads no record: the session as the program runs it
// (PrepareSessionForRun), its calculation created and set up (PrepareSessionCalc) and then let go. Where the run
// itself follows, run-session sets the calculation it runs up instead.
void CheckSessionForRun(const TSession& session);
