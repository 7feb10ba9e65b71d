// The parameters from 20 on of an MP-SIR session. Its nested referent-rate session is a rate session
// (rate_parameters.h).
#pragma once

#include <cstdint>

#include "engine/session/session_parameters.h"

namespace mpsir_parameters {

using namespace session_parameters;

inline constexpr int32_t kRateTableId = 20;     // the referent rates; not 0: the session has a nested rate session
inline constexpr int32_t kIndexTumorRule = 21;  // the standard selection type
inline constexpr int32_t kMalignantOnly = 22;
inline constexpr int32_t kCutoffMonth = 23;
inline constexpr int32_t kCutoffYear = 24;
inline constexpr int32_t kLatencyMonths = 25;
inline constexpr int32_t kConfidenceLevel = 26;
inline constexpr int32_t kExactMethod = 27;  // of the confidence interval
inline constexpr int32_t kOutputTableType = 28;
// The Output Table Type of frequencies, whose tables lie on the alternative dimensions.
inline constexpr int32_t kFrequencyOutput = 2;
inline constexpr int32_t kLimitToEvents = 29;  // limit to persons with events
inline constexpr int32_t kMultipleOutcome = 30;
inline constexpr int32_t kExitAtEvent = 31;  // a single outcome analysis exits at the selected events only
inline constexpr int32_t kStopAtMatchingRecord = 32;
inline constexpr int32_t kStudyStartMonth = 33;
inline constexpr int32_t kStudyStartYear = 34;
inline constexpr int32_t kDefaultDecimalPlaces = 35;
inline constexpr int32_t kExcludeDeathCertificates = 36;  // and autopsy only
inline constexpr int32_t kSexInEventVariable = 37;        // sex included in the merged event variable
// What the frequency tables count.
inline constexpr int32_t kIndexOnlyForFrequency = 38;
inline constexpr int32_t kEventRecordsForFrequency = 39;
inline constexpr int32_t kPriorRecordsForFrequency = 40;
inline constexpr int32_t kNonEventRecordsForFrequency = 41;
inline constexpr int32_t kHistoricCompatibility = 42;
inline constexpr int32_t kPercentagesDimension = 43;
inline constexpr int32_t kEventOnIndexRecord = 44;
inline constexpr int32_t kStopAtMalignantTumor = 45;

}  // namespace mpsir_parameters
