// What the session pages other than the Data page take from the database's section when they load a saved session and
// store it, in one home for the copy of a saved session that runs (the Data page's store is SetSessionFromDatabase):
// each page calls the same engine function for what it shows and stores, so a saved session runs as the program's
// pages store it over the database as it is now.
#pragma once

#include "engine/prerun/pre_run_checks.h"

class TObDatabase;
class TSession;

// The rate and prevalence Statistic pages' statistic (StoreStatisticFromDatabase: what "AgeVar", "YearVar",
// "PopHeader" and the standard populations offer), the Statistic page's standard population
// (CompleteStandardPopulation: "StdMilDefaultVal", the database's and its age
// variable's standard populations), the Selection page's selections (StoreSelectionsFromDatabase: the standard
// selections' variables, "PersonIDVars", "SelectFirstMatchingRecord", "SeqNumVar", "MicroConfvar", "ActFollowvar",
// "RptSrcvar", "FirstMaligVar"), the MP-SIR Events page's outcome analysis and early exit (StoreEventsFromDatabase:
// "MPSIRForceSingleOutcome", "Behavar") and the Output page's minimum of cases (StoreMinimumCases: "FreqRateMinCases",
// "SurvivalMinCases"), and the prevalence Cohorts page's expected-rate table (StoreCohortsRateTable); the pages'
// notices are told through answers.
void StorePagesFromDatabase(TSession& session, TObDatabase& database, TPreRunAnswers& answers);
