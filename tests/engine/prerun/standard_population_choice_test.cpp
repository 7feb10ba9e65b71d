// The standard population a rate or prevalence session adjusts to, as the Statistic page lists, chooses and stores
// it: a saved session without its label gets the label of its number, one without a number the database's default.
#include "engine/prerun/standard_population_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/session/prevalence_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "tests/engine/catalog/database_folder.h"

namespace {

class StandardPopulationChoiceTest : public database_test::DatabaseFixture {
 protected:
  // The keys are set before a test opens the database, so a test can still overwrite them first.
  // YearVals holds label,number pairs parted by semicolons: two under StdMilID.1 and one under
  // StdMil.Age make the three entries the list test expects, the last of them the user's.
  StandardPopulationChoiceTest() {
    SetDatabaseKey("YearVals", "1970 US Std Population,1970;2000 US Std Population,2000", "StdMilID.1");
    SetDatabaseKey("YearVals", "2000 US Std Million,2000", "StdMil.Age");
    SetDatabaseKey("StdMilDefaultVal", "2000");
  }
};

TEST_F(StandardPopulationChoiceTest, TheListIsTheDatabasesThenTheUsersAndChoosesAsThePageDoes) {
  ASSERT_TRUE(OpenDatabase());
  struct Case {
    const char* what;
    int32_t statistic;
    double number;
    const char* label;
    std::string chosen;
    double stored;
  };
  // Two entries share the number 2000, so the label has to tell them apart: with the user's label
  // the user's entry is kept, and without a label or number the default 2000 leads to the
  // database's own. A label that matches no entry, such as "Standard 1970", gives way to the
  // number 1970 and is replaced by that entry's label. The number 1940 matches nothing, so both
  // label and number change to the default's.
  const std::vector<Case> cases = {
      {"by number, the label left empty", statistic_codes::kAgeAdjustedRates, 1970, "", "1970 US Std Population", 1970},
      {"without a number: the database's default", statistic_codes::kCrudeRates, 0, "", "2000 US Std Population", 2000},
      {"the user's by its label", statistic_codes::kAgeAdjustedPrevalence, 2000, "2000 US Std Million - User",
       "2000 US Std Million - User", 2000},
      {"a label another database wrote, by number", statistic_codes::kAgeAdjustedRates, 1970, "Standard 1970",
       "1970 US Std Population", 1970},
      {"a number the database lacks: its default", statistic_codes::kAgeAdjustedPrevalence, 1940, "",
       "2000 US Std Population", 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSession session(c.statistic);
    // The number lives under a different parameter for prevalence than for rates, so the test sets
    // and reads it through the index returned here.
    const int32_t parameter = StandardPopulationParameter(session);
    EXPECT_EQ(parameter, c.statistic == statistic_codes::kAgeAdjustedPrevalence
                             ? prevalence_parameters::kStandardPopulationYear
                             : rate_parameters::kStandardPopulationYear);
    session.SetParameter(parameter, c.number);
    session.SetStandardYear(c.label);
    const TStandardPopulationList list = ListStandardPopulations(session, database_);
    ASSERT_EQ(list.entries.size(), 3U);
    EXPECT_TRUE(list.entries[2].user);
    CompleteStandardPopulation(session, database_);
    EXPECT_EQ(std::string(session.GetStandardYear()), c.chosen);
    EXPECT_EQ(session.GetParameter(parameter), c.stored);
  }
}

// Both YearVals keys are emptied before the open, which leaves nothing to choose from. The store
// must then keep the session's 1970 and invent no label for it, even though StdMilDefaultVal still
// names 2000.
TEST_F(StandardPopulationChoiceTest, ADatabaseWithoutStandardPopulationsLeavesTheSessionsNumber) {
  SetDatabaseKey("YearVals", "", "StdMilID.1");
  SetDatabaseKey("YearVals", "", "StdMil.Age");
  ASSERT_TRUE(OpenDatabase());
  TSession session(statistic_codes::kCrudeRates);
  session.SetParameter(rate_parameters::kStandardPopulationYear, 1970);
  CompleteStandardPopulation(session, database_);
  EXPECT_EQ(std::string(session.GetStandardYear()), "");
  EXPECT_EQ(session.GetParameter(rate_parameters::kStandardPopulationYear), 1970);
  // A survival session is neither of the kinds that adjust to a standard population here, so
  // completing it must leave the label empty.
  TSession survival(statistic_codes::kObservedSurvival);
  CompleteStandardPopulation(survival, database_);
  EXPECT_EQ(std::string(survival.GetStandardYear()), "");
}

}  // namespace
