// The session's special strings by index, each named after its text-form key (the list of keys is in
// session_text_keys.cpp). Most hold the name of the database variable that plays the named role; an exclusion
// string holds a variable name followed by its values, each after a "~". TSession::kNumSpecialStrings counts them.
#pragma once

#include <cstdint>

namespace special_strings {

inline constexpr int32_t kYearVar = 0;
inline constexpr int32_t kAgeVar = 1;
inline constexpr int32_t kGeographicVar = 2;
inline constexpr int32_t kCountVar = 3;
inline constexpr int32_t kOtherRateVar1 = 4;  // the expected-rate table's sex variable
inline constexpr int32_t kBirthMonthVar = 5;
inline constexpr int32_t kBeginDate = 6;  // the caption of the date the follow-up begins at
inline constexpr int32_t kBeginMonthVar = 7;
inline constexpr int32_t kBeginYearVar = 8;
inline constexpr int32_t kEndDate = 9;  // the caption of the date the follow-up ends at
inline constexpr int32_t kEndMonthVar = 10;
inline constexpr int32_t kEndYearVar = 11;
inline constexpr int32_t kVitalStatusVar = 12;
inline constexpr int32_t kMicroscopicConfirmationVar = 13;
inline constexpr int32_t kActiveFollowUpVar = 14;
inline constexpr int32_t kTumorBehaviorVar = 15;
inline constexpr int32_t kRecordSequenceVar = 16;
inline constexpr int32_t kReportSourceVar = 17;
inline constexpr int32_t kOtherRateVar2 = 18;  // the expected-rate table's race variable
inline constexpr int32_t kAgeInYearsVar = 19;
inline constexpr int32_t kAgeCalcMonthVar = 20;
inline constexpr int32_t kAgeCalcYearVar = 21;
inline constexpr int32_t kSurvivalMonthVar = 22;
inline constexpr int32_t kSurvivalYearVar = 23;
inline constexpr int32_t kRateVar = 24;       // the expected-rate table's rate variable
inline constexpr int32_t kPersonIdVars = 25;  // "~"-separated
inline constexpr int32_t kRecordNumberVar = 26;
inline constexpr int32_t kRecordOrderVar = 27;
// The expected-rate table's further variables 3 to 10.
inline constexpr int32_t kOtherRateVar3 = 28;
inline constexpr int32_t kOtherRateVar4 = 29;
inline constexpr int32_t kOtherRateVar5 = 30;
inline constexpr int32_t kOtherRateVar6 = 31;
inline constexpr int32_t kOtherRateVar7 = 32;
inline constexpr int32_t kOtherRateVar8 = 33;
inline constexpr int32_t kOtherRateVar9 = 34;
inline constexpr int32_t kOtherRateVar10 = 35;
inline constexpr int32_t kFootnote = 36;
inline constexpr int32_t kMpSirEventVar = 37;
inline constexpr int32_t kLatency = 38;        // the latency cut points
inline constexpr int32_t kAttainedAge = 39;    // the attained-age cut points
inline constexpr int32_t kAttainedYears = 40;  // the attained-year cut points
inline constexpr int32_t kFirstMalignantVar = 41;
inline constexpr int32_t kLinkVars = 42;  // "~"-separated
inline constexpr int32_t kBirthYear = 43;
inline constexpr int32_t kExposureDate = 44;  // the caption of the exposure date
inline constexpr int32_t kExposureMonthVar = 45;
inline constexpr int32_t kExposureYearVar = 46;
inline constexpr int32_t kMpSirEventBaseVar = 47;  // a referent-rate run's copy of the event variable
inline constexpr int32_t kAgeVarValues = 48;       // the age groups of a referent-rate table
inline constexpr int32_t kCitation = 49;
inline constexpr int32_t kMpSirFrequencyEventVar = 50;
inline constexpr int32_t kMpSirFollowUpYearVar = 51;
inline constexpr int32_t kMpSirEventDate = 52;
inline constexpr int32_t kMpSirEventMonthVar = 53;
inline constexpr int32_t kMpSirEventYearVar = 54;
inline constexpr int32_t kPrevalenceExpAgeVar = 55;
inline constexpr int32_t kPrevalenceExpYearVar = 56;
inline constexpr int32_t kSurvivalInterval = 57;         // the life-table interval variable's name
inline constexpr int32_t kSurvivalSummaryInterval = 58;  // the summary interval variable's name
inline constexpr int32_t kAgeSelectionVar = 59;
inline constexpr int32_t kSexSelectionVar = 60;
inline constexpr int32_t kPublicCasesSelectionVar = 61;
inline constexpr int32_t kPeriodSurvivalEstimateYears = 62;  // text, the period estimate years

// The expected-rate table's variables Other Rate Var1 to Other Rate Var10, in their order.
inline constexpr int32_t kOtherRateVars[] = {kOtherRateVar1, kOtherRateVar2, kOtherRateVar3, kOtherRateVar4,
                                             kOtherRateVar5, kOtherRateVar6, kOtherRateVar7, kOtherRateVar8,
                                             kOtherRateVar9, kOtherRateVar10};

}  // namespace special_strings
