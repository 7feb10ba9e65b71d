// The trend variables of a rate or frequency session of trends: the year variable the Statistic page offers and the
// session chose (Original Trend) and its trend form (Trend), whose groupings are the variable's, then each of its
// groups of several years as a percent change and as an annual percent change, then every single year of the groups.
// The page builds them at every store of a trend session; a session that lacks them is completed so.
#pragma once

#include <string>
#include <vector>

#include "engine/prerun/pre_run_checks.h"

class QmFormat;
class TObDatabase;
class TSession;
class TWindow;

// Whether a line of the format is exactly one range of several values (a group of years).
bool HasMultiYearGrouping(const QmFormat& format);

// The year variables a trend session may choose, in the database's order: its year variable ("YearVar") when its
// format has a group of several years, then the user's regroupings of it (neither hidden nor merged) that have one,
// from the last defined. None when the database names no year variable.
std::vector<std::string> OfferedTrendVariables(TObDatabase& database);

// Whether the database offers trends on frequencies: it names a year variable, does not disable them
// ("DisableFrequencyTrends") and offers a year variable to choose.
bool FrequencyTrendsOffered(TObDatabase& database);

// Adds the year variable of the name and its trend form to the session (off the table). False after the refusal
// "Unable to find the trend variable." when the database has no format of the name or of the field under it, or a
// merged variable's groupings failed their check (a window given shows them). A
// variable whose groups hold more than 1000 years together raises the library's exception that says so.
bool AddTrendVariables(TSession& session, TObDatabase& database, const std::string& name, TPreRunAnswers& answers,
                       TWindow* window = nullptr);

// What the Statistic page completes of the trends of a rate or frequency session when it stores it. Trends on
// frequencies that the database does not offer (FrequencyTrendsOffered) are turned off, and percentages with trends on
// frequencies too. A trend session that lacks either trend
// variable gets both again from its Original Trend variable when the database offers it (a user's regrouping the
// session holds is offered to the database first), else from the database's year variable; a session without trends
// loses any trend variable. False after the refusal of a trend variable that cannot be built.
bool CompleteTrendVariables(TSession& session, TObDatabase& database, TPreRunAnswers& answers);
