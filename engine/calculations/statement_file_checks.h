// The session's selection statements against the data files the run searches them in, for the run's check of the
// session against its database, before any record is read: each statement is parsed as the run's search parses it
// (the same relate tree, the same parser), so that its file and field names, its values and the fields it compares
// with are those the files hold. The reading of the session checked the statements' form already
// (session_statement_checks.h).
#pragma once

class TSession;

// Every subset's statement over the first case file (with the related file when the session links it: file link
// type 1 or 3), the population-and-case and age selections and the database's population selection of a rate or
// prevalence session also over the first population file, the statements of an MP-SIR session's referent rates that
// its cohort takes over over its case file; a failure is raised as "Invalid File - "Line<n>" in section
// [Subset<i>] is not a selection statement on the fields of the case files (<reason>): "<line>"" (population files
// likewise). A rate or frequency session that counts from summary files: every field of the statements its count pass
// runs on them (its selections and the standard selections they carry) must be one the summary file holds, else
// "Use Summary Files" is refused naming the field. Files that cannot be opened are left to the run, which tells that
// in its own words.
void CheckStatementsAgainstFiles(const TSession& session);
