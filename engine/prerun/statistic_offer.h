// The statistics the rate and prevalence Statistic pages offer over a database, and the one they keep of a session's
// choice when they load it: a statistic the database cannot give moves to one it can, on the page and in the copy
// of a saved session that runs alike.
#pragma once

#include <cstdint>

class TObDatabase;
class TSession;

// Whether the rate statistic adjusts for age: age-adjusted rates or trends.
bool IsAgeAdjusted(int32_t statistic);

// Whether the database can age-adjust: a standard population section with entries (for a local database also the
// user's own) and an age variable ("AgeVar").
bool CanAgeAdjust(TObDatabase& database);

// Whether the database's population header ("PopHeader") names a file that opens.
bool HasPopulationHeader(TObDatabase& database);

// The rate statistic the Statistic page keeps of the one chosen, as it checks what the database offers, in this order:
// age-adjusted trends without age adjustment become trends, age-adjusted trends without a year variable age-adjusted
// rates, trends without a year variable rates, age-adjusted rates without age adjustment rates.
int32_t AvailableRateStatistic(int32_t statistic, bool ageAdjustment, bool yearVariable);

// A trend statistic while no trend variable is offered falls back to rates, age-adjusted trends to age-adjusted rates.
int32_t RateStatisticWithTrendVariables(int32_t statistic, bool trendVariables);

// The prevalence statistic the Statistic page keeps: age-adjusted prevalence without populations or age adjustment
// becomes crude prevalence, crude prevalence without populations counts.
int32_t AvailablePrevalenceStatistic(int32_t statistic, bool populations, bool ageAdjustment);

// The statistic of a rate or prevalence session as its Statistic page keeps it over the database (a rate session moved
// off age adjustment loses the variables off the table that adjusted it); other kinds are left as they are.
void StoreStatisticFromDatabase(TSession& session, TObDatabase& database);
