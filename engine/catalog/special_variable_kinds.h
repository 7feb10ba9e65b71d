// The kinds of standard variable a database may name in its section, as TObDatabase::HasSpecialVar is asked for
// them; the key each kind looks for follows its name.
#pragma once

#include <cstdint>

namespace special_variable {

inline constexpr int32_t kPersonId = 0;                // "PersonIDVars"
inline constexpr int32_t kCauseOfDeath = 1;            // "CODVar1"
inline constexpr int32_t kActiveFollowUp = 2;          // "ActFollowVar"
inline constexpr int32_t kMicroscopicConfirmed = 3;    // "MicroConfVar"
inline constexpr int32_t kBehaviour = 4;               // "BehaVar"
inline constexpr int32_t kReportingSource = 5;         // "RptSrcVar"
inline constexpr int32_t kSexSelection = 6;            // "SexSelectVar"
inline constexpr int32_t kAgeSelection = 7;            // "AgeSelectVar"
inline constexpr int32_t kPublicSelection = 8;         // "PublicSelectVar"
inline constexpr int32_t kSeveralSequenceNumbers = 9;  // at least two names in "SeqNumVar"
inline constexpr int32_t kThreeSequenceNumbers = 10;   // at least three names in "SeqNumVar"
inline constexpr int32_t kAge = 11;                    // "AgeVar", which any kind not listed here asks for too
inline constexpr int32_t kYear = 12;                   // "YearVar" (with trends, unless "DisableFrequencyTrends")
inline constexpr int32_t kFirstMalignant = 13;         // "FirstMaligVar"
inline constexpr int32_t kMpSirBeginDate = 14;         // "MPSIRBeginDateName1"

}  // namespace special_variable
