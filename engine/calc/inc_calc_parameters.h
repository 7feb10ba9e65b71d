// The primary data types and column kinds of the rate and frequency calculation; its session
// parameters are named in engine/session/rate_parameters.h.
#pragma once

#include <cstdint>

namespace inc_calc {

inline constexpr const char* kClassName = "TIncCalc";

// Primary data types.
inline constexpr int32_t kPopulationData = 1;
inline constexpr int32_t kExpectedRateData = 3;
inline constexpr int32_t kAccountingData = 4;

// Statistic kinds of the columns (the column label's flag word is the kind + 0x30).
inline constexpr uint32_t kRateKind = 64;
inline constexpr uint32_t kErrorKind = 128;
inline constexpr uint32_t kLimitKind = 256;
inline constexpr uint32_t kCountKind = 512;
inline constexpr uint32_t kPopulationKind = 1024;
inline constexpr uint32_t kPercentKind = 2048;
inline constexpr uint32_t kCumulativeKind = 0x4000;
inline constexpr uint32_t kRatioKind = 0x8000;
inline constexpr uint32_t kRatioLimitKind = 0x10000;
inline constexpr uint32_t kRatioPValueKind = 0x20000;
// Row kinds of a trend variable's rows.
inline constexpr uint32_t kPcRowKind = 4096;
inline constexpr uint32_t kApcRowKind = 8192;
inline constexpr uint32_t kLabelFlagBase = 0x30;

}  // namespace inc_calc
