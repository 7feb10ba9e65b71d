// The groups of the MP-SIR table's time-dependent variables as the run cuts each person's follow-up by them, and the
// refusal, before any record is read, of groups that leave part of the follow-up out: from the latency exclusion, from
// birth and from the study's start year up to the MaxValue and the study's cutoff year, one after the other.
#include "engine/sir/sir_time_groups.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "tests/support/qm_test_support.h"

namespace {

// One grouping of a time variable with its outcome: either lows and highs are filled, or they stay
// empty and refusal holds the message.
struct Case {
  const char* what;
  SIRPersonTime::Variable which;
  // In months, like the groupings. For ages 3384 is 282 * 12, the first month of age 282; for
  // calendar years 2664 is 222 * 12, January 2022 counted from January 1800.
  int32_t maxValue;
  std::vector<const char*> values;  // the groupings, the last the total of the others
  // In months from exposure. Groups may begin before it, as 0-11 does with an exclusion of 24, but
  // not after it.
  int32_t latencyExclusion;
  // The groups in the person time's units, or the refusal.
  std::vector<int16_t> lows;
  // Inclusive, and parallel to lows. Latency stays in months, while ages and calendar years become
  // whole years: ages 600-959 give 50 to 79, as 959 / 12 is 79 with a rest.
  std::vector<int16_t> highs;
  // Null means the groupings are accepted; the test chooses its branch by this alone.
  const char* refusal = nullptr;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.what;
}

class SIRTimeGroupsTest : public ::testing::TestWithParam<Case> {};

// Builds a session with the one time variable under test, then compares either the groups read
// from it or the message raised.
TEST_P(SIRTimeGroupsTest, GroupsHoldTheWholeFollowUpOrAreRefusedNamingTheGrouping) {
  const Case& c = GetParam();
  TSession session(statistic_codes::kMpSir);
  // The study years bound the calendar year groups: 1992 is month (1992 - 1800) * 12 = 2304 and
  // 2021 is month 2652. The groups must reach from the first to the second.
  session.SetParameter(mpsir_parameters::kStudyStartYear, 1992);
  session.SetParameter(mpsir_parameters::kCutoffYear, 2021);
  session.SetParameter(mpsir_parameters::kLatencyMonths, c.latencyExclusion);
  TSessionVar variable("Time", TSessionVar::kRow, c.maxValue, TSessionVar::kNotSpecial);
  variable.SetName("Time");
  variable.SetOrigin(TSessionVar::kCalculated);
  for (const char* value : c.values) {
    // Label and value are the same text, so the grouping quoted at the end of a refusal is the one
    // written in the case.
    variable.AddFormat(value, value, nullptr);
  }
  // Takes index 0, so the time variable is at index 1, the index passed to ReadTimeGroups. The
  // messages count from one and call it [Var2].
  session.AddVariable(TSessionVar("Sex", TSessionVar::kPage, 2, TSessionVar::kNotSpecial));
  session.AddVariable(variable);
  if (c.refusal != nullptr) {
    // The prefix is common to the refusals, so the cases leave it out. The return after this check
    // keeps the empty lows and highs from being compared.
    EXPECT_EQ(qm_test::RaisedMessage([&] { ReadTimeGroups(session, 1, c.which); }),
              std::string("Invalid File - ") + c.refusal);
    return;
  }
  // The last grouping, the total, does not come back as a group: five latency values give four
  // lows and four highs.
  const SIRTimeGroups groups = ReadTimeGroups(session, 1, c.which);
  EXPECT_EQ(groups.low, c.lows);
  EXPECT_EQ(groups.high, c.highs);
}

constexpr SIRPersonTime::Variable kLatency = SIRPersonTime::kLatency;
constexpr SIRPersonTime::Variable kAge = SIRPersonTime::kAttainedAge;
constexpr SIRPersonTime::Variable kYear = SIRPersonTime::kAttainedYear;

// Several refusals sit close to a limit. After "0-4" a group from 6 leaves month 5 in none. Age
// group 600-3371 ends with age 280, since 3372 is 281 * 12, short of the 3384 needed. Years from
// 2316 begin in January 1993, a year after the study's start, and years up to 2639 end in December
// 2019, before the cutoff year. Among the accepted cases, "0-5,6-11" joins into 0 to 11, and
// "12-<363" ends at 362 because the open bound is not part of the range.
INSTANTIATE_TEST_SUITE_P(
    FollowUp, SIRTimeGroupsTest,
    ::testing::Values(
        Case{
            "latency", kLatency, 362, {"0-5", "6-11", "12-59", "60-362", "0-362"}, 0, {0, 6, 12, 60}, {5, 11, 59, 362}},
        Case{"latency groups before the exclusion", kLatency, 362, {"0-11", "12-362", "0-362"}, 24, {0, 12}, {11, 362}},
        Case{"an open bound at the MaxValue", kLatency, 362, {"0-11", "12-<363", "0-362"}, 0, {0, 12}, {11, 362}},
        Case{"a gap between two latency groups",
             kLatency,
             362,
             {"0-4", "6-362", "0-362"},
             0,
             {},
             {},
             "\"Value1\" in section [Var2] is not months up to the month before \"Value2\" begins, 5, so that each "
             "month of a person's follow-up lies in a group (5 to 5 lie in none): \"0-4\""},
        Case{"latency groups that overlap",
             kLatency,
             362,
             {"0-11", "6-362", "0-362"},
             0,
             {},
             {},
             "\"Value2\" in section [Var2] is not months from the month after \"Value1\" ends, 12: the groups follow "
             "one another, as the run cuts each person's follow-up by them in their order: \"6-362\""},
        Case{"latency groups from after the exclusion",
             kLatency,
             362,
             {"6-362", "0-362"},
             3,
             {},
             {},
             "\"Value1\" in section [Var2] is not months from 3 or earlier, the latency exclusion (\"Latency "
             "Exclusion Months\" 3), from which the run follows a person: \"6-362\""},
        Case{"latency groups short of the MaxValue",
             kLatency,
             362,
             {"0-11", "12-299", "0-362"},
             0,
             {},
             {},
             "\"Value2\" in section [Var2] is not months up to 362 or later, the variable's MaxValue, up to which the "
             "run follows a person: \"12-299\""},
        Case{"a latency group of two ranges",
             kLatency,
             362,
             {"0-5,7-11", "12-362", "0-362"},
             0,
             {},
             {},
             "\"Value1\" in section [Var2] is not one range of months from 0 to 32767, which the run cuts each "
             "person's follow-up by: \"0-5,7-11\""},
        Case{"ranges that join into one", kLatency, 362, {"0-5,6-11", "12-362", "0-362"}, 0, {0, 12}, {11, 362}},
        Case{"no group before the total",
             kLatency,
             362,
             {"0-362"},
             0,
             {},
             {},
             "\"Value1\" in section [Var2] is not a total that follows the groups the run cuts each person's "
             "follow-up by: the variable has none: \"0-362\""},
        Case{"attained ages", kAge, 3384, {"0-599", "600-959", "960-3384", "0-3384"}, 0, {0, 50, 80}, {49, 79, 282}},
        Case{"a gap between two age groups",
             kAge,
             3384,
             {"0-499", "600-3384", "0-3384"},
             0,
             {},
             {},
             "\"Value1\" in section [Var2] is not months up to the month before \"Value2\" begins, 599, so that each "
             "month of a person's follow-up lies in a group (500 to 599 lie in none): \"0-499\""},
        Case{"an age group from the middle of a year",
             kAge,
             3384,
             {"0-604", "605-3384", "0-3384"},
             0,
             {},
             {},
             "\"Value2\" in section [Var2] is not a range of months from a year's first month (a multiple of 12): the "
             "run counts the ages in whole years: \"605-3384\""},
        Case{"age groups short of the MaxValue's year",
             kAge,
             3384,
             {"0-599", "600-3371", "0-3384"},
             0,
             {},
             {},
             "\"Value2\" in section [Var2] is not months up to 3384 or later, the first month of age 282, the year of "
             "the MaxValue, up to which the run follows a person: \"600-3371\""},
        Case{"attained calendar years",
             kYear,
             2664,
             {"2304-2399", "2400-2664", "2304-2664"},
             0,
             {1992, 2000},
             {1999, 2022}},
        Case{"calendar years from after the study's start",
             kYear,
             2664,
             {"2316-2399", "2400-2664", "2304-2664"},
             0,
             {},
             {},
             "\"Value1\" in section [Var2] is not months from 2304 or earlier, January of the study's start year "
             "(\"Year of Study Start\" 1992), from which the run follows a person: \"2316-2399\""},
        Case{"calendar years short of the study's cutoff",
             kYear,
             2664,
             {"2304-2399", "2400-2639", "2304-2664"},
             0,
             {},
             {},
             "\"Value2\" in section [Var2] is not months up to 2652 or later, January of the study's cutoff year "
             "(\"Year of Study Cut-off\" 2021), up to which the run follows a person: \"2400-2639\""}));

}  // namespace
