// The standard-selection bits the MP-SIR calculation reads and the special strings of its record block; its session
// parameters are named in engine/session/mpsir_parameters.h.
#pragma once

#include <cstdint>

#include "engine/session/special_strings.h"

namespace sir_parameters {

// Bits of parameter 16.
inline constexpr int32_t kKnownAgeBit = 0x40;
inline constexpr int32_t kSexBit = 0x400;
inline constexpr int32_t kPublicBit = 0x800;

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
