// The survival choices that only some statistics offer, kept or turned off as the Parameters and Output pages store
// them, for each statistic, with and without the case listing and the period method.
#include "engine/prerun/survival_statistic_choices.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"

namespace {

namespace sp = survival_parameters;

// Every choice of the pages on: the z test at interval 5, all cumulative rates with their errors and intervals, the
// period detail, the flagged errors, both adjustments and the heterogeneity test.
TSession EveryChoice(int32_t statistic, bool listing, bool period) {
  TSession session(statistic);
  session.SetParameter(sp::kCaseListing, listing ? 1 : 0);
  session.SetParameter(sp::kPeriodMethod, period ? 1 : 0);
  session.SetParameter(sp::kZTestInterval, 5);
  for (const int32_t parameter : {sp::kCumObserved, sp::kCumExpected, sp::kCumRelative, sp::kCumCrude,
                                  sp::kCumStandardErrors, sp::kSummaryIntervals, sp::kPeriodDetail, sp::kSePercentageOn,
                                  sp::kAdjustOverOne, sp::kAdjustIncreasing, sp::kHeterogeneity, sp::kCrudeBelowZero}) {
    session.SetParameter(parameter, 1);
  }
  return session;
}

// The choices kept on, by their parameters' names.
std::string Kept(const TSession& session) {
  const std::vector<std::pair<int32_t, const char*>> choices = {
      {sp::kZTestInterval, "z"},          {sp::kCumObserved, "observed"},    {sp::kCumExpected, "expected"},
      {sp::kCumRelative, "relative"},     {sp::kCumCrude, "crude"},          {sp::kCumStandardErrors, "errors"},
      {sp::kSummaryIntervals, "limits"},  {sp::kPeriodDetail, "detail"},     {sp::kSePercentageOn, "flags"},
      {sp::kAdjustOverOne, "over one"},   {sp::kAdjustIncreasing, "rising"}, {sp::kHeterogeneity, "heterogeneity"},
      {sp::kCrudeBelowZero, "below zero"}};
  std::string kept;
  for (const auto& [parameter, name] : choices) {
    if (session.GetParameter(parameter) != 0) {
      kept += kept.empty() ? name : std::string(", ") + name;
    }
  }
  return kept;
}

TEST(SurvivalChoicesTest, EachStatisticKeepsTheChoicesThePagesOfferIt) {
  struct Case {
    int32_t statistic;
    bool listing;
    bool period;
    std::string kept;
  };
  const std::vector<Case> cases = {
      {statistic_codes::kRelativeSurvival, false, false,
       "z, observed, expected, relative, errors, limits, flags, over one, rising, heterogeneity"},
      {statistic_codes::kCrudeProbSurvival, false, false,
       "z, observed, expected, relative, crude, errors, limits, flags, over one, rising, heterogeneity, below zero"},
      {statistic_codes::kObservedSurvival, false, false, "observed, errors, limits"},
      {statistic_codes::kCauseSpecificSurvival, false, false, "observed, errors, limits"},
      {statistic_codes::kCauseSpecificProbSurvival, false, false, "observed, crude, errors, limits"},
      {statistic_codes::kRelativeSurvival, false, true,
       "observed, expected, relative, errors, limits, detail, flags, over one, rising, heterogeneity"},
      {statistic_codes::kRelativeSurvival, true, true, "observed, expected, relative, errors, limits, heterogeneity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.statistic) + (c.listing ? " listed" : "") + (c.period ? " period" : ""));
    TSession session = EveryChoice(c.statistic, c.listing, c.period);
    CompleteSurvivalChoices(session);
    EXPECT_EQ(Kept(session), c.kept);
    CompleteSurvivalChoices(session);
    EXPECT_EQ(Kept(session), c.kept);
  }
}

TEST(SurvivalChoicesTest, ASummaryWithoutRatesShowsNoErrorsOrLimits) {
  TSession session = EveryChoice(statistic_codes::kObservedSurvival, false, false);
  session.SetParameter(sp::kCumObserved, 0);
  CompleteSurvivalChoices(session);
  EXPECT_EQ(Kept(session), "");
}

}  // namespace
