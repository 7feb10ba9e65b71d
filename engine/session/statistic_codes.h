// The statistic codes a session's session_parameters::kStatistic holds, each named after its name in the text form's
// list of statistics (session_text::kStatistics, in code order). The session kind follows from the code
// (TSession::GetSessionType()); TSession::kNumStatistics counts them.
#pragma once

#include <cstdint>

namespace statistic_codes {

inline constexpr int32_t kFrequency = 0;
inline constexpr int32_t kCrudeRates = 1;
inline constexpr int32_t kAgeAdjustedRates = 2;
inline constexpr int32_t kCrudeTrends = 3;
inline constexpr int32_t kAgeAdjustedTrends = 4;
inline constexpr int32_t kRelativeSurvival = 5;
inline constexpr int32_t kObservedSurvival = 6;
inline constexpr int32_t kCrudeProbSurvival = 7;
inline constexpr int32_t kCaseListing = 8;
inline constexpr int32_t kCauseSpecificSurvival = 9;
inline constexpr int32_t kCauseSpecificProbSurvival = 10;
inline constexpr int32_t kMpSir = 11;  // Multiple Primary Standardized Incidence Ratio
inline constexpr int32_t kCrudePrevalence = 12;
inline constexpr int32_t kAgeAdjustedPrevalence = 13;
inline constexpr int32_t kPrevalenceCounts = 14;

}  // namespace statistic_codes
