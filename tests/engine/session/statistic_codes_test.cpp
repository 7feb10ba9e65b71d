// The statistic-code map against the text form's list of statistics: every named code carries the name its
// constant says, and every code has a name.
#include "engine/session/statistic_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"

namespace {

struct NamedCode {
  int32_t code;
  const char* name;
};

constexpr NamedCode kNamedCodes[] = {
    {statistic_codes::kFrequency, "Frequency"},
    {statistic_codes::kCrudeRates, "Crude Rates"},
    {statistic_codes::kAgeAdjustedRates, "Age-adjusted Rates"},
    {statistic_codes::kCrudeTrends, "Crude Trends"},
    {statistic_codes::kAgeAdjustedTrends, "Age-adjusted Trends"},
    {statistic_codes::kRelativeSurvival, "Relative Survival"},
    {statistic_codes::kObservedSurvival, "Observed Survival"},
    {statistic_codes::kCrudeProbSurvival, "Crude Prob Survival"},
    {statistic_codes::kCaseListing, "Case Listing"},
    {statistic_codes::kCauseSpecificSurvival, "Cause-specific Survival"},
    {statistic_codes::kCauseSpecificProbSurvival, "Cause-specific Prob Survival"},
    {statistic_codes::kMpSir, "Multiple Primary Standardized Incidence Ratio"},
    {statistic_codes::kCrudePrevalence, "Crude Prevalence"},
    {statistic_codes::kAgeAdjustedPrevalence, "Age-adjusted Prevalence"},
    {statistic_codes::kPrevalenceCounts, "Prevalence Counts"},
};

TEST(StatisticCodesTest, EveryNameCarriesItsStatistic) {
  for (const auto& named : kNamedCodes) {
    ASSERT_GE(named.code, 0) << named.name;
    ASSERT_LT(named.code, TSession::kNumStatistics) << named.name;
    EXPECT_EQ(session_text::CodedValue(named.code, session_text::kStatistics),
              std::to_string(named.code) + " (" + named.name + ")");
  }
}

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
