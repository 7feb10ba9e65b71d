// The special-string map against the text form's keys: every named index carries the key its name says, and every
// index has a name.
#include "engine/session/special_strings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"

namespace {

// One row pairs an index constant with the key text expected for it. Both members are plain
// constants, so the whole table can be constexpr and the pointers refer to string literals that
// outlive the tests.
struct NamedString {
  int32_t index;
  const char* key;
};

// The keys are spelled out by hand instead of being read from SpecialStringName, because a table
// filled from the function under test would agree with it whatever it returned. Both tests walk
// this one table, so a new special string needs a row here as well as its constant. The order of
// the rows does not matter: the first test looks at one row at a time and the second gathers the
// indexes in a set.
constexpr NamedString kNamedStrings[] = {
    {special_strings::kYearVar, "Year Var"},
    {special_strings::kAgeVar, "Age Var"},
    {special_strings::kGeographicVar, "Geographic Var"},
    {special_strings::kCountVar, "Count Var"},
    {special_strings::kOtherRateVar1, "Other Rate Var1"},
    {special_strings::kBirthMonthVar, "Birth Month Var"},
    {special_strings::kBeginDate, "Begin Date"},
    {special_strings::kBeginMonthVar, "Begin Month Var"},
    {special_strings::kBeginYearVar, "Begin Year Var"},
    {special_strings::kEndDate, "End Date"},
    {special_strings::kEndMonthVar, "End Month Var"},
    {special_strings::kEndYearVar, "End Year Var"},
    {special_strings::kVitalStatusVar, "Vital Status Var"},
    {special_strings::kMicroscopicConfirmationVar, "Microscopic Confirmation Var"},
    {special_strings::kActiveFollowUpVar, "Active Follow-up Var"},
    {special_strings::kTumorBehaviorVar, "Tumor Behavior Var"},
    {special_strings::kRecordSequenceVar, "Record Sequence Var"},
    {special_strings::kReportSourceVar, "Report Source Var"},
    {special_strings::kOtherRateVar2, "Other Rate Var2"},
    {special_strings::kAgeInYearsVar, "Age In Years Var"},
    {special_strings::kAgeCalcMonthVar, "Age Calc Month Var"},
    {special_strings::kAgeCalcYearVar, "Age Calc Year Var"},
    {special_strings::kSurvivalMonthVar, "Survival Month Var"},
    {special_strings::kSurvivalYearVar, "Survival Year Var"},
    {special_strings::kRateVar, "Rate Var"},
    {special_strings::kPersonIdVars, "Person ID Vars"},
    {special_strings::kRecordNumberVar, "Record Number Var"},
    {special_strings::kRecordOrderVar, "Record Order Var"},
    {special_strings::kOtherRateVar3, "Other Rate Var3"},
    {special_strings::kOtherRateVar4, "Other Rate Var4"},
    {special_strings::kOtherRateVar5, "Other Rate Var5"},
    {special_strings::kOtherRateVar6, "Other Rate Var6"},
    {special_strings::kOtherRateVar7, "Other Rate Var7"},
    {special_strings::kOtherRateVar8, "Other Rate Var8"},
    {special_strings::kOtherRateVar9, "Other Rate Var9"},
    {special_strings::kOtherRateVar10, "Other Rate Var10"},
    {special_strings::kFootnote, "Footnote"},
    {special_strings::kMpSirEventVar, "MPSIR Event Var"},
    {special_strings::kLatency, "Latency"},
    {special_strings::kAttainedAge, "Attained Age"},
    {special_strings::kAttainedYears, "Attained Years"},
    {special_strings::kFirstMalignantVar, "First Malignant Var"},
    {special_strings::kLinkVars, "Link Vars"},
    {special_strings::kBirthYear, "Birth Year"},
    {special_strings::kExposureDate, "Exposure Date"},
    {special_strings::kExposureMonthVar, "Exposure Month Var"},
    {special_strings::kExposureYearVar, "Exposure Year Var"},
    {special_strings::kMpSirEventBaseVar, "MPSIR Event Base Var"},
    {special_strings::kAgeVarValues, "Age Var Values"},
    {special_strings::kCitation, "Citation"},
    {special_strings::kMpSirFrequencyEventVar, "MPSIR Frequency Event Var"},
    {special_strings::kMpSirFollowUpYearVar, "MPSIR Follow-Up Year Var"},
    {special_strings::kMpSirEventDate, "MPSIR Event Date"},
    {special_strings::kMpSirEventMonthVar, "MPSIR Event Month Var"},
    {special_strings::kMpSirEventYearVar, "MPSIR Event Year Var"},
    {special_strings::kPrevalenceExpAgeVar, "Prevalence Exp Age Var"},
    {special_strings::kPrevalenceExpYearVar, "Prevalence Exp Year Var"},
    {special_strings::kSurvivalInterval, "Survival Interval"},
    {special_strings::kSurvivalSummaryInterval, "Survival Summary Interval"},
    {special_strings::kAgeSelectionVar, "Age Selection Var"},
    {special_strings::kSexSelectionVar, "Sex Selection Var"},
    {special_strings::kPublicCasesSelectionVar, "Public Cases Selection Var"},
    {special_strings::kPeriodSurvivalEstimateYears, "Period Survival Estimate Years"},
};

TEST(SpecialStringsTest, EveryNameCarriesItsKey) {
  for (const auto& named : kNamedStrings) {
    // The two bounds are ASSERTs, not EXPECTs, so an index outside 0 to kNumSpecialStrings - 1
    // ends the test before it reaches SpecialStringName below.
    ASSERT_GE(named.index, 0) << named.key;
    ASSERT_LT(named.index, TSession::kNumSpecialStrings) << named.key;
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two char pointers would compare
    // addresses. The match is exact down to case, which matters here: "Active Follow-up Var" has a
    // small u and "MPSIR Follow-Up Year Var" a capital one.
    EXPECT_STREQ(session_text::SpecialStringName(named.index), named.key) << "special string " << named.index;
  }
}

// Looks for the two mistakes the first test cannot see, since that one only follows the rows
// present: two constants sharing an index, and an index with no row.
TEST(SpecialStringsTest, EveryIndexHasOneName) {
  std::set<int32_t> named;
  for (const auto& entry : kNamedStrings) {
    // insert gives false in second when the index is already in the set. As an EXPECT it lets the
    // loop go on, so one run reports all repeated indexes.
    EXPECT_TRUE(named.insert(entry.index).second) << "named twice: " << entry.index;
  }
  // Counts up to kNumSpecialStrings, not over the table, so raising that number without adding a
  // row fails at the new index. The message looks up the key of the index left out, which tells
  // which row to add.
  for (int32_t index = 0; index < TSession::kNumSpecialStrings; ++index) {
    EXPECT_TRUE(named.contains(index)) << "no name: " << session_text::SpecialStringName(index);
  }
}

}  // namespace
