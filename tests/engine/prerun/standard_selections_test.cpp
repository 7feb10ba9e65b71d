// The standard selections a Selection page loads and stores, and what each kind's page stores of a saved session's
// selections over the database it opens: a selection whose variable the database lacks is off, and the kind's own
// choices follow the database's keys.
#include "engine/prerun/standard_selections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/prerun/selection_page_store.h"
#include "engine/session/case_listing_parameters.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/subset.h"
#include "engine/session/survival_parameters.h"
#include "tests/engine/catalog/database_folder.h"
#include "tests/engine/prerun/recorded_answers.h"

namespace {

namespace sp = session_parameters;
using Keys = std::vector<std::pair<const char*, const char*>>;

constexpr uint32_t kAll = kAllStandardSelections;

// Each test runs many databases through one fixture object, so what a case writes into the keys
// lasts until it is overwritten or emptied.
class StandardSelectionsTest : public database_test::DatabaseFixture {
 protected:
  // Opens the database with the keys set; the variables the fixture's files name.
  void Open(const Keys& keys) {
    // The keys have to be written before the open, since the tests expect the opened database to
    // offer what they name.
    for (const auto& [key, value] : keys) {
      SetDatabaseKey(key, value);
    }
    ASSERT_TRUE(OpenDatabase());
  }
};

// The order must match kStandardSelections: the test of missing variables empties the key at an
// index here and expects the bit at the same index there to go off.
const Keys kEveryStandardVariable = {
    {"Behavar", "Site~1-4"}, {"SexSelectVar", "Sex~1-2"}, {"AgeSelectVar", "Age~0-4"}, {"PublicSelectVar", "Site~1"}};

// Loads the session's selections into one word of bits, then stores that word back. The word may
// hold more than the database offers, and the store cuts it down, so the two are checked apart.
TEST_F(StandardSelectionsTest, TheWordKeepsWhatTheSessionAsksAndTheStoreKeepsWhatTheDatabaseOffers) {
  struct Case {
    const char* what;
    int32_t statistic;
    Keys keys;
    uint32_t general;  // kGeneralStandardSelections of the session
    uint32_t enabled;  // kStandardSelectionsEnabled of the session
    // Bits the page brings along itself, handed to the load beside the session's. In the one row
    // that uses it the session asks for nothing, and the malignant bit still reaches the word and
    // the store.
    uint32_t own;
    uint32_t word;
    uint32_t stored;
  };
  // A bit that is off in the session stays off if it was enabled at the store: a frequency with
  // general 0 and enabled kAll loads 0. If it was not enabled then and is not offered now, it
  // loads as on: in the last row only the malignant bit was enabled and only Behavar is present,
  // so the other three join it and the word is kAll, while the store keeps the malignant bit
  // alone. Known age in a rate comes on from the database even where the session has it off.
  const std::vector<Case> cases = {
      {"every variable, all asked", statistic_codes::kCrudeRates, kEveryStandardVariable, kAll, kAll, 0, kAll, kAll},
      {"no variable: nothing stored, the word kept", statistic_codes::kCrudeRates, {}, kAll, kAll, 0, kAll, 0},
      {"sex only offered", statistic_codes::kFrequency, {{"SexSelectVar", "Sex~1-2"}}, kAll, kAll, 0, kAll, kSexBit},
      {"the page's own malignant bit", statistic_codes::kFrequency, kEveryStandardVariable, 0, kAll, kMalignantBit,
       kMalignantBit, kMalignantBit},
      {"known age follows the database of a rate", statistic_codes::kCrudeRates, kEveryStandardVariable, 0, kAll, 0,
       kKnownAgeBit, kKnownAgeBit},
      {"known age is chosen in a frequency", statistic_codes::kFrequency, kEveryStandardVariable, 0, kAll, 0, 0, 0},
      // Selections the database offered neither at the store nor now are on, for a database that will offer them.
      {"never offered: on in the word",
       statistic_codes::kCrudeRates,
       {{"Behavar", "Site~1-4"}},
       kMalignantBit,
       kMalignantBit,
       0,
       kAll,
       kMalignantBit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.keys);
    TSession session(c.statistic);
    session.SetParameter(sp::kGeneralStandardSelections, c.general);
    session.SetParameter(sp::kStandardSelectionsEnabled, c.enabled);
    const uint32_t word = LoadStandardSelections(session, database_, c.own);
    EXPECT_EQ(word, c.word);
    // The return value is the set of bits the database offers, and the same set must land in
    // kStandardSelectionsEnabled, where a later load finds which choices were open when the
    // session was stored.
    const uint32_t offered = StoreStandardSelections(session, database_, word);
    EXPECT_EQ(session.IntParameter(sp::kGeneralStandardSelections), static_cast<int32_t>(c.stored));
    EXPECT_EQ(session.IntParameter(sp::kStandardSelectionsEnabled), static_cast<int32_t>(offered));
    // Empties the keys this case set, or the next one would inherit them: the second row expects
    // no variable at all right after the first has set all four. The close and the cleared
    // catalogue let the next Open start over.
    for (const auto& [key, value] : c.keys) {
      SetDatabaseKey(key, "");
    }
    database_.Close();
    catalogue_.Clear();
  }
}

// A rate session saved with all four standard selections, run over databases that lack one variable each: the
// selection whose variable is missing is off and reads no special string, the others stay.
TEST_F(StandardSelectionsTest, ASavedRateRunsWithoutTheSelectionsTheDatabaseLacks) {
  for (size_t missing = 0; missing < kStandardSelections.size(); ++missing) {
    SCOPED_TRACE(kStandardSelections[missing].variableKey);
    Keys keys = kEveryStandardVariable;
    // The empty value is written by Open like the others, so it replaces the one left by the round
    // before. As each round writes all four keys, none needs emptying at the end of the loop.
    keys[missing].second = "";
    Open(keys);
    TSession session(statistic_codes::kCrudeRates);
    session.SetParameter(sp::kGeneralStandardSelections, kAll);
    session.SetParameter(sp::kStandardSelectionsEnabled, kAll);
    // A flag of the rate session kept apart from the word of bits. It must drop to 0 in the round
    // without the behaviour variable and stay 1 in the other three.
    session.SetParameter(rate_parameters::kStdSelectionMalignant, 1);
    TRecordedAnswers answers;
    StoreSelectionsFromDatabase(session, database_, answers);
    const uint32_t lacking = kStandardSelections[missing].bit;
    EXPECT_EQ(session.IntParameter(sp::kGeneralStandardSelections), static_cast<int32_t>(kAll & ~lacking));
    EXPECT_EQ(session.IntParameter(sp::kStandardSelectionsEnabled), static_cast<int32_t>(kAll & ~lacking));
    EXPECT_EQ(session.IntParameter(rate_parameters::kStdSelectionMalignant), lacking == kMalignantBit ? 0 : 1);
    // Losing a standard selection is silent, so no notice may be told here.
    EXPECT_TRUE(answers.told.empty());
    database_.Close();
    catalogue_.Clear();
  }
}

TEST_F(StandardSelectionsTest, EachKindStoresItsOwnChoicesAsTheDatabaseOffersThem) {
  using namespace survival_selection;
  struct Case {
    const char* what;
    int32_t statistic;
    Keys keys;
    std::vector<std::pair<int32_t, double>> saved;
    // Only the parameters listed here are compared after the store; a saved one that is missing
    // from this list, such as kModified, goes unchecked.
    std::vector<std::pair<int32_t, double>> stored;
    std::vector<TSessionPlace> notice;  // the places of the one notice told, none without
  };
  // Which choices give way, and whether the user is told, differs by kind. A rate without person
  // identifiers falls back from first match to all matches silently, while a case listing that
  // loses its person selection gives a notice. In survival SeqNumVar must name two variables: with
  // Site~Year the later primaries bit is on, with Site alone it goes off. In MP-SIR rule 3 needs
  // Behavar: without it the rule falls to 0 and the malignant selection with it, and with it the
  // malignant selection is forced from 0 to 1.
  const std::vector<Case> cases = {
      {"rate: the database asks for the first matching record",
       statistic_codes::kCrudeRates,
       {{"PersonIDVars", "Patient ID"}, {"SelectFirstMatchingRecord", "true"}},
       {{sp::kSelectionType, selection_type::kAllMatches}, {sp::kUseSummaryFiles, 1}},
       {{sp::kSelectionType, selection_type::kFirstMatch}, {sp::kUseSummaryFiles, 0}},
       {{"[Flags]", "Selection Type"}, {"[Database 1] of database.ini", "SelectFirstMatchingRecord"}}},
      {"rate: the first matching record without person identifiers",
       statistic_codes::kCrudeRates,
       {},
       {{sp::kSelectionType, selection_type::kFirstMatch}},
       {{sp::kSelectionType, selection_type::kAllMatches}},
       {}},
      {"case listing: a person selection without person identifiers",
       statistic_codes::kCaseListing,
       {},
       {{sp::kSelectionType, selection_type::kPerson}, {case_listing_parameters::kMalignantOnly, 1}},
       {{sp::kSelectionType, selection_type::kAllMatches}, {case_listing_parameters::kMalignantOnly, 0}},
       {{"[Flags]", "Selection Type"}, {"[Database 1] of database.ini", "PersonIDVars"}}},
      {"frequency: a person selection the database supports",
       statistic_codes::kFrequency,
       {{"PersonIDVars", "Patient ID"}},
       {{sp::kSelectionType, selection_type::kPerson}, {sp::kUseSummaryFiles, 1}},
       {{sp::kSelectionType, selection_type::kPerson}, {sp::kUseSummaryFiles, 0}},
       {}},
      {"survival: the boxes whose variables the database lacks",
       statistic_codes::kRelativeSurvival,
       {{"MicroConfvar", "Site~1"}, {"SeqNumVar", "Site~Year"}},
       {{survival_parameters::kSurvivalSelections, kMicroscopicBit | kActiveFollowBit | kMalignantBit |
                                                       kReportingSourceBit | kMultiplePrimariesBit | kInvalidYearBit}},
       {{survival_parameters::kSurvivalSelections, kMicroscopicBit | kLaterPrimariesBit | kInvalidYearBit}},
       {}},
      {"survival: multiple primaries without two sequence variables",
       statistic_codes::kObservedSurvival,
       {{"SeqNumVar", "Site"}},
       {{survival_parameters::kSurvivalSelections, kLaterPrimariesBit}},
       {{survival_parameters::kSurvivalSelections, 0}},
       {}},
      {"prevalence: an option the database does not offer",
       statistic_codes::kCrudePrevalence,
       {{"RptSrcvar", "Site~1"}},
       {{prevalence_parameters::kMultiplePrimaryType, 0},
        {prevalence_parameters::kExcludeDeathCertificates, 0},
        {sp::kModified, 1}},
       {{prevalence_parameters::kMultiplePrimaryType, 1}, {prevalence_parameters::kExcludeDeathCertificates, 1}},
       {{"[Flags]", "Multuple Primary Selection Type"}, {"[Database 1] of database.ini", "FirstMaligVar"}}},
      {"prevalence: an offered option, no reporting source",
       statistic_codes::kCrudePrevalence,
       {{"FirstMaligVar", "Site~1"}},
       {{prevalence_parameters::kMultiplePrimaryType, 0}, {prevalence_parameters::kExcludeDeathCertificates, 1}},
       {{prevalence_parameters::kMultiplePrimaryType, 0}, {prevalence_parameters::kExcludeDeathCertificates, 0}},
       {}},
      {"MP-SIR: a malignant rule without behaviour",
       statistic_codes::kMpSir,
       {{"SeqNumVar", "Site~Year"}},
       {{mpsir_parameters::kIndexTumorRule, 3},
        {mpsir_parameters::kMalignantOnly, 1},
        {mpsir_parameters::kExcludeDeathCertificates, 1}},
       {{mpsir_parameters::kIndexTumorRule, 0},
        {mpsir_parameters::kMalignantOnly, 0},
        {mpsir_parameters::kExcludeDeathCertificates, 0}},
       {}},
      {"MP-SIR: a malignant rule holds the malignant selection on",
       statistic_codes::kMpSir,
       {{"Behavar", "Site~1-4"}, {"RptSrcvar", "Site~1"}},
       {{mpsir_parameters::kIndexTumorRule, 3},
        {mpsir_parameters::kMalignantOnly, 0},
        {mpsir_parameters::kExcludeDeathCertificates, 1}},
       {{mpsir_parameters::kIndexTumorRule, 3},
        {mpsir_parameters::kMalignantOnly, 1},
        {mpsir_parameters::kExcludeDeathCertificates, 1}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.keys);
    TSession session(c.statistic);
    for (const auto& [index, value] : c.saved) {
      session.SetParameter(index, value);
    }
    // Every session gets one person-specific subset, so that the check below can see whether it
    // outlives the store.
    session.AddSubset("{main.Sex}=1", "{main.Sex}=1", TSubset::kPersonSpecific);
    TRecordedAnswers answers;
    StoreSelectionsFromDatabase(session, database_, answers);
    for (const auto& [index, value] : c.stored) {
      EXPECT_EQ(session.GetParameter(index), value) << "parameter " << index;
    }
    // A case expects one notice or none, and the size has to be asserted first because the next
    // check reads the first element.
    ASSERT_EQ(answers.told.size(), c.notice.empty() ? 0U : 1U);
    if (!c.notice.empty()) {
      EXPECT_EQ(answers.told[0].places, c.notice);
    }
    // Taken from the session after the store, not from the saved value, since the store may have
    // turned a person selection into all matches. For a case listing or a frequency the
    // person-specific subset must then be gone, and where the person selection holds it must
    // remain.
    const bool personSelection = session.IntParameter(sp::kSelectionType) == selection_type::kPerson;
    if (c.statistic == statistic_codes::kCaseListing || c.statistic == statistic_codes::kFrequency) {
      EXPECT_EQ(session.GetNumSubsets(TSubset::kPersonSpecific), personSelection ? 1 : 0);
    }
    // The next case must not find this one's keys: several rows depend on a variable being absent,
    // such as the case listing without PersonIDVars.
    for (const auto& [key, value] : c.keys) {
      SetDatabaseKey(key, "");
    }
    database_.Close();
    catalogue_.Clear();
  }
}

}  // namespace
