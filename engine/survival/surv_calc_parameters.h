// The statistics and subset types the survival calculation reads; its session parameters are named in
// engine/session/survival_parameters.h, the special strings in engine/session/special_strings.h (visible here too).
#pragma once

#include <cstdint>

#include "engine/session/special_strings.h"

namespace surv_calc {

using namespace special_strings;

// Statistics.
inline constexpr int32_t kRelativeSurvival = 5;
inline constexpr int32_t kObservedSurvival = 6;
inline constexpr int32_t kCrudeProbSurvival = 7;
inline constexpr int32_t kCauseSpecific = 9;
inline constexpr int32_t kCauseSpecificProb = 10;

// The subset type of the period method's diagnosis years (past the named types).
inline constexpr int32_t kPeriodSubset = 14;

// Years are stored as years after 1800.
inline constexpr int32_t kYearBase = 1800;

inline constexpr const char* kContributingYears = "Contributing Life Page Years (Calc)";
inline constexpr const char* kPeriodEstimateName = "Period Estimate Years (Calculated)";

}  // namespace surv_calc
