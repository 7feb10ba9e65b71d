// The room of a counted variable's value rows as the run checks it before any record is read: each value lies in no
// more groupings than one of single values and each of ranges or lists, a value that one grouping repeats counting
// once, as the run joins a grouping's repeated values before it fills the rows, and no grouping gives its one value
// twice; and the kinds that hold a trend variable.
#include "engine/session/run_value_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/core/qm_set.h"
#include "tests/support/qm_test_support.h"

namespace {

struct Case {
  const char* rule;
  std::vector<const char*> values;  // each grouping's values
  int16_t nonDiscrete;
  // The refusal's sentence, or "" when the session is accepted.
  const char* refusal;
};

void PrintTo(const Case& check, std::ostream* out) {
  *out << check.rule;
}

class RunValueChecksTest : public ::testing::TestWithParam<Case> {};

// An MP-SIR session whose event variable (MaxValue 9) holds the groupings "one" (1) and the other, the other the one
// event selected of the events set's count.
TSession EventSession(const char* label, const char* values, int32_t events) {
  TSession session(statistic_codes::kMpSir);
  TSessionVar event("Site", TSessionVar::kNotApplicable, 9, TSessionVar::kMpSirEvent);
  event.SetName("Site (Event Variable)");
  event.AddFormat("one", "1", nullptr);
  event.AddFormat(label, values, nullptr);
  event.SetNonDiscrete(1);
  QmSet selected(events);
  selected.SelectRecord(1, true);
  event.SetEvents(&selected);
  session.AddVariable(event);
  return session;
}

TEST_P(RunValueChecksTest, ValueRowsHaveRoomForTheGroupingsOfEachValue) {
  TSession session(statistic_codes::kFrequency);
  TSessionVar variable("Sex", TSessionVar::kRow, 9, TSessionVar::kNotSpecial);
  variable.SetName("X");
  for (const char* value : GetParam().values) {
    variable.AddFormat("label", value, nullptr);
  }
  variable.SetNonDiscrete(GetParam().nonDiscrete);
  session.AddVariable(variable);
  const std::string refusal = GetParam().refusal;
  EXPECT_EQ(qm_test::RaisedMessage([&] { CheckRunValues(session); }), refusal.empty() ? "(nothing raised)" : refusal);
}

INSTANTIATE_TEST_SUITE_P(
    Overlaps, RunValueChecksTest,
    ::testing::Values(
        Case{"a range and a single value", {"1-5", "4"}, 1, ""},
        Case{"a grouping that repeats the values it shares with a single value", {"1-5,3-7", "4"}, 1, ""},
        // "<10" holds the values below 10, up to the MaxValue 9, as the run's value rows hold them (TCalcVar).
        Case{"an open upper bound one past the MaxValue", {"8-<10"}, 1, ""},
        Case{"an open upper bound past the MaxValue and a value it holds", {"8-<10,9"}, 1, ""},
        Case{"a range that holds one value and that value",
             {"4-<5,4"},
             1,
             "Invalid File - \"Value1\" in section [Var1] is not values other than one value given more than once, "
             "which the run cannot count (a grouping of one value gives it once): \"4-<5,4\""},
        // The run refuses it (TCalcVar), and so does the check, naming the grouping.
        Case{"a grouping that repeats a single value",
             {"5,5"},
             1,
             "Invalid File - \"Value1\" in section [Var1] is not values other than one value given more than once, "
             "which the run cannot count (a grouping of one value gives it once): \"5,5\""},
        Case{"two single values",
             {"3", "3"},
             0,
             "Invalid File - \"Value2\" in section [Var1] is not values no other grouping holds (3 lies in \"Value1\" "
             "too): \"3\""},
        Case{"a range and two single values",
             {"1-5", "4", "4"},
             1,
             "Invalid File - \"Value3\" in section [Var1] is not values none of which lies in more than 2 groupings, "
             "one of single values and each of the 1 of ranges or lists (4 lies in \"Value1\", \"Value2\" too): "
             "\"4\""}));

// The MP-SIR event variable's groupings are read as a counted variable's are: one value given twice is refused, but
// only in a grouping the run reads (with kExitAtEvent, those of the selected events).
TEST(RunValueChecks, TheEventGroupingsTheMpSirRunReadsGiveNoValueTwice) {
  TSession session = EventSession("twice", "4,4", 2);
  EXPECT_EQ(qm_test::RaisedMessage([&] { CheckRunValues(session); }),
            "Invalid File - \"Value2\" in section [Var1] is not values other than one value given more than once, "
            "which the run cannot count (a grouping of one value gives it once): \"4,4\"");
  session.SetParameter(mpsir_parameters::kExitAtEvent, 1);
  EXPECT_EQ(qm_test::RaisedMessage([&] { CheckRunValues(session); }), "(nothing raised)");
}

// The event rows of the MP-SIR run reach the event variable's MaxValue: a grouping the run reads that holds a value
// past it is refused naming the grouping, one whose open bound lies past it is not.
TEST(RunValueChecks, TheEventGroupingsTheMpSirRunReadsHoldNoValuePastTheMaxValue) {
  TSession session = EventSession("high", "8-<10", 3);
  EXPECT_EQ(qm_test::RaisedMessage([&] { CheckRunValues(session); }), "(nothing raised)");
  session.GetVariable("Site (Event Variable)")->AddFormat("past", "8-12", nullptr);
  session.GetVariable("Site (Event Variable)")->SetNonDiscrete(2);
  EXPECT_EQ(qm_test::RaisedMessage([&] { CheckRunValues(session); }),
            "Invalid File - \"Value3\" in section [Var1] is not values from 0 to the variable's MaxValue, 9, which "
            "the run counts the variable's values in: \"8-12\"");
  session.SetParameter(mpsir_parameters::kExitAtEvent, 1);
  EXPECT_EQ(qm_test::RaisedMessage([&] { CheckRunValues(session); }), "(nothing raised)");
}

// A survival, prevalence or MP-SIR table places no trend variable; a case listing lists it.
TEST(RunValueChecks, OnlyTheKindsThatComputeTrendsOrListHoldATrendVariable) {
  for (const int32_t statistic : {statistic_codes::kRelativeSurvival, statistic_codes::kCrudePrevalence,
                                  statistic_codes::kMpSir, statistic_codes::kCaseListing}) {
    TSession session(statistic);
    TSessionVar trend("Year", TSessionVar::kRow, 9, TSessionVar::kTrend);
    trend.SetName("Year");
    trend.AddFormat("all", "0-9", nullptr);
    trend.SetNonDiscrete(1);
    session.AddVariable(trend);
    EXPECT_EQ(qm_test::RaisedMessage([&] { CheckRunValues(session); }),
              statistic == statistic_codes::kCaseListing
                  ? "(nothing raised)"
                  : "Invalid File - \"Type\" in section [Var1] is not a type other than 3 (Trend): the trend variable "
                    "is the one trends are computed over, and the session computes none: \"3 (Trend)\"")
        << statistic;
  }
}

}  // namespace
