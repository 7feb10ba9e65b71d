// The years of data the period method has in a database: the year codes of the begin year variable, kept below the
// end year variable's last year (whose cases have no year of survival after it), how many years of data they give,
// and a session's period estimate years checked against them.
#pragma once

#include <cstdint>
#include <string>

#include "engine/survival/surv_parameter_texts.h"

class TObDatabase;
class TSession;

// The year codes of a variable of the database; none for an empty name or a variable without a format.
TYearCodes YearCodesOf(TObDatabase& database, const std::string& variable);
// The begin year variable's year codes, the high end below the end year variable's high end.
TYearCodes BeginYearCodes(TObDatabase& database, const std::string& beginYear, const std::string& endYear);
// The years of data of begin year codes: 0 without a usable begin year.
int32_t YearsOfData(const TYearCodes& begin);

// The session's begin and end year variables: special strings 8 and 11 up to their first "~".
std::string BeginYearVariable(const TSession& session);
std::string EndYearVariable(const TSession& session);
// The years of data of the session's begin and end year variables: the most that the years per cohort and the
// maximum years of survival may need together.
int32_t PeriodYearsOfData(const TSession& session, TObDatabase& database);
// The session's period estimate years (special string 62) checked against the session's begin years, maximum years of
// survival and years per cohort.
TEstimateYears CheckSessionEstimateYears(const TSession& session, TObDatabase& database);
