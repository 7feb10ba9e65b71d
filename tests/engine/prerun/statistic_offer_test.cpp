// The statistic the rate and prevalence Statistic pages keep of a session's choice over what the database offers: the
// page's moves, and a saved session's statistic taken alike from the database.
#include "engine/prerun/statistic_offer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/statistic_codes.h"
#include "tests/engine/catalog/database_folder.h"

namespace {

namespace sc = statistic_codes;

// Runs the two moves in the order the rows expect: first what age adjustment and the year variable
// allow, then what the trend variables allow.
TEST(StatisticOfferTest, ARateStatisticTheDatabaseCannotGiveMovesToOneItCan) {
  struct Case {
    int32_t chosen;
    bool ageAdjustment;
    bool yearVariable;
    bool trendVariables;
    int32_t kept;
  };
  // The losses add up. Age-adjusted trends without age adjustment become crude trends, and if the
  // trend variables are missing too they end as crude rates. Losing the year or trend variables
  // alone turns trends into rates and keeps the adjustment. Statistics that are already rates do
  // not depend on either, so age-adjusted rates stay with both missing.
  const std::vector<Case> cases = {
      {sc::kAgeAdjustedTrends, true, true, true, sc::kAgeAdjustedTrends},
      {sc::kAgeAdjustedTrends, false, true, true, sc::kCrudeTrends},
      {sc::kAgeAdjustedTrends, true, false, true, sc::kAgeAdjustedRates},
      {sc::kAgeAdjustedTrends, false, false, true, sc::kCrudeRates},
      {sc::kAgeAdjustedTrends, true, true, false, sc::kAgeAdjustedRates},
      {sc::kAgeAdjustedTrends, false, true, false, sc::kCrudeRates},
      {sc::kCrudeTrends, true, false, true, sc::kCrudeRates},
      {sc::kCrudeTrends, true, true, false, sc::kCrudeRates},
      {sc::kAgeAdjustedRates, false, true, true, sc::kCrudeRates},
      {sc::kAgeAdjustedRates, true, false, false, sc::kAgeAdjustedRates},
      {sc::kCrudeRates, false, false, false, sc::kCrudeRates},
  };
  for (const Case& c : cases) {
    // The rows carry no description, so the trace spells out their inputs to identify the one that
    // failed.
    SCOPED_TRACE(testing::Message() << c.chosen << " age " << c.ageAdjustment << " year " << c.yearVariable
                                    << " trend variables " << c.trendVariables);
    EXPECT_EQ(RateStatisticWithTrendVariables(AvailableRateStatistic(c.chosen, c.ageAdjustment, c.yearVariable),
                                              c.trendVariables),
              c.kept);
  }
}

// Populations weigh more than age adjustment: without them an age-adjusted or crude prevalence
// becomes counts even where age adjustment is available, and with them a missing age adjustment
// costs one step, to crude prevalence.
TEST(StatisticOfferTest, APrevalenceStatisticTheDatabaseCannotGiveMovesToOneItCan) {
  struct Case {
    int32_t chosen;
    bool populations;
    bool ageAdjustment;
    int32_t kept;
  };
  const std::vector<Case> cases = {
      {sc::kAgeAdjustedPrevalence, true, true, sc::kAgeAdjustedPrevalence},
      {sc::kAgeAdjustedPrevalence, true, false, sc::kCrudePrevalence},
      {sc::kAgeAdjustedPrevalence, false, true, sc::kPrevalenceCounts},
      {sc::kCrudePrevalence, true, false, sc::kCrudePrevalence},
      {sc::kCrudePrevalence, false, true, sc::kPrevalenceCounts},
      {sc::kPrevalenceCounts, false, false, sc::kPrevalenceCounts},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.chosen << " populations " << c.populations << " age " << c.ageAdjustment);
    EXPECT_EQ(AvailablePrevalenceStatistic(c.chosen, c.populations, c.ageAdjustment), c.kept);
  }
}

// A suite of its own, because GoogleTest does not allow TEST and TEST_F under the same suite name
// and the tests above need no database.
class StatisticFromDatabaseTest : public database_test::DatabaseFixture {};

// The test database groups no years and names no population header: trends become rates, prevalence counts.
TEST_F(StatisticFromDatabaseTest, ASavedSessionKeepsTheStatisticThePageKeeps) {
  ASSERT_TRUE(OpenDatabase());
  struct Case {
    int32_t saved;
    int32_t kept;
  };
  // The survival row shows that a statistic outside rates and prevalence passes through the store
  // unchanged.
  for (const Case& c : std::vector<Case>{{sc::kCrudeTrends, sc::kCrudeRates},
                                         {sc::kCrudeRates, sc::kCrudeRates},
                                         {sc::kAgeAdjustedPrevalence, sc::kPrevalenceCounts},
                                         {sc::kCrudePrevalence, sc::kPrevalenceCounts},
                                         {sc::kObservedSurvival, sc::kObservedSurvival}}) {
    SCOPED_TRACE(c.saved);
    TSession session(c.saved);
    StoreStatisticFromDatabase(session, database_);
    EXPECT_EQ(session.GetStatistic(), c.kept);
  }
}

// Without an age variable an age-adjusted session runs crude rates, without the variables off the table that adjusted
// it; the table's variables stay.
TEST_F(StatisticFromDatabaseTest, ASessionMovedOffAgeAdjustmentLosesItsAgeAdjustmentVariables) {
  // Emptied before the open, so that the database comes up without an age variable and the
  // age-adjusted session has to move.
  SetDatabaseKey("AgeVar", "");
  ASSERT_TRUE(OpenDatabase());
  TSession session(sc::kAgeAdjustedRates);
  session.AddVariable(TSessionVar("Sex", TSessionVar::kRow, 1, TSessionVar::kNotSpecial));
  // Two variables of the same name off the table, one of type kOriginalAge and one of type
  // kPopulation. Both must go, so removing the first match by name or a single type would not be
  // enough; Sex stays because it is on a row.
  session.AddVariable(TSessionVar("Age", TSessionVar::kNotApplicable, 255, TSessionVar::kOriginalAge));
  session.AddVariable(TSessionVar("Age", TSessionVar::kNotApplicable, 255, TSessionVar::kPopulation));
  StoreStatisticFromDatabase(session, database_);
  EXPECT_EQ(session.GetStatistic(), sc::kCrudeRates);
  ASSERT_EQ(session.GetNumVariables(), 1);
  EXPECT_EQ(session.GetVariables().front()->GetBaseName(), std::string("Sex"));
}

}  // namespace
