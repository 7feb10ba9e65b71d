// The parameters from 20 on of a survival session.
#pragma once

#include <cstdint>

#include "engine/session/session_parameters.h"

namespace survival_parameters {

using namespace session_parameters;

inline constexpr int32_t kRateTableId = 20;         // the expected-rate table of relative survival
inline constexpr int32_t kSurvivalSelections = 21;  // the survival standard selections (bits)
inline constexpr int32_t kCutoffMonth = 22;
inline constexpr int32_t kCutoffYear = 23;
inline constexpr int32_t kLostMonth = 24;  // lost to follow-up
inline constexpr int32_t kLostYear = 25;
inline constexpr int32_t kIntervalCount = 26;
inline constexpr int32_t kMonthsPerInterval = 27;
inline constexpr int32_t kZTestInterval = 28;
inline constexpr int32_t kStandardLifeTable = 29;
inline constexpr int32_t kAdjustOverOne = 30;
inline constexpr int32_t kAdjustIncreasing = 31;
inline constexpr int32_t kSePercentage = 32;  // the standard-error percentage
inline constexpr int32_t kMinimumCases = 33;  // pages under this many cases are suppressed
// The cumulative rates shown in the summary.
inline constexpr int32_t kCumObserved = 34;
inline constexpr int32_t kCumExpected = 35;
inline constexpr int32_t kCumRelative = 36;
inline constexpr int32_t kCumStandardErrors = 37;
inline constexpr int32_t kCumCrude = 38;
inline constexpr int32_t kHeterogeneity = 39;
inline constexpr int32_t kCrudeBelowZero = 40;  // adjust for crude survival less than zero
inline constexpr int32_t kExcludeUnknownCause = 41;
inline constexpr int32_t kCensorUnknownCause = 42;
inline constexpr int32_t kDecimalPlaces = 43;
inline constexpr int32_t kCaseListing = 44;
inline constexpr int32_t kSePercentageOn = 45;
inline constexpr int32_t kSuppressUnderMinimum = 46;
inline constexpr int32_t kShowPercentages = 47;
inline constexpr int32_t kPeriodMethod = 48;
inline constexpr int32_t kPeriodIntervalYears = 49;  // years per cohort
inline constexpr int32_t kPeriodDetail = 50;         // the contribution detail
inline constexpr int32_t kSummaryIntervals = 51;     // confidence intervals in the summary
inline constexpr int32_t kConfidenceLevel = 52;
// The confidence level of a new session, which the Statistic page also puts in an empty edit; records before
// version 124 that hold none (0) read with it.
inline constexpr double kDefaultConfidenceLevel = 95;
// The single period estimate year of sessions saved without the estimate years (special string 62); the
// parameters page stores -1.
inline constexpr int32_t kPeriodSingleYear = 53;
inline constexpr int32_t kKaplanMeier = 54;
inline constexpr int32_t kSpecialInSummary = 55;  // use the special interval in the summary
inline constexpr int32_t kZerothInterval = 56;
inline constexpr int32_t kSummaryDimension = 57;  // the interval dimension in the summary
inline constexpr int32_t kCumulativeSummary = 58;
inline constexpr int32_t kPeriodMaxYears = 59;  // the period method's maximum cohort years
inline constexpr int32_t kIncludeOtherCause = 60;
inline constexpr int32_t kSummaryMedian = 61;

// The calculated variables the survival pages add: the life-table and summary intervals, the period method's estimate
// years and contributing life page years (the diagnosis years of its pages), and the calculated columns of a case
// listing (the outcome, the adjusted age, the number of intervals and the expected survival).
inline constexpr const char* kIntervalName = "Interval";
inline constexpr const char* kSummaryIntervalName = "Summary Interval";
inline constexpr const char* kPeriodEstimateName = "Period Estimate Years (Calculated)";
inline constexpr const char* kContributingYearsName = "Contributing Life Page Years (Calc)";
inline constexpr const char* kOutcomeName = "End Calc Vital Status (Adjusted)";
inline constexpr const char* kAdjustedAgeName = "Begin Calc Age (Adjusted)";
inline constexpr const char* kIntervalCountName = "Number of Intervals (Calculated)";
inline constexpr const char* kCumulativeExpectedName = "Cumulative Expected (Calculated)";
inline constexpr const char* kFinalExpectedName = "Final Interval Expected (Lookup)";

}  // namespace survival_parameters
