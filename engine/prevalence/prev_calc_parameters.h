// The statistics the limited-duration prevalence calculation reads; its session parameters are named in
// engine/session/prevalence_parameters.h, the special strings in engine/session/special_strings.h (visible here too).
#pragma once

#include <cstdint>

#include "engine/session/special_strings.h"

namespace prev_calc {

using namespace special_strings;

// Statistics.
inline constexpr int32_t kCrudePrevalence = 12;
inline constexpr int32_t kAgeAdjustedPrevalence = 13;
inline constexpr int32_t kPrevalenceCounts = 14;

// Years are stored as years after 1800.
inline constexpr int32_t kYearBase = 1800;

inline constexpr const char* kClassName = "PrevCalc";

}  // namespace prev_calc
