// The checks of a session's selection statements that need no database, made with the other checks of its values
// (TSession::CheckValues) by the readers and writers of both forms: every subset is of a code of the list, each type
// once; every statement reads as lines of the statement editor and parses as the search parses it, its file and
// field names and its values left to the check against the database. A subset of a type the session's kind does not
// use is read (older records hold them) and refused for a run (TSession::CheckForCalculation). Each refusal is one
// sentence that names the subset's section, the key ("Type", or the line "Line"n at which the statement fails), the
// value and the rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TSession;
class TSessionVar;

// The subset types a session of the kind holds: those its dialogs store (the kind's selection statements, the
// survival kind's unknown cause of death and period years) and the database's own selections that the set-up from
// the database adds (types 6 to 8, and 13 for prevalence). A subset of any other type would be read and then ignored
// by the kind's calculation.
bool HoldsSubsetType(int32_t kind, int32_t type);

// Checks the session's subsets, whose sections the text form names prefix + n ("Subset" or, in a nested rate
// session, "RateSubset").
void CheckSubsetStatements(const TSession& session, const char* prefix);

// Every subset of the session is of a type its kind holds (HoldsSubsetType): a run ignores any other.
void CheckSubsetTypesForRun(const TSession& session);

// The statements of a merged variable's groupings (their raw labels), checked as a subset's are and refused at the
// line "RawLabel"n"Line"m of the variable's section.
void CheckMergedStatements(const TSessionVar& variable, const std::string& section);

// The refusal of a statement at a place in it (a byte offset; the statement's length for its end), raised as the
// class's library exception: "Invalid File - "<lineKey><n>" in section <section> is not <expected> (<reason>):
// "<line>"", the line the place lies on (at the end, the last line that holds anything), the reason without its
// final period. A subset's lines are keyed "Line", a merged grouping's "RawLabel"n"Line".
[[noreturn]] void RaiseStatementRefusal(const char* className, const std::string& section, const std::string& lineKey,
                                        const std::string& statement, size_t position, const std::string& expected,
                                        std::string reason);
