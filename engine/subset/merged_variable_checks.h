// The checks of a session's variables that convert selection statements against the opened database: a session's
// variable re-created in the database, and the groupings of a merged variable converted again with their stored
// forms. A grouping whose labels had to be rebuilt from underlying values gets its rebuilt statement.
#pragma once

class QmFormat;
class TObDatabase;
class TSessionVar;
class TVarCounter;
class TWindow;

// Checks a session's user-defined or merged variable against the database and, when valid, adds it as a user
// variable in memory; the problems go to the counter (none: not recorded).
bool AddVariableFromSession(TObDatabase& database, TSessionVar& variable, TVarCounter* counter, const char* usage);
// Each grouping's statement must parse and use only fields of the first data file that are not user variables;
// the statement is then converted with its stored form.
bool VerifyMergedSessionVariable(TObDatabase& database, TSessionVar& variable, TVarCounter* counter, const char* usage);
// Each grouping j of the value format is converted again with line j of the statements format as its stored form;
// a window given shows the invalid or rebuilt groupings.
bool VerifyMergedVariable(TObDatabase& database, TWindow* window, QmFormat& format, QmFormat& statements);
