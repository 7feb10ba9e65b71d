// The rules a survival session keeps before it runs, shared by the survival checks before a run and the survival
// calculation's set-up: each rule answers the dialog's refusal (its message and the setting it is about) or nothing.
// The checks that need the database or the user are made by the checks before a run alone (engine/prerun), which
// apply these rules in the dialog's order. A few rules bound values that the dialog's pages offer within their lists
// or edits (the months, the years, the interval numbers, the confidence level, the expected-rate table, the period
// estimate years).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/session/session_refusal.h"

class TObDatabase;
class TSession;

namespace surv_rules {

// Statistics 9 and 10 need a cause-of-death variable.
TSessionCheck CauseOfDeath(const TSession& session);
// The special intervals parse and stay within the intervals; largest receives the greatest special interval.
TSessionCheck SpecialIntervals(const TSession& session, int32_t& largest, bool& messageFlag);
// Period: years per cohort and maximum years above 0. Otherwise: intervals and months per interval above 0, single
// months under Kaplan-Meier. (The period years of data and estimate years need the database: the checks before a
// run make them.)
TSessionCheck IntervalSettings(const TSession& session);
// The summary cells, the cells per page, the summary columns and the foundation cells within their limits.
TSessionCheck MatrixSize(const TSession& session);
TSessionCheck StandardErrors(const TSession& session);
TSessionCheck ZTests(const TSession& session);
// The summary intervals of a cumulative summary, with the greatest special interval of SpecialIntervals.
TSessionCheck SummaryIntervals(const TSession& session, int32_t largestSpecial, bool& messageFlag);
TSessionCheck PositiveValues(const TSession& session);
TSessionCheck Output(const TSession& session);
TSessionCheck SummaryStatistics(const TSession& session);

// The values that the pages offer only from their lists and edits: cut-off and lost-to-follow-up months 1 to 12 and
// years 1801 to 2050 (the year codes 1 to 250), interval numbers of at most four digits, a confidence level above 0
// and below 100, an expected-rate table for the statistics that read one, and for the period method estimate years
// that the Parameters page would keep.
TSessionCheck OfferedValues(const TSession& session);

// The values the pages offer from the database's lists: cut-off and lost-to-follow-up years that the end date's year
// variable holds, and for a statistic that reads expected rates a table of the catalogue the Statistic page offers
// from (one the catalogue left out is refused with the reason).
TSessionCheck DatabaseValues(const TSession& session, TObDatabase& database);

// The variables the period method calculates stand on no table axis: the run leaves the estimate years out of the
// table's variables (in any survival session) and adds the contributing life page years as its last one itself. A
// session file may place them on one; the Table page loads them as the file places them.
TSessionCheck PeriodVariables(const TSession& session);

// The period estimate years of a text of their form (special string 62) in the order the calculation takes them:
// from the last range to the first, each range from its high year down. Raises the library's exception when the
// text does not read.
std::vector<int32_t> EstimateYearsInRunOrder(const char* text);

// Every rule above but DatabaseValues in the dialog's order; the first refusal is raised as the library's exception.
void CheckForRun(const TSession& session);

}  // namespace surv_rules
