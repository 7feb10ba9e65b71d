// The parameters from 20 on of a rate session. Frequency sessions share the numbers and their meanings
// (frequency_parameters.h); a few of them serve frequency sessions only.
#pragma once

#include <cstdint>

#include "engine/session/session_parameters.h"

namespace rate_parameters {

using namespace session_parameters;

inline constexpr int32_t kPercentagesDimension = 20;  // frequency: None, Row, Column
inline constexpr int32_t kMaximumAge = 21;
inline constexpr int32_t kGeographicIndicator = 22;
inline constexpr int32_t kStandardPopulationYear = 23;
// The p-levels of the rate, the annual percent change, its test against zero and two changes against each other.
inline constexpr int32_t kPLevelRate = 24;
inline constexpr int32_t kPLevelApc = 25;
inline constexpr int32_t kPLevelApcToZero = 26;
inline constexpr int32_t kPLevelApcToApc = 27;
inline constexpr int32_t kStdErrorsAndIntervals = 28;
inline constexpr int32_t kMinCasesForRate = 29;
inline constexpr int32_t kRatesAsCasesPer = 30;
inline constexpr int32_t kPValuesForApc = 31;
inline constexpr int32_t kOneYearForPc = 32;
inline constexpr int32_t kNonWeightedApcs = 33;
inline constexpr int32_t kMinimumAge = 34;
inline constexpr int32_t kDefaultDecimalPlaces = 35;
inline constexpr int32_t kTrendsOnFrequencies = 36;  // frequency
inline constexpr int32_t kIncludeCountRows = 37;     // frequency
inline constexpr int32_t kMpSirReferentRates = 38;   // the nested referent-rate session of an MP-SIR session
inline constexpr int32_t kBlankRatesAndPops = 39;
inline constexpr int32_t kStdSelectionMalignant = 40;
inline constexpr int32_t kIncludeRateRatios = 41;
inline constexpr int32_t kRateRatioOverlap = 42;
inline constexpr int32_t kUseMinPopulation = 43;
inline constexpr int32_t kMinPopulation = 44;
inline constexpr int32_t kModifiedGamma = 45;
inline constexpr int32_t kNormalRatioIntervals = 46;

}  // namespace rate_parameters
