// The least number of cases under which the Output pages hide statistics, over the database's minimum: what the pages
// show and what a saved session runs with, rate and frequency under "FreqRateMinCases", survival under
// "SurvivalMinCases".
#include "engine/prerun/minimum_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "tests/engine/catalog/database_folder.h"

namespace {

// Serves all cases of a test from one fixture object, so the database is opened anew under another
// minimum for each of them.
class MinimumCasesTest : public database_test::DatabaseFixture {
 protected:
  // Closes the database and clears the catalogue before the key is written, so that the reopened
  // database is read with the new value and not with that of the case before. The helper returns
  // void because ASSERT_TRUE requires it, and a failed open ends the helper, not the calling test.
  void OpenWith(const char* key, const char* value) {
    database_.Close();
    catalogue_.Clear();
    SetDatabaseKey(key, value);
    ASSERT_TRUE(OpenDatabase());
  }
};

TEST_F(MinimumCasesTest, TheRateMinimumIsRaisedToTheDatabasesAndCannotBeSwitchedOffUnderIt) {
  struct Case {
    const char* what;
    const char* required;  // "FreqRateMinCases"; "" for none
    double saved;          // "Min Cases For Rate"
    TRateMinCases shown;
    // What the session holds after the store. Where nothing is hidden it is 0 although the page
    // shows 25, so the shown default must not become a minimum of the run.
    int32_t stored;
  };
  // The Output page's own examples: no key and no minimum show 25 unchecked, a minimum of 11 under 16 shows 16.
  const std::vector<Case> cases = {
      {"neither", "", 0, {false, true, 25}, 0},
      {"the session's", "", 30, {true, true, 30}, 30},
      {"raised to the database's", "16", 11, {true, false, 16}, 16},
      {"a saved session that hides nothing", "11", 0, {true, false, 11}, 11},
      {"above the database's", "11", 40, {true, false, 40}, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenWith("FreqRateMinCases", c.required);
    for (const int32_t statistic : {statistic_codes::kCrudeRates, statistic_codes::kFrequency}) {
      TSession session(statistic);
      session.SetParameter(rate_parameters::kMinCasesForRate, c.saved);
      // Read before the store, which writes the saved number anew: a saved 11 under a database
      // minimum of 16 is shown as 16 here and found as 16 in the session afterwards.
      const TRateMinCases shown = ShownRateMinCases(session, database_);
      EXPECT_EQ(shown.hide, c.shown.hide);
      EXPECT_EQ(shown.switchable, c.shown.switchable);
      EXPECT_EQ(shown.minimum, c.shown.minimum);
      StoreMinimumCases(session, database_);
      EXPECT_EQ(session.GetParameter(rate_parameters::kMinCasesForRate), c.stored);
    }
  }
}

TEST_F(MinimumCasesTest, ADatabaseMinimumSuppressesSurvivalPagesExceptInAListing) {
  namespace sp = survival_parameters;
  struct Case {
    const char* what;
    const char* required;  // "SurvivalMinCases"
    // The row of version 120 has its suppress flag at 0 and no database minimum, yet its 12 must
    // come out suppressing.
    int16_t version;
    double minimum;   // kMinimumCases
    double suppress;  // kSuppressUnderMinimum
    double listing;   // kCaseListing
    bool suppressed;
    int32_t stored;
  };
  // Unlike the rate minimum, a survival number below the database's is not raised: 30 stays 30
  // under 40, and 40 is taken where the session holds 0. The listing row starts with the suppress
  // flag at 1 and must end at 0, so the store has to clear the flag, not just leave it unset.
  const std::vector<Case> cases = {
      {"nothing named", "", 124, 0, 0, 0, false, 25},
      {"the database's number where the session names none", "40", 124, 0, 0, 0, true, 40},
      {"the session's own number under a database minimum", "40", 124, 30, 0, 0, true, 30},
      {"an older session suppresses by its number", "", 120, 12, 0, 0, true, 12},
      {"a listing suppresses nothing", "40", 124, 30, 1, 1, false, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenWith("SurvivalMinCases", c.required);
    TSession session(statistic_codes::kObservedSurvival);
    session.SetVersion(c.version);
    session.SetParameter(sp::kMinimumCases, c.minimum);
    session.SetParameter(sp::kSuppressUnderMinimum, c.suppress);
    session.SetParameter(sp::kCaseListing, c.listing);
    StoreMinimumCases(session, database_);
    EXPECT_EQ(session.GetParameter(sp::kSuppressUnderMinimum), c.suppressed ? 1 : 0);
    EXPECT_EQ(session.GetParameter(sp::kMinimumCases), c.stored);
  }
}

}  // namespace
