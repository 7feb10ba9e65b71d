// The special strings of the MP-SIR calculation's record block, and the standard-selection bits it reads; its session
// parameters are named in engine/session/mpsir_parameters.h.
#pragma once

#include <cstdint>

#include "engine/session/special_strings.h"
#include "engine/session/standard_selection_bits.h"

namespace sir_parameters {

// The special strings of record-block slots 1 to 13, in slot order.
inline constexpr int32_t kRecordBlockStrings[13] = {
    special_strings::kAgeInYearsVar,        special_strings::kBeginMonthVar,
    special_strings::kBeginYearVar,         special_strings::kEndMonthVar,
    special_strings::kEndYearVar,           special_strings::kVitalStatusVar,
    special_strings::kBirthMonthVar,        special_strings::kBirthYear,
    special_strings::kExposureMonthVar,     special_strings::kExposureYearVar,
    special_strings::kMpSirFollowUpYearVar, special_strings::kMpSirEventMonthVar,
    special_strings::kMpSirEventYearVar};

inline constexpr const char* kClassName = "SIRCalc";

}  // namespace sir_parameters
