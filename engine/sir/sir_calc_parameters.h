// The standard-selection bits and special strings the MP-SIR calculation reads, by index; its session parameters are
// named in engine/session/mpsir_parameters.h.
#pragma once

#include <cstdint>

namespace sir_parameters {

// Bits of parameter 16.
inline constexpr int32_t kKnownAgeBit = 0x40;
inline constexpr int32_t kSexBit = 0x400;
inline constexpr int32_t kPublicBit = 0x800;

// Special strings.
inline constexpr int32_t kBeginYearVar = 8;
inline constexpr int32_t kVitalStatusVar = 12;
inline constexpr int32_t kTumorBehaviorVar = 15;
inline constexpr int32_t kRecordSequenceVar = 16;
inline constexpr int32_t kReportSourceVar = 17;
inline constexpr int32_t kPersonIdVars = 25;
inline constexpr int32_t kRecordOrderVar = 27;
inline constexpr int32_t kEventVar = 37;
inline constexpr int32_t kFirstMalignantVar = 41;
inline constexpr int32_t kFrequencyEventVar = 50;
inline constexpr int32_t kEventYearVar = 54;
inline constexpr int32_t kAgeSelectionVar = 59;
inline constexpr int32_t kSexSelectionVar = 60;
inline constexpr int32_t kPublicSelectionVar = 61;
// The special strings of record-block slots 1 to 13, in slot order.
inline constexpr int32_t kRecordBlockStrings[13] = {19, 7, 8, 10, 11, 12, 5, 43, 45, 46, 51, 53, 54};

inline constexpr const char* kClassName = "SIRCalc";

}  // namespace sir_parameters
