// The parameters from 20 on of a limited-duration prevalence session.
#pragma once

#include <cstdint>

#include "engine/session/session_parameters.h"

namespace prevalence_parameters {

using namespace session_parameters;

inline constexpr int32_t kMultiplePrimaryType = 20;
inline constexpr int32_t kPrevalenceMonth = 21;
inline constexpr int32_t kPrevalenceYear = 22;
inline constexpr int32_t kStatisticType = 23;  // the type of prevalence statistic
inline constexpr int32_t kStdErrorsAndLimits = 24;
inline constexpr int32_t kGeographicIndicator = 25;
inline constexpr int32_t kConfidenceLimit = 26;
inline constexpr int32_t kDisplayByTimePrior = 27;  // display by the time prior to the prevalence date
inline constexpr int32_t kIntervalYears = 28;       // 1: discrete intervals, else cumulative
inline constexpr int32_t kSurvivalMethod = 29;
inline constexpr int32_t kExcludeDeathCertificates = 30;  // and autopsy only
inline constexpr int32_t kStandardPrevalenceTable = 31;
inline constexpr int32_t kSurvivalSummary = 32;
inline constexpr int32_t kDetailedSurvival = 33;
inline constexpr int32_t kDecimalPlaces = 34;  // of proportions
inline constexpr int32_t kHideBelowMinimum = 35;
inline constexpr int32_t kMinimumCases = 36;
inline constexpr int32_t kCasesAliveFirstInterval = 37;
inline constexpr int32_t kMinimumFirstInterval = 38;
inline constexpr int32_t kCasesLastUsedInterval = 39;
inline constexpr int32_t kMinimumLastInterval = 40;
inline constexpr int32_t kMaxIntervals = 41;
inline constexpr int32_t kMidYearPopulations = 42;
inline constexpr int32_t kRateTableId = 43;
inline constexpr int32_t kMinimumAge = 44;
inline constexpr int32_t kMaximumAge = 45;
inline constexpr int32_t kStandardPopulationYear = 46;
inline constexpr int32_t kDurationYears = 47;
inline constexpr int32_t kIntervalsToTotals = 48;  // totals over all intervals
inline constexpr int32_t kRunWithAgeDx = 49;
inline constexpr int32_t kCutPointMonths = 50;  // durations in months, else years
inline constexpr int32_t kUseMinPopulation = 51;
inline constexpr int32_t kMinPopulation = 52;

}  // namespace prevalence_parameters
