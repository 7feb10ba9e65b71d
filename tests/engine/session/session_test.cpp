/*
 * Checks how a session stores its parameters, variables, files, subsets and nested rate session,
 * and how a session variable keeps its groups and events. The statistic is itself a parameter, and
 * the session's kind follows from it, which in turn decides the order of variables and where the
 * geographic indicator is kept. Many cases pin down what happens at the edge of a range, where
 * some calls raise and others return null, an empty string or 0. The copy tests compare pointers
 * as well as contents, because a copy must hold its own nested objects.
 */
#include "engine/session/session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/matrix/qm_array.h"
#include "engine/session/case_listing_parameters.h"
#include "engine/session/frequency_parameters.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_set.h"
#include "library/core/qm_string.h"

namespace {

// The name is given twice on purpose: a variable counts as user defined when the name from
// SetName() differs from the constructor's. The 10 is the largest value.
TSessionVar Variable(const char* name, int32_t dimension, int32_t type) {
  TSessionVar variable(name, dimension, 10, type);
  variable.SetName(name);
  return variable;
}

// Joins name and dimension level as "name:level" in the session's own order, so one comparison
// checks both the sorting and the levels.
std::vector<std::string> Names(const TSession& session) {
  std::vector<std::string> names;
  for (const auto& variable : session.GetVariables()) {
    names.push_back(std::string(variable->GetName()) + ":" + std::to_string(variable->GetDimensionLevel()));
  }
  return names;
}

TEST(TSessionTest, NewAndClearedSessions) {
  TSession session(statistic_codes::kCrudeRates);
  EXPECT_EQ(session.GetStatistic(), statistic_codes::kCrudeRates);
  EXPECT_EQ(session.GetParameter(rate_parameters::kUseSummaryFiles), 1);
  EXPECT_EQ(session.GetVersion(), 124);
  EXPECT_EQ(session.GetNumSpecialStrings(), 63);
  EXPECT_STREQ(session.GetSpecialString(TSession::kNumSpecialStrings - 1), "");
  // Counts cannot be negative, so a sum of 0 proves that each of them is 0.
  EXPECT_EQ(session.GetNumFiles(0) + session.GetNumSubsets(0) + session.GetNumVariables() + session.GetNumTitleLines(),
            0);
  EXPECT_EQ(session.GetRateSession(), nullptr);
  session.SetParameter(rate_parameters::kStdSelectionMalignant, 7);
  session.AddTitleLine("Title");
  // A cleared session is not the same as a new one. The statistic survives and the 63 special
  // strings remain, but the summary file parameter, which starts at 1, drops to 0 with the others
  // checked here.
  session.Clear();
  EXPECT_EQ(session.GetStatistic(), statistic_codes::kCrudeRates);
  EXPECT_EQ(session.GetParameter(rate_parameters::kUseSummaryFiles), 0);
  EXPECT_EQ(session.GetParameter(rate_parameters::kStdSelectionMalignant), 0);
  EXPECT_EQ(session.GetNumTitleLines(), 0);
  EXPECT_EQ(session.GetNumSpecialStrings(), 63);

  // 70 and -1 lie outside the store's slots: numbers as data, named in no map.
  EXPECT_EQ(session.GetParameter(70), 0);
  EXPECT_EQ(session.GetParameter(-1), 0);
  session.SetParameter(70, 5);
  EXPECT_EQ(session.GetParameter(70), 0);
  // Parameters are held as floating-point numbers, and the integer getters cut toward zero: 2.9
  // reads as 2 and -1.9 as -1.
  session.SetParameter(rate_parameters::kPrimaryDataType, 2.9);
  EXPECT_EQ(session.GetPrimaryDataType(), 2);
  session.SetParameter(rate_parameters::kFileLinkType, -1.9);
  EXPECT_EQ(session.GetFileLinkType(), -1);
  // A plain cast of NaN or 1e300 to int32_t is undefined in C++, so the getters have to catch such
  // values first. Both fall back to Frequency.
  session.SetParameter(rate_parameters::kStatistic, std::nan(""));
  EXPECT_EQ(session.GetStatistic(), statistic_codes::kFrequency);
  session.SetParameter(rate_parameters::kStatistic, 1e300);
  EXPECT_EQ(session.GetSessionType(), TSession::kFrequency);
}

// The code 15 belongs to no kind and is treated as Frequency. A geographicParameter of -1 marks
// the kinds that keep no geographic indicator: setting one changes none of the slots checked, and
// reading it gives 0.
TEST(TSessionTest, KindsAndTheirNamesFollowTheStatistic) {
  const struct {
    int32_t statistic;
    int32_t kind;
    const char* name;
    int32_t geographicParameter;
  } cases[] = {
      {statistic_codes::kFrequency, TSession::kFrequency, "Frequency", frequency_parameters::kGeographicIndicator},
      {statistic_codes::kAgeAdjustedRates, TSession::kRate, "Rate", rate_parameters::kGeographicIndicator},
      {statistic_codes::kCauseSpecificSurvival, TSession::kSurvival, "Survival", -1},
      {statistic_codes::kCaseListing, TSession::kCaseListing, "Case Listing",
       case_listing_parameters::kGeographicIndicator},
      {statistic_codes::kMpSir, TSession::kMpSir, "MP-SIR", -1},
      {statistic_codes::kAgeAdjustedPrevalence, TSession::kPrevalence, "Limited-Duration Prevalence",
       prevalence_parameters::kGeographicIndicator},
      {15, TSession::kFrequency, "Frequency", frequency_parameters::kGeographicIndicator},
  };
  for (const auto& item : cases) {
    TSession session(item.statistic);
    // Starts with text in the buffer to show that the name replaces it and is not appended.
    QmString name("previous text");
    EXPECT_EQ(session.GetSessionType(), item.kind);
    EXPECT_STREQ(session.GetSessionTypeName(name), item.name);
    session.SetGeographicIndicator(2);
    for (int32_t parameter : {case_listing_parameters::kGeographicIndicator, rate_parameters::kGeographicIndicator,
                              prevalence_parameters::kGeographicIndicator}) {
      EXPECT_EQ(session.GetParameter(parameter), parameter == item.geographicParameter ? 2 : 0) << item.statistic;
    }
    EXPECT_EQ(session.GetGeographicIndicator(), item.geographicParameter < 0 ? 0 : 2);
  }
}

TEST(TSessionTest, VariablesAreOrderedByKindAndLevelledByDimension) {
  TSession rate(statistic_codes::kCrudeRates);
  rate.AddVariable(Variable("a", TSessionVar::kRow, 3));
  rate.AddVariable(Variable("b", TSessionVar::kColumn, 0));
  rate.AddVariable(Variable("c", TSessionVar::kRow, 3));
  rate.AddVariable(Variable("d", TSessionVar::kRow, 1));
  // The list is sorted by type, 0, 1, 3, 3, and equal types keep the order in which they were
  // added. Levels do not follow that sorting: they count additions within a dimension, so d, the
  // third row variable added, has level 2 although it stands before a and c.
  EXPECT_EQ(Names(rate), (std::vector<std::string>{"b:0", "d:2", "a:0", "c:1"}));
  // Looks up by level within the dimension, not by place in the list, where d is at index 1.
  EXPECT_EQ(rate.GetVariableAt(TSessionVar::kRow, 2), rate.GetVariable("d"));
  EXPECT_EQ(rate.GetNumVariablesInDimension(TSessionVar::kRow), 3);
  EXPECT_EQ(rate.GetVariable("D"), nullptr);

  TSession prevalence(statistic_codes::kCrudePrevalence);
  prevalence.AddVariable(Variable("r", TSessionVar::kRow, 0));
  prevalence.AddVariable(Variable("c1", TSessionVar::kColumn, 0));
  prevalence.AddVariable(Variable("c2", TSessionVar::kColumn, 0));
  prevalence.AddVariable(Variable("t", TSessionVar::kPage, TSessionVar::kPrevalenceDisplayTime));
  prevalence.AddVariable(Variable("s", TSessionVar::kRow, TSessionVar::kNotSpecial));
  // A prevalence session does not sort by type alone: the display time t moves in between r and
  // c1, which share type 0, although it was added after c1 and c2.
  EXPECT_EQ(Names(prevalence), (std::vector<std::string>{"r:0", "t:0", "c1:0", "c2:1", "s:1"}));

  // Five variables make 0 to 4 the valid indexes, so 5 is the first one past the end.
  EXPECT_THROW(prevalence.RemoveVariable(5), TSession::xOutOfRange);
  EXPECT_THROW(prevalence.RemoveVariable(-1), TSession::xOutOfRange);
  prevalence.RemoveVariable(1);
  EXPECT_EQ(prevalence.GetNumVariables(), 4);
  TSession empty(statistic_codes::kFrequency);
  EXPECT_THROW(empty.RemoveVariable(0), TSession::xOutOfRange);
}

TEST(TSessionTest, FilesAndSubsetsByType) {
  TSession session(statistic_codes::kCrudeRates);
  session.AddSubset("s1", "d1", TSubset::kSecondary);
  session.AddSubset("p", "p", TSubset::kPrimary);
  session.AddSubset("s2", "d2", TSubset::kSecondary);
  // The index counts within the asked type, so 1 is the second secondary subset although it is
  // stored third. With kAny it counts through all subsets in stored order.
  EXPECT_STREQ(session.GetSubset(TSubset::kSecondary, 1)->GetStatement(), "s2");
  EXPECT_EQ(session.GetSubset(TSubset::kSecondary, 5), nullptr);
  EXPECT_EQ(session.GetNumSubsets(TSubset::kSecondary), 2);
  EXPECT_EQ(session.GetNumSubsets(TSubset::kAny), 3);
  EXPECT_STREQ(session.GetSubset(TSubset::kAny, 1)->GetStatement(), "p");

  session.AddFile(TVellFile::kCase, "cases.cbf");
  session.AddFile(TVellFile(nullptr, TVellFile::kPopulation));
  // A file added with a null path exists and has an empty name, while a file that does not exist
  // gives a null name. Callers can tell the two apart.
  EXPECT_STREQ(session.GetFileName(TVellFile::kPopulation, 0), "");
  EXPECT_EQ(session.GetFileName(TVellFile::kRate, 0), nullptr);
  // GetFile() raises for a bad index where GetSubset() and GetFileName() return null.
  EXPECT_THROW(session.GetFile(TVellFile::kAny, 2), QmArrayBoundException);
  session.SetFileName(TVellFile::kPopulation, 0, "pops.cbf");
  EXPECT_STREQ(session.GetFile(TVellFile::kAny, 1)->GetPath(), "pops.cbf");
  EXPECT_THROW(session.SetFileName(TVellFile::kRate, 0, "x"), TSession::xInvalidFile);
  EXPECT_THROW(session.SetFileName(TVellFile::kAny, 9, "x"), TSession::xInvalidFile);

  // The valid indexes end at 62. Writing past them raises, but reading gives an empty string, as
  // does a title line that was never added.
  EXPECT_THROW(session.SetSpecialString(63, "x"), QmArrayBoundException);
  EXPECT_STREQ(session.GetSpecialString(63), "");
  EXPECT_STREQ(session.GetTitleLine(0), "");
}

TEST(TSessionTest, CopiesTakeTheNestedSessionOnlyForMpSir) {
  TSession mpsir(statistic_codes::kMpSir);
  mpsir.SetParameter(mpsir_parameters::kRateTableId, 4);
  TSession rates(statistic_codes::kCrudeRates);
  rates.SetDatabase("Referent");
  mpsir.SetRateSession(&rates);
  mpsir.AddVariable(Variable("v", TSessionVar::kRow, 0));
  mpsir.AddTitleLine("t");

  const TSession copy(mpsir);
  ASSERT_NE(copy.GetRateSession(), nullptr);
  // The pointers must differ: a shared nested session would tie the copy to changes in the source
  // and to its lifetime.
  EXPECT_NE(copy.GetRateSession(), mpsir.GetRateSession());
  EXPECT_STREQ(copy.GetRateSession()->GetDatabase(), "Referent");
  EXPECT_STREQ(copy.GetVariables()[0]->GetName(), "v");

  TSession target(statistic_codes::kMpSir);
  target.SetRateSession(&rates);
  target = TSession(statistic_codes::kFrequency);  // a Frequency session: the nested session stays
  EXPECT_EQ(target.GetStatistic(), statistic_codes::kFrequency);
  ASSERT_NE(target.GetRateSession(), nullptr);
  target = TSession(statistic_codes::kMpSir);  // MP-SIR without a nested session: it goes
  EXPECT_EQ(target.GetRateSession(), nullptr);

  target = mpsir;
  const TSession& self = target;
  target = self;
  EXPECT_STREQ(target.GetTitleLine(0), "t");
  // The session is passed to itself as its nested session, so the call has to read its argument
  // before it changes or releases anything the argument holds.
  target.SetRateSession(&target);
  ASSERT_NE(target.GetRateSession(), nullptr);
  EXPECT_EQ(target.GetRateSession()->GetStatistic(), statistic_codes::kMpSir);
  target.SetRateSession(nullptr);
  EXPECT_EQ(target.GetRateSession(), nullptr);
}

TEST(TSessionVarTest, GroupingsCountTheNonDiscreteOnes) {
  TSessionVar variable("Age", TSessionVar::kRow, 10, TSessionVar::kNotSpecial);
  EXPECT_TRUE(variable.AddFormat("One", "1", nullptr));
  EXPECT_TRUE(variable.AddFormat("Two to four", "2-4", nullptr));
  EXPECT_TRUE(variable.AddFormat("Five or seven", "5,7", "raw"));
  // "1" is discrete; the range "2-4" and the list "5,7" are not, which makes 2. Clearing the
  // groups must reset this count too.
  EXPECT_EQ(variable.GetNonDiscrete(), 2);
  EXPECT_STREQ(variable.GetFormat(2)->GetRawLabel(), "raw");
  EXPECT_THROW(variable.GetFormat(3), QmArrayBoundException);
  variable.ClearFormats();
  EXPECT_EQ(variable.GetNonDiscrete(), 0);
  EXPECT_EQ(variable.GetNumFormats(), 0);

  variable.AddFormat("Range", "2-4", nullptr);
  variable.AddFormat("Three", "03", nullptr);
  // With true the values are compared as numbers, so "3" finds "03". The range "2-4" comes first
  // and contains 3 but is not taken, since membership is not tested. With false the text must be
  // the same.
  EXPECT_STREQ(variable.FindFormat("3", true)->GetLabel(), "Three");
  EXPECT_EQ(variable.FindFormat("3", false), nullptr);
  EXPECT_STREQ(variable.FindFormat("2-4", false)->GetLabel(), "Range");
  variable.AddFormat("Text", "abc", nullptr);
  EXPECT_STREQ(variable.FindFormat("xyz", true)->GetLabel(), "Text");  // both read as 0
}

// Groups overlap when one value from 0 to the largest value lies in two of them: "0-5" and "5-10"
// share 5, "1,3" and "2-3" share 3. With a largest value of 0, even two equal groups report no
// overlap.
TEST(TSessionVarTest, OverlappingGroupsUpToTheLargestValue) {
  const auto overlaps = [](int32_t maxValue, const std::vector<const char*>& values) {
    TSessionVar variable("v", TSessionVar::kRow, maxValue, TSessionVar::kNotSpecial);
    for (const char* value : values) {
      variable.AddFormat("label", value, nullptr);
    }
    return variable.HasOverlappingGroups();
  };
  EXPECT_TRUE(overlaps(10, {"0-5", "5-10"}));
  EXPECT_FALSE(overlaps(10, {"0-4", "5-12"}));
  EXPECT_FALSE(overlaps(10, {"0-4", "11", "11"}));  // above the largest value: ignored
  EXPECT_TRUE(overlaps(10, {"1,3", "2-3"}));
  EXPECT_FALSE(overlaps(0, {"0", "0"}));
  EXPECT_FALSE(overlaps(10, {"0-<5", "5-10"}));          // the open end does not hold 5
  EXPECT_FALSE(overlaps(10, {"0-2147483647"}));          // a wide range is walked only up to the largest value
  EXPECT_THROW(overlaps(10, {"0-4", ""}), QmException);  // the missing value lies below 0
}

TEST(TSessionVarTest, UserDefinitionAndCopies) {
  TSessionVar variable("Site", TSessionVar::kRow, 0, TSessionVar::kNotSpecial);
  variable.SetName("Site");
  EXPECT_FALSE(variable.IsUserDefined());
  // The comparison with the constructor's name is case sensitive, so "site" already counts as
  // another name.
  variable.SetName("site");
  EXPECT_TRUE(variable.IsUserDefined());
  EXPECT_EQ(TSessionVar().GetType(), TSessionVar::kPopulation);

  QmSet events(5);
  events.SelectRecord(2, true);
  TSessionVar withEvents("Event", TSessionVar::kRow, 0, TSessionVar::kMpSirEvent);
  withEvents.SetEvents(&events);
  TSessionVar target("Other", TSessionVar::kRow, 0, TSessionVar::kNotSpecial);
  QmSet own(3);
  target.SetEvents(&own);
  // The source has no events, and Copy() then leaves the target's own set of 3 in place. Assigning
  // from a variable with events replaces it by a separate set with the same 5 records and the same
  // selection.
  target.Copy(TSessionVar("Plain", TSessionVar::kColumn, 0, TSessionVar::kNotSpecial));
  ASSERT_NE(target.GetEvents(), nullptr);
  EXPECT_EQ(target.GetEvents()->GetNumRecords(), 3);
  target = withEvents;
  ASSERT_NE(target.GetEvents(), nullptr);
  EXPECT_EQ(target.GetEvents()->GetNumRecords(), 5);
  EXPECT_TRUE(target.GetEvents()->GetIsInSet(2));
  EXPECT_NE(target.GetEvents(), withEvents.GetEvents());
}

}  // namespace
