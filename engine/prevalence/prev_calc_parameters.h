// The names the limited-duration prevalence calculation shares; its session parameters are named in
// engine/session/prevalence_parameters.h, the special strings in engine/session/special_strings.h and the statistic
// codes in engine/session/statistic_codes.h (both visible here too).
#pragma once

#include <cstdint>

#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_year_code.h"

namespace prev_calc {

using namespace special_strings;
using namespace statistic_codes;

inline constexpr const char* kClassName = "PrevCalc";

}  // namespace prev_calc
