// The bits of the selection words: the standard selections a database offers
// (session_parameters::kGeneralStandardSelections and kStandardSelectionsEnabled), which the prevalence and MP-SIR
// selection pages keep beside the reporting-source exclusion, and the survival session's own selection word
// (survival_parameters::kSurvivalSelections), which shares the malignant and reporting-source bits.
#pragma once

#include <cstdint>

// The standard selections.
inline constexpr uint32_t kMalignantBit = 0x4;
inline constexpr uint32_t kKnownAgeBit = 0x40;
inline constexpr uint32_t kSexBit = 0x400;
inline constexpr uint32_t kLimitedUseBit = 0x800;
// A new session's standard selections: all four.
inline constexpr uint32_t kAllStandardSelections = kMalignantBit | kKnownAgeBit | kSexBit | kLimitedUseBit;
// The exclusion of death-certificate-only and autopsy-only cases.
inline constexpr uint32_t kReportingSourceBit = 0x10;

// The survival selection word's further bits.
namespace survival_selection {

inline constexpr uint32_t kMicroscopicBit = 0x1;
inline constexpr uint32_t kActiveFollowBit = 0x2;
// Second and later primaries excluded; kMultiplePrimariesBit excludes every case of a person with several.
inline constexpr uint32_t kLaterPrimariesBit = 0x8;
inline constexpr uint32_t kOtherNotFoundBit = 0x20;
// The ages the expected-rate table lacks (known age is kGeneralStandardSelections' alone).
inline constexpr uint32_t kAgeNotFoundBit = 0x40;
// Older sessions kept the other rate-table variables here.
inline constexpr uint32_t kOldOtherNotFoundBit = 0x80;
inline constexpr uint32_t kInvalidYearBit = 0x100;
inline constexpr uint32_t kMultiplePrimariesBit = 0x200;

}  // namespace survival_selection
