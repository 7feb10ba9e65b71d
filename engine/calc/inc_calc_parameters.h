// The session parameters and special strings that the rate and frequency calculation reads, by their numbers.
#pragma once

#include <cstdint>

namespace inc_calc {

inline constexpr const char* kClassName = "TIncCalc";

// Parameters.
inline constexpr int32_t kStatistic = 0;
inline constexpr int32_t kUseSummaryFiles = 3;
inline constexpr int32_t kPrimaryDataType = 4;
inline constexpr int32_t kSelectionType = 5;
inline constexpr int32_t kFileLinkType = 11;
inline constexpr int32_t kPopulationDivisor = 15;
inline constexpr int32_t kPercentagesDimension = 20;
inline constexpr int32_t kMaximumAge = 21;
inline constexpr int32_t kStandardPopYear = 23;
inline constexpr int32_t kPLevelRate = 24;
inline constexpr int32_t kPLevelApc = 25;
inline constexpr int32_t kPLevelApcToZero = 26;
inline constexpr int32_t kPLevelApcToApc = 27;
inline constexpr int32_t kStdErrorConfIntervals = 28;
inline constexpr int32_t kMinCasesForRate = 29;
inline constexpr int32_t kRatesAsCasesPer = 30;
inline constexpr int32_t kPValuesForApc = 31;
inline constexpr int32_t kOneYearForPc = 32;
inline constexpr int32_t kNonWeightedApcs = 33;
inline constexpr int32_t kMinimumAge = 34;
inline constexpr int32_t kDefaultDecimalPlaces = 35;
inline constexpr int32_t kTrendsOnFrequencies = 36;
inline constexpr int32_t kIncludeCountRows = 37;
inline constexpr int32_t kBlankRatesAndPops = 39;
inline constexpr int32_t kStdSelectionMalignant = 40;
inline constexpr int32_t kIncludeRateRatios = 41;
inline constexpr int32_t kRateRatioOverlap = 42;
inline constexpr int32_t kUseMinPopulation = 43;
inline constexpr int32_t kMinPopulation = 44;
inline constexpr int32_t kModifiedGamma = 45;

// Primary data types.
inline constexpr int32_t kPopulationData = 1;
inline constexpr int32_t kExpectedRateData = 3;
inline constexpr int32_t kAccountingData = 4;

// Special strings.
inline constexpr int32_t kGeographicVar = 2;
inline constexpr int32_t kAgeVar = 1;
inline constexpr int32_t kCountVar = 3;
inline constexpr int32_t kFootnote = 36;

// Statistic kinds of the columns (the column label's flag word is the kind + 0x30).
inline constexpr uint32_t kRateKind = 64;
inline constexpr uint32_t kErrorKind = 128;
inline constexpr uint32_t kLimitKind = 256;
inline constexpr uint32_t kCountKind = 512;
inline constexpr uint32_t kPopulationKind = 1024;
inline constexpr uint32_t kPercentKind = 2048;
inline constexpr uint32_t kCumulativeKind = 0x4000;
inline constexpr uint32_t kRatioKind = 0x8000;
inline constexpr uint32_t kRatioLimitKind = 0x10000;
inline constexpr uint32_t kRatioPValueKind = 0x20000;
// Row kinds of a trend variable's rows.
inline constexpr uint32_t kPcRowKind = 4096;
inline constexpr uint32_t kApcRowKind = 8192;
inline constexpr uint32_t kLabelFlagBase = 0x30;

}  // namespace inc_calc
