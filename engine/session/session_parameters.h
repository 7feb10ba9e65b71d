// The numbered session parameters 0 to 19, which mean the same in every session kind. Each kind's map
// (rate_parameters.h, frequency_parameters.h, case_listing_parameters.h, survival_parameters.h,
// prevalence_parameters.h, mpsir_parameters.h) names its parameters from 20 on and makes these visible under its own
// namespace too. The text-form keys of all of them are in session_text_keys.cpp.
#pragma once

#include <cstdint>

namespace session_parameters {

inline constexpr int32_t kStatistic = 0;  // the statistic code, from which the session kind follows
inline constexpr int32_t kDatabaseId = 1;
inline constexpr int32_t kElapsedSeconds = 2;  // stored by the job
inline constexpr int32_t kUseSummaryFiles = 3;
inline constexpr int32_t kPrimaryDataType = 4;
inline constexpr int32_t kSelectionType = 5;    // All Matches, Person, First Match
inline constexpr int32_t kSelectionOption = 6;  // Both, Prior, Subsequent
inline constexpr int32_t kExecutionStart = 7;   // stored by the job
inline constexpr int32_t kSelectionOperator = 8;
inline constexpr int32_t kMatchCount = 9;
inline constexpr int32_t kPersonSelectionType = 10;
inline constexpr int32_t kFileLinkType = 11;
inline constexpr int32_t kModified = 12;
inline constexpr int32_t kRunWithPopWarning = 13;
inline constexpr int32_t kLinkedDatabaseId = 14;
inline constexpr int32_t kPopulationDivisor = 15;
inline constexpr int32_t kGeneralStandardSelections = 16;  // the standard exclusions offered
inline constexpr int32_t kStandardSelectionsEnabled = 17;  // the standard exclusions switched on
// The number of user descriptions packed into the special strings of a binary record; 0 in memory.
inline constexpr int32_t kPackedDescriptions = 18;

}  // namespace session_parameters

// The values of session_parameters::kSelectionType, "Selection Type".
namespace selection_type {

inline constexpr int32_t kAllMatches = 0;
inline constexpr int32_t kPerson = 1;
inline constexpr int32_t kFirstMatch = 2;  // the first matching record

}  // namespace selection_type
