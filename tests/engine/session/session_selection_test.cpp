// The session's selection clauses and table sizes.
#include <gtest/gtest.h>

#include <string>

#include "engine/session/case_listing_parameters.h"
#include "engine/session/frequency_parameters.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "tests/support/qm_test_support.h"

namespace {

using qm_test::RaisedMessage;

// Copies the text into a std::string before the local buffer `out` is destroyed, so a test can
// compare the result after the call.
std::string Statement(const TSession& session, int32_t type, bool populationFlag) {
  QmString out;
  return session.GetSelectionStatement(type, out, populationFlag);
}

// A Rate session with P16 = 3140 (bits 0x4, 0x40, 0x400, 0x800), a primary statement S and a Geographic Var G of
// indicator 2.
TSession RateSession() {
  TSession session(statistic_codes::kCrudeRates);
  session.SetParameter(rate_parameters::kGeneralStandardSelections, 3140);
  session.AddSubset("S", "S", TSubset::kPrimary);
  // Each special string reads "variable~value": the part before the tilde becomes {main.variable}
  // in a clause, the rest its value. The geographic string holds the variable alone, and its value
  // is the indicator set beside it.
  session.SetSpecialString(special_strings::kGeographicVar, "G");
  session.SetGeographicIndicator(2);
  // Set although no statement expected of this session names Behavior: with these bits of P16 the
  // behavior clause stays out.
  session.SetSpecialString(special_strings::kTumorBehaviorVar, "Behavior~3");
  session.SetSpecialString(special_strings::kAgeSelectionVar, "Age~0-110");
  session.SetSpecialString(special_strings::kSexSelectionVar, "Sex~1-2");
  session.SetSpecialString(special_strings::kPublicCasesSelectionVar, "Limited~1");
  return session;
}

// Each added clause puts the statement so far in parentheses and appends " And clause" with a line
// end, so S ends up innermost, inside four pairs. The order is fixed: geographic, age, sex,
// limited. Without the population flag the primary statement is the stored S alone. No secondary
// subset is stored, so that statement starts with the bare age clause and has no geographic one.
TEST(SessionSelectionTest, ThePopulationStatementEnclosesEachClauseInTurn) {
  const TSession session = RateSession();
  EXPECT_EQ(Statement(session, TSubset::kPrimary, true),
            "((((S) And {main.G} = 2\r\n) And {main.Age}=0-110\r\n) And {main.Sex}=1-2\r\n) And {main.Limited}=1\r\n");
  EXPECT_EQ(Statement(session, TSubset::kPrimary, false), "S");
  EXPECT_EQ(Statement(session, TSubset::kSecondary, false),
            "(({main.Age}=0-110\r\n) And {main.Sex}=1-2\r\n) And {main.Limited}=1\r\n");
}

// One bad age string makes the whole population statement raise, and the message tells which part
// is missing: the empty string has neither part, "Age~" lacks the value and "~5" lacks the
// variable.
TEST(SessionSelectionTest, ExclusionStringsThatCannotMakeAClauseAreRefused) {
  TSession session = RateSession();
  session.SetSpecialString(special_strings::kAgeSelectionVar, "");
  EXPECT_EQ(RaisedMessage([&] { Statement(session, TSubset::kPrimary, true); }), "Invalid Exclusion Statement Found");
  session.SetSpecialString(special_strings::kAgeSelectionVar, "Age~");
  EXPECT_EQ(RaisedMessage([&] { Statement(session, TSubset::kPrimary, true); }), "No Value in Exclusion Statement");
  session.SetSpecialString(special_strings::kAgeSelectionVar, "~5");
  EXPECT_EQ(RaisedMessage([&] { Statement(session, TSubset::kPrimary, true); }), "No Variable in Exclusion Statement");
  QmString out;
  // The age string is still "~5" here, yet the direct call with 3 reports an invalid statement
  // instead of a missing variable. The exception's class name carries the number of the special
  // string, which leads a reader to the faulty entry.
  const QmException error =
      qm_test::Raised([&] { session.GetSpecialSubset(special_strings::kAgeSelectionVar, out, 3); });
  EXPECT_STREQ(error.GetErrorMessage(), "Invalid Exclusion Statement Found");
  EXPECT_STREQ(error.GetClassName(), "Special Variable #59");
  EXPECT_NE(std::string(error.GetCallpath()).find("GetSpecialSubset() of Session"), std::string::npos);
  // With three parts and the argument 3, the value comes from the third part: "Seq~0-1~0" gives 0
  // and not 0-1.
  session.SetSpecialString(special_strings::kRecordSequenceVar, "Seq~0-1~0");
  EXPECT_STREQ(session.GetSpecialSubset(special_strings::kRecordSequenceVar, out, 3), "{main.Seq}=0");
}

TEST(SessionSelectionTest, TheSpecialVariableIsTheTextBeforeItsFirstTilde) {
  TSession session(statistic_codes::kFrequency);
  QmString out;
  // A tilde in first place does not split the text, so "~1" comes back whole. Text without a tilde
  // is returned as it is, and of "A~B~C" only "A" is left.
  const std::pair<const char*, const char*> cases[] = {
      {"Sex~1-2", "Sex"}, {"Sex", "Sex"}, {"~1", "~1"}, {"", ""}, {"A~B~C", "A"}};
  for (const auto& [text, expected] : cases) {
    session.SetSpecialString(special_strings::kOtherRateVar1, text);
    EXPECT_STREQ(session.GetSpecialVariable(special_strings::kOtherRateVar1, out), expected) << text;
  }
}

// No person-specific subset is stored, so that statement consists of the added clauses alone and
// its first clause has no parentheses before it. The case list statement encloses its stored
// subset first. A standard primary statement gets no clauses in a case listing and stays empty.
TEST(SessionSelectionTest, ACaseListingAddsItsClausesToTheCaseAndPersonStatements) {
  TSession session(statistic_codes::kCaseListing);
  session.SetPrimaryDataType(1);
  session.SetParameter(case_listing_parameters::kMalignantOnly, 1);
  session.SetSpecialString(special_strings::kGeographicVar, "Registry");
  session.SetGeographicIndicator(3);
  session.SetSpecialString(special_strings::kTumorBehaviorVar, "Behavior~3");
  session.AddSubset("{main.Sex}=1", "", TSubset::kCaseList);
  EXPECT_EQ(Statement(session, TSubset::kCaseList, false),
            "(({main.Sex}=1) And {main.Registry} = 3\r\n) And {main.Behavior}=3\r\n");
  EXPECT_EQ(Statement(session, TSubset::kPersonSpecific, false), "({main.Registry} = 3\r\n) And {main.Behavior}=3\r\n");
  EXPECT_EQ(Statement(session, TSubset::kStdPrimary, false), "");
}

TEST(SessionSelectionTest, OnlyCaseListingResultsAreCaseListings) {
  const std::pair<TSession, int32_t> cases[] = {
      {TSession(statistic_codes::kCaseListing), 1}, {TSession(statistic_codes::kCrudeRates), 0},
      {TSession(statistic_codes::kFrequency), 0},   {TSession(statistic_codes::kRelativeSurvival), 0},
      {TSession(statistic_codes::kMpSir), 0},       {TSession(statistic_codes::kCrudePrevalence), 0}};
  for (const auto& [session, expected] : cases) {
    EXPECT_EQ(session.IsCaseListing(), expected) << session.GetStatistic();
  }
  // Survival and MP-SIR sessions become case listings through a parameter of their own kind. The
  // prevalence session stays at 0 even with its statistic type set to 1.
  TSession survival(statistic_codes::kRelativeSurvival);
  survival.SetParameter(survival_parameters::kCaseListing, 1);
  EXPECT_EQ(survival.IsCaseListing(), 1);
  TSession sir(statistic_codes::kMpSir);
  sir.SetParameter(mpsir_parameters::kOutputTableType, 1);
  EXPECT_EQ(sir.IsCaseListing(), 1);
  TSession prevalence(statistic_codes::kCrudePrevalence);
  prevalence.SetParameter(prevalence_parameters::kStatisticType, 1);
  EXPECT_EQ(prevalence.IsCaseListing(), 0);
}

// Builds a variable with one group for each value from 0 to formats - 1, labelled by its number.
// With addOther the variable has one more group than formats, which the expected sizes below must
// count.
TSessionVar Grouped(int32_t dimension, int32_t formats, bool addOther) {
  TSessionVar variable("V", dimension, formats, TSessionVar::kNotSpecial);
  for (int32_t i = 0; i < formats; ++i) {
    variable.AddFormat(std::to_string(i).c_str(), std::to_string(i).c_str(), nullptr);
  }
  variable.SetAddOther(addOther);
  return variable;
}

TEST(SessionSelectionTest, DimensionSizesCountGroupsTimesTheStatisticsBase) {
  TSession frequency(statistic_codes::kFrequency);
  frequency.SetParameter(frequency_parameters::kPercentagesDimension, 2);
  frequency.AddVariable(Grouped(TSessionVar::kRow, 5, true));
  frequency.AddVariable(Grouped(TSessionVar::kColumn, 3, false));
  // The row size 7 is one more than the five groups and Other together. The column size is 3
  // groups times 3 = 9.
  EXPECT_EQ(frequency.GetDimensionSize(TSessionVar::kRow), 7);
  EXPECT_EQ(frequency.GetDimensionSize(TSessionVar::kColumn), 9);

  TSession rate(statistic_codes::kCrudeRates);
  rate.SetParameter(rate_parameters::kStdErrorsAndIntervals, 1);
  rate.SetParameter(rate_parameters::kIncludeRateRatios, 1);
  rate.AddVariable(Grouped(TSessionVar::kColumn, 2, false));
  // With standard errors and rate ratios both on, each of the 2 column groups takes 10 places: 2 *
  // 10 = 20. A dimension without variables, like the page here, has size 1 and not 0, so a product
  // of sizes stays usable.
  EXPECT_EQ(rate.GetDimensionSize(TSessionVar::kColumn), 20);
  EXPECT_EQ(rate.GetDimensionSize(TSessionVar::kPage), 1);

  TSession sir(statistic_codes::kMpSir);
  sir.SetParameter(mpsir_parameters::kOutputTableType, 2);
  sir.SetParameter(mpsir_parameters::kPercentagesDimension, 1);
  // This session has no variables, so 6 is the share of the statistics alone.
  EXPECT_EQ(sir.GetDimensionSize(TSessionVar::kColumn), 6);

  TSession prevalence(statistic_codes::kCrudePrevalence);
  prevalence.SetParameter(prevalence_parameters::kDetailedSurvival, 1);
  prevalence.SetParameter(prevalence_parameters::kMaxIntervals, 2);
  prevalence.SetParameter(prevalence_parameters::kSurvivalSummary, 1);
  // The cohort has 3 groups and Other, which makes 4. It is a row variable, yet it multiplies the
  // size asked for under kNotApplicable: (2 * 7 + 8) * 4 = 88, where 2 is the number of intervals
  // set above.
  TSessionVar cohort = Grouped(TSessionVar::kRow, 3, true);
  cohort.SetType(TSessionVar::kCohort);
  prevalence.AddVariable(cohort);
  EXPECT_EQ(prevalence.GetDimensionSize(TSessionVar::kNotApplicable), (2 * 7 + 8) * 4);
}

}  // namespace
