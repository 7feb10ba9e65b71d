// The statistics, special strings and subset types the survival calculation reads; its session parameters are named
// in engine/session/survival_parameters.h.
#pragma once

#include <cstdint>

namespace surv_calc {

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
