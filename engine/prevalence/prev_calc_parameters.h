// The statistics and special strings the limited-duration prevalence calculation reads; its session parameters are
// named in engine/session/prevalence_parameters.h.
#pragma once

#include <cstdint>

namespace prev_calc {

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
