// The session parameters, special strings and subset types the survival calculation reads.
#pragma once

#include <cstdint>

namespace surv_calc {

// Session parameters.
inline constexpr int32_t kStatistic = 0;
inline constexpr int32_t kRateTableId = 20;
inline constexpr int32_t kGeneralStdSelections = 16;
inline constexpr int32_t kStdSelections = 21;
inline constexpr int32_t kCutoffMonth = 22;
inline constexpr int32_t kCutoffYear = 23;
inline constexpr int32_t kLostMonth = 24;
inline constexpr int32_t kLostYear = 25;
inline constexpr int32_t kNumIntervals = 26;
inline constexpr int32_t kMonthsPerInterval = 27;
inline constexpr int32_t kZTestInterval = 28;
inline constexpr int32_t kStandardLifeTable = 29;
inline constexpr int32_t kAdjustOverOne = 30;
inline constexpr int32_t kAdjustIncreasing = 31;
inline constexpr int32_t kSePercentage = 32;
inline constexpr int32_t kMinimumCases = 33;
inline constexpr int32_t kHeterogeneity = 39;
inline constexpr int32_t kExcludeUnknownCause = 41;
inline constexpr int32_t kCensorUnknownCause = 42;
inline constexpr int32_t kDecimalPlaces = 43;
inline constexpr int32_t kCaseListing = 44;
inline constexpr int32_t kSePercentageOn = 45;
inline constexpr int32_t kSuppressUnderMinimum = 46;
inline constexpr int32_t kShowPercentages = 47;
inline constexpr int32_t kPeriodMethod = 48;
inline constexpr int32_t kPeriodIntervalYears = 49;
inline constexpr int32_t kPeriodDetail = 50;
inline constexpr int32_t kConfidenceLevel = 52;
// The single period estimate year of sessions saved without the estimate years (special string 62).
inline constexpr int32_t kPeriodSingleYear = 53;
inline constexpr int32_t kKaplanMeier = 54;
inline constexpr int32_t kSpecialInSummary = 55;
inline constexpr int32_t kZerothInterval = 56;
inline constexpr int32_t kCumulativeSummary = 58;
inline constexpr int32_t kPeriodMaxYears = 59;
inline constexpr int32_t kIncludeOtherCause = 60;

// Statistics.
inline constexpr int32_t kRelativeSurvival = 5;
inline constexpr int32_t kObservedSurvival = 6;
inline constexpr int32_t kCrudeProbSurvival = 7;
inline constexpr int32_t kCauseSpecific = 9;
inline constexpr int32_t kCauseSpecificProb = 10;

// Special strings.
inline constexpr int32_t kAgeVar = 1;
inline constexpr int32_t kOtherRateVar1 = 4;
inline constexpr int32_t kBeginMonthVar = 7;
inline constexpr int32_t kBeginYearVar = 8;
inline constexpr int32_t kEndMonthVar = 10;
inline constexpr int32_t kEndYearVar = 11;
inline constexpr int32_t kVitalStatusVar = 12;
inline constexpr int32_t kMicroscopicVar = 13;
inline constexpr int32_t kActiveFollowUpVar = 14;
inline constexpr int32_t kBehaviorVar = 15;
inline constexpr int32_t kSequenceVar = 16;
inline constexpr int32_t kReportSourceVar = 17;
inline constexpr int32_t kOtherRateVar2 = 18;
inline constexpr int32_t kAgeInYearsVar = 19;
inline constexpr int32_t kAgeCalcMonthVar = 20;
inline constexpr int32_t kAgeCalcYearVar = 21;
inline constexpr int32_t kOtherRateVar3 = 28;
inline constexpr int32_t kFootnote = 36;
inline constexpr int32_t kOtherRateVar10 = 35;
inline constexpr int32_t kAgeSelectionVar = 59;
inline constexpr int32_t kSexSelectionVar = 60;
inline constexpr int32_t kPublicSelectionVar = 61;
inline constexpr int32_t kPeriodEstimateYears = 62;

// The subset type of the period method's diagnosis years (past the named types).
inline constexpr int32_t kPeriodSubset = 14;

// Years are stored as years after 1800.
inline constexpr int32_t kYearBase = 1800;

inline constexpr const char* kContributingYears = "Contributing Life Page Years (Calc)";
inline constexpr const char* kPeriodEstimateName = "Period Estimate Years (Calculated)";

}  // namespace surv_calc
