// The variables the survival Parameters page adds to a session as it stores it, after the parameters they are built
// from: the survival intervals and summary intervals that form the rows of the life tables and summaries, the period
// estimate years with the life pages that contribute to them and the selection of their diagnosis years, and the
// columns of a survival case listing. They have no field of their own; a session file that lacks them, or holds them
// built from other parameters, runs with them as the page builds them, and one the page stored keeps its own.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/prerun/pre_run_checks.h"

class TObDatabase;
class TSession;

// The survival intervals ("Interval": the life-table intervals, labelled "<1 yr", "1-<2 yr", ... or in months, the
// zeroth interval first with survival_parameters::kZerothInterval, then the special intervals of the session's Interval
// text, each labelled as a special interval from the begin date or as a conditional one (IntervalLabel)) and the
// summary intervals ("Summary Interval": those of the MatrixInterval text, then with kSpecialInSummary the special
// intervals), both Not Applicable and Calculated on the field of the age in years, named by special strings 57 and 58.
// Under the period method the intervals are the months of the maximum cohort years and the summary intervals those
// years. A variable of either name that the session holds takes the built one's groupings and members in its place on
// its dimension; otherwise they are added.
void AddIntervalVariables(TSession& session);

// Under the period method, when the estimate years (special string 62) pass their check (CheckSessionEstimateYears,
// which tells nothing): the begin year variable off the table (unless the session holds it there), "Period Estimate
// Years (Calculated)" with a grouping per estimate year, "Contributing Life Page Years (Calc)" with a grouping per
// life page that contributes (the years per cohort of survival_parameters::kPeriodIntervalYears each), both in place
// of the session's variables of their names, and the selection of the diagnosis years of those life pages (the
// session's first subset of the Period Years type, or a new one). A begin year variable without a format in the
// database is told through answers and left out, as the page leaves it out.
void AddPeriodVariables(TSession& session, TObDatabase& database, TPreRunAnswers& answers);

// The special strings of the fields a survival case listing lists, in its order: the age in years, the expected-rate
// table's other variables, the vital status, the begin and end dates and the date of the age calculation.
std::vector<int32_t> SurvivalListedFields(const TSession& session);

// The calculated columns of a survival case listing, each a copy of the listed variable of its field without its
// groups and in place of the session's variable of its name: "End Calc Vital Status (Adjusted)" with the outcomes
// (Alive, Dead, ...), "Begin Calc Age (Adjusted)", "Number of Intervals (Calculated)" and, for relative survival and
// the crude probability using expected survival, "Cumulative Expected (Calculated)" and "Final Interval Expected
// (Lookup)". A session without the listed variable of a column's field raises the library's exception.
void AddCalculatedListingColumns(TSession& session);

// The columns of a survival case listing: survival_parameters::kCaseListing := 1; the database variables of the age in
// years, the expected-rate table's other variables, the vital status, the begin and end dates and the date of the age
// calculation, each unless the table or the listing has it; then the calculated "End Calc Vital Status (Adjusted)",
// "Begin Calc Age (Adjusted)", "Number of Intervals (Calculated)" and, for relative survival and the crude probability
// using expected survival, "Cumulative Expected (Calculated)" and "Final Interval Expected (Lookup)", each in place
// of the session's variable of its name. A listed field without a format in the database is told through answers and
// left out; a calculated column whose field is not in the session then raises the library's exception.
void AddCaseListingVariables(TSession& session, TObDatabase& database, TPreRunAnswers& answers);

// What the Parameters page adds to a survival session, in the order of its store: the period variables under the
// period method, then the case-listing columns (kCaseListing set) or else the interval variables. The calculated
// variables of the page's names that it would not add for the session's statistic and case listing are removed (and,
// in a case listing, the interval variables' names in special strings 57 and 58).
void CompleteSurvivalPageVariables(TSession& session, TObDatabase& database, TPreRunAnswers& answers);
