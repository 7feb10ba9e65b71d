// The copy of a session that runs, made alike on every road from a session to its run: the program's Execute (on
// this computer and on a server), run-session (with or without --data, and --server), make-samples and the fuzz
// targets of whole calculations. What Execute checks, asks, adds and completes happens here, in Execute's order; the
// calculation's own set-up (which reads no record) follows on the roads that run here.
#pragma once

#include <cstdint>

class TObDatabase;
class TPreRunAnswers;
class TSession;

// Where the copy runs: on this computer, which reads the database's data files, or as a job on a computation server,
// which reads its own.
enum class TRunPlace : uint8_t { kHere, kServer };

// What the session holds of its database: what the session dialog's pages stored from it just now, or what a saved
// file holds, which the database may have changed since (its files, its special variables, its divisor).
enum class TSessionForm : uint8_t { kStoredByPages, kSaved };

// Turns the session, as stored, into the copy that runs, in the order of the program's Execute:
//  0. a saved session takes what the pages store from the database at every store (StorePagesFromDatabase, then the
//     Data page's SetSessionFromDatabase), here once the tables it names the rate files by are found among the
//     database's (CheckSessionChoices);
//  1. here, its values checked against the database (CheckSessionAgainstDatabase): a value the database cannot hold
//     is raised as the library's exception in the readers' sentence, before any box;
//  2. what the pages complete or refuse when they store it for a run (the summary files narrowed by the merged
//     variables' fields among them);
//  3. the variables only a run needs (AddRunVariables), so that the checks see them;
//  4. the kind's checks and the database's variable rules (CheckSessionBeforeRun), answered by answers;
//  5. what Execute settles without asking (PrepareSessionForRun).
// The boxes, and the refusals raised, name the variables and subsets by their sections in the session as it was
// given, and the special strings the database's store sets by their keys of database.ini (InDatabaseTerms). False when
// a page, a check or a rule refused, or a question was answered No; the session may then be part-way mended.
bool MakeRunCopy(TSession& session, TObDatabase& database, TPreRunAnswers& answers, TRunPlace place, TSessionForm form);

// MakeRunCopy that raises a refusal or a No as the library's exception (the answers' own raise first when they do).
void MakeRunCopyOrRaise(TSession& session, TObDatabase& database, TPreRunAnswers& answers, TRunPlace place,
                        TSessionForm form);
