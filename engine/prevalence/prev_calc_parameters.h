// The session parameters and special strings the limited-duration prevalence calculation reads.
#pragma once

#include <cstdint>

namespace prev_calc {

// Session parameters.
inline constexpr int32_t kStatistic = 0;
inline constexpr int32_t kPopulationDivisor = 15;
inline constexpr int32_t kMultiplePrimaryType = 20;
inline constexpr int32_t kPrevalenceMonth = 21;
inline constexpr int32_t kPrevalenceYear = 22;
inline constexpr int32_t kStdErrorsAndLimits = 24;
inline constexpr int32_t kConfidenceLimit = 26;
inline constexpr int32_t kSurvivalMethod = 29;
inline constexpr int32_t kStandardPrevalenceTable = 31;
inline constexpr int32_t kSurvivalSummary = 32;
inline constexpr int32_t kDetailedSurvival = 33;
inline constexpr int32_t kDecimalPlaces = 34;
inline constexpr int32_t kHideBelowMinimum = 35;
inline constexpr int32_t kMinimumCases = 36;
inline constexpr int32_t kCasesAliveFirstInterval = 37;
inline constexpr int32_t kMinimumFirstInterval = 38;
inline constexpr int32_t kCasesLastUsedInterval = 39;
inline constexpr int32_t kMinimumLastInterval = 40;
inline constexpr int32_t kMaxIntervals = 41;
inline constexpr int32_t kMinimumAge = 44;
inline constexpr int32_t kMaximumAge = 45;
inline constexpr int32_t kDurationYears = 47;
inline constexpr int32_t kRunWithAgeDxVar = 49;
inline constexpr int32_t kUseMinimumPopulation = 51;
inline constexpr int32_t kMinimumPopulation = 52;

// Statistics.
inline constexpr int32_t kCrudePrevalence = 12;
inline constexpr int32_t kAgeAdjustedPrevalence = 13;
inline constexpr int32_t kPrevalenceCounts = 14;

// Special strings.
inline constexpr int32_t kVitalStatusVar = 12;
inline constexpr int32_t kPersonIdVars = 25;
inline constexpr int32_t kFootnote = 36;
inline constexpr int32_t kAgeVarValues = 48;

// Years are stored as years after 1800.
inline constexpr int32_t kYearBase = 1800;

inline constexpr const char* kClassName = "PrevCalc";

}  // namespace prev_calc
