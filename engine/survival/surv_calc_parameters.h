// The subset types the survival calculation reads; its session parameters are named in
// engine/session/survival_parameters.h, the special strings in engine/session/special_strings.h and the statistic
// codes in engine/session/statistic_codes.h (both visible here too).
#pragma once

#include <cstdint>

#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "library/core/qm_year_code.h"

namespace surv_calc {

using namespace special_strings;
using namespace statistic_codes;

inline constexpr const char* kContributingYears = survival_parameters::kContributingYearsName;
inline constexpr const char* kPeriodEstimateName = survival_parameters::kPeriodEstimateName;

}  // namespace surv_calc
