// The statistic-code map against the text form's list of statistics: every named code carries the name its
// constant says and gives its session kind, and every code has a name.
#include "engine/session/statistic_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"

namespace {

// The code and the kind are both int32_t, so swapping them in a row would still compile; only the
// checks below would show it.
struct NamedCode {
  int32_t code;
  const char* name;
  int32_t kind;
};

// The first and last columns come from different sets of constants even where the names agree, as
// with kFrequency: one is the statistic, the other the session kind. Several statistics share a
// kind, for instance the crude and age-adjusted rates and trends, which are all kRate.
constexpr NamedCode kNamedCodes[] = {
    {statistic_codes::kFrequency, "Frequency", TSession::kFrequency},
    {statistic_codes::kCrudeRates, "Crude Rates", TSession::kRate},
    {statistic_codes::kAgeAdjustedRates, "Age-adjusted Rates", TSession::kRate},
    {statistic_codes::kCrudeTrends, "Crude Trends", TSession::kRate},
    {statistic_codes::kAgeAdjustedTrends, "Age-adjusted Trends", TSession::kRate},
    {statistic_codes::kRelativeSurvival, "Relative Survival", TSession::kSurvival},
    {statistic_codes::kObservedSurvival, "Observed Survival", TSession::kSurvival},
    {statistic_codes::kCrudeProbSurvival, "Crude Prob Survival", TSession::kSurvival},
    {statistic_codes::kCaseListing, "Case Listing", TSession::kCaseListing},
    {statistic_codes::kCauseSpecificSurvival, "Cause-specific Survival", TSession::kSurvival},
    {statistic_codes::kCauseSpecificProbSurvival, "Cause-specific Prob Survival", TSession::kSurvival},
    {statistic_codes::kMpSir, "Multiple Primary Standardized Incidence Ratio", TSession::kMpSir},
    {statistic_codes::kCrudePrevalence, "Crude Prevalence", TSession::kPrevalence},
    {statistic_codes::kAgeAdjustedPrevalence, "Age-adjusted Prevalence", TSession::kPrevalence},
    {statistic_codes::kPrevalenceCounts, "Prevalence Counts", TSession::kPrevalence},
};

TEST(StatisticCodesTest, EveryNameCarriesItsStatisticAndKind) {
  for (const auto& named : kNamedCodes) {
    ASSERT_GE(named.code, 0) << named.name;
    ASSERT_LT(named.code, TSession::kNumStatistics) << named.name;
    // The text form writes a code as its number, a space and the name in parentheses, so this one
    // comparison covers both the number and the exact spelling of the name.
    EXPECT_EQ(session_text::CodedValue(named.code, session_text::kStatistics),
              std::to_string(named.code) + " (" + named.name + ")");
    // The session is built from the code alone, with no parameters or variables, so its kind has
    // to follow from the statistic.
    EXPECT_EQ(TSession(named.code).GetSessionType(), named.kind) << named.name;
  }
}

// Repeated codes show up when the set refuses an insert, and missing ones when the count from 0 to
// kNumStatistics - 1 finds a number the set lacks.
TEST(StatisticCodesTest, EveryCodeHasOneName) {
  std::set<int32_t> named;
  for (const auto& entry : kNamedCodes) {
    EXPECT_TRUE(named.insert(entry.code).second) << "named twice: " << entry.code;
  }
  for (int32_t code = 0; code < TSession::kNumStatistics; ++code) {
    EXPECT_TRUE(named.contains(code)) << "no name: " << session_text::CodedValue(code, session_text::kStatistics);
  }
}

}  // namespace
