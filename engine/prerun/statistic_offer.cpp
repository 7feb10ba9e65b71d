/*
 * Moves a session's statistic to one the database can give. The small functions decide from plain
 * flags, and StoreStatisticFromDatabase gathers those flags from the database, applies the
 * functions and stores the result. A rate passes two stages, first age adjustment and year
 * variable, then the offered trend variables; a prevalence passes one.
 */
#include "engine/prerun/statistic_offer.h"

#include <fstream>

#include "engine/catalog/ob_data_location.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/special_variable_kinds.h"
#include "engine/prerun/trend_variables.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_exception.h"
#include "library/io/qm_ini_section.h"

namespace {

// The variables off the table that adjust the rates for age, which the Statistic page stores only for an age-adjusted
// statistic (the dialog empties the session before its pages store it).
void RemoveAgeAdjustmentVariables(TSession& session) {
  // Runs from the last position down, so that a removal does not shift the positions still to be
  // visited.
  for (int32_t n = session.GetNumVariables() - 1; n >= 0; --n) {
    const TSessionVar& variable = *session.GetVariables()[static_cast<size_t>(n)];
    if (variable.GetDimension() == TSessionVar::kNotApplicable &&
        (variable.GetType() == TSessionVar::kPopulation || variable.GetType() == TSessionVar::kOriginalAge)) {
      session.RemoveVariableFromItsDimension(n);
    }
  }
}

}  // namespace

bool IsAgeAdjusted(int32_t statistic) {
  return statistic == statistic_codes::kAgeAdjustedRates || statistic == statistic_codes::kAgeAdjustedTrends;
}

bool CanAgeAdjust(TObDatabase& database) {
  const bool ageVariable = database.HasSpecialVar(special_variable::kAge, false);
  const auto usable = [ageVariable](const QmIniSection* section) {
    return section != nullptr && section->GetNumLines() > 0 && ageVariable;
  };
  // The user's section is consulted only for a local database whose own section is not usable;
  // both need the age variable.
  return usable(database.GetStdMilSection(false)) || (database.IsLocal() && usable(database.GetStdMilSection(true)));
}

bool HasPopulationHeader(TObDatabase& database) {
  const QmString header = database.GetSectionValue("PopHeader");
  if (header.IsEmpty()) {
    return false;
  }
  // Without a data location the header's name is tried as a path as it stands.
  const TObDataLocation* location = database.GetDataLocation();
  const QmString path = location != nullptr ? location->LocateFile(header) : header;
  return std::ifstream(path.GetCString()).is_open();
}

// The order of the tests lets one fall lead to the next. Age-adjusted trends with neither age
// adjustment nor a year variable become crude trends at the first test and crude rates at the
// third. With age adjustment but no year variable they stop at age-adjusted rates.
int32_t AvailableRateStatistic(int32_t statistic, bool ageAdjustment, bool yearVariable) {
  if (statistic == statistic_codes::kAgeAdjustedTrends && !ageAdjustment) {
    statistic = statistic_codes::kCrudeTrends;
  }
  if (statistic == statistic_codes::kAgeAdjustedTrends && !yearVariable) {
    statistic = statistic_codes::kAgeAdjustedRates;
  }
  if (statistic == statistic_codes::kCrudeTrends && !yearVariable) {
    statistic = statistic_codes::kCrudeRates;
  }
  if (statistic == statistic_codes::kAgeAdjustedRates && !ageAdjustment) {
    statistic = statistic_codes::kCrudeRates;
  }
  return statistic;
}

int32_t RateStatisticWithTrendVariables(int32_t statistic, bool trendVariables) {
  if (trendVariables) {
    return statistic;
  }
  return statistic == statistic_codes::kAgeAdjustedTrends ? statistic_codes::kAgeAdjustedRates
         : statistic == statistic_codes::kCrudeTrends     ? statistic_codes::kCrudeRates
                                                          : statistic;
}

int32_t AvailablePrevalenceStatistic(int32_t statistic, bool populations, bool ageAdjustment) {
  // Without populations both tests apply, so age-adjusted prevalence passes through crude
  // prevalence and ends as counts.
  if (statistic == statistic_codes::kAgeAdjustedPrevalence && !(populations && ageAdjustment)) {
    statistic = statistic_codes::kCrudePrevalence;
  }
  if (statistic == statistic_codes::kCrudePrevalence && !populations) {
    statistic = statistic_codes::kPrevalenceCounts;
  }
  return statistic;
}

void StoreStatisticFromDatabase(TSession& session, TObDatabase& database) try {
  const int32_t statistic = session.GetStatistic();
  // A rate session with a statistic outside this range fails the second branch too and keeps what
  // it has.
  if (session.GetSessionType() == TSession::kRate && statistic >= statistic_codes::kCrudeRates &&
      statistic <= statistic_codes::kAgeAdjustedTrends) {
    const int32_t available = AvailableRateStatistic(statistic, CanAgeAdjust(database),
                                                     database.HasSpecialVar(special_variable::kYear, false));
    const int32_t kept = RateStatisticWithTrendVariables(available, !OfferedTrendVariables(database).empty());
    session.SetStatistic(kept);
    // The statistic before the change is compared with the one kept, so a session that was not
    // age-adjusted to begin with keeps its variables.
    if (IsAgeAdjusted(statistic) && !IsAgeAdjusted(kept)) {
      RemoveAgeAdjustmentVariables(session);
    }
  } else if (session.GetSessionType() == TSession::kPrevalence) {
    session.SetStatistic(
        AvailablePrevalenceStatistic(statistic, HasPopulationHeader(database), CanAgeAdjust(database)));
  }
}
QM_TRAIL("StoreStatisticFromDatabase()", "StatisticOffer")
