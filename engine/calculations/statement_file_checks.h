// The session's selection statements against the data files the run searches them in, for the run's check of the
// session against its database, before any record is read: each statement is parsed as the run's search parses it
// (the same relate tree, the same parser), so that its file and field names, its values and the fields it compares
// with are those the files hold. The reading of the session checked the statements' form already
// (session_statement_checks.h).
#pragma once

class TCalc;
class TSession;

// Every subset's statement over the first case file (with the related file when the session links it: file link
// type 1 or 3), the population-and-case and age selections and the database's population selection of a rate or
// prevalence session also over the first population file, the statements of an MP-SIR session's referent rates that
// its cohort takes over over its case file; a failure is raised as "Invalid File - "Line<n>" in section
// [Subset<i>] is not a selection statement on the fields of the case files (<reason>): "<line>"" (population files
// likewise). The standard selections the session reads (the special strings "field~value...", ReadsExclusion), each
// value as the clause the run makes of it, over the first case file, and the known age, sex and limited-use ones of a
// rate or prevalence session also over the first population file; a failure is raised as "Invalid File - "<name>~<n>"
// in section [SpecialStrings] is not a field of the case files, "~" and values of that field that its selection keeps
// (<reason>): "<text>""; likewise the codes of the vital-status key that a survival, prevalence or MP-SIR run compares
// its field with. A rate or frequency session's count pass from summary files: every field of the statements it
// runs on them (its selections and the standard selections they carry) must be one the summary file holds, else "Use
// Summary Files" is refused naming the field. The statements of the merged variables' groupings, as the record passes
// search them for each grouping's records, over the first case file and, for a count from summary files, over the
// first summary file: a failure is raised as "Invalid File - "RawLabel<g>Line<n>" in section [Var<v>] is not a
// selection statement on the fields of the case files (<reason>): "<line>"", and a field the summary files lack as the
// refusal of "Use Summary Files" naming the variable and the field. The files are those the calculation's set-up
// opened (calc, created with the session; TCalc::GetPreparedSource), or opened here where it opened none; files that
// cannot be opened are left to the run, which tells that in its own words.
void CheckStatementsAgainstFiles(const TSession& session, const TCalc& calc);
