// A refusal of a special string the database's store sets names the key of database.ini it came from: the database's
// own section or its expected-rate table's, with the file and the value there.
#include "engine/prerun/database_key_terms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/session/prevalence_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "engine/session/text_section.h"
#include "tests/engine/catalog/database_folder.h"

namespace {

class DatabaseKeyTermsTest : public database_test::DatabaseFixture {};

// The refusal of the special string's text by a rule, as the checks raise it.
std::string Refusal(int32_t index, const std::string& text) {
  // Input and expected texts both come from InvalidText, so rewording that message does not break
  // the tests; only the section and the key have to be right.
  return TTextSection::InvalidText("[SpecialStrings]", session_text::SpecialStringKey(index), text,
                                   "a field of the database");
}

TEST_F(DatabaseKeyTermsTest, ARefusedSpecialStringNamesTheKeyItCameFrom) {
  // This gives the geographic variable a known text from the database, which the first case
  // repeats and the last one departs from.
  SetDatabaseKey("Geogvar", "No Such Level");
  ASSERT_TRUE(OpenDatabase());
  const std::string own = "[Database 1] of " + Data("database.ini");
  const std::string table = "[ExpectedRateTable 1] of " + Data("database.ini");
  struct Case {
    const char* what;
    int32_t statistic;
    int32_t index;
    std::string text;
    std::string expected;
  };
  // A refusal is traced to a key only if the store sets that string for the statistic and the text
  // is the one it set. In the last case "Level" is not the "No Such Level" written above, so the
  // refusal keeps its [SpecialStrings] wording.
  const std::vector<Case> cases = {
      {"a key of the database's section", statistic_codes::kCrudeRates, special_strings::kGeographicVar,
       "No Such Level", TTextSection::InvalidText(own, "Geogvar", "No Such Level", "a field of the database")},
      {"a standard selection's variable", statistic_codes::kFrequency, special_strings::kTumorBehaviorVar, "",
       TTextSection::InvalidText(own, "Behavar", "", "a field of the database")},
      {"a prevalence session's age", statistic_codes::kCrudePrevalence, special_strings::kAgeVar, "Age",
       TTextSection::InvalidText(own, "Agevar", "Age", "a field of the database")},
      {"the expected-rate table's rate", statistic_codes::kRelativeSurvival, special_strings::kRateVar, "Rate",
       TTextSection::InvalidText(table, "Ratevar", "Rate", "a field of the database")},
      {"a survival session's year from its table", statistic_codes::kRelativeSurvival, special_strings::kYearVar,
       "Year", TTextSection::InvalidText(table, "Yearvar", "Year", "a field of the database")},
      {"a special string the store does not set", statistic_codes::kCrudeRates, special_strings::kFootnote, "x",
       Refusal(special_strings::kFootnote, "x")},
      {"a survival session's year without a table", statistic_codes::kObservedSurvival, special_strings::kYearVar,
       "Year", Refusal(special_strings::kYearVar, "Year")},
      {"a text the database's store did not set", statistic_codes::kCrudeRates, special_strings::kGeographicVar,
       "Level", Refusal(special_strings::kGeographicVar, "Level")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSession session(c.statistic);
    // Only relative survival gets rate table 1, which is why its year is traced to
    // [ExpectedRateTable 1] while that of observed survival, with table 0, is not.
    session.SetParameter(survival_parameters::kRateTableId, c.statistic == statistic_codes::kRelativeSurvival ? 1 : 0);
    session.SetSpecialString(c.index, c.text.c_str());
    // The refusal sits behind a file name, so it has to be found inside a longer message and the
    // words before it kept.
    EXPECT_EQ(InDatabaseTerms("cases.cbf: " + Refusal(c.index, c.text), session, database_),
              "cases.cbf: " + c.expected);
    const TSessionPlace place =
        InDatabaseTerms(TSessionPlace{"[SpecialStrings]", session_text::SpecialStringKey(c.index)}, session, database_);
    // Takes the text between the first pair of double quotes, for example Geogvar from the first
    // case. It relies on InvalidText quoting the key before the value.
    const size_t key = c.expected.find('"') + 1;
    // A place names the key where the refusal does.
    EXPECT_EQ(place.key, c.expected.substr(key, c.expected.find('"', key) - key));
  }
  const TSession rate(statistic_codes::kCrudeRates);
  // None of these is a refusal of a special string under a key the store sets: one has another
  // form, one is about another section, and one has a key ending in "~3". All must come back
  // unchanged.
  for (const std::string& other :
       {std::string("Could not find database key \"SeqNumVar\""),
        TTextSection::InvalidText("[Flags]", "Statistic", "9", "a code from 0 to 8"),
        TTextSection::InvalidText("[SpecialStrings]", "Geographic Var~3", "", "a field of the database")}) {
    EXPECT_EQ(InDatabaseTerms(other, rate, database_), other);
  }
}

}  // namespace
